/*
 * Turns a raw "code#message" failure text into a number and a message, and wraps a caller's
 * two-argument failure callback as the one-argument branch that a pending operation stores.
 */
#include "sdk/push/XGIOperateCallback.h"

#include <charconv>

namespace kz9 {

FailureText ReadFailureText(const std::string& text) {
    auto hash = text.find('#');
    if (hash != std::string::npos) {
        std::string_view code(text.data(), hash);
        if (!code.empty() && code.front() == '+') code.remove_prefix(1);  // "+3" reads as 3, as "-3" as -3
        int value = 0;
        auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
        // "12x#m" stops at the x, so it falls through to -1 with the whole text.
        if (ec == std::errc() && end == code.data() + code.size() && !code.empty())
            return {value, text.substr(hash + 1)};
    }
    return {-1, text};
}

std::function<void(const std::string&)> FailureBranch(std::function<void(int, std::string)> failCallback) {
    return [f = std::move(failCallback)](const std::string& text) {
        FailureText t = ReadFailureText(text);
        if (f) f(t.code, std::move(t.msg));
    };
}

}  // namespace kz9
