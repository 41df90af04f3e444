/*
 * Decodes the video stream of a local file with FFmpeg, one frame per call, and converts frames to
 * RGBA. Open picks the stream, starts its decoder and records size, rate and length; Next then
 * feeds packets until a frame comes out or the clip ends. The frame stays held until the following
 * Next, Rewind or Close, and CopyHeld converts it only on request, so skipped frames cost no
 * conversion. Nothing here locks, so calls on one decoder must not overlap.
 */
#include "engine/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kz9::engine {

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's own log lines about damaged input would go to standard error; failures reach the
// player's error event instead.
const bool quiet = [] {
    // The level is global to the process, so it silences every other use of FFmpeg in it as well.
    av_log_set_level(AV_LOG_QUIET);
    return true;
}();
}  // namespace

struct VideoDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    // Seconds per timestamp tick of the chosen stream.
    double timeBase = 0;
    std::int64_t startPts = 0;
    std::int64_t decoded = 0;  // frames since the start (for streams without times)
    bool draining = false;
    bool held = false;

    // Each of these calls accepts null, so an Impl abandoned halfway through Open is released
    // correctly too.
    ~Impl() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

VideoDecoder::VideoDecoder() = default;
// Defined here because destroying impl_ needs the complete Impl type.
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const { return impl_ != nullptr; }
void VideoDecoder::Close() { impl_.reset(); }

// Everything is built in a local Impl that becomes impl_ only at the end. Any failure sets error
// and leaves the decoder closed, the previous clip included.
bool VideoDecoder::Open(const std::string& path, std::string& error) {
    (void)quiet;
    Close();
    auto d = std::make_unique<Impl>();
    // Local files only: a playlist inside a clip must not make the demuxer fetch or read elsewhere.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&d->format, path.c_str(), nullptr, &options);
    // FFmpeg leaves unused options in the dictionary, so it is freed on success and failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot open " + path + ": " + AvError(rc);
        return false;
    }
    // Reads ahead in the file where needed, since some formats do not give their stream parameters
    // in a header.
    if ((rc = avformat_find_stream_info(d->format, nullptr)) < 0) {
        error = "cannot read the streams of " + path + ": " + AvError(rc);
        return false;
    }
    const AVCodec* decoder = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d->stream < 0 || !decoder) {
        error = path + " holds no video stream that can be decoded";
        return false;
    }
    AVStream* s = d->format->streams[d->stream];
    const int w = s->codecpar->width, h = s->codecpar->height;
    // Checked before the decoder starts, so later stride and offset calculations work with
    // positive, bounded sides.
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        error = path + ": unusable frame size " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    d->codec = avcodec_alloc_context3(decoder);
    if (!d->codec || avcodec_parameters_to_context(d->codec, s->codecpar) < 0 ||
        (rc = avcodec_open2(d->codec, decoder, nullptr)) < 0) {
        error = "cannot start the " + std::string(decoder->name) + " decoder for " + path;
        return false;
    }
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame) {
        error = "out of memory opening " + path;
        return false;
    }
    d->timeBase = av_q2d(s->time_base);
    // Streams may start at a time other than zero; Next subtracts this so that the clip begins at
    // 0.
    d->startPts = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    width_ = w;
    height_ = h;
    // Must end up positive, because Next and NoteEnd divide by it. A rate of 30000/1001 gives
    // about 29.97, and 30 stands in when the file states none.
    frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    length_ = 0;
    // The stream's duration counts in its own time base, the container's in microseconds, so
    // 5000000 there means 5 seconds. With neither, the length stays 0 until NoteEnd.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0) length_ = static_cast<double>(s->duration) * d->timeBase;
    else if (d->format->duration > 0) length_ = static_cast<double>(d->format->duration) / AV_TIME_BASE;
    impl_ = std::move(d);
    return true;
}

// Asks the decoder for a frame first and reads another packet only when it wants more input, since
// one packet may yield no frame or several.
VideoDecoder::Result VideoDecoder::Next(double& time, std::string& error) {
    if (!impl_) {
        error = "no clip is open";
        return Result::Error;
    }
    Impl& d = *impl_;
    d.held = false;
    for (;;) {
        int rc = avcodec_receive_frame(d.codec, d.frame);
        if (rc == 0) {
            // A frame of another size than the stream's (a damaged or changing stream) is skipped.
            if (d.frame->width != width_ || d.frame->height != height_) continue;
            const std::int64_t pts = d.frame->best_effort_timestamp;
            // With a time base of 1/90000 and a start of 3000, timestamp 93000 gives 1 second.
            // Without a timestamp the frame count is used: frame 45 at 30 per second gives 1.5.
            time = pts == AV_NOPTS_VALUE ? static_cast<double>(d.decoded) / frameRate_
                                         : static_cast<double>(pts - d.startPts) * d.timeBase;
            ++d.decoded;
            d.held = true;
            return Result::Frame;
        }
        if (rc == AVERROR_EOF) return Result::End;
        if (rc != AVERROR(EAGAIN)) {
            error = "decoding failed: " + AvError(rc);
            return Result::Error;
        }
        if (d.draining) return Result::End;
        rc = av_read_frame(d.format, d.packet);
        if (rc == AVERROR_EOF) {
            d.draining = true;
            // A null packet starts draining: the decoder now hands out the frames it held back for
            // reordering, then reports the end.
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (rc < 0) {
            error = "reading the clip failed: " + AvError(rc);
            return Result::Error;
        }
        // Packets of other streams, such as audio, are read and dropped.
        if (d.packet->stream_index == d.stream) {
            rc = avcodec_send_packet(d.codec, d.packet);
            // A damaged packet loses its frame; the stream goes on with the next one.
            if (rc < 0 && rc != AVERROR_INVALIDDATA && rc != AVERROR(EAGAIN)) {
                av_packet_unref(d.packet);
                error = "decoding failed: " + AvError(rc);
                return Result::Error;
            }
        }
        // Releases the packet's data before the next read reuses the packet.
        av_packet_unref(d.packet);
    }
}

// The buffer must hold width * height * 4 bytes. It is left untouched when no frame is held.
void VideoDecoder::CopyHeld(std::uint8_t* rgba) {
    if (!impl_ || !impl_->held) return;
    Impl& d = *impl_;
    // Reuses the scaler while size and pixel format stay the same and replaces it when they
    // change.
    d.scaler = sws_getCachedContext(d.scaler, width_, height_, static_cast<AVPixelFormat>(d.frame->format), width_,
                                    height_, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!d.scaler) return;
    // The last row first, stepping backwards: textures hold their rows bottom-up.
    const int stride = width_ * 4;
    // For a 4x3 frame the stride is 16, so writing starts at byte 32 and goes on at 16 and 0.
    std::uint8_t* dst[4] = {rgba + static_cast<std::ptrdiff_t>(height_ - 1) * stride, nullptr, nullptr, nullptr};
    int dstStride[4] = {-stride, 0, 0, 0};
    sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, height_, dst, dstStride);
}

bool VideoDecoder::Rewind(std::string& error) {
    if (!impl_) {
        error = "no clip is open";
        return false;
    }
    Impl& d = *impl_;
    // Seeking backward lands on a keyframe at or before the start, from which decoding can resume.
    const int rc = av_seek_frame(d.format, d.stream, d.startPts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        error = "cannot go back to the clip's start: " + AvError(rc);
        return false;
    }
    // Drops frames still buffered and ends the drained state; without it the decoder would keep
    // reporting the end after a loop.
    avcodec_flush_buffers(d.codec);
    d.draining = false;
    d.held = false;
    d.decoded = 0;
    return true;
}

// A length known from the file is kept. Otherwise a last frame at 9.96 seconds at 25 per second
// gives 9.96 + 0.04 = 10 seconds.
void VideoDecoder::NoteEnd(double lastFrameTime) {
    if (length_ <= 0) length_ = lastFrameTime + 1.0 / frameRate_;
}

}  // namespace kz9::engine
