// Storing downloads: the four results of the store operations, staged stores and their commit, and
// paths that try to leave the download folders. Bodies come from a loopback server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/assets/AssetArchive.h"
#include "engine/console/Console.h"
#include "engine/web/WebRequest.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"
#include "support/ContentFixture.h"

namespace fs = std::filesystem;

namespace kz9 {
namespace {

using test::Bytes;
using test::ToBytes;

// Hands finished requests to the store operations and checks both the returned code and the disk.
// The codes are 0 stored, 1 not downloaded, 2 checksum mismatch and 3 not written; a failure also
// leaves a record with a type of its own.
class UpdateWorkStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx.InstallDevice();
        // No define file is applied in these tests, so the platform folder is set by hand. It is
        // built from OutDir and therefore has to follow InstallDevice.
        FirstUtil::TargetPath = FirstUtil::OutDir + "Android/";
        work = std::make_shared<UpdateWork>();
        probe.Start();
    }
    void TearDown() override { probe.Stop(); }

    // A finished request for `path` on the loopback server.
    UpdateWork::RequestPtr Fetched(const std::string& path) {
        // Asks for the plain bytes without XOR, so that the body reaching the store operation is
        // the one whose checksum the test worked out.
        auto request = work->GetWebRequest(fx.server.Url(path), UpdateWork::LoadType::OriginBytes, false, false, 60);
        request->Send();
        test::FinishRequest(*request);
        return request;
    }
    UpdateWork::RequestPtr Serving(const Bytes& body) {
        // Every body goes out under the same path, replacing the one before. The store operations
        // release their request, so each call needs a new one from here.
        fx.server.Route("/body.ab", test::Answer(200, std::string(body.begin(), body.end())));
        return Fetched("/body.ab");
    }

    test::ContentFixture fx;
    std::shared_ptr<UpdateWork> work;
    test::StartUpProbe probe;
};

TEST_F(UpdateWorkStoreTest, ResultCodesOfWriteHttpAsset) {
    const Bytes body = test::MakeArchive({{"a.txt", "alpha"}});
    const std::string crc = test::CrcText(body);
    std::string upper = crc;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A checksum made of digits alone would be the same in upper case, and the mismatch row would
    // then be stored instead of refused.
    ASSERT_NE(upper, crc) << "the checksum needs a letter for this case";

    struct Case {
        const char* name;
        std::string servedPath;  // "" = the body; else a path the server does not have
        std::string needCRC;
        std::string storePath;
        int expected;
        int recordType;  // 0 = none
    };
    const Case cases[] = {
        {"stored", "", crc, "ab/stored.ab", 0, 0},
        {"not downloaded", "/missing.ab", crc, "ab/missing.ab", 1, 1002},
        {"checksum in upper case never matches", "", upper, "ab/upper.ab", 2, 1004},
        {"path leaving the folder is not stored", "", crc, "../escaped.ab", 3, 1003},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe.Clear();
        auto request = c.servedPath.empty() ? Serving(body) : Fetched(c.servedPath);
        // The last argument is false, so the path counts from OutDir and not from the platform
        // folder. No staging and no callbacks are used, which leaves only the code, the file and
        // the record to check.
        const int result = work->WriteHttpAsset(request, c.storePath, c.needCRC, nullptr, false, nullptr, false);
        EXPECT_EQ(result, c.expected);
        EXPECT_TRUE(request->disposed()) << "the store operation releases the request";
        const fs::path target = fs::path(FirstUtil::OutDir) / c.storePath;
        // For "../escaped.ab" the joined path points outside OutDir, so this also checks the place
        // where an escaped file would land.
        EXPECT_EQ(fs::exists(target), c.expected == 0);
        if (c.expected == 0) {
            EXPECT_EQ(test::ReadBytes(target), body);
        }
        if (c.recordType) {
            EXPECT_TRUE(probe.HasRecord(c.recordType)) << probe.Describe();
        } else {
            EXPECT_TRUE(probe.Records().empty()) << probe.Describe();
        }
    }
    // OutDir ends with a slash, so the first parent_path only takes that off and the second one
    // goes up to the data folder.
    EXPECT_FALSE(fs::exists(fs::path(FirstUtil::OutDir).parent_path().parent_path() / "escaped.ab"));
    // The mismatch text names both checksums, the length and the URL.
    probe.Clear();
    work->WriteHttpAsset(Serving(body), "x.ab", "0", nullptr, false, nullptr, false);
    EXPECT_TRUE(probe.HasRecord(1004, "x.ab crc error! down:" + crc + "  need:0 len:" + std::to_string(body.size()) +
                                          " url:" + fx.server.Url("/body.ab")))
        << probe.Describe();
}

TEST_F(UpdateWorkStoreTest, ChecksumWithLeadingZeroIsComparedWithoutPadding) {
    // Find a body whose CRC-32 has fewer than eight hexadecimal digits.
    Bytes body;
    // CrcText writes no leading zeros, so a text shorter than eight digits marks a suitable body.
    // About one body in sixteen has one, so the open-ended loop stops soon.
    for (int i = 0;; ++i) {
        body = ToBytes("body " + std::to_string(i));
        if (test::CrcText(body).size() < 8) break;
    }
    const std::string crc = test::CrcText(body);
    // As a number the padded text would be equal, but the comparison is made on the text, so the
    // extra zero gives 2. The same body with the unpadded text is stored on the next line.
    EXPECT_EQ(work->WriteHttpAsset(Serving(body), "z.bin", "0" + crc, nullptr, false, nullptr, false), 2);
    EXPECT_EQ(work->WriteHttpAsset(Serving(body), "z.bin", crc, nullptr, false, nullptr, false), 0);
}

TEST_F(UpdateWorkStoreTest, FailedWriteStillHandsTheArchiveToTheCallbackAndReportsTheDiskFailure) {
    const Bytes body = test::MakeArchive({{"hero.txt", "brave"}});
    // A folder where the file should go makes the write fail.
    fs::create_directories(FirstUtil::TargetPath + "ui/hero.ab");
    std::string diskMessage;
    std::shared_ptr<engine::AssetArchive> handed;
    // The last argument is true, so "ui/hero.ab" counts from the platform folder, where the
    // blocking folder was made. The checksum matches, which takes the call past code 2 to the
    // write itself.
    const int result = work->WriteHttpAsset(
        Serving(body), "ui/hero.ab", test::CrcText(body), [&](const std::string& m) { diskMessage = m; }, false,
        [&](const UpdateWork::ArchivePtr& ab) { handed = ab; }, true);
    EXPECT_EQ(result, 3);
    EXPECT_FALSE(diskMessage.empty());
    // The archive comes from the downloaded bytes and not from the disk, so a caller can go on
    // using it although nothing was stored.
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->Contains("hero"));
    EXPECT_TRUE(probe.HasRecord(1003)) << probe.Describe();
}

TEST_F(UpdateWorkStoreTest, WriteHttpOutAssetGoesToThePlatformFolderWithItsOwnRecords) {
    const Bytes body = ToBytes("platform body");
    EXPECT_EQ(work->WriteHttpOutAsset(Serving(body), "maps/m1.ab", test::CrcText(body), nullptr, nullptr), 0);
    EXPECT_EQ(test::ReadBytes(FirstUtil::TargetPath + "maps/m1.ab"), body);

    // The wanted checksum "1" is wrong as well, but the failed download is found first and gives
    // 1. Its record type is 3003, where WriteHttpAsset uses 1002.
    EXPECT_EQ(work->WriteHttpOutAsset(Fetched("/nothing"), "maps/m2.ab", "1", nullptr, nullptr), 1);
    EXPECT_TRUE(probe.HasRecord(3003)) << probe.Describe();
    probe.Clear();
    EXPECT_EQ(work->WriteHttpOutAsset(Serving(body), "maps/m3.ab", "1", nullptr, nullptr), 2);
    // A checksum mismatch, in contrast, has the same record type and the same opening text as in
    // WriteHttpAsset.
    EXPECT_TRUE(probe.HasRecord(1004, "maps/m3.ab crc error! down:" + test::CrcText(body) + "  need:1"))
        << probe.Describe();
}

TEST_F(UpdateWorkStoreTest, StagedStoreIsCommittedInOnePassAndKeptStaged) {
    const Bytes a = ToBytes("staged a"), b = ToBytes("staged b");
    // The first true stages the file: it goes to OutTmpPath under the same relative name, which is
    // the name the commit is given later.
    EXPECT_EQ(work->WriteHttpAsset(Serving(a), "ui/a.ab", test::CrcText(a), nullptr, true, nullptr, true), 0);
    EXPECT_EQ(work->WriteHttpAsset(Serving(b), "b.ab", test::CrcText(b), nullptr, true, nullptr, true), 0);
    EXPECT_TRUE(fs::exists(FirstUtil::OutTmpPath + "ui/a.ab"));
    EXPECT_FALSE(fs::exists(FirstUtil::TargetPath + "ui/a.ab")) << "staged files wait for the commit";

    // Takes the relative names and copies each file from the staging folder into the platform
    // folder, making subfolders such as "ui" where needed.
    ASSERT_TRUE(work->CopyOutTmpFile({"ui/a.ab", "b.ab"}));
    EXPECT_EQ(test::ReadBytes(FirstUtil::TargetPath + "ui/a.ab"), a);
    EXPECT_EQ(test::ReadBytes(FirstUtil::TargetPath + "b.ab"), b);
    EXPECT_TRUE(fs::exists(FirstUtil::OutTmpPath + "b.ab")) << "the staged copies stay";
}

TEST_F(UpdateWorkStoreTest, CommitStopsAtTheFirstMissingFileKeepingWhatWasCopied) {
    fx.data.Write("out_tmp/one.ab", "1");
    fx.data.Write("out_tmp/three.ab", "3");
    // Files are copied in list order. "two.ab" is missing, so "one.ab" has already arrived and
    // "three.ab" is never reached. What was copied is not taken back, so after false the platform
    // folder may hold part of the list.
    EXPECT_FALSE(work->CopyOutTmpFile({"one.ab", "two.ab", "three.ab"}));
    EXPECT_TRUE(fs::exists(FirstUtil::TargetPath + "one.ab"));
    EXPECT_FALSE(fs::exists(FirstUtil::TargetPath + "three.ab"));
    EXPECT_TRUE(probe.HasRecord(1005)) << probe.Describe();

    probe.Clear();
    // A name leading out of the folder gives the same result and the same record type as a missing
    // file.
    EXPECT_FALSE(work->CopyOutTmpFile({"../../outside.ab"}));
    EXPECT_TRUE(probe.HasRecord(1005)) << probe.Describe();
}

TEST_F(UpdateWorkStoreTest, WriteOutTextWritesAsciiAndDeletesStayInsideTheirFolder) {
    work->WriteOutText("v.txt", "v1-\xE7\x89\x88-2");
    // The three bytes in the middle are one character in UTF-8, and they become a single question
    // mark, not three.
    EXPECT_EQ(test::ReadFile(FirstUtil::OutDir + "v.txt"), "v1-?-2");

    fx.data.Write("secret.txt", "keep me");
    // The name would lead from the out folder to the file just written in the data folder above
    // it. The call must leave that file alone and record 1005.
    work->DeleteRootFile("../secret.txt");
    EXPECT_TRUE(fs::exists(fx.data / "secret.txt"));
    EXPECT_TRUE(probe.HasRecord(1005)) << probe.Describe();
    work->DeleteRootFile("v.txt");
    EXPECT_FALSE(fs::exists(FirstUtil::OutDir + "v.txt"));

    fx.data.Write("out/d/x.txt", "x");
    fx.data.Write("out/d/sub/y.txt", "y");
    EXPECT_TRUE(work->DeleteDir(FirstUtil::OutDir + "d"));
    // DeleteDir clears out the files and subfolders but keeps the folder itself. It returns false
    // when the folder does not exist.
    EXPECT_TRUE(fs::is_directory(FirstUtil::OutDir + "d"));
    EXPECT_TRUE(fs::is_empty(FirstUtil::OutDir + "d"));
    EXPECT_FALSE(work->DeleteDir(FirstUtil::OutDir + "none"));
}

// The file deletes take files only; a folder of that name stays, even an empty one. A leading "/"
// names the folder's own file.
TEST_F(UpdateWorkStoreTest, FileDeletesLeaveFoldersAndTakeALeadingSlashAsInside) {
    fs::create_directories(FirstUtil::OutDir + "empty");
    fs::create_directories(FirstUtil::TargetPath + "empty");
    // DeleteRootFile counts from OutDir and DeleteFile from the platform folder, hence one empty
    // folder in each.
    work->DeleteRootFile("empty");
    work->DeleteFile("empty");
    EXPECT_TRUE(fs::is_directory(FirstUtil::OutDir + "empty"));
    EXPECT_TRUE(fs::is_directory(FirstUtil::TargetPath + "empty"));

    work->WriteOutText("/probe.txt", "p");
    EXPECT_EQ(test::ReadFile(FirstUtil::OutDir + "probe.txt"), "p");
    work->DeleteRootFile("/probe.txt");
    EXPECT_FALSE(fs::exists(FirstUtil::OutDir + "probe.txt"));
    fx.data.Write("out/Android/a.ab", "a");
    // A leading backslash is treated like a leading slash: it does not make the path absolute, and
    // the file in the platform folder is removed.
    work->DeleteFile("\\a.ab");
    EXPECT_FALSE(fs::exists(FirstUtil::TargetPath + "a.ab"));
    // Record 1005 marks a refused path, so its absence shows that the leading separators were
    // accepted as names inside the folder.
    EXPECT_FALSE(probe.HasRecord(1005)) << probe.Describe();
}

}  // namespace
}  // namespace kz9
