// Clip files: refused with "<source>:<line>: <what>", or a clip whose written form reads back the same.
#include <string>

#include "FuzzTarget.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/ClipFile.h"

using kz9::engine::ClipFile;
using kz9::engine::ClipFileError;

KZ9_FUZZ_TARGET(clip_file) {
    std::shared_ptr<kz9::engine::AnimationClip> clip;
    try {
        clip = ClipFile::Parse(kz9::fuzz::Text(data, size), "fuzz", "fuzz.anim");
    } catch (const ClipFileError& e) {
        // The prefix must match the source name passed to Parse.
        if (std::string(e.what()).rfind("fuzz.anim:", 0) != 0) kz9::fuzz::Fail(std::string("unplaced error: ") + e.what());
        return;
    }
    // Samples each curve at half the clip's length; the results are dropped, as only the
    // evaluation itself is exercised.
    for (const auto& c : clip->curves) c.Evaluate(clip->ClipTime(clip->length * 0.5));
    std::string text = ClipFile::Write(*clip);
    // Outside the try, so a refusal of our own output escapes. Texts are compared because the
    // input's layout may differ from the written form.
    auto again = ClipFile::Parse(text, "fuzz", "written");
    if (ClipFile::Write(*again) != text) kz9::fuzz::Fail("the written form does not read back the same");
}
