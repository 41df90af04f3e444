/*
 * Reads and writes the line-based text form of a clip. Parse walks the text once, taking a keyword
 * off each line and the values after it; keys belong to the curve line most recently read. Any
 * fault throws ClipFileError with the source and line, so a caller gets a complete, normalized
 * clip or none. Write emits the same keywords in a fixed order.
 */
#include "engine/animation/ClipFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/animation/AnimationClip.h"

namespace kz9::engine {

namespace {

constexpr std::string_view kHeader = "kz9clip 1";

// Carries the position for error messages; Parse raises line before it looks at each line, so
// numbering starts at 1.
struct Reader {
    std::string_view text;
    std::string source;
    int line = 0;

    [[noreturn]] void Fail(const std::string& what) const {
        throw ClipFileError(source + ":" + std::to_string(line) + ": " + what);
    }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Also strips '\r', so files with Windows line ends read the same.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The next blank-separated word; the rest stays in `s` (its leading blanks dropped).
std::string_view Word(std::string_view& s) {
    std::size_t end = 0;
    while (end < s.size() && !IsBlank(s[end])) ++end;
    std::string_view w = s.substr(0, end);
    s.remove_prefix(end);
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return w;
}

// The whole word must be a number: "1.5x" stops from_chars early and is refused. from_chars
// ignores the locale, so the decimal sign is a point everywhere, but it does accept "inf" and
// "nan", hence the isfinite test.
double Number(const Reader& r, std::string_view word, const char* what) {
    double v = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v))
        r.Fail(std::string("bad ") + what + " \"" + std::string(word) + "\"");
    return v;
}

// The unsigned type matters: bytes of UTF-8 text above 0x7F would be negative as signed char and
// fail the comparison.
bool ValidText(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 && c != '\t') return false;
    return true;
}

// Shortest text that reads back as the same double.
std::string NumberText(double v) {
    // The longest shortest-form double, such as -1.7976931348623157e+308, has 24 characters, so 32
    // are enough.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}
// A separate overload, because widening a float first would print 0.1f as 0.10000000149011612
// instead of 0.1.
std::string NumberText(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

}  // namespace

std::shared_ptr<AnimationClip> ClipFile::Parse(std::string_view text, const std::string& fallbackName,
                                               const std::string& source) {
    Reader r{text, source};
    if (text.size() > kMaxBytes) r.Fail("the file is larger than " + std::to_string(kMaxBytes) + " bytes");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = fallbackName;
    bool header = false, sawName = false, sawLength = false, sawWrap = false;
    double length = 0;
    std::size_t keys = 0;
    while (!text.empty()) {
        ++r.line;
        std::size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        // The last line may lack its newline; then everything left is consumed, which also ends
        // the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        std::string_view s = Trim(raw);
        // The header has to be the very first line; not even a blank line or a comment may come
        // before it.
        if (!header) {
            if (s != kHeader) r.Fail("the first line must be \"" + std::string(kHeader) + "\"");
            header = true;
            continue;
        }
        if (s.empty() || s.front() == '#') continue;
        if (!ValidText(s)) r.Fail("control characters in a line");
        std::string_view word = Word(s);
        if (word == "name") {
            if (sawName) r.Fail("a second name line");
            sawName = true;
            // Takes the rest of the line, so a name may hold blanks; an empty rest replaces the
            // fallback name with an empty one.
            clip->name = std::string(s);
        } else if (word == "length") {
            if (sawLength) r.Fail("a second length line");
            sawLength = true;
            length = Number(r, Word(s), "length");
            if (length < 0) r.Fail("the length must not be negative");
            if (!s.empty()) r.Fail("text after the length");
        } else if (word == "wrap") {
            if (sawWrap) r.Fail("a second wrap line");
            sawWrap = true;
            std::string_view mode = Word(s);
            if (mode == "once") clip->wrapMode = WrapMode::Once;
            else if (mode == "loop") clip->wrapMode = WrapMode::Loop;
            else r.Fail("the wrap mode is \"once\" or \"loop\", not \"" + std::string(mode) + "\"");
            if (!s.empty()) r.Fail("text after the wrap mode");
        } else if (word == "curve") {
            if (clip->curves.size() >= kMaxCurves) r.Fail("more than " + std::to_string(kMaxCurves) + " curves");
            std::string_view property = Word(s);
            if (property.empty()) r.Fail("a curve needs a property");
            ClipCurve& c = clip->curves.emplace_back();
            c.property = std::string(property);
            // "curve localPosition.x arm/left hand" gives the path "arm/left hand". Both "." and a
            // missing path mean the animator's own transform.
            c.path = s == "." ? std::string() : std::string(s);  // the rest of the line: names may hold blanks
        } else if (word == "key") {
            if (clip->curves.empty()) r.Fail("a key before any curve");
            // Counts over the whole file, not per curve, so many curves cannot multiply the limit.
            if (++keys > kMaxKeys) r.Fail("more than " + std::to_string(kMaxKeys) + " keys");
            double t = Number(r, Word(s), "key time");
            double v = Number(r, Word(s), "key value");
            if (!s.empty()) r.Fail("text after the key's value");
            if (t < 0) r.Fail("a key time must not be negative");
            // Tested while still a double, because converting a value outside float's range is
            // undefined.
            if (std::abs(v) > 3.4e38) r.Fail("a key value out of float range");
            auto& ks = clip->curves.back().keys;
            // Equal times are allowed and make a step: with keys at 0, 1, 1 and 2, sampling at 1
            // gives the second of the pair.
            if (!ks.empty() && t < ks.back().time) r.Fail("key times must not go back");
            ks.push_back({t, static_cast<float>(v)});
        } else if (word == "event") {
            if (clip->events.size() >= kMaxEvents) r.Fail("more than " + std::to_string(kMaxEvents) + " events");
            double t = Number(r, Word(s), "event time");
            if (t < 0) r.Fail("an event time must not be negative");
            std::string_view fn = Word(s);
            if (fn.empty()) r.Fail("an event needs a function name");
            // Unlike keys, events may come in any order, as Normalize sorts them. What follows the
            // function name is kept as one parameter, blanks included.
            clip->events.push_back({t, std::string(fn), std::string(s)});
        } else {
            r.Fail("unknown line \"" + std::string(word) + "\"");
        }
    }
    if (!header) {
        r.line = 1;
        r.Fail("the first line must be \"" + std::string(kHeader) + "\"");
    }
    // Set before Normalize, which can only raise it: "length 1" with a last key at 2.5 ends up as
    // 2.5.
    clip->length = length;
    clip->Normalize();
    return clip;
}

// Keys are written straight after their curve line, since that order is all that ties them
// together.
std::string ClipFile::Write(const AnimationClip& clip) {
    std::string out(kHeader);
    out += "\n";
    out += "name " + clip.name + "\n";
    out += "length " + NumberText(clip.length) + "\n";
    out += clip.wrapMode == WrapMode::Loop ? "wrap loop\n" : "wrap once\n";
    for (const auto& c : clip.curves) {
        out += "curve " + c.property + " " + (c.path.empty() ? std::string(".") : c.path) + "\n";
        for (const auto& k : c.keys) out += "key " + NumberText(k.time) + " " + NumberText(k.value) + "\n";
    }
    for (const auto& e : clip.events)
        out += "event " + NumberText(e.time) + " " + e.functionName + (e.stringParameter.empty() ? "" : " " + e.stringParameter) + "\n";
    return out;
}

}  // namespace kz9::engine
