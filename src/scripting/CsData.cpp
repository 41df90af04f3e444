#include "scripting/CsData.h"

#include <boost/core/demangle.hpp>

#include <cmath>
#include <cstdio>

namespace kz9 {

namespace {
// Lua turns every line-break sequence inside long brackets ("\r", "\r\n", "\n\r") into "\n", so a
// text holding a carriage return is written as a quoted string with escapes instead.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\%03u", c);  // three digits: a digit after it stays a digit
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Lua has no literal for infinities and NaN, and reads "-0" as the integer 0.
template <class F>
std::string NumText(F f) {
    if (std::isnan(f)) return "0/0";
    if (std::isinf(f)) return f > 0 ? "math.huge" : "-math.huge";
    if (f == 0 && std::signbit(f)) return "-0.0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);  // shortest text that reads back the same
    return std::string(buf, r.ptr);
}
}  // namespace

// "[[text]]"; a text that holds "]]" gets a bracket level it does not contain, and a leading line
// break is doubled because Lua drops the first one, so every string reads back unchanged.
std::string CsDataWriter::LongString(const std::string& s) {
    if (s.find('\r') != std::string::npos) return Quoted(s);
    std::string eq;
    // The first closing bracket must be the one after the text (a text ending in "]" counts too).
    while ((s + "]" + eq + "]").find("]" + eq + "]") < s.size()) eq += '=';
    std::string lead = (!s.empty() && s[0] == '\n') ? "\n" : "";
    return "[" + eq + "[" + lead + s + "]" + eq + "]";
}

std::string CsDataWriter::Num(float f) { return NumText(f); }
std::string CsDataWriter::Num(double d) { return NumText(d); }

std::string CsDataWriter::EnumText(const std::type_info& t, const char* member, long long value) {
    std::string name = boost::core::demangle(t.name());
    auto colon = name.rfind("::");
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name + "." + (member ? std::string(member) : std::to_string(value));
}

}  // namespace kz9
