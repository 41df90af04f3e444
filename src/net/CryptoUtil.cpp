/*
 * Encrypts and decrypts with AES-CBC, computes MD5 digests, converts between bytes and hexadecimal
 * text, and derives a key and IV pair from one secret. Both cipher directions share RunCipher,
 * which checks its arguments before touching OpenSSL and reports failures as exceptions. The
 * secret is the only state kept here: it is read from the build settings on first use unless
 * SetSecretKey came earlier, and FilterKeyIv derives its pair from it anew on each call.
 */
#include "net/CryptoUtil.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>

#include "engine/core/BuildSettings.h"
#include "engine/core/StaticState.h"

namespace kz9 {
namespace {

// Empty until the first successful SecretKey or SetSecretKey; a static reset empties it again, so
// the next read goes back to the build settings.
std::optional<std::string> gSecretKey;

// Appends the oldest queued OpenSSL error, then clears the queue so that a later failure does not
// report a leftover one.
std::string OpenSslError(const char* what) {
    std::string text = what;
    unsigned long e = ERR_get_error();
    if (e != 0) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        text += ": ";
        text += buf;
    }
    ERR_clear_error();
    return text;
}

// The key length alone picks the AES variant, so a 16-byte key means AES-128.
const EVP_CIPHER* CipherForKey(std::size_t keyLength) {
    switch (keyLength) {
        case 16: return EVP_aes_128_cbc();
        case 24: return EVP_aes_192_cbc();
        case 32: return EVP_aes_256_cbc();
        default:
            throw std::runtime_error("AES key must be 16, 24 or 32 bytes, got " +
                                     std::to_string(keyLength));
    }
}

// Emptiness is checked before length, so an empty IV is reported as a missing argument and not as
// a wrong size.
void CheckArgs(std::string_view data, std::string_view key, std::string_view iv) {
    if (data.empty()) throw ArgumentMissingError("data");
    if (key.empty()) throw ArgumentMissingError("Key");
    if (iv.empty()) throw ArgumentMissingError("IV");
    if (iv.size() != 16)
        throw std::runtime_error("AES IV must be 16 bytes, got " + std::to_string(iv.size()));
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::string RunCipher(std::string_view data, std::string_view key, std::string_view iv, bool encrypt) {
    CheckArgs(data, key, iv);
    const EVP_CIPHER* cipher = CipherForKey(key.size());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::runtime_error(OpenSslError("EVP_CIPHER_CTX_new failed"));
    const auto* k = reinterpret_cast<const unsigned char*>(key.data());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
    if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k, v, encrypt ? 1 : 0) != 1)
        throw std::runtime_error(OpenSslError("AES set-up failed"));
    // One spare block leaves room for padding: 16 bytes of plain text encrypt to 32, and 5 bytes
    // to 16.
    std::string out(data.size() + 16, '\0');
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(data.data()),
                         static_cast<int>(data.size())) != 1)
        throw std::runtime_error(OpenSslError(encrypt ? "AES encryption failed" : "AES decryption failed"));
    // Writes behind the n1 bytes already produced. Encryption adds the padded last block here;
    // decryption checks the padding and drops it, so n2 may be 0.
    if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
        throw std::runtime_error(OpenSslError(encrypt ? "AES encryption failed"
                                                      : "AES decryption failed (bad padding or key)"));
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void ValidateSecret(const std::string& v) {
    bool printable = true;
    for (unsigned char c : v) printable = printable && c >= 0x20 && c <= 0x7E;
    if (v.size() != 15 || !printable)
        throw std::invalid_argument("CryptoUtil.SecretKey must be 15 printable ASCII characters");
}

}  // namespace

KZ9_STATIC_RESET(CryptoUtil) { gSecretKey.reset(); }

ArgumentMissingError::ArgumentMissingError(std::string paramName)
    : std::invalid_argument("Value cannot be null or empty. (Parameter '" + paramName + "')"),
      param_(std::move(paramName)) {}

std::string CryptoUtil::AESEncrypte(std::string_view data, std::string_view Key, std::string_view IV) {
    return RunCipher(data, Key, IV, true);
}

std::string CryptoUtil::AESDecrypte(std::string_view data, std::string_view Key, std::string_view IV) {
    return RunCipher(data, Key, IV, false);
}

std::string CryptoUtil::MD5Hash(std::string_view data) {
    if (data.empty()) throw ArgumentMissingError("data");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &n, EVP_md5(), nullptr) != 1)
        throw std::runtime_error(OpenSslError("MD5 failed"));
    // The digest is returned as 16 raw bytes, which may include zeros; MD5Str gives the readable
    // form.
    return std::string(reinterpret_cast<const char*>(digest), n);
}

std::string CryptoUtil::MD5Str(std::string_view str) { return BytesToHexString(MD5Hash(str)); }

std::string CryptoUtil::HexStringToBytes(std::string_view hexString) {
    std::string text(hexString);
    // An odd last digit is paired with a space and so stands for a whole byte: "abc" becomes the
    // bytes ab and 0c.
    if (text.size() % 2 != 0) text.push_back(' ');
    std::string out(text.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        int value = 0, digits = 0;
        for (char c : {text[2 * i], text[2 * i + 1]}) {
            // A space adds no digit, so "a " and " a" both give 0a.
            if (c == ' ') continue;
            int d = HexDigit(c);
            if (d < 0) {
                // The negative count lets the single check below reject both a bad character and a
                // pair of two spaces.
                digits = -1;
                break;
            }
            value = value * 16 + d;
            ++digits;
        }
        if (digits <= 0)
            throw std::invalid_argument("HexStringToBytes: no hexadecimal byte at position " +
                                        std::to_string(2 * i) + " of \"" + std::string(hexString) + "\"");
        out[i] = static_cast<char>(value);
    }
    return out;
}

std::string CryptoUtil::BytesToHexString(std::string_view data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char b : data) {
        // High half first: the byte 3f has halves 3 and 15 and becomes "3f".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

const std::string& CryptoUtil::SecretKey() {
    if (!gSecretKey) {
        std::string v = engine::BuildSettings::Get("net.secretKey");
        // Validated before it is stored, so a bad setting throws on each call and is never cached.
        ValidateSecret(v);
        gSecretKey = std::move(v);
    }
    return *gSecretKey;
}

void CryptoUtil::SetSecretKey(const std::string& value) {
    // A rejected value throws here and leaves the previous secret in place.
    ValidateSecret(value);
    gSecretKey = value;
}

// Splits the 16-byte digest into halves of 8 bytes, each written as 16 hexadecimal characters.
// Those characters themselves are the key and IV bytes, which fits the 16-byte IV rule and selects
// AES-128; converting them back to bytes would give only 8.
CryptoUtil::KeyIv CryptoUtil::FilterKeyIv() {
    std::string d = MD5Hash(SecretKey());
    return {BytesToHexString(std::string_view(d).substr(0, 8)), BytesToHexString(std::string_view(d).substr(8, 8))};
}

}  // namespace kz9
