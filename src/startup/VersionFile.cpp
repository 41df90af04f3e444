/*
 * Reads the server's version text into FirstUtil and keeps the version files of the download
 * folder in step with the installed package. InitOutDir decides from packVersion.txt whether the
 * folder belongs to this package, and if not, has ResetPackData rewrite the files. FirstUtil's
 * OutDir, PackVersion and LocalFirstVersion must therefore be set before it runs. Write failures
 * are reported where they happen and passed on as false.
 */
#include "startup/VersionFile.h"

#include <filesystem>
#include <system_error>

#include "startup/FileOps.h"
#include "startup/FirstUtil.h"
#include "startup/GameDefine.h"
#include "base/MsgType.h"

namespace kz9 {
namespace {

namespace fs = std::filesystem;

bool WriteVersionFile(const char* name, const std::string& text) {
    try {
        // The name is appended directly, so OutDir has to end with a separator.
        FileOps::ReplaceWrite(FirstUtil::OutDir + name, std::string_view(text));
        FirstUtil::WriteLog("WriteText: {0} ok!", {name});
        return true;
    } catch (const std::exception& e) {
        FileOps::ReportFailure(e, name, MsgType::WriteFileError);
        return false;
    }
}

// Empties `folder` but keeps it.
void ClearFolder(const std::string& folder) {
    std::error_code ec;
    // The error code forms keep the loop from throwing: a folder that can't be read ends it, while
    // an entry that can't be deleted is reported and the next one is tried.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rm;
        fs::remove_all(it->path(), rm);
        if (rm) FileOps::ReportFailure(std::system_error(rm, "delete " + it->path().string()),
                                       folder, MsgType::HandleFileException);
    }
}

}  // namespace

void VersionFile::ParseServer(std::string_view text) {
    for (const std::string& line : FirstUtil::ReadAllLines(text)) {
        auto pieces = GameDefine::Split(line, '=');
        // Skips blank lines and lines without "=". If a key occurs twice, the later line wins.
        if (pieces.size() < 2) continue;
        std::string key = GameDefine::Trim(pieces[0]);
        std::string value = GameDefine::Trim(pieces[1]);
        if (key == "firstVersion") FirstUtil::ServerFirstVersion = value;
        else if (key == "version") FirstUtil::ServerVersion = value;
    }
}

bool VersionFile::ResetPackData() {
    bool ok = WriteVersionFile("firstVersion.txt", FirstUtil::LocalFirstVersion);
    // The call stands to the left of `&& ok` on purpose: written the other way round, one failure
    // would skip the writes after it.
    ok = WriteVersionFile("packVersion.txt", FirstUtil::PackVersion) && ok;
    ok = WriteVersionFile("version.txt", FirstUtil::PackVersion) && ok;
    ok = WriteVersionFile("initPack.txt", "0") && ok;
    return ok;
}

bool VersionFile::ResetInitPack() { return WriteVersionFile("initPack.txt", "0"); }

void VersionFile::InitOutDir() {
    const std::string& out = FirstUtil::OutDir;
    std::error_code ec;
    if (fs::is_directory(out, ec)) {
        auto text = FirstUtil::ReadAllText(out + "packVersion.txt");
        auto lines = FirstUtil::ReadAllLines(text ? *text : std::string());
        // Only the first line counts and it must equal PackVersion exactly. On a match PackState
        // is left as it was.
        if (!lines.empty() && lines.front() == FirstUtil::PackVersion) {
            FirstUtil::WriteLog("PackVersion match ok");
            return;
        }
        ResetPackData();
        // 2 stands for a folder that existed but did not match the package; 1, set further down,
        // for a folder that was missing at this start.
        FirstUtil::PackState = 2;
        FirstUtil::WriteLog("delete File :lua_first.ab");
        std::string first = out + "lua_first.ab";
        // A false result without an error code means the file was already gone, which needs no
        // report.
        if (fs::exists(first, ec) && !fs::remove(first, ec) && ec)
            FileOps::ReportFailure(std::system_error(ec, "delete " + first), "lua_first.ab",
                                   MsgType::HandleFileException);
        return;
    }
    fs::create_directories(out, ec);
    if (ec) {
        FileOps::ReportFailure(std::system_error(ec, "create " + out), "", MsgType::HandleFileException);
        ClearFolder(out);
        std::error_code again;
        if (!fs::is_directory(out, again)) fs::create_directories(out, again);
    }
    FirstUtil::PackState = 1;
    ResetPackData();
    FirstUtil::WriteLog("Create out dir {0}", {FirstUtil::PackVersion});
}

}  // namespace kz9
