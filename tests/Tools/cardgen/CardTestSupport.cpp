#include "CardTestSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cardgen/FrameNumber.h>

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <gtest/gtest.h>

#include <unistd.h>
#include <climits>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

namespace cardtest {

using namespace xercesc;

TempDir::TempDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "cardgen";
    for (char& c : name)
        if (c == '/')
            c = '_';
    mPath = fs::temp_directory_path() / ("qelvex-cardgen-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(mPath);
    fs::create_directories(mPath);
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(mPath, ec);
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string ReadText(const fs::path& path)
{
    const auto b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

uint64_t ReadBE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

Ppn ParsePpn(const std::vector<uint8_t>& b)
{
    Ppn p;
    if (b.size() < 32)
        return p;
    p.header.audioAdjust = b[5];
    p.header.rateCode = b[7] >> 3;
    p.header.sampleSizeCode = b[10] >> 6;
    p.header.layoutCode = b[10] & 0x1F;
    p.header.timecodeStart = uint32_t(ReadBE(&b[12], 4) & 0x0FFFFFFF);
    for (size_t at = 32; at + 16 <= b.size(); at += 16) {
        const uint64_t a = ReadBE(&b[at], 8), w = ReadBE(&b[at + 8], 8);
        PpnEntry e;
        e.type = int((a >> 61) & 3);
        e.size = uint32_t((a >> 40) & 0x1FFFFF);
        e.offset = a & 0x7FFFFFFFFFull;
        e.audioSize = uint32_t((w >> 24) & 0x1FFFFF);
        const uint32_t pos = uint32_t(w & 0xFFFFFF);
        e.audioPosition = (pos & 0x800000) ? int32_t(pos) - 0x1000000 : int32_t(pos);
        p.entries.push_back(e);
    }
    return p;
}

std::vector<uint8_t> AudioThroughIndex(const Ppn& ppn, const std::vector<uint8_t>& mp4, int track, int64_t startSample,
                                       int64_t count, int sampleSize)
{
    const int code = ppn.header.layoutCode;
    const int shift = (code == 2 || code == 18) ? 1 : code == 4 ? 2 : 0;
    int64_t startByte = int64_t(sampleSize) * startSample, wanted = int64_t(sampleSize) * count;
    std::vector<uint8_t> out;
    int64_t running = 0;
    for (const PpnEntry& e : ppn.entries) {
        if (wanted <= 0)
            break;
        if (e.audioSize == 0)
            continue;
        const int64_t perTrack = e.audioSize >> shift;
        const int64_t position = track * perTrack - (running >> shift) + startByte;
        if (position < (track + 1) * perTrack) {
            const int64_t n = std::min(wanted, (track + 1) * perTrack - position);
            const int64_t at = position + ppn.header.audioAdjust + e.audioPosition + int64_t(e.offset);
            if (at < 0 || at + n > int64_t(mp4.size()))
                break;
            out.insert(out.end(), mp4.begin() + at, mp4.begin() + at + n);
            startByte += n;
            wanted -= n;
        }
        running += e.audioSize;
    }
    return out;
}

Demuxed Demux(const fs::path& mp4)
{
    Demuxed d;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, mp4.c_str(), nullptr, nullptr) < 0)
        return d;
    if (avformat_find_stream_info(fmt, nullptr) < 0) {
        avformat_close_input(&fmt);
        return d;
    }
    d.opened = true;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* p = fmt->streams[i]->codecpar;
        d.streams.push_back(
            StreamInfo{int(p->codec_id), p->width, p->height, p->ch_layout.nb_channels, p->sample_rate});
    }
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        Packet p;
        p.stream = pkt->stream_index;
        p.pos = pkt->pos;
        p.pts = pkt->pts;
        p.data.assign(pkt->data, pkt->data + pkt->size);
        d.packets.push_back(std::move(p));
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    return d;
}

char PictureCodingType(const uint8_t* d, size_t size)
{
    for (size_t i = 0; i + 5 < size; ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0) {
            const int t = (d[i + 5] >> 3) & 7;
            return t == 1 ? 'I' : t == 2 ? 'P' : t == 3 ? 'B' : 0;
        }
    return 0;
}

char PictureCodingType(const std::vector<uint8_t>& picture)
{
    return PictureCodingType(picture.data(), picture.size());
}

namespace {

// An MPEG-2 decoder that reads the frame number stamped into each picture it
// puts out (INT32_MIN where there is none).
class FrameNumberDecoder
{
public:
    explicit FrameNumberDecoder(const AVCodecParameters* parameters = nullptr)
    {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
        ctx = avcodec_alloc_context3(codec);
        if (parameters)
            avcodec_parameters_to_context(ctx, parameters);
        ctx->thread_count = 1;
        avcodec_open2(ctx, codec, nullptr);
        frame = av_frame_alloc();
    }
    ~FrameNumberDecoder()
    {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
    FrameNumberDecoder(const FrameNumberDecoder&) = delete;
    FrameNumberDecoder& operator=(const FrameNumberDecoder&) = delete;

    // False when the decoder refuses the packet.
    bool Send(const AVPacket* pkt)
    {
        const bool accepted = avcodec_send_packet(ctx, pkt) >= 0;
        Receive();
        return accepted;
    }
    std::vector<int> Finish()
    {
        Send(nullptr);
        return numbers;
    }

private:
    void Receive()
    {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            // 4:2:2 chroma read every other line: the reader wants 4:2:0 lines.
            const int rowStep = frame->format == AV_PIX_FMT_YUV422P ? 2 : 1;
            const auto n =
                cardgen::ReadFrameNumber(frame->data[1], frame->linesize[1] * rowStep, frame->width, frame->height);
            numbers.push_back(n ? *n : INT32_MIN);
            av_frame_unref(frame);
        }
    }

    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    std::vector<int> numbers;
};

}  // namespace

std::vector<int> DecodeFrameNumbers(const fs::path& mp4, int* decodeErrors)
{
    int errors = 0;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, mp4.c_str(), nullptr, nullptr) < 0)
        return {};
    avformat_find_stream_info(fmt, nullptr);
    const int vs = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    FrameNumberDecoder decoder(fmt->streams[vs]->codecpar);
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
        if (pkt->stream_index == vs && !decoder.Send(pkt))
            ++errors;
        av_packet_unref(pkt);
    }
    std::vector<int> numbers = decoder.Finish();
    av_packet_free(&pkt);
    avformat_close_input(&fmt);
    if (decodeErrors)
        *decodeErrors = errors;
    return numbers;
}

std::vector<int> DecodeFrameNumbers(const std::vector<const Packet*>& video)
{
    FrameNumberDecoder decoder;
    AVPacket* pkt = av_packet_alloc();
    for (const Packet* p : video) {
        if (av_new_packet(pkt, int(p->data.size())) < 0)
            break;
        std::memcpy(pkt->data, p->data.data(), p->data.size());
        decoder.Send(pkt);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    return decoder.Finish();
}

namespace {
std::once_flag gXercesOnce;
}

struct XmlDoc::Impl {
    std::unique_ptr<XercesDOMParser> parser;
};

XmlDoc::XmlDoc(const fs::path& path) : mImpl(new Impl)
{
    std::call_once(gXercesOnce, [] { XMLPlatformUtils::Initialize(); });
    mImpl->parser.reset(new XercesDOMParser);
    mImpl->parser->setValidationScheme(XercesDOMParser::Val_Never);
    mImpl->parser->setDoNamespaces(false);
    mImpl->parser->setDisableDefaultEntityResolution(true);
    try {
        mImpl->parser->parse(path.c_str());
        if (mImpl->parser->getErrorCount() == 0 && mImpl->parser->getDocument())
            mRoot = mImpl->parser->getDocument()->getDocumentElement();
    } catch (...) {
        mRoot = nullptr;
    }
}

XmlDoc::~XmlDoc() = default;

namespace {
std::string ToUtf8(const XMLCh* s)
{
    if (!s)
        return {};
    char* c = XMLString::transcode(s);
    std::string r(c);
    XMLString::release(&c);
    return r;
}
}  // namespace

std::string Name(const DOMElement* e)
{
    return e ? ToUtf8(e->getNodeName()) : std::string();
}

std::string Attr(const DOMElement* e, const char* name)
{
    if (!e)
        return {};
    XMLCh* n = XMLString::transcode(name);
    const std::string v = ToUtf8(e->getAttribute(n));
    XMLString::release(&n);
    return v;
}

std::string Text(const DOMElement* e)
{
    return e ? ToUtf8(e->getTextContent()) : std::string();
}

std::vector<DOMElement*> Children(const DOMElement* e, const char* name)
{
    std::vector<DOMElement*> v;
    if (!e)
        return v;
    for (DOMNode* n = e->getFirstChild(); n; n = n->getNextSibling())
        if (n->getNodeType() == DOMNode::ELEMENT_NODE && Name(static_cast<DOMElement*>(n)) == name)
            v.push_back(static_cast<DOMElement*>(n));
    return v;
}

DOMElement* Child(const DOMElement* e, const char* name)
{
    const auto v = Children(e, name);
    return v.empty() ? nullptr : v.front();
}

std::vector<uint8_t> MovieMetaContents(const std::vector<uint8_t>& f)
{
    // Walk the top-level boxes to moov, then its children to meta.
    auto find = [&](size_t from, size_t to, const char* type, size_t& body, size_t& end) {
        for (size_t at = from; at + 8 <= to;) {
            uint64_t size = ReadBE(&f[at], 4);
            size_t header = 8;
            if (size == 1) {
                size = ReadBE(&f[at + 8], 8);
                header = 16;
            }
            if (size < header || at + size > to)
                return false;
            if (std::memcmp(&f[at + 4], type, 4) == 0) {
                body = at + header;
                end = at + size;
                return true;
            }
            at += size;
        }
        return false;
    };
    size_t moov, moovEnd, meta, metaEnd;
    if (!find(0, f.size(), "moov", moov, moovEnd) || !find(moov, moovEnd, "meta", meta, metaEnd))
        return {};
    return std::vector<uint8_t>(f.begin() + meta + 4, f.begin() + metaEnd);
}

cardgen::CardOptions Options(const std::string& out, const std::string& format, const std::string& audio, int frames)
{
    cardgen::CardOptions o;
    o.outDir = out;
    o.format = format;
    o.audio = audio;
    o.frames = frames;
    return o;
}

bool ParseCommandLine(const std::vector<std::string>& words, cardgen::CardOptions& options, std::string& error,
                      bool* help)
{
    std::vector<const char*> argv = {"qelvex-cardgen"};
    for (const auto& w : words)
        argv.push_back(w.c_str());
    bool asked = false;
    const bool ok = cardgen::ParseArguments(int(argv.size()), argv.data(), options, asked, error);
    if (help)
        *help = asked;
    return ok;
}

}  // namespace cardtest
