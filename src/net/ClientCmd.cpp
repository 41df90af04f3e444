/*
 * Strips stray whitespace from a debug command's texts before handing them to the scripts.
 */
#include "net/ClientCmd.h"

#include <algorithm>

#include "scripting/MainLua.h"

namespace kz9 {

std::string ClientCmd::Clean(const std::string& text) {
    auto blank = [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    // The backward search stops at first, so an all-blank text yields an empty result. Inner
    // spaces survive: " a\tb c " becomes "ab c".
    auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), blank).base();
    std::string out;
    for (auto it = first; it < last; ++it)
        if (*it != '\r' && *it != '\n' && *it != '\t') out.push_back(*it);
    return out;
}

void ClientCmd::Send() {
    auto host = MainLua::Instance();
    if (!host) return;
    host->SendClientCmd(Clean(Cmd), Clean(Param1), Clean(Param2), Clean(Param3), Type);
}

}  // namespace kz9
