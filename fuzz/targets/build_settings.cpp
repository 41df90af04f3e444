// A settings file given with --settings: refused with "<file>:<line>: <what>", or every value read.
#include <stdexcept>

#include "FuzzTarget.h"
#include "engine/core/BuildSettings.h"

using kz9::engine::BuildSettings;

KZ9_FUZZ_TARGET(build_settings) {
    // Settings outlive an input, so each one starts from a reset.
    BuildSettings::Reset();
    try {
        BuildSettings::LoadText(std::string(kz9::fuzz::Text(data, size)), "fuzz.conf");
    } catch (const std::runtime_error& e) {
        // rfind at position 0 is a prefix test. Exceptions not derived from runtime_error escape
        // the handler.
        if (std::string(e.what()).rfind("fuzz.conf:", 0) != 0) kz9::fuzz::Fail(std::string("unplaced error: ") + e.what());
        return;
    }
    for (auto& key : BuildSettings::Keys()) {
        // A value may not convert to every type, so each getter has its own try and one refusal
        // does not skip the others.
        try {
            BuildSettings::GetInt(key);
        } catch (const std::exception&) {
        }
        try {
            BuildSettings::GetDouble(key);
        } catch (const std::exception&) {
        }
        try {
            BuildSettings::GetBool(key);
        } catch (const std::exception&) {
        }
    }
}
