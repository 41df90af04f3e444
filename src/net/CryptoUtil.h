#pragma once
// Byte-level crypto and encoding helpers on OpenSSL libcrypto: AES-CBC with PKCS#7 padding, MD5,
// lower-case hexadecimal text, and the content-filter key and IV derived from SecretKey.
// Byte arrays are std::string (they cross to scripts as Lua strings).
#include <stdexcept>
#include <string>
#include <string_view>

namespace kz9 {

// A required input was absent or empty; ParamName() is "data", "Key" or "IV".
class ArgumentMissingError : public std::invalid_argument {
public:
    explicit ArgumentMissingError(std::string paramName);
    const std::string& ParamName() const { return param_; }

private:
    std::string param_;
};

struct CryptoUtil {
    // Throws ArgumentMissingError for empty data, Key or IV (checked in that order), and
    // std::runtime_error for a key that is not 16, 24 or 32 bytes, an IV that is not 16 bytes, or
    // (decryption) a wrong padding.
    static std::string AESEncrypte(std::string_view data, std::string_view Key, std::string_view IV);
    static std::string AESDecrypte(std::string_view data, std::string_view Key, std::string_view IV);

    static std::string MD5Hash(std::string_view data);  // 16 bytes; empty data: "data" error
    static std::string MD5Str(std::string_view str);    // 32 lower-case hex digits
    // Two hexadecimal digits per byte; an odd length gets one space appended and spaces inside a
    // pair are ignored, so "abc" gives 0xAB 0x0C. A pair that is not hexadecimal throws
    // std::invalid_argument naming the position.
    static std::string HexStringToBytes(std::string_view hexString);
    static std::string BytesToHexString(std::string_view data);

    // The shared secret: the build setting "net.secretKey" until set otherwise.
    static const std::string& SecretKey();
    // Throws std::invalid_argument unless the value is 15 printable ASCII characters.
    static void SetSecretKey(const std::string& value);

    // Key and IV of the content-filter files: the lower-case hex of MD5(SecretKey)'s first and last
    // eight bytes, as 16-byte texts (AES-128).
    struct KeyIv {
        std::string key;
        std::string iv;
    };
    static KeyIv FilterKeyIv();
};

}  // namespace kz9
