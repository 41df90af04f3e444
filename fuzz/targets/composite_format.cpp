// Composite formatting: the input up to the first NUL is the format, the rest "|"-separated
// arguments. Without arguments every placeholder stays as written, so the format comes back whole
// apart from its doubled braces; with arguments the result matches a plain reading of the rule that
// compares index digits as text, so no index can wrap onto an argument.
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "base/CompositeFormat.h"

namespace {
std::string Undoubled(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        out += s[i];
        if ((s[i] == '{' || s[i] == '}') && i + 1 < s.size() && s[i + 1] == s[i]) ++i;
    }
    return out;
}
// The rule read plainly: the index is a digit string, compared with the argument count as text.
std::string Reference(std::string_view f, const std::vector<std::string>& args) {
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if ((f[i] == '{' || f[i] == '}') && i + 1 < f.size() && f[i + 1] == f[i]) {
            out += f[i++];
            continue;
        }
        if (f[i] != '{') {
            out += f[i];
            continue;
        }
        std::size_t close = f.find('}', i), j = i + 1;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
        std::string digits(f.substr(i + 1, j - i - 1));
        digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
        const std::string count = std::to_string(args.size());
        const bool fits = !digits.empty() && (digits.size() < count.size() || (digits.size() == count.size() && digits < count));
        if (close == std::string_view::npos || digits.empty() || !(j == close || f[j] == ',' || f[j] == ':') || !fits) {
            out += f[i];
            continue;
        }
        out += args[std::stoul(digits)];
        i = close;
    }
    return out;
}
}  // namespace

KZ9_FUZZ_TARGET(composite_format) {
    std::string_view text = kz9::fuzz::Text(data, size);
    std::string_view format = text.substr(0, text.find('\0'));
    std::vector<std::string> args;
    if (format.size() < text.size()) {
        std::string_view rest = text.substr(format.size() + 1);
        for (std::size_t start = 0;;) {
            std::size_t bar = rest.find('|', start);
            args.emplace_back(rest.substr(start, bar == std::string_view::npos ? rest.npos : bar - start));
            if (bar == std::string_view::npos) break;
            start = bar + 1;
        }
    }
    if (kz9::CompositeFormat(format, args) != Reference(format, args)) kz9::fuzz::Fail("placeholders read differently");
    if (kz9::CompositeFormat(format, {}) != Undoubled(format))
        kz9::fuzz::Fail("a placeholder without an argument was not kept as written");
}
