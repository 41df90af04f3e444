#pragma once
// Regular expressions over UTF-16 text, the form the input field's patterns are written for
// ("\u2702" escapes, "\p{Cs}" for surrogate code units). PCRE2's 16-bit library in non-UTF mode
// sees a character outside the basic plane as its two surrogates, so "\p{Cs}" matches it; UTF-8
// mode would reject "\u" and never see a surrogate.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kz9 {

class Utf16Pattern {
public:
    // Backtracking steps one search may take; a search that needs more counts as no match.
    static constexpr std::uint32_t kMatchLimit = 100000;

    // The compiled form of `pattern`, compiled once per process. A pattern that does not compile is
    // logged (once) and gives a pattern that never matches.
    static std::shared_ptr<const Utf16Pattern> Get(const std::string& pattern);
    // Drops the compiled patterns (test isolation; fields keep the ones they hold).
    static void ClearCache();

    ~Utf16Pattern();
    Utf16Pattern(const Utf16Pattern&) = delete;
    Utf16Pattern& operator=(const Utf16Pattern&) = delete;

    bool compiled() const { return code_ != nullptr; }
    const std::string& error() const { return error_; }
    // Whether the pattern matches anywhere in `text`.
    bool Search(std::u16string_view text) const;

private:
    explicit Utf16Pattern(const std::string& pattern);
    std::string pattern_;
    void* code_ = nullptr;  // pcre2_code_16
    std::string error_;
};

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string ToUtf16(const std::string& utf8);
// One character as UTF-16: one code unit, or a surrogate pair outside the basic plane.
void AppendUtf16(std::u16string& out, char32_t c);

}  // namespace kz9
