#pragma once
// The server's check file (check.txt) and the choice it makes for this package: update root,
// server list, review state, special type and update size. Each line is read as three record
// forms: "key;url;serverlist;check;spc;hotsize", "key|url|serverlist" and "ctr,a,b" /
// "grayupdate,<ids>,<url>[,<serverlist>]".
#include <string>
#include <string_view>

namespace kz9 {

struct CheckFile {
    // Grey-release choice found for this device or user; empty = none.
    struct Gray {
        std::string updateUrl;
        std::string serverListUrl;
    };

    // InitCheck: nothing when FirstUtil::NoCheck is 1; else keeps the text in FirstUtil::CheckTxt
    // and parses every line into FirstResource's maps, FirstUtil::CtrPara1/2 and `gray`. A grey
    // line matches the device id (FirstRecordMsg::did) or the user id stored under UIDKey, when
    // that id is not empty.
    static void Parse(std::string_view text, Gray& gray);

    // SetCheckData: sets FirstResource::ResourceKey and PackageKey, then picks this package's
    // entries: `updateUrl` (left as it is when no entry names the package), FirstUtil::ServerlistUrl,
    // CheckYCCtr/IsShenHe, SpcType and HotUpdateSize; a non-empty grey choice wins. The caller then
    // hands FirstUtil::ServerlistUrl to the newcomer-event region lookup.
    static void Choose(std::string& updateUrl, const Gray& gray);
};

}  // namespace kz9
