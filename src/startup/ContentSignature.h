#pragma once
// Signed content: "version.txt.sig" beside version.txt holds Ed25519 signatures (OpenSSL libcrypto)
// over the version file's exact bytes and the SHA-256 of the first script archive it names. The
// archive's CRC-32 is not enough here: anyone can change an archive and keep its CRC-32.
//
// The signature file is outside input: one to four lines, each exactly 128 lower-case hexadecimal
// digits and a line feed. Anything else is refused as a whole. Several lines let a publisher sign
// with an old and a new key while hosts that trust either are in the field.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kz9 {

struct ContentSignature {
    static constexpr const char* FileName = "version.txt.sig";
    static constexpr std::size_t KeySize = 32;
    static constexpr std::size_t SignatureSize = 64;
    static constexpr std::size_t MaxSignatures = 4;
    using Key = std::array<std::uint8_t, KeySize>;
    using Signature = std::array<std::uint8_t, SignatureSize>;

    // The bytes that are signed.
    static std::string Message(std::string_view versionText, std::span<const std::uint8_t> archive);

    // A signature file's signatures; nothing, and why in `error`, when it is not exactly that form.
    static std::optional<std::vector<Signature>> ParseFile(std::string_view text, std::string* error);
    static std::string FileText(const std::vector<Signature>& signatures);
    // The trusted public keys of a setting value: 64 hexadecimal digits each, separated by commas
    // (blanks around them allowed). An empty value gives no keys: content is not checked.
    static std::optional<std::vector<Key>> ParseKeys(std::string_view setting, std::string* error);
    static std::string KeyText(const Key& key);

    // True when one of the signatures verifies `message` with one of the keys.
    static bool Verify(const std::vector<Key>& keys, const std::vector<Signature>& signatures,
                       std::string_view message);

    // The publisher's side. A private key is PEM (PKCS#8), as OpenSSL writes it; these throw
    // std::runtime_error for one that is not an Ed25519 private key.
    struct KeyPair {
        std::string privatePem;
        Key publicKey;
    };
    static KeyPair Generate();
    static Key PublicKeyOf(std::string_view privatePem);
    static Signature Sign(std::string_view privatePem, std::string_view message);
};

}  // namespace kz9
