#include "VideoEncoder.h"

#include "Picture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <stdexcept>

namespace cardgen {

namespace {

struct CodecContext {
    AVCodecContext* ctx = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    ~CodecContext()
    {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
    }
};

void ParsePictureHeader(CodedPicture& pic)
{
    const auto& d = pic.data;
    pic.sequenceHeader = d.size() >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == 0xB3;
    for (size_t i = 0; i + 5 < d.size(); ++i) {
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] == 0x00) {
            pic.temporalReference = (d[i + 4] << 2) | (d[i + 5] >> 6);
            const int coding = (d[i + 5] >> 3) & 7;
            pic.type = coding == 1 ? 'I' : coding == 2 ? 'P' : 'B';
            return;
        }
    }
    throw std::runtime_error("encoder produced a packet without a picture header");
}

void Drain(CodecContext& c, std::vector<CodedPicture>& out)
{
    for (;;) {
        const int r = avcodec_receive_packet(c.ctx, c.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        if (r < 0)
            throw std::runtime_error("MPEG-2 encoding failed");
        CodedPicture pic;
        pic.data.assign(c.packet->data, c.packet->data + c.packet->size);
        pic.displayIndex = int(c.packet->pts);
        ParsePictureHeader(pic);
        out.push_back(std::move(pic));
        av_packet_unref(c.packet);
    }
}

}  // namespace

char PlannedPictureType(int index, int pictures, int gopLength, GopMode gop)
{
    const int p = index % gopLength;
    if (p == 0)
        return 'I';
    // The last picture of a file, and in a closed GOP the last picture of
    // each GOP, are anchors: no B picture may wait for a picture that
    // belongs elsewhere.
    if (index == pictures - 1 || (gop == GopMode::Closed && p == gopLength - 1))
        return 'P';
    return p % 3 == 0 ? 'P' : 'B';
}

std::vector<CodedPicture> EncodeVideo(const VideoJob& job)
{
    const VideoFormat& f = *job.format;
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        throw std::runtime_error("libavcodec has no MPEG-2 video encoder");

    CodecContext c;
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
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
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
    ctx->gop_size = 2 * f.gopLength;  // I pictures are placed by the plan below
    ctx->max_b_frames = 2;
    ctx->profile = FF_PROFILE_MPEG2_MAIN;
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
    if (!job.gopTimecode.empty())
        av_opt_set(ctx->priv_data, "gop_timecode", job.gopTimecode.c_str(), 0);
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        throw std::runtime_error(std::string("cannot open the MPEG-2 encoder for ") + f.name);

    c.frame->format = AV_PIX_FMT_YUV420P;
    c.frame->width = f.width;
    c.frame->height = f.height;
    if (av_frame_get_buffer(c.frame, 32) < 0)
        throw std::runtime_error("out of memory");

    std::vector<CodedPicture> out;
    for (int i = 0; i < job.pictures; ++i) {
        if (av_frame_make_writable(c.frame) < 0)
            throw std::runtime_error("out of memory");
        PlanarImage im{f.width, f.height, c.frame->data[0], c.frame->data[1], c.frame->data[2],
                       c.frame->linesize[0], c.frame->linesize[1]};
        DrawTestPicture(im, job.firstNumber + i, job.motionBase + i, job.tint);
        c.frame->pts = i;
        const char t = PlannedPictureType(i, job.pictures, f.gopLength, job.gop);
        c.frame->pict_type = t == 'I' ? AV_PICTURE_TYPE_I : t == 'P' ? AV_PICTURE_TYPE_P : AV_PICTURE_TYPE_B;
        c.frame->key_frame = t == 'I';
        c.frame->interlaced_frame = f.interlaced;
        c.frame->top_field_first = f.interlaced;
        if (avcodec_send_frame(ctx, c.frame) < 0)
            throw std::runtime_error("MPEG-2 encoding failed");
        Drain(c, out);
    }
    avcodec_send_frame(ctx, nullptr);
    Drain(c, out);
    if (int(out.size()) != job.pictures)
        throw std::runtime_error("the encoder dropped or added pictures");
    for (int i = 0; i < job.pictures; ++i) {
        // Refuse to label pictures with types their coding does not have.
        const CodedPicture* pic = nullptr;
        for (const auto& p : out)
            if (p.displayIndex == i)
                pic = &p;
        if (!pic || pic->type != PlannedPictureType(i, job.pictures, f.gopLength, job.gop))
            throw std::runtime_error("the encoder did not follow the planned GOP structure");
    }
    return out;
}

}  // namespace cardgen
