/*
 * Builds the message that ties a version file to its archive, converts signatures and keys to and
 * from hexadecimal text, and signs or verifies with OpenSSL. A publisher passes the result of
 * Message to Sign and writes the signatures with FileText; a checker rebuilds the same message and
 * gives it to Verify with the results of ParseKeys and ParseFile. Malformed text comes back as an
 * empty optional with a reason, and signing or key failures throw. In Verify an OpenSSL failure
 * merely counts as no match.
 */
#include "startup/ContentSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace kz9 {
namespace {

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

constexpr char kHex[] = "0123456789abcdef";

// Upper-case digits give -1 too, so each byte has exactly one accepted spelling.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Exactly 2 * N lower-case hexadecimal digits into `out`.
template <std::size_t N>
bool FromHex(std::string_view text, std::array<std::uint8_t, N>& out) {
    // The exact length keeps both indexes below in range. On a later failure `out` may already be
    // partly filled.
    if (text.size() != 2 * N) return false;
    for (std::size_t i = 0; i < N; ++i) {
        int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        // "a7" gives hi 10 and lo 7, so 10 << 4 | 7 = 167.
        out[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

// Only blanks and tabs go; a line feed stays and makes FromHex refuse the key. The result views
// the caller's bytes.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

PkeyPtr ReadPrivateKey(std::string_view pem) {
    BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) throw std::runtime_error("out of memory");
    PkeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // The PEM reader accepts other key types as well, such as RSA, so the type is tested after
    // reading.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw std::runtime_error("not an Ed25519 private key in PEM form (make one with kz9 keygen)");
    return key;
}

ContentSignature::Key RawPublicKey(EVP_PKEY* key) {
    ContentSignature::Key out{};
    // In and out value: the buffer's capacity before the call, the number of bytes written after
    // it.
    std::size_t size = out.size();
    if (EVP_PKEY_get_raw_public_key(key, out.data(), &size) != 1 || size != out.size())
        throw std::runtime_error("the key has no Ed25519 public key");
    return out;
}

}  // namespace

// Signer and checker must build identical bytes, so any change to this layout invalidates existing
// signatures. For the version text "ab" the second line is "version.txt 2", then come "ab" and the
// digest line.
std::string ContentSignature::Message(std::string_view versionText, std::span<const std::uint8_t> archive) {
    std::array<std::uint8_t, 32> digest{};
    unsigned int size = 0;
    if (EVP_Digest(archive.data(), archive.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != digest.size())
        throw std::runtime_error("SHA-256 failed");
    // The length keeps the version file's bytes and what follows them apart.
    std::string out = "kz9 signed content 1\nversion.txt " + std::to_string(versionText.size()) + "\n";
    out.append(versionText);
    out += "\nlua_first.ab sha256 " + ToHex(digest) + "\n";
    return out;
}

std::optional<std::vector<ContentSignature::Signature>> ContentSignature::ParseFile(std::string_view text,
                                                                                     std::string* error) {
    auto fail = [error](std::string why) -> std::optional<std::vector<Signature>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // 2 * 64 digits and a line feed make 129 bytes, so four signatures take at most 516.
    constexpr std::size_t kLine = 2 * SignatureSize + 1;
    if (text.empty()) return fail("it is empty");
    if (text.size() > MaxSignatures * kLine) return fail("it is longer than " + std::to_string(MaxSignatures) + " signatures");
    // A whole number of lines keeps every index in the loop below in range. A single line without
    // its line feed has 128 bytes and is refused here.
    if (text.size() % kLine != 0 || text.back() != '\n')
        return fail("it is not lines of 128 hexadecimal digits, each ending in a line feed");
    std::vector<Signature> out;
    for (std::size_t at = 0; at < text.size(); at += kLine) {
        Signature s{};
        // The test above saw only the last line feed; those of the earlier lines are checked here.
        if (text[at + kLine - 1] != '\n' || !FromHex(text.substr(at, kLine - 1), s))
            return fail("line " + std::to_string(at / kLine + 1) + " is not 128 lower-case hexadecimal digits");
        out.push_back(s);
    }
    return out;
}

std::string ContentSignature::FileText(const std::vector<Signature>& signatures) {
    std::string out;
    for (const auto& s : signatures) out += ToHex(s) + "\n";
    return out;
}

std::optional<std::vector<ContentSignature::Key>> ContentSignature::ParseKeys(std::string_view setting,
                                                                             std::string* error) {
    std::vector<Key> out;
    // An empty list is a valid result and differs from the empty optional that a malformed setting
    // gives.
    if (Trim(setting).empty()) return out;
    while (true) {
        const auto comma = setting.find(',');
        // Without a further comma substr takes the whole rest. A trailing comma leaves an empty
        // last part, which FromHex refuses.
        const std::string_view part = Trim(setting.substr(0, comma));
        Key key{};
        if (!FromHex(part, key)) {
            if (error) *error = "\"" + std::string(part) + "\" is not a public key of 64 lower-case hexadecimal digits";
            return std::nullopt;
        }
        out.push_back(key);
        if (comma == std::string_view::npos) break;
        setting.remove_prefix(comma + 1);
    }
    return out;
}

std::string ContentSignature::KeyText(const Key& key) { return ToHex(key); }

// Tries every key with every signature until one pair matches. With no keys or no signatures the
// result is false, so a caller that wants no check for an empty key setting must decide that
// before calling.
bool ContentSignature::Verify(const std::vector<Key>& keys, const std::vector<Signature>& signatures,
                              std::string_view message) {
    for (const auto& k : keys) {
        PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, k.data(), k.size()), &EVP_PKEY_free);
        // A key OpenSSL does not take is skipped, so the other keys still get their turn.
        if (!key) continue;
        for (const auto& s : signatures) {
            MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
            // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses
            // a separate digest for it.
            if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) continue;
            // Only 1 means a match; 0 and negative results both move on to the next signature.
            if (EVP_DigestVerify(ctx.get(), s.data(), s.size(), reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size()) == 1)
                return true;
        }
    }
    return false;
}

ContentSignature::KeyPair ContentSignature::Generate() {
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
    if (!key) throw std::runtime_error("Ed25519 key generation failed");
    BioPtr bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("the private key could not be written");
    // The data pointer refers to the BIO's own buffer, so the string copies it before `bio` is
    // freed on return.
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return KeyPair{std::string(data, static_cast<std::size_t>(size)), RawPublicKey(key.get())};
}

ContentSignature::Key ContentSignature::PublicKeyOf(std::string_view privatePem) {
    // The temporary key owner lives until the end of the full expression, so the raw pointer stays
    // valid during RawPublicKey.
    return RawPublicKey(ReadPrivateKey(privatePem).get());
}

ContentSignature::Signature ContentSignature::Sign(std::string_view privatePem, std::string_view message) {
    PkeyPtr key = ReadPrivateKey(privatePem);
    MdCtxPtr ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    Signature out{};
    std::size_t size = out.size();
    // Ed25519 signs the whole message in one call; OpenSSL has no piecewise update for it.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), out.data(), &size, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1 ||
        size != out.size())
        throw std::runtime_error("signing failed");
    return out;
}

}  // namespace kz9
