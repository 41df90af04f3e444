/*
 * Blends and converts colours and parses HTML colour texts. Float channels become bytes by
 * clamping to 0..1 and rounding, while blending bytes truncates, so the two routes can differ by
 * one. The parser yields float colours and returns nullopt instead of throwing on bad text.
 */
#include "engine/core/Color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

namespace kz9::engine {

namespace {
float Clamp01(float t) { return std::clamp(t, 0.f, 1.f); }
// Rounds to nearest: 0.5 gives 127.5 and so 128. Values outside 0..1 saturate instead of wrapping
// around.
std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(Clamp01(v) * 255.f)); }
// Returns -1 for a character that is not a hex digit; both cases are accepted.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

Color Color::Lerp(const Color& a, const Color& b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color32 Color::ToColor32() const { return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)}; }

Color32 Color32::Lerp(const Color32& a, const Color32& b, float t) {
    t = Clamp01(t);
    auto mix = [t](std::uint8_t x, std::uint8_t y) {
        // The difference may be negative: from 200 to 100 at t = 0.25 gives 175. The cast drops
        // the fraction, so 0 to 255 at 0.5 gives 127.
        return static_cast<std::uint8_t>(x + (static_cast<int>(y) - static_cast<int>(x)) * t);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

std::optional<Color> ParseHtmlColor(std::string_view text) {
    static const std::array<std::pair<const char*, Color>, 14> kNames{{
        {"red", {1, 0, 0, 1}}, {"cyan", {0, 1, 1, 1}}, {"blue", {0, 0, 1, 1}},
        {"darkblue", {0, 0, 160 / 255.f, 1}}, {"lightblue", {173 / 255.f, 216 / 255.f, 230 / 255.f, 1}},
        {"purple", {128 / 255.f, 0, 128 / 255.f, 1}}, {"yellow", {1, 1, 0, 1}}, {"lime", {0, 1, 0, 1}},
        {"fuchsia", {1, 0, 1, 1}}, {"white", {1, 1, 1, 1}}, {"silver", {192 / 255.f, 192 / 255.f, 192 / 255.f, 1}},
        {"grey", {128 / 255.f, 128 / 255.f, 128 / 255.f, 1}}, {"black", {0, 0, 0, 1}},
        {"orange", {1, 165 / 255.f, 0, 1}},
    }};
    if (text.empty()) return std::nullopt;
    if (text[0] != '#') {
        std::string lower(text);
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The table holds one spelling only. Names match whatever their case, so "Gray" works too.
        if (lower == "gray") lower = "grey";
        for (auto& [n, c] : kNames)
            if (lower == n) return c;
        return std::nullopt;
    }
    std::string_view hex = text.substr(1);
    // Checked up front so that the helpers below never compute with -1. A lone "#" passes this
    // loop and falls to the default case.
    for (char c : hex)
        if (Hex(c) < 0) return std::nullopt;
    auto pair = [&](std::size_t i) { return (Hex(hex[i]) * 16 + Hex(hex[i + 1])) / 255.f; };
    // Times 17 doubles the digit: "8" becomes 136, the same as "88", and "f" becomes 255.
    auto single = [&](std::size_t i) { return Hex(hex[i]) * 17 / 255.f; };
    switch (hex.size()) {
        case 3: return Color{single(0), single(1), single(2), 1};
        case 4: return Color{single(0), single(1), single(2), single(3)};
        case 6: return Color{pair(0), pair(2), pair(4), 1};
        case 8: return Color{pair(0), pair(2), pair(4), pair(6)};
        default: return std::nullopt;
    }
}

}  // namespace kz9::engine
