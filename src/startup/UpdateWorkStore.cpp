// Writing, copying and deleting in the download folders. Every replacement goes through a temporary
// file renamed over the target, and every relative path from scripts or servers is confined to its
// folder before it is used.
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <typeinfo>

#include "engine/console/Console.h"
#include "scripting/SingletonBehaviour.h"
#include "startup/FileOps.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"
#include "telemetry/FirstRecordMsg.h"
#include "base/MsgType.h"

namespace fs = std::filesystem;

namespace kz9 {
namespace {

// Each character outside ASCII (one UTF-8 sequence, or one stray byte) becomes "?".
std::string ToAscii(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length: 0xE4 means 3 bytes, 0xC3 means 2. A lone
        // continuation byte (0x80 to 0xBF) counts as 1.
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Counts the bytes really present, stopping at the first that is no continuation byte. For
        // E4 BD 41 the length is 3 but n ends at 2, so the output is "?" and the "A" (0x41) is
        // kept.
        std::size_t n = 1;
        while (n < len && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back('?');
        i += n;
    }
    return out;
}

// Files only: a folder of that name stays, empty or not.
void RemoveFileIfPresent(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link is judged as itself and removed even when it
    // points to a folder. A missing file ends quietly on the next line.
    auto st = fs::symlink_status(path, ec);
    if (ec || !fs::exists(st) || fs::is_directory(st)) return;
    // remove returns false without an error when the file vanished in the meantime; only a real
    // error is thrown, and DeleteUnder catches and reports it.
    if (!fs::remove(path, ec) && ec) throw std::system_error(ec, "delete " + path);
}

}  // namespace

// Reports one failure twice, to the console and as a telemetry record. typeid on the reference
// gives the dynamic type, so a std::system_error caught as std::exception is still named as what
// it is.
void UpdateWork::SendFileException(const std::exception& e, const std::string& path, int msgType) {
    // No stack travels with a C++ exception; its type tells the kind of failure.
    const std::string stack = detail::DemangledName(typeid(e));
    engine::Console::Exception(e.what(), stack);
    FirstRecordMsg::Error("Message:" + std::string(e.what()) + " ::: Stack:" + stack + " ::: Path:" + path,
                          msgType, true);
}

void UpdateWork::WriteLog(const std::string& msg, const std::vector<std::string>& args) {
    FirstUtil::WriteLog(msg, args);
}

// Replaces `root` + `path` with `bytes`; false after reporting when the path leaves `root` or the
// write fails.
bool UpdateWork::WriteUnder(const std::string& root, const std::string& path, const Bytes& bytes,
                            const DiskFullCallback& diskFullCallback, const char* operation) {
    auto target = FileOps::Confine(root, path, MsgType::WriteFileError, operation);
    if (!target) return false;
    try {
        // A false result is turned into an exception, so that a missing folder and a failed write
        // share the one handler below.
        if (!FileOps::EnsureParentFolder(*target))
            throw std::system_error(std::make_error_code(std::errc::io_error), "create folder of " + *target);
        FileOps::ReplaceWrite(*target, bytes);
        return true;
    } catch (const std::exception& e) {
        // The callback gets the text of whatever failure was caught here, not just that of a full
        // disk. An empty callback is skipped, and a path refused by Confine does not get this far.
        if (diskFullCallback) diskFullCallback(e.what());
        SendFileException(e, path, MsgType::WriteFileError);
        return false;
    }
}

// `isPlatform` chooses the root: TargetPath for platform files, OutDir for the others. The result
// is that of WriteUnder, which has already reported a failure.
bool UpdateWork::WriteOutFile(const std::string& path, const Bytes& bytes, const DiskFullCallback& diskFullCallback,
                              bool isPlatform) {
    return WriteUnder(isPlatform ? FirstUtil::TargetPath : FirstUtil::OutDir, path, bytes, diskFullCallback,
                      "WriteOutFile");
}

bool UpdateWork::WriteTmpFile(const std::string& path, const Bytes& bytes, const DiskFullCallback& diskFullCallback) {
    if (!WriteUnder(FirstUtil::OutTmpPath, path, bytes, diskFullCallback, "WriteTmpFile")) return false;
    WriteLog("WriteTmpFile: {0} ok!", {path});
    return true;
}

// Copies the named files from the temporary folder to TargetPath in list order and stops at the
// first failure. Files copied before it stay in place, so false can mean a partly updated folder.
// An empty list gives true.
bool UpdateWork::CopyOutTmpFile(const std::vector<std::string>& fileList) {
    for (const auto& name : fileList) {
        auto from = FileOps::Confine(FirstUtil::OutTmpPath, name, MsgType::HandleFileException, "CopyOutTmpFile");
        if (!from) return false;
        const std::string to = FirstUtil::TargetPath + name;
        try {
            // The name may contain subfolders, so the parent is made for each file rather than
            // once for TargetPath.
            if (!FileOps::EnsureParentFolder(to))
                throw std::system_error(std::make_error_code(std::errc::io_error), "create folder of " + to);
            FileOps::ReplaceCopy(*from, to);
        } catch (const std::exception& e) {
            SendFileException(e, "", MsgType::HandleFileException);
            return false;
        }
    }
    return true;
}

// Writes ASCII only: a two-byte "é" becomes a single "?", so the file can be shorter than the
// text. The caller gets no result; a failure shows in the report from WriteUnder and in the absent
// "ok" log line.
void UpdateWork::WriteOutText(const std::string& path, const std::string& text) {
    const std::string ascii = ToAscii(text);
    if (WriteUnder(FirstUtil::OutDir, path, Bytes(ascii.begin(), ascii.end()), nullptr, "WriteOutText"))
        WriteLog("WriteText: {0} ok!", {path});
}

void UpdateWork::DeleteUnder(const std::string& root, const std::string& path, const char* operation) {
    // Logged before the path is checked, so the log also shows requests that Confine then refuses
    // or that find no file.
    WriteLog("delete File :" + path);
    auto target = FileOps::Confine(root, path, MsgType::HandleFileException, operation);
    if (!target) return;
    try {
        RemoveFileIfPresent(*target);
    } catch (const std::exception& e) {
        SendFileException(e, path, MsgType::HandleFileException);
    }
}

void UpdateWork::DeleteRootFile(const std::string& path) { DeleteUnder(FirstUtil::OutDir, path, "DeleteRootFile"); }
void UpdateWork::DeleteFile(const std::string& path) { DeleteUnder(FirstUtil::TargetPath, path, "DeleteFile"); }

// Removes the folder itself along with its content, unlike DeleteDir, which keeps the folder. A
// missing folder is no error and is not reported.
void UpdateWork::RemoveDir(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return;
    fs::remove_all(path, ec);
    // The exception object is only built to carry the error code into the report; it is not
    // thrown.
    if (ec) SendFileException(std::system_error(ec, "remove folder " + path), path, MsgType::HandleFileException);
}

// False means either that the folder is missing, which is not reported, or that a deletion failed,
// which is. An already empty folder gives true.
bool UpdateWork::DeleteDir(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return false;
    try {
        // Files first, then the subfolders with their content; the folder itself stays.
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(path)) {
            // is_directory follows links, so the second test is needed: a link to a folder goes to
            // the else branch, where only the link is removed and its target stays.
            if (entry.is_directory() && !entry.is_symlink())
                folders.push_back(entry.path());
            else
                fs::remove(entry.path());
        }
        // This overload throws, so the first folder that can't be removed ends the loop. What was
        // deleted before it stays deleted.
        for (const auto& folder : folders) fs::remove_all(folder);
        return true;
    } catch (const std::exception& e) {
        SendFileException(e, path, MsgType::HandleFileException);
        return false;
    }
}

}  // namespace kz9
