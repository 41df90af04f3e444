// The device profile file (JSON). A refused profile leaves the facts as they were.
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "engine/device/Device.h"

KZ9_FUZZ_TARGET(device_profile) {
    // The process ID keeps fuzzers running side by side from overwriting each other's file; within
    // one process the same path is rewritten for each input.
    static const std::string path = "/tmp/kz9-fuzz-profile-" + std::to_string(getpid()) + ".json";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    kz9::engine::Device::Reset();
    // Taken after Reset, so a profile loaded by an earlier input does not count as the starting
    // state.
    const auto before = kz9::engine::Device::Profile().model;
    try {
        kz9::engine::Device::LoadProfile(path);
    } catch (const std::runtime_error&) {
        if (kz9::engine::Device::Profile().model != before) kz9::fuzz::Fail("a refused profile changed the facts");
    }
    std::remove(path.c_str());
}
