// kz9 keygen: makes the Ed25519 key pair of signed content. The private key goes to a new file that
// only its owner may read and is never printed; the public key is printed as the settings line that
// hosts are built with.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/Command.h"
#include "app/KeyFile.h"
#include "engine/assets/ArchiveWriter.h"
#include "startup/ContentSignature.h"

namespace kz9::app {
namespace {

struct KeygenArgs {
    std::string out;
    std::string publicOf;
};

void PrintPublic(const ContentSignature::Key& key) {
    std::printf("public key %s\nbuild setting for hosts that trust it:\n  startup.contentPublicKey = %s\n",
                ContentSignature::KeyText(key).c_str(), ContentSignature::KeyText(key).c_str());
}

void Keygen(const KeygenArgs& a) {
    if (!a.publicOf.empty()) {
        auto bytes = engine::ReadWholeFile(a.publicOf);
        PrintPublic(ContentSignature::PublicKeyOf(std::string(bytes.begin(), bytes.end())));
        return;
    }
    if (a.out.empty()) throw std::runtime_error("--out FILE names the new private key file");
    auto pair = ContentSignature::Generate();
    WriteNewPrivateKeyFile(a.out, pair.privatePem);
    std::printf("private key %s (mode 0600: keep it off the content server)\n", a.out.c_str());
    PrintPublic(pair.publicKey);
}

CommandRegistrar reg("keygen", 45, [](CLI::App& root) {
    auto* cmd = root.add_subcommand("keygen", "Make an Ed25519 key pair that signs content (kz9 publish --sign)");
    auto a = std::make_shared<KeygenArgs>();
    auto* out = cmd->add_option("--out", a->out, "New private key file (PEM, mode 0600; never overwritten)");
    cmd->add_option("--public", a->publicOf, "Print the public key of this private key file instead")
        ->check(CLI::ExistingFile)
        ->excludes(out);
    cmd->callback([a] {
        try {
            Keygen(*a);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kz9 keygen: %s\n", e.what());
            SetExitCode(1);
        }
    });
});
}  // namespace
}  // namespace kz9::app
