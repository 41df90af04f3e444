/*
 * Expands placeholders in one pass from left to right, copying whatever is not a valid
 * placeholder.
 */
#include "base/CompositeFormat.h"

#include <cctype>

namespace kz9 {

std::string CompositeFormat(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        std::size_t close = format.find('}', i);
        std::size_t j = i + 1;
        std::size_t index = 0;
        bool digits = false;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) {
            // Saturates past the argument count, so a long index never wraps onto an argument.
            if (index <= args.size()) index = index * 10 + static_cast<std::size_t>(format[j] - '0');
            digits = true;
            ++j;
        }
        // The digits must run straight into '}', ',' or ':', so "{0:F1}" qualifies while "{}",
        // "{a}" and "{0 }" do not.
        bool wellFormed = close != std::string_view::npos && digits &&
                          (j == close || format[j] == ',' || format[j] == ':');
        // Only the brace is copied here and the scan goes on after it, so "{7}" with two arguments
        // comes out unchanged.
        if (!wellFormed || index >= args.size()) {
            out += c;
            continue;
        }
        // The argument goes straight to the output and is not scanned again, so braces inside it
        // stay as they are.
        out += args[index];
        i = close;
    }
    return out;
}

}  // namespace kz9
