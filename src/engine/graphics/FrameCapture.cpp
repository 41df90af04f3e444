/*
 * Saves chosen frames as PNG files from a frame-done callback of the render step. The constructor
 * prepares the folder and registers the callback, which asks Wants and then calls WritePng. The
 * destructor must remove it, because the callback holds a raw pointer to this object.
 */
#include "engine/graphics/FrameCapture.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/console/Console.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/RenderStep.h"
#include "engine/graphics/Texture.h"

namespace kz9::engine {

FrameCapture::FrameCapture(std::filesystem::path folder, int every) : folder_(std::move(folder)), every_(every < 1 ? 1 : every) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec || !std::filesystem::is_directory(folder_))
        throw std::runtime_error("cannot make the capture folder " + folder_.string());
    token_ = RenderStep::AddFrameDone([this](GraphicsDevice& device, std::int64_t frame) {
        if (!Wants(frame)) return;
        char name[32];
        // Numbered by files written, not by frame count, so a failed write leaves its number to
        // the next capture.
        std::snprintf(name, sizeof name, "frame%04d.png", static_cast<int>(written_.size()));
        auto file = folder_ / name;
        if (WritePng(device, nullptr, file)) written_.push_back(file);
        else Console::Error("cannot write the captured frame " + file.string());
    });
}

FrameCapture::~FrameCapture() { RenderStep::RemoveFrameDone(token_); }

bool FrameCapture::Wants(std::int64_t frame) const {
    // The first frame asked about sets the origin: with every_ 3 and first_ 10, frames 10, 13 and
    // 16 pass.
    if (first_ < 0) first_ = frame;
    return frame >= first_ && (frame - first_) % every_ == 0;
}

bool FrameCapture::WritePng(GraphicsDevice& device, const RenderTexture* source, const std::filesystem::path& file) {
    Texture2D pixels(1, 1);
    if (!device.ReadPixels(source, pixels)) return false;
    const std::string png = pixels.EncodeToPNG();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

}  // namespace kz9::engine
