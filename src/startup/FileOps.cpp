/*
 * Replaces files by writing a temporary file beside the target, flushing it and renaming it over
 * the target, so a reader finds either the old content or the complete new one. It also removes
 * temporary files left by processes that have ended, creates folders and keeps relative paths
 * under a root. TempFile and IsOwnTempName must agree on the form of the temporary names. The
 * replace functions throw std::system_error, the folder helpers return false, and Confine reports
 * a refusal and returns nothing.
 */
#include "startup/FileOps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "engine/console/Console.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9::FileOps {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(int err, const std::string& what, const std::string& path) {
    throw std::system_error(err, std::generic_category(), what + " " + path);
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Owns the temporary file until it has been renamed over the target.
class TempFile {
public:
    // The file is made in the target's own folder because rename cannot cross file systems. For
    // "/d/a.txt", process 42 and counter 0 the name is "/d/.a.txt.42.0.tmp".
    explicit TempFile(const std::string& target) {
        static std::atomic<unsigned> counter{0};
        auto slash = target.find_last_of('/');
        std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder + "." + name + "." + std::to_string(::getpid()) + "." +
                    std::to_string(counter++) + ".tmp";
            // O_EXCL makes the call fail when the name exists, so a file already there is never
            // overwritten; the next attempt uses the next counter value.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) return;
            if (errno != EEXIST) Fail(errno, "cannot create a temporary file for", target);
        }
        Fail(EEXIST, "cannot create a temporary file for", target);
    }
    // Runs on errors as well: anything thrown between creation and a successful rename removes the
    // temporary file and leaves the target as it was.
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Write(const std::uint8_t* data, std::size_t size, const std::string& target) {
        while (size > 0) {
            // write may take fewer bytes than asked, so the loop goes on with the rest; EINTR
            // means nothing was written and the call is repeated.
            ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                Fail(errno, "cannot write", target);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    void Commit(const std::string& target) {
        // The content must reach the disk before the rename, or a crash could leave the target's
        // name on incomplete data.
        if (::fsync(fd_) != 0) Fail(errno, "cannot flush", target);
        int fd = fd_;
        // Cleared before close, so that the destructor cannot close the same number again, which
        // may belong to another file by then.
        fd_ = -1;
        if (::close(fd) != 0) Fail(errno, "cannot close", target);
        if (::rename(path_.c_str(), target.c_str()) != 0) Fail(errno, "cannot replace", target);
        committed_ = true;
        // The rename itself must reach the disk too; a failure here no longer risks the content.
        int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }

    int fd() const { return fd_; }

private:
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace

void ReplaceWrite(const std::string& path, std::span<const std::uint8_t> bytes) {
    TempFile tmp(path);
    tmp.Write(bytes.data(), bytes.size(), path);
    tmp.Commit(path);
}

void ReplaceWrite(const std::string& path, std::string_view bytes) {
    ReplaceWrite(path, std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

void ReplaceCopy(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) Fail(errno, "cannot open", from);
    // Closes the source on every way out, including the exceptions thrown below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat st {};
    if (::fstat(in, &st) != 0) Fail(errno, "cannot read", from);
    // Opening a folder for reading succeeds, so the type is tested here, before a temporary file
    // is made.
    if (!S_ISREG(st.st_mode)) Fail(EISDIR, "not a file:", from);
    TempFile tmp(to);
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(errno, "cannot read", from);
        }
        // The end is found by a read of 0 bytes, not from the size in `st`, so a file that grows
        // meanwhile is copied up to the end reached.
        if (n == 0) break;
        tmp.Write(buffer.data(), static_cast<std::size_t>(n), to);
    }
    tmp.Commit(to);
}

bool IsOwnTempName(std::string_view name, long* pid) {
    constexpr std::string_view suffix = ".tmp";
    // The shortest name is ".a.1.2.tmp" with 10 characters: a dot, one character of the target's
    // name, four for ".1.2" and the suffix.
    if (name.size() < 1 + 1 + 4 + suffix.size() || name.front() != '.' || !name.ends_with(suffix)) return false;
    name.remove_suffix(suffix.size());
    // Cuts one number off the right end of `name`. ".a.txt.42.0" gives "0" and then "42", which
    // leaves ".a.txt".
    auto digitsAfterLastDot = [&name](std::string_view& digits) {
        auto dot = name.rfind('.');
        if (dot == std::string_view::npos) return false;
        digits = name.substr(dot + 1);
        name = name.substr(0, dot);
        // At most 18 digits fit a 64-bit long, so std::stol below does not overflow there.
        return !digits.empty() && digits.size() <= 18 &&
               digits.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::string_view counter, process;
    if (!digitsAfterLastDot(counter) || !digitsAfterLastDot(process) || name.size() < 2) return false;
    if (pid) *pid = std::stol(std::string(process));
    return true;
}

// Files of running processes stay, this one's included, since another thread may still be writing
// them. A missing folder gives an empty result.
Removed RemoveLeftoverTempFiles(const std::string& folder) {
    Removed removed;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return removed;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        long pid = 0;
        // A process of another user makes kill fail with EPERM, which counts as running. A number
        // that cannot be a process id is not probed, and its file is removed.
        if (!it->is_regular_file(ec) || !IsOwnTempName(it->path().filename().string(), &pid)) continue;
        // kill(pid, 0) fails with ESRCH only when no such process exists.
        if (pid > 0 && pid <= INT32_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
        auto size = it->file_size(ec);
        if (fs::remove(it->path(), ec)) {
            removed.paths.push_back(it->path().string());
            removed.bytes += ec ? 0 : size;
        }
        ec.clear();
    }
    return removed;
}

bool EnsureFolder(const std::string& folder) {
    if (folder.empty()) return true;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The answer depends on the folder being there at the end, not on who made it, so an existing
    // one also gives true.
    return fs::is_directory(folder, ec);
}

bool EnsureParentFolder(const std::string& filePath) {
    auto slash = filePath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    return EnsureFolder(filePath.substr(0, slash));
}

// Compares whole segments, with both slashes as separators: "a/..b" passes, while "a/../b" is
// refused although it would resolve inside.
bool IsInside(std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos) return false;
    // A leading separator stays inside: the folder's path ends in one already ("out//a" is "out/a").
    if (relative.size() >= 2 && relative[1] == ':') return false;  // drive letter
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(start, end - start) == "..") return false;
        // After the last segment `end` is the size, so `start` passes it and the loop ends.
        start = end + 1;
    }
    return true;
}

std::optional<std::string> Confine(const std::string& root, std::string_view relative, int msgType,
                                   std::string_view operation) {
    if (IsInside(relative)) {
        std::size_t lead = 0;
        while (lead < relative.size() && (relative[lead] == '/' || relative[lead] == '\\')) ++lead;
        // The root is joined without adding a separator, so it must end in one: "out/" and "/a"
        // give "out/a".
        return root + std::string(relative.substr(lead));
    }
    std::string shown(relative);
    for (char& c : shown)
        if (c == '\0') c = '?';
    std::string text = "Path refused (outside its folder): " + shown + " ::: Operation:" +
                       std::string(operation);
    engine::Console::Error(text);
    FirstRecordMsg::Error(text, msgType, true);
    return std::nullopt;
}

void ReportFailure(const std::exception& e, const std::string& path, int msgType) {
    // typeid on the reference names the exception's dynamic type; this name, not a call trace, is
    // what gets reported as the stack.
    const std::string stack = typeid(e).name();
    engine::Console::Exception(e.what(), stack);
    FirstRecordMsg::Error("Message:" + std::string(e.what()) + " ::: Stack:" + stack + " ::: Path:" + path,
                          msgType, true);
}

}  // namespace kz9::FileOps
