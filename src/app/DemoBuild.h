#pragma once
// Builds the demo's installed package and content tree from examples/demo with the same archive,
// masking and checksum code as `kz9 pack` and `kz9 publish`.
//
//   <dir>/app.zip                     the installed package (assets/..., the sound bank Banks/UI.bank),
//                                     rebuilt every run because the define file names this run's loopback ports
//   <dir>/content/kz9demo/            the update root: check.txt, version.txt, version.txt.sig,
//                                     serverlist.txt, <V>/cn/lua_first.ab, <V>/cn/files.txt,
//                                     <V>/cn/demo/extra.ab
//   <dir>/keys/content.key            the publisher's private key that signs the content (0600)
//   <dir>/data/                       the writable folder (kept between runs with --keep)
//   <dir>/settings.conf, device.json  this run's build settings and device profile
#include <filesystem>
#include <string>

namespace kz9::app {

struct DemoPorts {
    int content = 0;
    int game = 0;
    int telemetry = 0;
};

struct DemoPaths {
    explicit DemoPaths(const std::filesystem::path& dir);
    std::filesystem::path dir, package, content, updateRoot, data, settings, device, contentKey;
};

inline constexpr const char* kDemoPackVersion = "1.0.0";
inline constexpr const char* kDemoServerVersion = "1.0.1";

// The content tree's versioned files are written once: a kept folder keeps its archives (and their
// checksums), so a second run finds nothing new. Returns true when it published them now.
bool PublishDemoContent(const std::filesystem::path& examples, const DemoPaths& paths);
// The publisher's private key (PEM) of this folder, made on first use and kept with the folder.
std::string DemoContentKey(const DemoPaths& paths);
// The files that name this run's ports: the package, check.txt, serverlist.txt, settings, device.
void WriteDemoRunFiles(const std::filesystem::path& examples, const DemoPaths& paths, const DemoPorts& ports);

}  // namespace kz9::app
