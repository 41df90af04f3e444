#pragma once
// A video file's frames in order, decoded by FFmpeg (any container and codec it knows) and converted
// to RGBA rows bottom-up, as Texture2D holds them. Local files only (no network or other protocols).
// Missing, corrupt or unsupported files give an error text, never a crash.
#include <cstdint>
#include <memory>
#include <string>

namespace kz9::engine {

class VideoDecoder {
public:
    // Frames larger than this on either side are refused (a crafted header cannot ask for gigabytes).
    static constexpr int kMaxSide = 4096;
    enum class Result { Frame, End, Error };

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Opens the file's best video stream; false with `error` set when it cannot.
    bool Open(const std::string& path, std::string& error);
    bool isOpen() const;
    void Close();

    // Decodes the next frame and holds it; its time in seconds from the clip's start.
    Result Next(double& time, std::string& error);
    // The held frame into `rgba` (width * height * 4 bytes, rows bottom-up).
    void CopyHeld(std::uint8_t* rgba);
    // Back to the first frame.
    bool Rewind(std::string& error);

    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }
    // Seconds; from the container, else 0 until the end has been seen once.
    double length() const { return length_; }
    void NoteEnd(double lastFrameTime);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
    double frameRate_ = 0, length_ = 0;
};

}  // namespace kz9::engine
