// The scripts' view of FirstUtil, Log and FirstResource.
#include <gtest/gtest.h>

#include <string>

#include "engine/console/Console.h"
#include "engine/lua/LuaError.h"
#include "engine/lua/LuaState.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"
#include "base/Log.h"
#include "startup/StartupFilesFixture.h"

namespace kz9::test {
namespace {

using engine::LogChannel;

class FirstLuaExportsTest : public StartupFilesTest {
protected:
    engine::LuaState lua;
};

TEST_F(FirstLuaExportsTest, FieldsReadAndWriteTheSharedState) {
    FirstUtil::PackVersion = "1.4";
    FirstUtil::GameDefineDic["id"] = "qv_cn";
    lua.DoString(R"(
        assert(FirstUtil.PackVersion == "1.4")
        assert(FirstUtil.HotUpdateSize == 5 and FirstUtil.ActionType == -1 and FirstUtil.IsBakHost == 1)
        assert(FirstUtil.LangKey == "LangKey" and FirstUtil.GAME_SCREEN_HEIGHT == 1440)
        assert(FirstUtil.GameDefineDic["id"] == "qv_cn")
        assert(FirstUtil.BUILD_ANDROID == true and FirstUtil.BUILD_IOS == false)
        assert(FirstUtil.OutFilePrefix == "file://")
        assert(FirstUtil.FontAb == nil)
        FirstUtil.OutVersion = "1.4.7"
        FirstUtil.XorKey = 90
        FirstUtil.IsShowLog = false
        Log.LogLevel = Log.ERROR
        FirstResource.FirstResReplaceDic["a.txt"] = "b.bin"
    )");
    EXPECT_EQ(FirstUtil::OutVersion, "1.4.7");
    EXPECT_EQ(FirstUtil::XorKey, 90);
    EXPECT_FALSE(FirstUtil::IsShowLog);
    EXPECT_EQ(Log::LogLevel, 11);
    EXPECT_EQ(FirstResource::FirstResReplaceDic["a.txt"], "b.bin");
}

// Fields whose default is none read nil (false in a test) until set, and nil again when set to nil;
// "" is a string. The host fills some of them: those read as strings then.
TEST_F(FirstLuaExportsTest, NoneFieldsReadNilUntilSet) {
    lua.DoString(R"(
        local fields = { 'ServerlistUrl', 'UpdateUrl', 'LoadRootPath', 'CtrPara1', 'CtrPara2',
                         'LoadRootPathBakHost', 'Langs', 'CheckTxt', 'apmDnsIp', 'eventUrl', 'IosParam' }
        for _, f in ipairs(fields) do
            assert(FirstUtil[f] == nil, f .. ' is not none at start')
            FirstUtil[f] = ''
            assert(FirstUtil[f] == '', f)
            FirstUtil[f] = 'v'
            assert(FirstUtil[f] == 'v', f)
            FirstUtil[f] = nil
            assert(FirstUtil[f] == nil, f .. ' stays set after nil')
        end
        assert(Log.LOG_DIR == nil)
        assert(FirstUtil.OutVersion == '', 'a plain string field still reads empty')
    )");
    FirstUtil::eventUrl = std::string("http://events/");
    lua.DoString("assert(FirstUtil.eventUrl == 'http://events/')");
    Log::Debug("opens the day's file");
    ASSERT_FALSE(Log::LOG_DIR.IsNull());
    lua.DoString("assert(Log.LOG_DIR == '" + FirstUtil::DataPath("log") + "')");
}

TEST_F(FirstLuaExportsTest, CrcTableAndLogFileDate) {
    lua.DoString(R"(
        local t = FirstUtil.MakeCRC32Table()
        assert(t.Length == 256 and t[0] == 0 and t[1] == 0x77073096 and t[255] == 0x2D02EF8D)
        assert(Log.logFileDate == '00010101', 'the minimum date before a file is open')
    )");
    Log::Debug("opens the day's file");
    lua.DoString("assert(Log.logFileDate == '" + Log::OpenFileDate() + "' and #Log.logFileDate == 8)");
}

TEST_F(FirstLuaExportsTest, OperationsTakeAndGiveLuaStrings) {
    lua.DoString(R"(
        assert(FirstUtil.CRC32string("123456789") == "cbf43926")
        assert(FirstUtil.CRC32("123456789") == 0xCBF43926)
        local x = FirstUtil.SimpleXor("\0\90", 90)
        assert(x == "\90\0", "SimpleXor")
        assert(FirstUtil.SimpleStringXor(FirstUtil.SimpleStringXor("abc")) == "abc")
        local data = "\1\0\0\0abcdefgh"
        local masked = FirstUtil._MaskData(data)
        assert(masked ~= data and masked:sub(1, 4) == data:sub(1, 4))
        assert(FirstUtil._MaskData(masked) == data)
        local lines = FirstUtil.ReadAllLines("a\r\n\r\nb")
        assert(lines.Count == 2 and lines[0] == "a" and lines[1] == "b")
        assert(FirstUtil.ReadAllText(FirstUtil.OutDir .. "missing.txt") == nil)
        FirstUtil.CurrLang = "th"
        FirstUtil.IsMultLang = true
        assert(FirstUtil.GetFirstLangPath() == "Langs/th/FirstLang.txt")
        FirstUtil.CheckLang("eu")
        assert(FirstUtil.CurrLang == "en")
    )");
}

TEST_F(FirstLuaExportsTest, LogTakesAnyValueAndFormatArguments) {
    lua.DoString(R"(
        Log.Debug("level {0} of {1}", 3, "maps")
        Log.Debug(42)
        Log.Error({} ~= nil)
        FirstUtil.WriteLog("WriteText: {0} ok!", "a.txt")
        Log.Exception("boom")
    )");
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "#level 3 of maps"));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "#42"));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Error, "true"));
    EXPECT_TRUE(engine::Console::Contains(LogChannel::Info, "WriteText: a.txt ok!"));
    auto ex = engine::Console::Lines(LogChannel::Exception);
    ASSERT_EQ(ex.size(), 1u);
    EXPECT_EQ(ex[0].text, "boom");
    EXPECT_NE(ex[0].stack.find("traceback"), std::string::npos);
}

TEST_F(FirstLuaExportsTest, WrongArgumentsAreLuaErrors) {
    EXPECT_THROW(lua.DoString("FirstUtil.CheckLang({})"), engine::LuaError);
    EXPECT_THROW(lua.DoString("FirstUtil.NoSuchMember()"), engine::LuaError);
}

}  // namespace
}  // namespace kz9::test
