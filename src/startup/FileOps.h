#pragma once
// File replacement and path confinement shared by every operation of the start-up that writes,
// copies or deletes in the download folders.
//
// Replacing: the bytes go to a new temporary file beside the target, which is flushed to disk and
// then renamed over the target, so a crash or a full disk mid-write leaves either the old file or
// the new one, never a truncated one. On failure the temporary file is removed and a
// std::system_error describing the step and the path is thrown (the target is untouched).
//
// Confinement: relative paths that arrive from scripts or servers must stay inside the folder they
// are joined to. Confine() refuses a drive letter, a NUL or a ".." segment (either separator), logs the
// refusal on the console and queues one telemetry record of the operation's message type. A leading
// "/" or "\\" is taken as the folder's own (the folder path already ends in a separator).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kz9::FileOps {

// Writes `bytes` as the whole new content of `path` (temporary file, fsync, rename, fsync of the
// folder). The folder must exist. Throws std::system_error.
void ReplaceWrite(const std::string& path, std::span<const std::uint8_t> bytes);
void ReplaceWrite(const std::string& path, std::string_view bytes);

// Copies the file `from` over `to` the same way (`to`'s folder must exist). Throws
// std::system_error, also when `from` is missing.
void ReplaceCopy(const std::string& from, const std::string& to);

// The name ReplaceWrite gives its temporary file beside `name`: ".<name>.<pid>.<n>.tmp".
bool IsOwnTempName(std::string_view fileName, long* pid = nullptr);
// Removes, below `folder` (recursively), the temporary files a killed or crashed write left behind:
// only names of our own pattern whose process is gone (a living process may still be writing).
// Returns what was removed and its total size; a missing folder removes nothing.
struct Removed {
    std::vector<std::string> paths;
    std::uintmax_t bytes = 0;
};
Removed RemoveLeftoverTempFiles(const std::string& folder);

// Creates `folder` and its missing parents; true when it exists afterwards.
bool EnsureFolder(const std::string& folder);
// EnsureFolder of the folder part of a file path (nothing for a bare name).
bool EnsureParentFolder(const std::string& filePath);

// True when `relative` stays inside whatever folder it is joined to: not absolute (no leading '/'
// or '\\', no drive letter), no ".." segment, no NUL character. An empty path is inside.
bool IsInside(std::string_view relative);

// `root` + `relative` (plain concatenation, as the download-folder operations build their paths)
// when IsInside(relative); otherwise nothing, after a console error and the telemetry record
// "Path refused (outside its folder): <relative> ::: Operation:<operation>" with `msgType`.
std::optional<std::string> Confine(const std::string& root, std::string_view relative, int msgType,
                                   std::string_view operation);

// A failed file operation: the exception on the console's exception channel, then the telemetry
// record "Message:<what> ::: Stack:<type> ::: Path:<path>" with `msgType`, repeats allowed.
void ReportFailure(const std::exception& e, const std::string& path, int msgType);

}  // namespace kz9::FileOps
