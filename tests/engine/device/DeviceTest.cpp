/*
 * Feeds device profiles and data folders to Device and checks the resulting global profile. JSON
 * files written into the test's data folder go through LoadProfile, which either applies the whole
 * file or throws a runtime_error and leaves the profile as it was. The last test points the device
 * at a new folder and checks what is created in it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/device/Device.h"
#include "support/EngineTest.h"

namespace kz9::test {
namespace {
using namespace kz9::engine;

class DeviceFacts : public EngineTest {};

TEST_F(DeviceFacts, ProfileFileOverridesTheDefaults) {
    auto f = data().Write("device.json", R"({"deviceId": "abc-1", "model": "Pixel 7", "os": "Android OS 13 / API-33",
        "language": "ChineseSimplified", "reachability": "carrier", "screenWidth": 1080, "screenHeight": 2400,
        "developmentBuild": true, "dpi": 420.5, "touchCount": 2})");
    Device::LoadProfile(f.string());
    const DeviceProfile& p = Device::Profile();
    EXPECT_EQ(p.deviceId, "abc-1");
    EXPECT_EQ(p.model, "Pixel 7");
    EXPECT_EQ(p.os, "Android OS 13 / API-33");
    EXPECT_EQ(p.language, "ChineseSimplified");
    EXPECT_EQ(p.reachability, Reachability::ViaCarrierData);
    EXPECT_EQ(p.screenHeight, 2400);
    EXPECT_TRUE(p.developmentBuild);
    EXPECT_FLOAT_EQ(p.dpi, 420.5f);
    EXPECT_EQ(Device::touchCount(), 2);
    // A default-constructed profile supplies the expected value, so this check survives a change
    // of the default.
    EXPECT_EQ(p.packageId, DeviceProfile{}.packageId) << "fields not in the file keep their defaults";
    Device::set_touchCount(5);
    EXPECT_EQ(Device::touchCount(), 5);
}

TEST_F(DeviceFacts, BadProfilesAreNamedAndChangeNothing) {
    // Each entry pairs a file content with a part of the message it must cause: wrong type, word
    // outside the allowed set, negative size, misspelt key, cut-off text and a top level that is
    // no object.
    struct Case {
        const char* json;
        const char* fragment;
    } cases[] = {
        {"{\"model\": 5}", "\"model\" must be a string"},
        {"{\"reachability\": \"wifi\"}", "\"reachability\" must be"},
        {"{\"screenWidth\": -1}", "\"screenWidth\" must be a whole number"},
        {"{\"modle\": \"x\"}", "unknown device profile field \"modle\""},
        {"{\"model\": ", "not valid JSON"},
        {"[1, 2]", "must be a JSON object"},
    };
    for (auto& c : cases) {
        auto f = data().Write("bad.json", c.json);
        try {
            Device::LoadProfile(f.string());
            // Reached only when loading did not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const std::runtime_error& e) {
            std::string what = e.what();
            // The message must name the file as well as the mistake.
            EXPECT_NE(what.find(f.string()), std::string::npos) << what;
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
        }
    }
    // The valid deviceId stands before the bad model, so a loader that applied fields as it read
    // them would leave "changed" behind.
    auto mixed = data().Write("mixed.json", R"({"deviceId": "changed", "model": 5})");
    EXPECT_THROW(Device::LoadProfile(mixed.string()), std::runtime_error);
    EXPECT_EQ(Device::Profile().deviceId, DeviceProfile{}.deviceId) << "all or nothing";
    // A file that cannot be found is reported with the same exception type as bad content.
    EXPECT_THROW(Device::LoadProfile((dataDir() / "missing.json").string()), std::runtime_error);
}

TEST_F(DeviceFacts, DataFolderGetsItsLayout) {
    auto dir = dataDir() / "run1";
    Device::UseDataFolder(dir.string());
    // The folder is stored as an absolute path, so a later change of working directory does not
    // move it.
    EXPECT_EQ(Device::Profile().dataPath, std::filesystem::absolute(dir).string());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "log"));
    // The start-up tells a first launch by the missing download folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    // A plain file already has this name, so no folder can be made there.
    data().Write("file", "x");
    EXPECT_THROW(Device::UseDataFolder((dataDir() / "file").string()), std::runtime_error);
}

}  // namespace
}  // namespace kz9::test
