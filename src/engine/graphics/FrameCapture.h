#pragma once
// Frame capture: while alive, writes every n-th submitted frame (counting from the first) into a
// folder as "frame0000.png", "frame0001.png", ... Also the one-shot form for a single picture.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kz9::engine {

class GraphicsDevice;
class RenderTexture;

class FrameCapture {
public:
    // Creates the folder; throws std::runtime_error when it cannot.
    explicit FrameCapture(std::filesystem::path folder, int every = 1);
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Whether the frame with this count is one to capture (the submit policy asks).
    bool Wants(std::int64_t frame) const;
    const std::vector<std::filesystem::path>& written() const { return written_; }

    // The pixels of a render texture (the frame when null) as a PNG file; false when they cannot be
    // read or written.
    static bool WritePng(GraphicsDevice& device, const RenderTexture* source, const std::filesystem::path& file);

private:
    std::filesystem::path folder_;
    int every_;
    mutable std::int64_t first_ = -1;
    int token_ = 0;
    std::vector<std::filesystem::path> written_;
};

}  // namespace kz9::engine
