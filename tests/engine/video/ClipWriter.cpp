/*
 * Encodes a list of colours as a video, one flat picture per colour. WriteClip sets up container,
 * encoder and stream, then takes each colour from RGBA through the scaler to YUV and into the
 * encoder, and Drain moves finished packets into the file. The order matters: the encoder opens
 * before its parameters are copied, the header precedes packets, and the flush precedes the
 * trailer.
 */
#include "engine/video/ClipWriter.h"

#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kz9::test {

namespace {
// FFmpeg reports failure as a negative code; zero and positive results are successes.
void Check(int rc, const char* what) {
    if (rc < 0) throw std::runtime_error(std::string("writing a test clip: ") + what + " failed (" + std::to_string(rc) + ")");
}

// Runs until the encoder wants more input (EAGAIN) or, after the flush, has ended (EOF); both are
// normal exits. The packet can be reused because the interleaved write takes over its reference
// and leaves it blank.
void Drain(AVCodecContext* codec, AVFormatContext* format, AVStream* stream, AVPacket* packet) {
    for (;;) {
        const int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        Check(rc, "encoding");
        // Writing the header may change the stream's time base, so timestamps are converted from
        // the encoder's 1/fps ticks for each packet.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        Check(av_interleaved_write_frame(format, packet), "writing a packet");
    }
}
}  // namespace

void WriteClip(const std::filesystem::path& file, const std::vector<engine::Color32>& frames, int fps, int size) {
    AVFormatContext* format = nullptr;
    Check(avformat_alloc_output_context2(&format, nullptr, "avi", file.c_str()), "the container");
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder) throw std::runtime_error("no MPEG-4 encoder in this FFmpeg");
    AVStream* stream = avformat_new_stream(format, nullptr);
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    codec->width = size;
    codec->height = size;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = {1, fps};
    codec->framerate = {fps, 1};
    // Makes each picture a key frame, decodable without its neighbours.
    codec->gop_size = 1;
    codec->bit_rate = 2'000'000;
    // Such containers keep codec headers apart from the packets; the flag only works if set before
    // the encoder opens.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(codec, encoder, nullptr), "opening the encoder");
    Check(avcodec_parameters_from_context(stream->codecpar, codec), "the stream parameters");
    stream->time_base = codec->time_base;
    Check(avio_open(&format->pb, file.c_str(), AVIO_FLAG_WRITE), "opening the file");
    Check(avformat_write_header(format, nullptr), "the header");

    AVFrame* frame = av_frame_alloc();
    frame->format = codec->pix_fmt;
    frame->width = size;
    frame->height = size;
    Check(av_frame_get_buffer(frame, 0), "a frame buffer");
    SwsContext* scaler = sws_getContext(size, size, AV_PIX_FMT_RGBA, size, size, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                        nullptr, nullptr, nullptr);
    AVPacket* packet = av_packet_alloc();
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        for (std::size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = frames[i].r;
            rgba[p + 1] = frames[i].g;
            rgba[p + 2] = frames[i].b;
            rgba[p + 3] = 255;
        }
        // The encoder may still hold the last picture's buffer, so this gives the frame its own
        // before it is overwritten.
        Check(av_frame_make_writable(frame), "a writable frame");
        const std::uint8_t* src[1] = {rgba.data()};
        const int srcStride[1] = {size * 4};
        sws_scale(scaler, src, srcStride, 0, size, frame->data, frame->linesize);
        // Counted in 1/fps ticks: at 10 fps, frame 3 starts at 0.3 s.
        frame->pts = static_cast<std::int64_t>(i);
        Check(avcodec_send_frame(codec, frame), "sending a frame");
        Drain(codec, format, stream, packet);
    }
    // A null frame marks the end of input, so the next Drain collects packets the encoder held
    // back.
    Check(avcodec_send_frame(codec, nullptr), "flushing");
    Drain(codec, format, stream, packet);
    // Must come before the file is closed, since it still writes to it.
    Check(av_write_trailer(format), "the trailer");
    av_packet_free(&packet);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avio_closep(&format->pb);
    avformat_free_context(format);
}

}  // namespace kz9::test
