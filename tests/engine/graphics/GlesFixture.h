#pragma once
// Pixel tests: the frame loop of GraphicsFixture drawing through one headless OpenGL ES device per
// test suite, every frame submitted. A machine that cannot make the context skips with the reason.
#include <exception>
#include <string>

#include "engine/graphics/GraphicsFixture.h"
#include "engine/graphics/gles/GlesDevice.h"

namespace kz9::test {

class GlesFixture : public GraphicsFixture {
protected:
    static void SetUpTestSuite() {
        try {
            gl = engine::GlesDevice::CreateHeadless().release();
        } catch (const std::exception& e) {
            skipWhy = e.what();
        }
    }
    static void TearDownTestSuite() {
        delete gl;
        gl = nullptr;
    }
    void SetUp() override {
        GraphicsFixture::SetUp();
        if (!gl) GTEST_SKIP() << "no OpenGL ES device: " << skipWhy;
        engine::GraphicsDevice::SetCurrent(gl);
        engine::RenderStep::SubmitEveryFrame();
    }

    static inline engine::GlesDevice* gl = nullptr;
    static inline std::string skipWhy;
};

}  // namespace kz9::test
