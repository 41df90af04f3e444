/*
 * Opens a GLFW window with an OpenGL ES 3.2 context and builds a GlesDevice on it. The device
 * reaches back through two callbacks, one that swaps the window's buffers and one that reports its
 * framebuffer size. Without KZ9_HAVE_GLFW the constructor always throws.
 */
#include "engine/graphics/gles/GlesWindow.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "engine/graphics/gles/GlesDevice.h"

#ifdef KZ9_HAVE_GLFW
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#endif

namespace kz9::engine {

bool GlesWindow::DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

#ifdef KZ9_HAVE_GLFW
GlesWindow::GlesWindow(const std::string& title, int frameWidth, int frameHeight) {
    if (!DisplayAvailable()) throw std::runtime_error("no display to open a window on (DISPLAY is not set)");
    if (!glfwInit()) throw std::runtime_error("GLFW could not start");
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    // Tall phone screens shrink to fit a desktop.
    const float scale = std::min(1.f, 900.f / static_cast<float>(std::max(frameHeight, 1)));
    // A 1080 by 2400 frame gives scale 0.375 and a 405 by 900 window. The max keeps each side at 1
    // or more, since GLFW rejects a zero size.
    auto* w = glfwCreateWindow(std::max(1, static_cast<int>(frameWidth * scale)),
                               std::max(1, static_cast<int>(frameHeight * scale)), title.c_str(), nullptr, nullptr);
    if (!w) {
        // The destructor does not run when the constructor throws, so GLFW is shut down here.
        glfwTerminate();
        throw std::runtime_error("no OpenGL ES 3.2 window could be made");
    }
    window_ = w;
    // The device is built on the current context, so this must come first.
    glfwMakeContextCurrent(w);
    glfwSwapInterval(0);
    device_ = GlesDevice::CreateOnCurrentContext([w] {
        glfwSwapBuffers(w);
    });
    device_->SetPresentSize([w](int& width, int& height) { glfwGetFramebufferSize(w, &width, &height); });
}

GlesWindow::~GlesWindow() {
    // The device goes while its context still exists; as a member it would otherwise outlive the
    // window.
    device_.reset();
    if (window_) glfwDestroyWindow(static_cast<GLFWwindow*>(window_));
    glfwTerminate();
}

bool GlesWindow::Poll() {
    glfwPollEvents();
    return !glfwWindowShouldClose(static_cast<GLFWwindow*>(window_));
}
#else
GlesWindow::GlesWindow(const std::string&, int, int) {
    throw std::runtime_error("this kz9 was built without GLFW: no window");
}
GlesWindow::~GlesWindow() = default;
bool GlesWindow::Poll() { return false; }
#endif

}  // namespace kz9::engine
