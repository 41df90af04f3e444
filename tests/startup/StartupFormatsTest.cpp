// The start-up's text formats: define files, check file, server version, replacement list and
// language file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/console/Console.h"
#include "engine/core/BuildSettings.h"
#include "engine/store/Prefs.h"
#include "startup/CheckFile.h"
#include "startup/FirstLang.h"
#include "startup/FirstResource.h"
#include "startup/GameDefine.h"
#include "startup/ReplaceList.h"
#include "startup/StartupFilesFixture.h"
#include "startup/VersionFile.h"
#include "telemetry/FirstRecordMsg.h"

namespace kz9::test {
namespace {

using Dic = std::map<std::string, std::string>;
using FormatsTest = StartupFilesTest;

// The text mixes CRLF, LF and a lone CR. The lone CR must end a line too: "packType=3\r" and
// "packType = 4\n" count as two lines, and the later one leaves 4. Otherwise the value would run
// on into the next key.
TEST_F(FormatsTest, DefineLinesSplitTrimAndSkipComments) {
    auto result = GameDefine::Apply(
        "  SDKName  =  qv sdk  \r\n"
        "#id = commented\n"
        "\n"
        "update_url = http://cdnres.example/{0}/ = dropped\n"
        "lonely line\n"
        "custom=\n"
        "packType=3\r"
        "packType = 4\n");
    // Comparing the whole map also catches entries that should not exist. "lonely line" has no "="
    // and leaves none, while "custom=" leaves a key with an empty value. The update_url line has a
    // second "=", and only the piece between the two is kept.
    EXPECT_EQ(FirstUtil::GameDefineDic,
              (Dic{{"SDKName", "qv sdk"}, {"update_url", "http://cdnres.example/{0}/"}, {"custom", ""}, {"packType", "4"}}));
    EXPECT_EQ(FirstUtil::SDKName, "qv sdk");
    EXPECT_EQ(FirstUtil::ApkId, "");  // the commented id did not apply
    EXPECT_EQ(result.updateUrl, "http://cdnres.example/{0}/");
    EXPECT_EQ(FirstUtil::PackType, 4);
}

TEST_F(FormatsTest, DefineKeysSetTheirFields) {
    // Set before Apply, because PackageName is expected to come from the device profile: no line
    // of the text names a package.
    engine::Device::Profile().packageId = "com.kz9.demo";
    auto result = GameDefine::Apply(
        "id=pc_vorn_in\nserverlist_url=http://list/a\nserverlist_url=http://list/b\nloginbg=2\n"
        "nocheck=1\nloadingNum=6\napmDnsIp=10.0.0.1\nactionType=3\ndefaultLang=en\nLangs=en,th\n"
        "apmHost=apm.example\neventUrl=http://ev\n");
    EXPECT_EQ(FirstUtil::ApkId, "pc_vorn_in");
    EXPECT_EQ(FirstUtil::PackageName, "com.kz9.demo");
    EXPECT_EQ(FirstUtil::Platform, "Android");
    // Built from parts rather than read from a line: the data folder, "/out/", then the platform
    // name and a closing slash.
    EXPECT_EQ(FirstUtil::TargetPath, dir.str() + "/out/Android/");
    EXPECT_TRUE(FirstUtil::IsPcIn);
    // The two serverlist_url lines show both ways of handling a repeated key: the static field
    // keeps the last one, and the returned list keeps both in file order.
    EXPECT_EQ(FirstUtil::ServerlistUrl, "http://list/b");
    EXPECT_EQ(result.serverlistUrls, (std::vector<std::string>{"http://list/a", "http://list/b"}));
    // With no update_url line the optional stays empty, which a caller can tell apart from a line
    // with an empty value.
    EXPECT_FALSE(result.updateUrl.has_value());
    EXPECT_EQ(FirstUtil::LoginBgTag, 2);
    EXPECT_EQ(FirstUtil::NoCheck, 1);
    EXPECT_EQ(FirstUtil::LoadingNum, 6);
    EXPECT_EQ(FirstUtil::apmDnsIp, "10.0.0.1");
    EXPECT_EQ(FirstUtil::ActionType, 3);
    EXPECT_EQ(FirstUtil::DefaultLang, "en");
    EXPECT_EQ(FirstUtil::Langs, "en,th");
    // No key sets this flag directly. A non-empty Langs value turns it on, and an empty one leaves
    // it off.
    EXPECT_TRUE(FirstUtil::IsMultLang);
    EXPECT_EQ(FirstUtil::apmHost, "apm.example");
    EXPECT_EQ(FirstUtil::eventUrl, "http://ev");
}

// The three fields get values of their own first, so that a value that was kept can be told from
// one that was overwritten with an empty or default one.
TEST_F(FormatsTest, EmptyValuesApplyOnlyWhereAllowed) {
    FirstUtil::LoginBgTag = 4;
    FirstUtil::DefaultLang = "cn";
    FirstUtil::apmHost = "keep";
    GameDefine::Apply("id=\nSDKName=\nloginbg=\ndefaultLang=\nLangs=\napmHost=\nupdate_url=\n");
    EXPECT_EQ(FirstUtil::LoginBgTag, 4);
    EXPECT_EQ(FirstUtil::DefaultLang, "cn");
    EXPECT_EQ(FirstUtil::apmHost, "keep");
    EXPECT_FALSE(FirstUtil::IsMultLang);
    EXPECT_EQ(FirstUtil::TargetPath, dir.str() + "/out/Android/");  // id applies even when empty
    // An update_url line with nothing after "=" still counts as given, so the optional holds an
    // empty string instead of being unset.
    EXPECT_EQ(GameDefine::Apply("update_url=\n").updateUrl, "");
}

// Langs only switches the language choice on. Its first entry, "en", does not become the default
// language.
TEST_F(FormatsTest, LangsWithoutDefaultLangKeepsChinese) {
    GameDefine::Apply("Langs=en,th\n");
    EXPECT_TRUE(FirstUtil::IsMultLang);
    EXPECT_EQ(FirstUtil::DefaultLang, "cn");
}

// The comparison is case-sensitive and comes after trimming, so blanks around the value do no harm
// but lower case does. A line with any other value, even an empty one, turns logging off.
TEST_F(FormatsTest, ShowLogNeedsTheExactValue) {
    struct Case {
        const char* text;
        bool on;
    } cases[] = {
        {"", true},  // no line leaves it on
        {"isShowLog=KQWZ\n", true},
        {"isShowLog = KQWZ \n", true},
        {"isShowLog=\n", false},
        {"isShowLog=kqwz\n", false},
        {"isShowLog=1\n", false},
    };
    for (const auto& c : cases) {
        // Set again for each row, because the last three rows expect false and would otherwise
        // pass on the false left by the row before.
        FirstUtil::IsShowLog = true;
        GameDefine::Apply(c.text);
        EXPECT_EQ(FirstUtil::IsShowLog, c.on) << c.text;
    }
    // The accepted value is a build setting, not a constant. The last row left IsShowLog false, so
    // the expected true can only come from this Apply call.
    engine::BuildSettings::Set("startup.showLogValue", "OTHER");
    GameDefine::Apply("isShowLog=OTHER\n");
    EXPECT_TRUE(FirstUtil::IsShowLog);
    // A failed EXPECT does not leave the test, so this is reached either way and the changed
    // setting does not outlive the check.
    engine::BuildSettings::Reset();
}

// A number must be readable as a whole: "7x" is refused rather than read as 7, and an empty value
// is refused too, while a minus sign is accepted. One bad line does not stop the lines after it.
TEST_F(FormatsTest, BadIntegersKeepTheFieldAndSayWhy) {
    FirstUtil::NoCheck = 0;
    GameDefine::Apply("nocheck=\nloadingNum=7x\nactionType=-2\n");
    EXPECT_EQ(FirstUtil::NoCheck, 0);
    EXPECT_EQ(FirstUtil::LoadingNum, 0);
    EXPECT_EQ(FirstUtil::ActionType, -2);
    // Each refused line must be reported with its key, so that a wrong define file can be traced
    // from the error log.
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Error, "nocheck"));
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Error, "loadingNum"));
}

// Gives the running package a fixed identity for the check file tests. From these values come the
// lookup keys "com.kz9.demo_1.2" (package name and version) and "qv_cn_1.2" (channel id and
// version), next to the two bare names.
class CheckFileTest : public StartupFilesTest {
protected:
    void SetUp() override {
        // The base must run first: it resets the statics and would wipe the identity set below.
        StartupFilesTest::SetUp();
        FirstUtil::ApkId = "qv_cn";
        FirstUtil::PackageName = "com.kz9.demo";
        FirstUtil::PackVersion = "1.2";
        FirstRecordMsg::did = "dev-42";
    }
    void TearDown() override {
        // Only one test opens the store, so the close depends on it being open. The database file
        // lies in the fixture's folder and has to be closed before that member is destroyed.
        if (engine::Prefs::IsOpen()) engine::Prefs::Close();
        FirstRecordMsg::did.clear();
        StartupFilesTest::TearDown();
    }
    // Parse + choose, starting from the define file's update root.
    std::string Run(const std::string& text, std::string updateUrl = "http://define/") {
        // Fresh for each run, so a grey release match cannot carry over. The maps Parse fills are
        // static and do carry over, which is why some tests reset them between runs.
        CheckFile::Gray gray;
        CheckFile::Parse(text, gray);
        // Changes its first argument in place. When no key matches, the define file's address is
        // what comes back.
        CheckFile::Choose(updateUrl, gray);
        return updateUrl;
    }
};

// Only Parse runs here, so the maps are checked before any key is chosen. After the key, the
// pieces are update address, server list, check state, type and size; a line may stop early, and
// an empty piece stores nothing.
TEST_F(CheckFileTest, ThreeRecordFormsFillTheMaps) {
    CheckFile::Gray gray;
    CheckFile::Parse(
        "com.kz9.demo_1.2;http://a/;http://list-a;1;3;9\n"
        "qv_cn;;http://list-b\n"
        "qv_cn|http://c/|\n"
        "ctr,p1,p2\n"
        "short;x\n",
        gray);
    EXPECT_EQ(FirstResource::UpdateUrlDic["com.kz9.demo_1.2"], "http://a/");
    EXPECT_EQ(FirstResource::ServerListDic["com.kz9.demo_1.2"], "http://list-a");
    EXPECT_EQ(FirstResource::CheckDic["com.kz9.demo_1.2"], "1");
    EXPECT_EQ(FirstResource::SpcCheckDic["com.kz9.demo_1.2"], "3");
    EXPECT_EQ(FirstResource::HotUpdateSizeDic["com.kz9.demo_1.2"], "9");
    EXPECT_EQ(FirstResource::UpdateUrlDic["qv_cn"], "http://c/");  // "|" form; empty ";" piece skipped
    EXPECT_EQ(FirstResource::ServerListDic["qv_cn"], "http://list-b");
    // Uses count because operator[] would create the very entry whose absence is being checked.
    EXPECT_EQ(FirstResource::CheckDic.count("qv_cn"), 0u);
    EXPECT_EQ(FirstResource::UpdateUrlDic["short"], "x");
    EXPECT_EQ(FirstUtil::CtrPara1, "p1");
    EXPECT_EQ(FirstUtil::CtrPara2, "p2");
    EXPECT_NE(FirstUtil::CheckTxt.find("ctr,p1,p2"), std::string::npos);
}

TEST_F(CheckFileTest, LookupOrderOfThePackageKeys) {
    struct Case {
        const char* name;
        const char* text;
        const char* url;
    } cases[] = {
        {"none names the package", "other;http://o/\n", "http://define/"},
        {"channel id only", "qv_cn;http://id/\n", "http://id/"},
        {"channel id + version beats channel id", "qv_cn;http://id/\nqv_cn_1.2;http://rk/\n", "http://rk/"},
        {"package name beats channel id + version", "qv_cn_1.2;http://rk/\ncom.kz9.demo;http://name/\n", "http://name/"},
        {"package name + version beats all", "com.kz9.demo;http://name/\ncom.kz9.demo_1.2;http://pk/\n", "http://pk/"},
        {"later line overwrites", "qv_cn;http://one/\nqv_cn;http://two/\n", "http://two/"},
    };
    for (const auto& c : cases) {
        // The maps are static. Without this, the "com.kz9.demo_1.2" entry of the fifth row would
        // still win over the "qv_cn" lines of the last one.
        FirstResource::ResetStatics();
        EXPECT_EQ(Run(c.text), c.url) << c.name;
    }
    EXPECT_EQ(FirstResource::PackageKey, "com.kz9.demo_1.2");
    EXPECT_EQ(FirstResource::ResourceKey, "qv_cn_1.2");
}

TEST_F(CheckFileTest, ReviewStateTypeAndSizeComeOnlyFromVersionedKeys) {
    Run("com.kz9.demo;http://n/;;1;4;8\n");  // bare name: not looked up for these
    EXPECT_EQ(FirstUtil::CheckYCCtr, "");
    EXPECT_FALSE(FirstUtil::IsShenHe);
    // The bare name's line offers 4 and 8, yet the fields keep their starting values 0 and 5,
    // although the same line does supply an update address by that key.
    EXPECT_EQ(FirstUtil::SpcType, 0);
    EXPECT_EQ(FirstUtil::HotUpdateSize, 5);

    Run("qv_cn_1.2;http://r/;;1;4;8\n");
    EXPECT_EQ(FirstUtil::CheckYCCtr, "1");
    EXPECT_TRUE(FirstUtil::IsShenHe);
    EXPECT_EQ(FirstUtil::SpcType, 4);
    EXPECT_EQ(FirstUtil::HotUpdateSize, 8);

    // The entries of the earlier runs are still in the maps, so "0" replacing "1" also shows that
    // the package key goes before the channel key.
    Run("com.kz9.demo_1.2;http://p/;;0;;x\n");  // empty and bad integers keep the values
    EXPECT_EQ(FirstUtil::CheckYCCtr, "0");
    EXPECT_FALSE(FirstUtil::IsShenHe);
    EXPECT_EQ(FirstUtil::SpcType, 4);
    EXPECT_EQ(FirstUtil::HotUpdateSize, 8);
}

TEST_F(CheckFileTest, GreyReleaseWinsForThisDeviceOrUser) {
    const std::string own = "com.kz9.demo_1.2;http://own/;http://own-list\n";
    // The device id is second in a list split by "|", so every entry has to be compared and not
    // just the first. The package's own line is present and would win without the match.
    EXPECT_EQ(Run(own + "grayupdate,dev-1|dev-42,http://gray/,http://gray-list\n"), "http://gray/");
    EXPECT_EQ(FirstUtil::ServerlistUrl, "http://gray-list");

    FirstResource::ResetStatics();
    EXPECT_EQ(Run(own + "grayupdate,dev-7,http://gray/\n"), "http://own/");
    EXPECT_EQ(FirstUtil::ServerlistUrl, "http://own-list");

    // The user id stored by the scripts counts too; no server list piece keeps the package's.
    engine::Prefs::Open((dir / "prefs.db").string());
    engine::Prefs::SetString(FirstUtil::UIDKey, "u-9");
    // Here ";" splits the id list. The record has no fourth piece, so only the update address is
    // replaced.
    EXPECT_EQ(Run(own + "grayupdate,u-1;u-9,http://gray-u/\n"), "http://gray-u/");
    EXPECT_EQ(FirstUtil::ServerlistUrl, "http://own-list");

    // An unknown device id matches nobody's list.
    engine::Prefs::DeleteKey(FirstUtil::UIDKey);
    // The stored user id is gone as well, so neither id is known. The list names dev-42, which
    // matched at the start of this test.
    FirstRecordMsg::did.clear();
    EXPECT_EQ(Run(own + "grayupdate,dev-42,http://gray/\n"), "http://own/");
}

TEST_F(CheckFileTest, NoCheckIgnoresTheWholeFile) {
    FirstUtil::NoCheck = 1;
    FirstUtil::ServerlistUrl = "http://define-list";
    EXPECT_EQ(Run("qv_cn;http://c/;http://c-list;1\nctr,a,b\n"), "http://define/");
    EXPECT_EQ(FirstUtil::ServerlistUrl, "http://define-list");
    // Empty maps show that Parse itself stores nothing, rather than Choose passing over stored
    // entries.
    EXPECT_TRUE(FirstResource::UpdateUrlDic.empty());
    EXPECT_EQ(FirstUtil::CheckTxt, "");
    EXPECT_EQ(FirstUtil::CtrPara1, "");
}

TEST_F(FormatsTest, ServerVersionFile) {
    struct Case {
        const char* text;
        const char* first;
        const char* version;
    } cases[] = {
        {"firstVersion = 8a2f01\r\nversion = 1.0.7\r\n", "8a2f01", "1.0.7"},
        {"version=2.0=extra\nother=1\n", "prev", "2.0"},
        {"no pairs here\n", "prev", "prev"},
        {"", "prev", "prev"},
    };
    for (const auto& c : cases) {
        // A marker put back for each row: a field that still reads "prev" was not touched by the
        // text. "version=2.0=extra" gives "2.0", and unknown keys are ignored.
        FirstUtil::ServerFirstVersion = "prev";
        FirstUtil::ServerVersion = "prev";
        VersionFile::ParseServer(c.text);
        EXPECT_EQ(FirstUtil::ServerFirstVersion, c.first) << c.text;
        EXPECT_EQ(FirstUtil::ServerVersion, c.version) << c.text;
    }
}

TEST_F(FormatsTest, ReplacementList) {
    ReplaceList::Apply(
        "gameDefine.txt\ta1.bin\r\n"
        "three\tpieces\there\n"
        "\tno-key\n"
        "lonely\n"
        "version.txt\tv1.bin\n"
        "version.txt\tv2.bin\n"
        "empty-value\t\n");
    // A line counts only when one tab splits it into two pieces and the key is not empty. An empty
    // value is allowed, and the later version.txt line wins.
    EXPECT_EQ(FirstResource::FirstResReplaceDic,
              (Dic{{"gameDefine.txt", "a1.bin"}, {"version.txt", "v2.bin"}, {"empty-value", ""}}));
}

TEST_F(FormatsTest, LanguageFile) {
    FirstLang::FIRST_MSG_33 = "untouched";
    FirstLang::Apply(
        "FIRST_MSG_1={0} answered with a web page\r\n"
        "FIRST_MSG_2=a==b=\n"
        "=FIRST_MSG_4=lead\n"
        "FIRST_MSG_12 =spaced key\n"
        "FIRST_MSG_13= value kept with its blanks \n"
        "FIRST_MSG_15=first\n"
        "FIRST_MSG_15=second\n"
        "NOT_A_FIELD=x\n"
        "FIRST_MSG_17\n");
    EXPECT_EQ(FirstLang::FIRST_MSG_1, "{0} answered with a web page");
    // The outcome is as if empty pieces between "=" signs were dropped and the rest joined again
    // with one "=": "a==b=" becomes "a=b", and the leading "=" of the FIRST_MSG_4 line disappears.
    EXPECT_EQ(FirstLang::FIRST_MSG_2, "a=b");
    EXPECT_EQ(FirstLang::FIRST_MSG_4, "lead");
    EXPECT_EQ(FirstLang::FIRST_MSG_12, "");  // the key is "FIRST_MSG_12 ", no field
    EXPECT_EQ(FirstLang::FIRST_MSG_13, " value kept with its blanks ");
    // Unlike define files and the replacement list, the first line of a repeated key wins here,
    // and the second is reported as a warning.
    EXPECT_EQ(FirstLang::FIRST_MSG_15, "first");
    EXPECT_TRUE(engine::Console::Contains(engine::LogChannel::Warning, "FIRST_MSG_15"));
    EXPECT_EQ(FirstLang::FIRST_MSG_17, "");
    EXPECT_EQ(FirstLang::FIRST_MSG_33, "untouched");
    // Field maps a name to its static member and gives null for a name it does not know, so a line
    // like NOT_A_FIELD has nowhere to go.
    EXPECT_NE(FirstLang::Field("FIRST_MSG_34"), nullptr);
    EXPECT_EQ(FirstLang::Field("FIRST_MSG_3"), nullptr);
}

}  // namespace
}  // namespace kz9::test
