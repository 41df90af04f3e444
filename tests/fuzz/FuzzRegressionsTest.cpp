// Every fuzz target over its seeds and its regression inputs (the findings of earlier campaigns),
// in the sanitizer build of the suite: a fixed finding stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FuzzTarget.h"
#include "engine/console/Console.h"
#include "engine/core/StaticState.h"
#include "support/TempDir.h"

namespace kz9 {
namespace {

namespace fs = std::filesystem;

class FuzzRegressionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        engine::StaticState::ResetAll();
        engine::Console::SetEcho(true);
    }
};

TEST_F(FuzzRegressionsTest, EveryTargetRunsCleanOverItsSeedsAndRegressions) {
    std::size_t count = 0;
    const fuzz::Target* targets = fuzz::Targets(&count);
    ASSERT_GE(count, 15u);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = targets[i].name;
        SCOPED_TRACE(name);
        int inputs = 0;
        for (const char* kind : {"seeds", "regressions"}) {
            fs::path dir = fs::path(KZ9_SOURCE_DIR) / "fuzz" / kind / name;
            if (!fs::is_directory(dir)) continue;
            for (auto& e : fs::directory_iterator(dir)) {
                auto bytes = test::ReadBytes(e.path());
                fuzz::Prepare();
                try {
                    targets[i].body(bytes.data(), bytes.size());
                } catch (const std::exception& ex) {
                    ADD_FAILURE() << e.path().filename() << ": " << ex.what();
                }
                ++inputs;
            }
        }
        EXPECT_GT(inputs, 0) << "no seeds";
    }
}

}  // namespace
}  // namespace kz9
