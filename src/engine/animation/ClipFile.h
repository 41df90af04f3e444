#pragma once
// The clip file (".anim", a text asset; docs/formats.md): a header line, then the clip's name,
// length, wrap mode, curves with their keys and events, one item a line.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kz9::engine {

class AnimationClip;

// A clip file that cannot be read: "<source>:<line>: <what>".
struct ClipFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ClipFile {
    // Limits of one file, so that outside data cannot ask for unbounded memory.
    static constexpr std::size_t kMaxBytes = 16u << 20;
    static constexpr std::size_t kMaxCurves = 4096;
    static constexpr std::size_t kMaxKeys = 1u << 20;  // over all curves
    static constexpr std::size_t kMaxEvents = 4096;

    // The clip, normalised; a file without a name line takes `fallbackName`. `source` names the file
    // in errors.
    static std::shared_ptr<AnimationClip> Parse(std::string_view text, const std::string& fallbackName = "",
                                                const std::string& source = "clip");
    // The file text of a clip; Parse gives the clip back.
    static std::string Write(const AnimationClip& clip);
};

}  // namespace kz9::engine
