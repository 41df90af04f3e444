// CsData text read back by Lua gives every value as written: strings with any line break, infinite
// and NaN numbers, negative zero; checked over generated values of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"
#include "scripting/CsData.h"

namespace kz9 {
namespace {

std::string Text(const std::string& s) {
    std::string out;
    CsDataWriter::ValueText(s, out);
    return out;
}
template <class F>
std::string Text(F f) {
    std::string out;
    CsDataWriter::ValueText(f, out);
    return out;
}

TEST(CsDataText, SpecialNumbersAndLineBreaksUseLuaNotation) {
    EXPECT_EQ(Text(std::numeric_limits<float>::infinity()), "math.huge");
    EXPECT_EQ(Text(-std::numeric_limits<double>::infinity()), "-math.huge");
    EXPECT_EQ(Text(std::numeric_limits<float>::quiet_NaN()), "0/0");
    EXPECT_EQ(Text(-0.0f), "-0.0");
    EXPECT_EQ(Text(-0.0), "-0.0");
    EXPECT_EQ(Text(1.5f), "1.5");  // ordinary numbers keep their shortest form
    EXPECT_EQ(Text(std::string("a\rb")), "\"a\\rb\"");
    EXPECT_EQ(Text(std::string("x\r\n\"q\"\\\x01" "2")), "\"x\\r\\n\\\"q\\\"\\\\\\0012\"");
    EXPECT_EQ(Text(std::string("plain\nline")), "[[plain\nline]]");  // long brackets where they read back
}

// The csdata fuzz target reads values of every kind from its bytes, writes them, loads the text in
// Lua and compares: here over special values and many generated ones.
const fuzz::Target& RoundTrip() {
    std::size_t n = 0;
    const fuzz::Target* all = fuzz::Targets(&n);
    for (std::size_t i = 0; i < n; ++i)
        if (std::string(all[i].name) == "csdata") return all[i];
    throw std::logic_error("no csdata target");
}

template <class T>
void Append(std::vector<std::uint8_t>& b, T v) {
    auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

TEST(CsDataRoundTrip, EveryKindReadsBackAsWritten) {
    const auto& target = RoundTrip();
    const float fs[] = {0.f, -0.f, 1.f, -1.5f, 0.1f, 1e-45f, -3.4028235e38f, 16777217.f, std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    const double ds[] = {0.0, -0.0, 0.1, 5e-324, 1.7976931348623157e308, 9007199254740993.0, 1e22,
                         -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    const std::string ss[] = {"", "a", "\r", "a\rb", "\r\n", "\n\r", "\nlead", "]]", "]=]", "x]", "\\", "\"", "\0z",
                              "\xff\xfe", "tab\there", "\x1b[0m"};
    std::vector<std::vector<std::uint8_t>> inputs;
    for (std::size_t k = 0; k < 16; ++k) {
        std::vector<std::uint8_t> b;
        const std::string& s = ss[k % std::size(ss)];
        b.push_back(static_cast<std::uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        Append(b, fs[k % std::size(fs)]);
        Append(b, ds[k % std::size(ds)]);
        Append(b, static_cast<std::int32_t>(k % 2 ? INT32_MIN : INT32_MAX));
        Append(b, static_cast<std::int64_t>(k % 2 ? INT64_MIN : INT64_MAX));
        Append(b, static_cast<std::uint8_t>(255));
        Append(b, static_cast<std::uint32_t>(UINT32_MAX));
        Append(b, static_cast<std::uint8_t>(k));      // bool
        Append(b, static_cast<std::uint8_t>(k + 1));  // enumeration
        for (int c = 0; c < 13; ++c) Append(b, fs[(k + c) % std::size(fs)]);
        inputs.push_back(std::move(b));
    }
    std::mt19937 rng(29);
    for (int k = 0; k < 2000; ++k) {
        std::vector<std::uint8_t> b(rng() % 160);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        inputs.push_back(std::move(b));
    }
    for (auto& b : inputs) {
        try {
            target.body(b.data(), b.size());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

}  // namespace
}  // namespace kz9
