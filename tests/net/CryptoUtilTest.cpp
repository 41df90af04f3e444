/*
 * Checks CryptoUtil's hashing, hex conversion and AES-CBC against published vectors, then its
 * secret and the filter key and IV derived from it. Byte data travels in std::string, and the AES
 * and MD5 tests convert it through CryptoUtil's own hex functions, so a break there shows up in
 * those tests too. The secret tests depend on process-wide settings and static state, so they use
 * a fixture that resets both around each test; the others need no set-up.
 */
#include <gtest/gtest.h>

#include "engine/core/BuildSettings.h"
#include "engine/core/StaticState.h"
#include "net/CryptoUtil.h"

namespace kz9 {
namespace {

std::string Hex(std::string_view bytes) { return CryptoUtil::BytesToHexString(bytes); }
std::string Unhex(std::string_view text) { return CryptoUtil::HexStringToBytes(text); }

// NIST SP 800-38A, F.2.1 / F.2.3 / F.2.5 (CBC-AES128/192/256.Encrypt).
struct CbcVector {
    const char* name;
    const char* key;
    const char* ciphertext;
};
constexpr const char* kNistIv = "000102030405060708090a0b0c0d0e0f";
constexpr const char* kNistPlain =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
// The keys have 32, 48 and 64 hex digits, so 16, 24 and 32 bytes. The calls pass no key size or
// mode, so the AES variant has to follow from the key's length.
const CbcVector kCbcVectors[] = {
    {"AES128", "2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"AES192", "8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"AES256", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(CryptoUtilTest, AesCbcMatchesNistVectorsAndRoundTrips) {
    for (const auto& v : kCbcVectors) {
        SCOPED_TRACE(v.name);
        const std::string key = Unhex(v.key), iv = Unhex(kNistIv), plain = Unhex(kNistPlain);
        std::string enc = CryptoUtil::AESEncrypte(plain, key, iv);
        // The 64 block-aligned bytes gain one whole block of PKCS#7 padding.
        ASSERT_EQ(enc.size(), 80u);
        // The NIST ciphertexts carry no padding, so the first 64 bytes are compared with them, and
        // the padding block is covered by the decryption below.
        EXPECT_EQ(Hex(enc.substr(0, 64)), v.ciphertext);
        EXPECT_EQ(CryptoUtil::AESDecrypte(enc, key, iv), plain);
    }
}

TEST(CryptoUtilTest, PaddingOfShortAndBlockSizedInputs) {
    const std::string key(16, 'k'), iv(16, 'i');
    // The lengths sit on both sides of a block boundary. 1 and 15 bytes give 16, 16 and 17 give
    // 32, and 250 gives (15 + 1) * 16 = 256. A full block still grows by one, because PKCS#7 needs
    // at least one padding byte.
    for (std::size_t n : {1u, 15u, 16u, 17u, 250u}) {
        SCOPED_TRACE(n);
        std::string data(n, '\x5c');
        std::string enc = CryptoUtil::AESEncrypte(data, key, iv);
        EXPECT_EQ(enc.size(), (n / 16 + 1) * 16);
        EXPECT_EQ(CryptoUtil::AESDecrypte(enc, key, iv), data);
    }
}

TEST(CryptoUtilTest, MissingInputsNameTheParameterInOrder) {
    const std::string ok(16, 'x');
    struct Case {
        std::string data, key, iv;
        const char* param;
    };
    // When several inputs are empty, the error names the first in the order data, Key, IV: the
    // first row lacks all three and reports data. The names are compared with their exact case.
    const Case cases[] = {
        {"", "", "", "data"}, {"abc", "", "", "Key"}, {"abc", ok, "", "IV"}, {"", ok, ok, "data"},
    };
    for (const auto& c : cases) {
        for (bool encrypt : {true, false}) {
            SCOPED_TRACE(std::string(c.param) + (encrypt ? " encrypt" : " decrypt"));
            try {
                encrypt ? CryptoUtil::AESEncrypte(c.data, c.key, c.iv) : CryptoUtil::AESDecrypte(c.data, c.key, c.iv);
                // Reached when the call above did not throw. The failure is not fatal, so the
                // remaining cases still run.
                ADD_FAILURE() << "no error";
            } catch (const ArgumentMissingError& e) {
                EXPECT_EQ(e.ParamName(), c.param);
                EXPECT_NE(std::string(e.what()).find(c.param), std::string::npos);
            }
        }
    }
    EXPECT_THROW(CryptoUtil::MD5Hash(""), ArgumentMissingError);
    EXPECT_THROW(CryptoUtil::MD5Str(""), ArgumentMissingError);
}

TEST(CryptoUtilTest, CipherErrorsReachTheCaller) {
    const std::string key(16, 'k'), iv(16, 'i');
    // The key is one byte short of the AES-128 size, and on the next line the IV is half a block.
    // Both must surface as exceptions, not as an empty or partial result.
    EXPECT_THROW(CryptoUtil::AESEncrypte("abc", std::string(15, 'k'), iv), std::runtime_error);
    EXPECT_THROW(CryptoUtil::AESEncrypte("abc", key, std::string(8, 'i')), std::runtime_error);
    std::string enc = CryptoUtil::AESEncrypte("secret text", key, iv);
    EXPECT_THROW(CryptoUtil::AESDecrypte(enc.substr(0, 15), key, iv), std::runtime_error);  // not whole blocks
    // One block of 0x11 bytes: its last byte claims 17 bytes of padding.
    std::string wrongPad = CryptoUtil::AESEncrypte(std::string(16, '\x11'), key, iv).substr(0, 16);
    // Cutting to 16 bytes dropped the real padding block, so decryption ends in the plain 0x11
    // bytes, and 17 is more than the block size of 16.
    EXPECT_THROW(CryptoUtil::AESDecrypte(wrongPad, key, iv), std::runtime_error);
}

// RFC 1321, appendix A.5 (the empty string is an error here, see above).
TEST(CryptoUtilTest, Md5MatchesRfc1321Suite) {
    const std::pair<const char*, const char*> suite[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (auto [text, digest] : suite) {
        // MD5Str gives lower-case hex text and MD5Hash the raw digest bytes, so the second needs
        // Hex before both can be held against the same constant.
        EXPECT_EQ(CryptoUtil::MD5Str(text), digest) << text;
        EXPECT_EQ(Hex(CryptoUtil::MD5Hash(text)), digest) << text;
    }
    // UTF-8 bytes of the text, not some other encoding.
    EXPECT_EQ(CryptoUtil::MD5Str("\xE4\xB8\xAD"), Hex(CryptoUtil::MD5Hash("\xE4\xB8\xAD")));
}

// Digits are read in pairs and a lone last digit makes its own byte: "abc" gives ab and 0c. In "0a
// f" the second pair is a space and f, which is read as 0f, while a pair of two spaces is
// rejected.
TEST(CryptoUtilTest, HexConversions) {
    const std::pair<const char*, std::string> parse[] = {
        {"0aff", std::string("\x0a\xff", 2)},
        {"abc", std::string("\xab\x0c", 2)},
        {"0A0b", std::string("\x0a\x0b", 2)},
        {"", std::string()},
        {"0a f", std::string("\x0a\x0f", 2)},
    };
    for (auto& [text, bytes] : parse) EXPECT_EQ(CryptoUtil::HexStringToBytes(text), bytes) << text;
    // The explicit length keeps the leading zero byte, at which a plain C string would end.
    EXPECT_EQ(CryptoUtil::BytesToHexString(std::string("\x00\x0f\xa0", 3)), "000fa0");
    for (const char* bad : {"zz", "0g", "  "}) EXPECT_THROW(CryptoUtil::HexStringToBytes(bad), std::invalid_argument) << bad;
}

// Both resets run before and after a test, so a secret set by one test cannot reach the next, nor
// tests of other suites in the same process.
class CryptoSecretTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::BuildSettings::Reset();
        engine::StaticState::ResetAll();
    }
    void TearDown() override {
        engine::BuildSettings::Reset();
        engine::StaticState::ResetAll();
    }
};

TEST_F(CryptoSecretTest, FilterKeyAndIvComeFromTheSetting) {
    EXPECT_EQ(CryptoUtil::SecretKey(), "kz9DemoSecret15");
    // MD5("kz9DemoSecret15") = d391a0d69d9e5ec0 abffcbca19cd4385, computed apart from this code.
    auto k = CryptoUtil::FilterKeyIv();
    // The key and IV are the two halves of the 32-digit hex text, taken as characters and not
    // decoded. Each half is therefore 16 bytes long, which is a valid AES-128 key and a valid IV.
    EXPECT_EQ(k.key, "d391a0d69d9e5ec0");
    EXPECT_EQ(k.iv, "abffcbca19cd4385");

    // Static state is cleared before the setting changes, so the secret read above cannot stand in
    // for the new one.
    engine::StaticState::ResetAll();
    engine::BuildSettings::Set("net.secretKey", "another-secret!");
    EXPECT_EQ(CryptoUtil::SecretKey(), "another-secret!");
    EXPECT_NE(CryptoUtil::FilterKeyIv().key, k.key);
}

TEST_F(CryptoSecretTest, SecretMustBeFifteenPrintableCharacters) {
    // The first two have 5 and 16 characters. The third has exactly 15, so it is the tab in it
    // that gets it refused.
    for (const char* bad : {"short", "sixteen-chars-xx", "tab\there-123456"}) {
        EXPECT_THROW(CryptoUtil::SetSecretKey(bad), std::invalid_argument) << bad;
    }
    engine::StaticState::ResetAll();
    engine::BuildSettings::Set("net.secretKey", "too short");
    // A bad setting is reported when the secret is read, not when it is set. The failed read does
    // not block SetSecretKey, whose value then wins over the setting.
    EXPECT_THROW(CryptoUtil::SecretKey(), std::invalid_argument);
    CryptoUtil::SetSecretKey("fifteen-chars-x");
    EXPECT_EQ(CryptoUtil::SecretKey(), "fifteen-chars-x");
}

}  // namespace
}  // namespace kz9
