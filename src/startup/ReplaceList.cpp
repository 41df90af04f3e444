/*
 * Parses the list's text line by line into the lookup table FirstResource::FirstResReplaceDic.
 */
#include "startup/ReplaceList.h"

#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"

namespace kz9 {

void ReplaceList::Apply(std::string_view text) {
    for (const std::string& line : FirstUtil::ReadAllLines(text)) {
        auto tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || line.find('\t', tab + 1) != std::string::npos) continue;
        // "a<TAB>b" stores "b" under "a"; "a<TAB>" stores an empty name.
        FirstResource::FirstResReplaceDic[line.substr(0, tab)] = line.substr(tab + 1);
    }
}

}  // namespace kz9
