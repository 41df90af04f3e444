/*
 * Converts text between GBK and UTF-8 through one ICU helper, which throws std::runtime_error on
 * failure.
 */
#include "authoring/GbkText.h"

#include <unicode/ucnv.h>

#include <climits>
#include <stdexcept>

namespace kz9 {
namespace {

std::string Convert(const char* to, const char* from, std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > INT32_MAX / 4) throw std::runtime_error("text too long to convert");
    std::string out(text.size() * 4 + 4, '\0');
    for (;;) {
        // Reset on each pass: ICU functions return at once when the code already holds a failure.
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = ucnv_convert(to, from, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                 static_cast<int32_t>(text.size()), &err);
        // On overflow n is the full length needed, so the next pass has enough room.
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n) + 4);
            continue;
        }
        if (U_FAILURE(err)) throw std::runtime_error(std::string("text conversion failed: ") + u_errorName(err));
        out.resize(static_cast<std::size_t>(n));
        return out;
    }
}

}  // namespace

std::string DecodeGbk(std::string_view bytes) {
    return Convert("UTF-8", "GBK", bytes);
}

std::string EncodeGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8); }

}  // namespace kz9
