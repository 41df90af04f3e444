/*
 * Compiles patterns with PCRE2 and answers whether they occur in a text. Get hands out shared
 * patterns from a bounded cache, and Search runs them with one match block and one limited context
 * common to all patterns. Failures of either step are logged and count as no match, so callers
 * need no error handling.
 */
#include "ui/input/Utf16Pattern.h"

// Must precede the include: it makes the unsuffixed PCRE2 names mean the 16-bit library.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <unordered_map>

#include "base/Log.h"
#include "engine/core/StaticState.h"
#include "engine/gui/TextGenerator.h"

namespace kz9 {

namespace {

// Patterns come from scripts: keep the cache bounded, a script adding patterns in a loop only
// costs recompiles.
constexpr std::size_t kCacheLimit = 512;

std::unordered_map<std::string, std::shared_ptr<const Utf16Pattern>>& Cache() {
    static std::unordered_map<std::string, std::shared_ptr<const Utf16Pattern>> cache;
    return cache;
}

// One match block and one limited context for every search (main thread only).
pcre2_match_data* MatchData() {
    // One offset pair is enough because only yes or no is wanted.
    static pcre2_match_data* md = pcre2_match_data_create(1, nullptr);
    return md;
}
pcre2_match_context* MatchContext() {
    static pcre2_match_context* mc = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(c, Utf16Pattern::kMatchLimit);
        pcre2_set_depth_limit(c, 1000);
        return c;
    }();
    return mc;
}

}  // namespace

std::shared_ptr<const Utf16Pattern> Utf16Pattern::Get(const std::string& pattern) {
    auto& cache = Cache();
    if (auto it = cache.find(pattern); it != cache.end()) return it->second;
    // Dropping the whole cache does not disturb fields, which share ownership of their patterns.
    if (cache.size() >= kCacheLimit) cache.clear();
    // The constructor is private, so std::make_shared cannot be used.
    std::shared_ptr<const Utf16Pattern> p(new Utf16Pattern(pattern));
    // Failed patterns are cached too, which keeps a bad one from being compiled and logged on each
    // lookup.
    cache.emplace(pattern, p);
    return p;
}

void Utf16Pattern::ClearCache() { Cache().clear(); }

KZ9_STATIC_RESET(Utf16Pattern) { Utf16Pattern::ClearCache(); }

Utf16Pattern::Utf16Pattern(const std::string& pattern) : pattern_(pattern) {
    const std::u16string units = ToUtf16(pattern);
    int err = 0;
    PCRE2_SIZE at = 0;
    // ALT_BSUX: "\uHHHH" is a code unit and "\x" takes exactly two digits, as in the patterns' dialect.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(units.data()), units.size(), PCRE2_ALT_BSUX, &err, &at, nullptr);
    if (!code_) {
        PCRE2_UCHAR buf[256];
        const int n = pcre2_get_error_message(err, buf, sizeof buf / sizeof buf[0]);
        std::u32string msg;
        for (int i = 0; i < n; ++i) msg += static_cast<char32_t>(buf[i]);
        // The offset counts UTF-16 units, not bytes of the UTF-8 pattern.
        error_ = engine::EncodeUtf8(msg) + " at offset " + std::to_string(at);
        Log::Error("input pattern \"" + pattern + "\" does not compile (" + error_ + "); it matches nothing");
    }
}

Utf16Pattern::~Utf16Pattern() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

bool Utf16Pattern::Search(std::u16string_view text) const {
    if (!code_) return false;
    const int rc = pcre2_match(static_cast<const pcre2_code*>(code_), reinterpret_cast<PCRE2_SPTR>(text.data()),
                               text.size(), 0, 0, MatchData(), MatchContext());
    // 0 is a match as well: PCRE2 returns it when the pattern has more groups than the match block
    // has pairs.
    if (rc >= 0) return true;
    if (rc != PCRE2_ERROR_NOMATCH)
        Log::Warn("input pattern \"" + pattern_ + "\" stopped (PCRE2 error " + std::to_string(rc) + "); counted as no match");
    return false;
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
        // give DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

std::u16string ToUtf16(const std::string& utf8) {
    std::u16string out;
    // Enough room up front, as UTF-16 needs no more units than UTF-8 needs bytes.
    out.reserve(utf8.size());
    for (char32_t c : engine::DecodeUtf8(utf8)) AppendUtf16(out, c);
    return out;
}

}  // namespace kz9
