#include "VideoEncoder.h"

#include "Picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace cardgen {

namespace {

// A picture the encoder is fed. Fillers are placed just before leading B
// pictures that must be predicted from their I picture only: a filler
// holds nothing worth predicting from, so the encoder codes those B
// pictures from the I alone, and the filler is then left out of the file
// (which is checked by decoding with and without it).
struct Planned {
    char type;
    int index;   // display index in the file; -1 for a filler
    int motion;  // motion phase drawn
};

// Cr offset of the 4:2:2 stripe (see ExpandTo422).
constexpr int kStripe422 = 6;

struct Codec {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~Codec()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

long FindStartCode(const std::vector<uint8_t>& d, uint8_t code)
{
    for (size_t i = 0; i + 3 < d.size(); ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == code)
            return long(i);
    return -1;
}

void ParsePictureHeader(CodedPicture& pic)
{
    const auto& d = pic.data;
    pic.sequenceHeader = d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0xB3;
    const long at = FindStartCode(d, 0x00);
    if (at < 0 || size_t(at) + 6 > d.size())
        throw std::runtime_error("encoder produced a packet without a picture header");
    pic.temporalReference = (d[at + 4] << 2) | (d[at + 5] >> 6);
    const int coding = (d[at + 5] >> 3) & 7;
    pic.type = coding == 1 ? 'I' : coding == 2 ? 'P' : 'B';
}

std::vector<Planned> PlanWithFillers(int pictures, int gopLength, GopMode gop)
{
    const std::vector<char> types = PlannedPictureTypes(pictures, gopLength, gop);
    std::vector<Planned> plan;
    bool inStillRun = false;
    for (int k = 0; k < pictures; ++k) {
        // Leading B pictures predicted from their I only: ahead of the
        // file's first pair, and, when closed, ahead of every GOP's pair
        // that an I follows.
        int next = k;
        while (next < pictures && types[next] == 'B')
            ++next;
        const bool leadsAnI = next < pictures && types[next] == 'I';
        const bool needsFiller = types[k] == 'B' && (k == 0 || types[k - 1] != 'B') && leadsAnI &&
                                 (gop == GopMode::ClosedLeading || (gop == GopMode::OpenLeading && k == 0));
        if (needsFiller)
            plan.push_back(Planned{k == 0 ? 'I' : 'P', -1, k});
        // Pictures that may only be predicted from the I after them hold
        // still until it: whatever they show is then in the I, and only
        // their numbers (drawn in colour) differ.
        plan.push_back(Planned{types[k], k, needsFiller || (inStillRun && types[k] == 'B') ? next : k});
        inStillRun = (needsFiller || inStillRun) && types[k] == 'B';
    }
    return plan;
}

// Fillers hold fine binary noise: no block of a test picture resembles
// any part of it, at any displacement.
void DrawFiller(const PlanarImage& im, uint64_t seed)
{
    uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    };
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            im.y[y * im.yStride + x] = (next() & 1) ? 235 : 16;
    for (int y = 0; y < im.height / 2; ++y)
        for (int x = 0; x < im.width / 2; ++x) {
            im.u[y * im.cStride + x] = (next() & 1) ? 240 : 16;
            im.v[y * im.cStride + x] = (next() & 1) ? 240 : 16;
        }
}

// 4:2:2 chroma from a 4:2:0 picture: each 4:2:0 line stands for two lines
// of its field (of the frame, progressive), and Cr gets a stripe that
// alternates between those two lines, so that only averaging the right
// pairs, within each field, gives the 4:2:0 picture back.
void ExpandTo422(const PlanarImage& from, const AVFrame& to, bool interlaced)
{
    for (int y = 0; y < from.height; ++y) {
        const int line = interlaced ? 2 * (y >> 2) + (y & 1) : y >> 1;
        const bool second = interlaced ? (y >> 1) & 1 : y & 1;
        const uint8_t* u = from.u + line * from.cStride;
        const uint8_t* v = from.v + line * from.cStride;
        uint8_t* du = to.data[1] + y * to.linesize[1];
        uint8_t* dv = to.data[2] + y * to.linesize[2];
        for (int x = 0; x < from.width / 2; ++x) {
            du[x] = u[x];
            dv[x] = uint8_t(std::clamp(v[x] + (second ? -kStripe422 : kStripe422), 16, 240));
        }
    }
}

void Open(Codec& c, const VideoFormat& f, const VideoJob& job)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        throw std::runtime_error("libavcodec has no MPEG-2 video encoder");
    c.ctx = avcodec_alloc_context3(codec);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.ctx || !c.frame || !c.packet)
        throw std::runtime_error("out of memory");

    AVCodecContext* ctx = c.ctx;
    ctx->width = f.width;
    ctx->height = f.height;
    ctx->time_base = AVRational{f.rateDen, f.rateNum};
    ctx->framerate = AVRational{f.rateNum, f.rateDen};
    ctx->pix_fmt = f.chroma422 ? AV_PIX_FMT_YUV422P : AV_PIX_FMT_YUV420P;
    ctx->sample_aspect_ratio = f.width == 1440 ? AVRational{4, 3} : AVRational{1, 1};
    const double mbps = job.mbps > 0 ? job.mbps : f.nominalMbps;
    // Constant-rate formats hold the rate exactly; the others treat it as
    // the peak and average a little below it.
    ctx->rc_max_rate = int64_t(mbps * 1e6);
    ctx->bit_rate = f.cbr ? ctx->rc_max_rate : ctx->rc_max_rate * 9 / 10;
    if (f.cbr)
        ctx->rc_min_rate = ctx->rc_max_rate;
    ctx->rc_buffer_size = f.level == 6 ? 7340032 : 9781248;
    ctx->rc_initial_buffer_occupancy = ctx->rc_buffer_size * 3 / 4;
    ctx->gop_size = 2 * f.gopLength + 1;  // I pictures are placed by the plan
    ctx->max_b_frames = 2;
    ctx->profile = f.chroma422 ? FF_PROFILE_MPEG2_422 : FF_PROFILE_MPEG2_MAIN;
    ctx->level = f.level;
    // A fixed slice-thread count: the coded bytes depend on it, not on the machine.
    ctx->thread_count = 4;
    ctx->thread_type = FF_THREAD_SLICE;
    ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    if (job.gop == GopMode::Closed)
        ctx->flags |= AV_CODEC_FLAG_CLOSED_GOP;
    if (f.interlaced) {
        ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
        ctx->field_order = AV_FIELD_TT;
    }
    av_opt_set_int(ctx->priv_data, "sc_threshold", 1000000000, 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        throw std::runtime_error(std::string("cannot open the MPEG-2 encoder for ") + f.name);

    c.frame->format = ctx->pix_fmt;
    c.frame->width = f.width;
    c.frame->height = f.height;
    if (av_frame_get_buffer(c.frame, 32) < 0)
        throw std::runtime_error("out of memory");
}

void Drain(Codec& c, std::vector<CodedPicture>& out)
{
    for (;;) {
        const int r = avcodec_receive_packet(c.ctx, c.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        if (r < 0)
            throw std::runtime_error("MPEG-2 encoding failed");
        CodedPicture pic;
        pic.data.assign(c.packet->data, c.packet->data + c.packet->size);
        pic.displayIndex = int(c.packet->pts);  // position in the plan for now
        ParsePictureHeader(pic);
        out.push_back(std::move(pic));
        av_packet_unref(c.packet);
    }
}

// Decodes a stream (pictures in decoding order) into display-order pictures.
std::vector<std::vector<uint8_t>> Decode(const std::vector<const CodedPicture*>& stream)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    Codec c;
    c.ctx = avcodec_alloc_context3(codec);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!codec || !c.ctx || !c.frame || !c.packet)
        throw std::runtime_error("libavcodec has no MPEG-2 video decoder");
    c.ctx->thread_count = 1;
    c.ctx->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(c.ctx, codec, nullptr) < 0)
        throw std::runtime_error("cannot open the MPEG-2 decoder");
    std::vector<std::vector<uint8_t>> pictures;
    auto receive = [&] {
        while (avcodec_receive_frame(c.ctx, c.frame) == 0) {
            std::vector<uint8_t> planes;
            const AVFrame* fr = c.frame;
            const bool full = fr->format == AV_PIX_FMT_YUV422P;  // chroma at full height
            for (int p = 0; p < 3; ++p) {
                const int w = p ? fr->width / 2 : fr->width, h = p && !full ? fr->height / 2 : fr->height;
                for (int y = 0; y < h; ++y)
                    planes.insert(planes.end(), fr->data[p] + y * fr->linesize[p],
                                  fr->data[p] + y * fr->linesize[p] + w);
            }
            pictures.push_back(std::move(planes));
            av_frame_unref(c.frame);
        }
    };
    for (const CodedPicture* p : stream) {
        av_new_packet(c.packet, int(p->data.size()));
        std::memcpy(c.packet->data, p->data.data(), p->data.size());
        if (avcodec_send_packet(c.ctx, c.packet) < 0)
            throw std::runtime_error("the generated stream does not decode");
        av_packet_unref(c.packet);
        receive();
    }
    avcodec_send_packet(c.ctx, nullptr);
    receive();
    return pictures;
}

// GOP headers: the time code of the GOP's first displayed picture, and
// closed_gop set when its leading B pictures (if any) use the I only.
void WriteGopHeaders(std::vector<CodedPicture>& out, const VideoJob& job)
{
    std::vector<char> types(job.pictures);
    std::vector<int> ppnTypes(job.pictures);
    for (const auto& pic : out) {
        types[pic.displayIndex] = pic.type;
        ppnTypes[pic.displayIndex] = pic.ppnType;
    }
    for (auto& pic : out) {
        const long gop = FindStartCode(pic.data, 0xB8);
        if (gop < 0 || size_t(gop) + 8 > pic.data.size())
            continue;
        int first = pic.displayIndex;
        bool closed = true;
        while (first > 0 && types[first - 1] == 'B') {
            --first;
            closed &= ppnTypes[first] == 2;
        }
        uint8_t* g = pic.data.data() + gop + 4;
        const uint32_t tc = job.gopTimecode ? job.gopTimecode(first) & 0x1FFFFFF : (1u << 12);
        const uint32_t word = (tc << 7) | (uint32_t(closed) << 6) | (g[3] & 0x3F);  // broken_link kept
        g[0] = uint8_t(word >> 24);
        g[1] = uint8_t(word >> 16);
        g[2] = uint8_t(word >> 8);
        g[3] = uint8_t(word);
    }
}

}  // namespace

std::vector<char> PlannedPictureTypes(int pictures, int gopLength, GopMode gop)
{
    std::vector<char> types(pictures);
    // Position of each picture within its GOP pattern; the leading kinds
    // start the pattern two pictures early: B B I B B P ...
    const int shift = (gop == GopMode::OpenLeading || gop == GopMode::ClosedLeading) ? gopLength - 2 : 0;
    for (int k = 0; k < pictures; ++k) {
        const int p = (k + shift) % gopLength;
        char t = p == 0 ? 'I' : p % 3 == 0 ? 'P' : 'B';
        // In a closed GOP without leading B pictures the last picture is a
        // P, so that no B picture waits for the next GOP's I.
        if (gop == GopMode::Closed && p == gopLength - 1)
            t = 'P';
        types[k] = t;
    }
    // A closed GOP with leading B pictures ends on a P: B B I ... B B P.
    // The file's last picture is always an anchor: nothing may wait for a
    // picture the file does not hold.
    if (pictures > 0)
        types[pictures - 1] = 'P';
    // The file's first anchor is an I: a P there would have no reference.
    for (char& t : types)
        if (t != 'B') {
            t = 'I';
            break;
        }
    return types;
}

std::vector<CodedPicture> EncodeVideo(const VideoJob& job)
{
    av_log_set_level(AV_LOG_ERROR);
    const VideoFormat& f = *job.format;
    const std::vector<Planned> plan = PlanWithFillers(job.pictures, f.gopLength, job.gop);
    bool fillers = false;
    for (const auto& p : plan)
        fillers |= p.index < 0;

    Codec c;
    Open(c, f, job);
    // 4:2:2 pictures are drawn in 4:2:0 and their chroma expanded.
    std::vector<uint8_t> chroma420(f.chroma422 ? size_t(f.width) * size_t(f.height) / 2 : 0);
    std::vector<CodedPicture> coded;
    for (size_t i = 0; i < plan.size(); ++i) {
        if (av_frame_make_writable(c.frame) < 0)
            throw std::runtime_error("out of memory");
        PlanarImage im{f.width,
                       f.height,
                       c.frame->data[0],
                       c.frame->data[1],
                       c.frame->data[2],
                       c.frame->linesize[0],
                       c.frame->linesize[1]};
        if (f.chroma422) {
            im.u = chroma420.data();
            im.v = chroma420.data() + chroma420.size() / 2;
            im.cStride = f.width / 2;
        }
        const Planned& p = plan[i];
        if (p.index < 0)
            DrawFiller(im, uint64_t(job.motionBase) * 131 + i);
        else
            DrawTestPicture(im, job.firstNumber + p.index, job.motionBase + p.motion, job.tint);
        if (f.chroma422)
            ExpandTo422(im, *c.frame, f.interlaced);
        c.frame->pts = int64_t(i);
        c.frame->pict_type = p.type == 'I' ? AV_PICTURE_TYPE_I : p.type == 'P' ? AV_PICTURE_TYPE_P : AV_PICTURE_TYPE_B;
        c.frame->key_frame = p.type == 'I';
        c.frame->interlaced_frame = f.interlaced;
        c.frame->top_field_first = f.interlaced;
        if (avcodec_send_frame(c.ctx, c.frame) < 0)
            throw std::runtime_error("MPEG-2 encoding failed");
        Drain(c, coded);
    }
    avcodec_send_frame(c.ctx, nullptr);
    Drain(c, coded);
    if (coded.size() != plan.size())
        throw std::runtime_error("the encoder dropped or added pictures");

    // Refuse to label pictures with types their coding does not have.
    for (const auto& pic : coded)
        if (pic.displayIndex < 0 || size_t(pic.displayIndex) >= plan.size() || pic.type != plan[pic.displayIndex].type)
            throw std::runtime_error("the encoder did not follow the planned GOP structure");

    // B pictures refer to the two anchors coded before them; one that is a
    // filler (left out of the file) leaves the B with its future reference only.
    std::vector<CodedPicture> out;
    bool pastFiller = true, lastFiller = true;
    for (auto& pic : coded) {
        const bool filler = plan[pic.displayIndex].index < 0;
        if (pic.type == 'B') {
            pic.ppnType = pastFiller ? 2 : 3;
        } else {
            pic.ppnType = pic.type == 'I' ? 0 : 1;
            pastFiller = (pic.type == 'I' && job.gop == GopMode::Closed) ? true : lastFiller;
            lastFiller = filler;
        }
        pic.displayIndex = plan[pic.displayIndex].index;
        if (!filler)
            out.push_back(pic);
    }

    WriteGopHeaders(out, job);

    if (fillers) {
        // What the file holds must decode exactly as the encoder meant it,
        // without the fillers: otherwise a picture used one after all.
        std::vector<const CodedPicture*> all, kept;
        for (const auto& p : coded)
            all.push_back(&p);
        for (const auto& p : out)
            kept.push_back(&p);
        const auto full = Decode(all), trimmed = Decode(kept);
        std::vector<const std::vector<uint8_t>*> fullKept;
        for (size_t i = 0; i < full.size() && i < plan.size(); ++i)
            if (plan[i].index >= 0)
                fullKept.push_back(&full[i]);
        if (fullKept.size() != trimmed.size())
            throw std::runtime_error("the trimmed stream lost pictures");
        for (size_t i = 0; i < trimmed.size(); ++i)
            if (*fullKept[i] != trimmed[i])
                throw std::runtime_error("a leading B picture was predicted from a left-out picture");
    }
    return out;
}

std::vector<CodedPicture> SplitVideoStream(const std::vector<uint8_t>& stream, VideoJob& job)
{
    // Start codes in the stream: where each picture header lies, and the
    // headers before it (sequence, GOP) that belong to its frame.
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 < stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            starts.push_back(i);
            i += 2;
        }
    struct Frame {
        size_t begin = 0, end = 0;
        char type = 'I';
        int temporalReference = 0;
        bool sequenceHeader = false;
        int gopBase = 0;  // frames coded before the frame's GOP header
    };
    std::vector<Frame> frames;
    size_t frameBegin = std::string::npos;  // first header of the frame being gathered
    bool sequence = false, gop = false, wantSecondField = false;
    int gopBase = 0;
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t at = starts[k];
        const uint8_t code = stream[at + 3];
        const size_t next = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        if (code == 0xB3 || code == 0xB8) {
            if (frameBegin == std::string::npos)
                frameBegin = at;
            sequence |= code == 0xB3;
            if (code == 0xB8 && !gop) {
                gop = true;
                gopBase = int(frames.size());
            }
        } else if (code == 0x00) {
            if (at + 6 > stream.size())
                throw std::runtime_error("the video stream ends inside a picture header");
            // The picture coding extension that follows gives the structure.
            int structure = 3;
            for (size_t j = k + 1; j < starts.size() && stream[starts[j] + 3] != 0x00; ++j)
                if (stream[starts[j] + 3] == 0xB5 && starts[j] + 7 < stream.size() &&
                    (stream[starts[j] + 4] >> 4) == 8) {
                    structure = stream[starts[j] + 6] & 3;
                    break;
                }
            if (wantSecondField) {
                wantSecondField = false;
                frames.back().end = next;
                continue;
            }
            Frame f;
            f.begin = frameBegin == std::string::npos ? at : frameBegin;
            f.end = next;
            f.temporalReference = (stream[at + 4] << 2) | (stream[at + 5] >> 6);
            const int coding = (stream[at + 5] >> 3) & 7;
            f.type = coding == 1 ? 'I' : coding == 2 ? 'P' : 'B';
            f.sequenceHeader = sequence;
            f.gopBase = gopBase;
            frames.push_back(f);
            frameBegin = std::string::npos;
            sequence = gop = false;
            wantSecondField = structure != 3;
        } else if (code == 0xB7) {
            break;
        } else if (!frames.empty() && frameBegin == std::string::npos) {
            frames.back().end = next;  // slices and extensions of the frame
        }
    }
    if (frames.empty())
        throw std::runtime_error("the video stream holds no pictures");

    std::vector<CodedPicture> out;
    std::vector<bool> shown(frames.size());
    int pastAnchor = -1, futureAnchor = -1;  // display indices of the last two anchors decoded
    for (const Frame& f : frames) {
        CodedPicture pic;
        pic.data.assign(stream.begin() + long(f.begin), stream.begin() + long(f.end));
        pic.displayIndex = f.gopBase + f.temporalReference;
        if (pic.displayIndex < 0 || size_t(pic.displayIndex) >= frames.size() || shown[size_t(pic.displayIndex)])
            throw std::runtime_error("the video stream's temporal references do not give a display order");
        shown[size_t(pic.displayIndex)] = true;
        pic.type = f.type;
        pic.temporalReference = f.temporalReference;
        pic.sequenceHeader = f.sequenceHeader;
        if (f.type == 'B') {
            pic.ppnType = pastAnchor >= 0 && pastAnchor < pic.displayIndex ? 3 : 2;
        } else {
            pic.ppnType = f.type == 'I' ? 0 : 1;
            pastAnchor = futureAnchor;
            futureAnchor = pic.displayIndex;
        }
        out.push_back(std::move(pic));
    }
    job.pictures = int(out.size());
    WriteGopHeaders(out, job);
    return out;
}

}  // namespace cardgen
