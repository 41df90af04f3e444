#include "engine/assets/Picture.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"

namespace kz9::engine {
namespace {

// Pictures come from downloaded archives: the size is read from the header and checked against the
// budget before a single pixel is decoded, so a small file cannot ask for gigabytes.
struct Budget {
    long long maxPixels;
    std::string refused;  // set when the header asks for more
    bool Allows(const std::string& name, unsigned long long w, unsigned long long h) {
        if (w == 0 || h == 0 || w * h <= static_cast<unsigned long long>(maxPixels)) return true;
        refused = "picture '" + name + "' is " + std::to_string(w) + "x" + std::to_string(h) + ", above the pixel budget of " +
                  std::to_string(maxPixels) + " pixels";
        return false;
    }
};

bool IsPng(std::span<const std::uint8_t> b) { return b.size() >= 8 && png_sig_cmp(b.data(), 0, 8) == 0; }
bool IsJpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// libpng's simplified reader: it reports every failure in `message` and never jumps into our frames.
std::string DecodePng(std::span<const std::uint8_t> bytes, const std::string& name, Budget& budget, Decoded& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    auto why = [&image](const char* what) {
        std::string s = what;
        if (image.message[0]) s += std::string(": ") + image.message;
        png_image_free(&image);
        return s;
    };
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return why("bad PNG header");
    if (!budget.Allows(name, image.width, image.height)) {
        png_image_free(&image);
        return budget.refused;
    }
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return why("bad PNG data");
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    png_image_free(&image);
    return {};
}

// libjpeg reports errors through error_exit, which must not return: it jumps back to the setjmp in
// DecodeJpegInto. Nothing with a destructor lives between the two.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    e->mgr.format_message(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

// Progressive files can hold thousands of tiny scans, each a pass over the whole picture.
constexpr int kMaxJpegScans = 500;
void JpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* e = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(e->jump, 1);
    }
}

// Adobe's CMYK JPEGs store the inks inverted (255 is no ink), so each channel is the ink times K.
void CmykToRgba(std::uint8_t* p, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        const unsigned k = p[3];
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * k + 127) / 255);
        p[3] = 255;
    }
}

enum class JpegStep { Ok, Failed, TooLarge };

// Plain C-style: the caller owns every buffer, so a jump leaves nothing to unwind.
JpegStep DecodeJpegInto(const std::uint8_t* data, std::size_t size, long long maxPixels, JpegError& err,
                        jpeg_decompress_struct& cinfo, jpeg_progress_mgr& progress, unsigned& w, unsigned& h,
                        std::uint8_t* (*grow)(void*, std::size_t), void* growCtx) {
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegQuiet;
    err.message[0] = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return JpegStep::Failed;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = JpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    w = cinfo.image_width;
    h = cinfo.image_height;
    if (static_cast<unsigned long long>(w) * h > static_cast<unsigned long long>(maxPixels)) {
        jpeg_destroy_decompress(&cinfo);
        return JpegStep::TooLarge;
    }
    // CMYK and YCCK files (print exports) come out as CMYK and are turned into RGBA below.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    w = cinfo.output_width;
    h = cinfo.output_height;
    std::uint8_t* pixels = grow(growCtx, static_cast<std::size_t>(w) * h * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(cinfo.output_scanline) * w * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (cmyk) CmykToRgba(pixels, static_cast<std::size_t>(w) * h);
    return JpegStep::Ok;
}

std::string DecodeJpeg(std::span<const std::uint8_t> bytes, const std::string& name, Budget& budget, Decoded& out) {
    JpegError err;
    jpeg_decompress_struct cinfo{};  // zeroed, so destroying it before creation is harmless
    jpeg_progress_mgr progress{};
    unsigned w = 0, h = 0;
    auto grow = [](void* ctx, std::size_t n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
        v->assign(n, 0);
        return v->data();
    };
    JpegStep step = DecodeJpegInto(bytes.data(), bytes.size(), budget.maxPixels, err, cinfo, progress, w, h, grow,
                                   &out.rgba);
    if (step == JpegStep::TooLarge) {
        budget.Allows(name, w, h);
        return budget.refused;
    }
    if (step == JpegStep::Failed) {
        out.rgba = {};
        return std::string("bad JPEG data: ") + (err.message[0] ? err.message : "unknown libjpeg error");
    }
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    return {};
}

}  // namespace

Picture::Picture(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {
    name_ = std::move(name);
}

long long Picture::PixelBudget() { return BuildSettings::GetInt("assets.maxPicturePixels"); }

std::shared_ptr<Picture> Picture::Decode(std::span<const std::uint8_t> bytes, std::string name, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Picture> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (bytes.empty()) return fail("empty picture data");
    Budget budget{PixelBudget(), {}};
    Decoded d;
    std::string why;
    if (IsPng(bytes)) why = DecodePng(bytes, name, budget, d);
    else if (IsJpeg(bytes)) why = DecodeJpeg(bytes, name, budget, d);
    else why = "not a PNG or JPEG picture";
    if (!budget.refused.empty()) Console::Warning(budget.refused);
    if (!why.empty()) return fail("cannot decode picture: " + why);
    return std::make_shared<Picture>(std::move(name), d.width, d.height, std::move(d.rgba));
}

std::uint32_t Picture::PixelRGBA(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels_.empty()) return 0;
    const auto* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace kz9::engine
