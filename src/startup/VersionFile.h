#pragma once
// The version files: the server's "key = value" version.txt, and the download folder's
// bookkeeping (version.txt, packVersion.txt, firstVersion.txt, initPack.txt) that belongs to the
// installed package.
#include <string_view>

namespace kz9 {

struct VersionFile {
    // InitServerVersion: "firstVersion" -> FirstUtil::ServerFirstVersion, "version" ->
    // FirstUtil::ServerVersion; a missing key leaves the previous value.
    static void ParseServer(std::string_view text);

    // ResetPackData: firstVersion.txt = LocalFirstVersion, packVersion.txt = PackVersion,
    // version.txt = PackVersion, initPack.txt = "0", each replaced whole (a failure is reported
    // with type 1003 and the next file is still written). True when all four were written.
    static bool ResetPackData();
    // ResetInitPack: "0" into initPack.txt.
    static bool ResetInitPack();

    // InitOutDir: compares packVersion.txt with the package and resets the folder's version files
    // when the package changed (a missing or empty packVersion.txt counts as a change), deleting the
    // older package's lua_first.ab; creates the folder on first launch. Sets FirstUtil::PackState.
    static void InitOutDir();
};

}  // namespace kz9
