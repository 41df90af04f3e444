// kz9 crc <file>: the checksum text every version file uses (lower-case hexadecimal, no leading zeros).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/Command.h"
#include "engine/assets/ArchiveWriter.h"
#include "engine/assets/Crc32.h"

namespace kz9::app {
namespace {
CommandRegistrar reg("crc", 41, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("crc", "Print the CRC-32 text of a file");
    auto file = std::make_shared<std::string>();
    cmd->add_option("file", *file, "File to check")->required();
    cmd->callback([file] {
        try {
            std::printf("%s\n", engine::Crc32Text(engine::ReadWholeFile(*file)).c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 crc: %s\n", e.what());
            SetExitCode(1);
        }
    });
});
}  // namespace
}  // namespace kz9::app
