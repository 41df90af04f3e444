/*
 * Joins paths onto the device's writable folder and creates folders from the outermost missing
 * parent inwards.
 */
#include "base/FirstUtilState.h"

#include <filesystem>
#include <system_error>

#include "base/Log.h"
#include "engine/device/Device.h"

namespace kz9 {

namespace fs = std::filesystem;

std::string FirstUtilState::DataPath(const std::string& part) {
    const std::string& root = engine::Device::Profile().dataPath;
    if (root.empty()) return part;
    if (root.back() == '/') return root + part;
    return root + "/" + part;
}

void FirstUtilState::CreateDirectory(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return;
    std::string parent = fs::path(folder).parent_path().string();
    // The parent of "/" is "/" itself, so the comparison ends the recursion there. A relative name
    // such as "log" has an empty parent and stops it too.
    if (!parent.empty() && parent != folder) CreateDirectory(parent);
    if (!fs::create_directory(folder, ec) && ec)
        Log::Debug("创建" + path + "的时候报错了：" + ec.message());
}

}  // namespace kz9
