#include "scripting/CsData.h"

#include <boost/core/demangle.hpp>

namespace kz9 {

// "[[text]]"; a text that holds "]]" gets a bracket level it does not contain, and a leading line
// break is doubled because Lua drops the first one, so every string reads back unchanged.
std::string CsDataWriter::LongString(const std::string& s) {
    std::string eq;
    // The first closing bracket must be the one after the text (a text ending in "]" counts too).
    while ((s + "]" + eq + "]").find("]" + eq + "]") < s.size()) eq += '=';
    std::string lead = (!s.empty() && (s[0] == '\n' || s[0] == '\r')) ? "\n" : "";
    return "[" + eq + "[" + lead + s + "]" + eq + "]";
}

std::string CsDataWriter::Num(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);  // shortest text that reads back the same
    return std::string(buf, r.ptr);
}

std::string CsDataWriter::Num(double d) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

std::string CsDataWriter::EnumText(const std::type_info& t, const char* member, long long value) {
    std::string name = boost::core::demangle(t.name());
    auto colon = name.rfind("::");
    if (colon != std::string::npos) name = name.substr(colon + 2);
    return name + "." + (member ? std::string(member) : std::to_string(value));
}

}  // namespace kz9
