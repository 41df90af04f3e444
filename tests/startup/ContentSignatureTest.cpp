// The signature file's reader, the key setting's reader and what a signature covers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/ContentSignature.h"

namespace kz9 {
namespace {

using Sig = ContentSignature;
const std::string kLine = std::string(128, 'a') + "\n";
const std::vector<std::uint8_t> kArchive = {1, 2, 3, 4, 5};

TEST(ContentSignatureTest, SignatureFileReaderTakesOnlyWholeLowerCaseLines) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t signatures;  // 0: refused
    };
    const Case cases[] = {
        {"one line", kLine, 1},
        {"four lines", kLine + kLine + kLine + kLine, 4},
        {"five lines", kLine + kLine + kLine + kLine + kLine, 0},
        {"empty", "", 0},
        {"no line feed", std::string(128, 'a'), 0},
        {"carriage return", std::string(128, 'a') + "\r\n", 0},
        {"upper case", std::string(128, 'A') + "\n", 0},
        {"one digit short", std::string(127, 'a') + "\n", 0},
        {"one digit long", std::string(129, 'a') + "\n", 0},
        {"not hexadecimal", std::string(127, 'a') + "g\n", 0},
        {"second line broken", kLine + std::string(127, 'a') + " \n", 0},
        {"blank line after", kLine + "\n", 0},
        {"nul inside", std::string(64, 'a') + std::string(1, '\0') + std::string(63, 'a') + "\n", 0},
        {"a web page", "<html><body>sign in</body></html>\n", 0},
        {"huge", std::string(1 << 20, 'a'), 0},
    };
    for (const auto& c : cases) {
        std::string error;
        auto parsed = Sig::ParseFile(c.text, &error);
        if (c.signatures == 0) {
            EXPECT_FALSE(parsed) << c.name;
            EXPECT_FALSE(error.empty()) << c.name;
        } else {
            ASSERT_TRUE(parsed) << c.name << ": " << error;
            EXPECT_EQ(parsed->size(), c.signatures) << c.name;
            EXPECT_EQ(Sig::FileText(*parsed), c.text) << c.name;
        }
    }
}

TEST(ContentSignatureTest, KeySettingIsEmptyOrCommaSeparatedKeys) {
    const std::string key(64, 'b');
    struct Case {
        std::string value;
        int keys;  // -1: refused
    };
    const Case cases[] = {
        {"", 0},           {"  ", 0},           {key, 1},           {" " + key + " , " + key, 2},
        {key + ",", -1},   {std::string(63, 'b'), -1}, {std::string(64, 'B'), -1}, {key + ";" + key, -1},
    };
    for (const auto& c : cases) {
        std::string error;
        auto keys = Sig::ParseKeys(c.value, &error);
        if (c.keys < 0) {
            EXPECT_FALSE(keys) << c.value;
            EXPECT_FALSE(error.empty()) << c.value;
        } else {
            ASSERT_TRUE(keys) << c.value << ": " << error;
            EXPECT_EQ(keys->size(), static_cast<std::size_t>(c.keys)) << c.value;
        }
    }
}

TEST(ContentSignatureTest, ASignatureCoversTheVersionBytesAndTheArchive) {
    const auto publisher = Sig::Generate();
    const auto other = Sig::Generate();
    EXPECT_EQ(Sig::PublicKeyOf(publisher.privatePem), publisher.publicKey);
    EXPECT_NE(publisher.publicKey, other.publicKey);
    EXPECT_EQ(publisher.privatePem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);

    const std::string version = "version=1.0.1\nfirstVersion=470b99f4\n";
    const auto signature = Sig::Sign(publisher.privatePem, Sig::Message(version, kArchive));
    const std::vector<Sig::Key> trusted = {publisher.publicKey};
    EXPECT_TRUE(Sig::Verify(trusted, {signature}, Sig::Message(version, kArchive)));

    auto changedArchive = kArchive;
    changedArchive.back() ^= 1;
    EXPECT_FALSE(Sig::Verify(trusted, {signature}, Sig::Message(version, changedArchive)));
    EXPECT_FALSE(Sig::Verify(trusted, {signature}, Sig::Message(version + "\n", kArchive)));
    EXPECT_FALSE(Sig::Verify(trusted, {signature}, Sig::Message("version=1.0.2\nfirstVersion=470b99f4\n", kArchive)));
    EXPECT_FALSE(Sig::Verify({other.publicKey}, {signature}, Sig::Message(version, kArchive)));
    EXPECT_FALSE(Sig::Verify(trusted, {}, Sig::Message(version, kArchive)));

    // While keys are rotated: either key's signature, against either trusted key.
    const auto otherSignature = Sig::Sign(other.privatePem, Sig::Message(version, kArchive));
    EXPECT_TRUE(Sig::Verify({other.publicKey, publisher.publicKey}, {otherSignature}, Sig::Message(version, kArchive)));
    EXPECT_TRUE(Sig::Verify(trusted, {otherSignature, signature}, Sig::Message(version, kArchive)));
}

TEST(ContentSignatureTest, SigningRefusesWhatIsNotAnEd25519PrivateKey) {
    for (const std::string& pem : {std::string(""), std::string("not a key"),
                                  std::string("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")}) {
        EXPECT_THROW(Sig::Sign(pem, "m"), std::runtime_error) << pem;
        EXPECT_THROW(Sig::PublicKeyOf(pem), std::runtime_error) << pem;
    }
}

}  // namespace
}  // namespace kz9
