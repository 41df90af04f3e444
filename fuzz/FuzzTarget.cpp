/*
 * Collects fuzz targets in one list as their registrars are constructed, reports broken
 * properties, and resets engine state around inputs.
 */
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/core/StaticState.h"

namespace kz9::fuzz {
namespace {
// A function-local static is created on first use, so registrars in other source files may run in
// any initialisation order.
std::vector<Target>& All() {
    static std::vector<Target> all;
    return all;
}
}  // namespace

const Target* Targets(std::size_t* count) {
    *count = All().size();
    // The pointer holds until another registration makes the vector grow.
    return All().data();
}

Registrar::Registrar(const char* name, Body body) { All().push_back({name, body}); }

void Fail(const std::string& what) {
#ifdef KZ9_FUZZ_MAIN
    std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
    std::abort();
#else
    throw std::runtime_error(what);
#endif
}

void Prepare() {
    engine::StaticState::ResetAll();
    engine::Console::SetEcho(false);
    engine::Console::Clear();
    engine::BuildSettings::Reset();
    engine::BuildSettings::Set("assets.maxPicturePixels", std::to_string(1024 * 1024));
}

void AfterInput() { engine::Console::Clear(); }

}  // namespace kz9::fuzz
