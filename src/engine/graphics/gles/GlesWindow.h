#pragma once
// A desktop window showing the frames of a GlesDevice: GLFW with an OpenGL ES 3.2 context made
// through EGL. Each frame is drawn at the device profile's screen size and scaled into the window.
#include <memory>
#include <string>

namespace kz9::engine {

class GlesDevice;

class GlesWindow {
public:
    // Throws std::runtime_error when there is no display or no ES 3.2 context for a window.
    GlesWindow(const std::string& title, int frameWidth, int frameHeight);
    ~GlesWindow();
    GlesWindow(const GlesWindow&) = delete;
    GlesWindow& operator=(const GlesWindow&) = delete;

    GlesDevice& device() { return *device_; }
    // Handles window events; false once the window was asked to close.
    bool Poll();
    // Whether a display to open a window on exists (DISPLAY or WAYLAND_DISPLAY set).
    static bool DisplayAvailable();

private:
    void* window_ = nullptr;
    std::unique_ptr<GlesDevice> device_;
};

}  // namespace kz9::engine
