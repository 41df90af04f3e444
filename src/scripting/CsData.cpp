#include "scripting/CsData.h"

#include <boost/core/demangle.hpp>

namespace kz9 {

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
