// URL builders of the downloader: main and backup hosts, the PC-internal form, the backup switch,
// multi-language roots and the 1601-based time stamp.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/StaticState.h"
#include "startup/FirstResource.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"

namespace kz9 {
namespace {

// Seconds from 1601-01-01 to now, computed from the calendar rather than a constant.
long long SecondsSince1601() {
    using namespace std::chrono;
    // system_clock counts from 1970, so this value is positive, and the cast drops the fraction of
    // a second.
    const auto now = duration_cast<seconds>(system_clock::now().time_since_epoch());
    // A date before 1970 gives a negative count, here -11644473600. Subtracting it on the next
    // line therefore adds the 369 years between the two epochs to the Unix time.
    const auto start = duration_cast<seconds>(sys_days{year{1601} / January / 1}.time_since_epoch());
    return (now - start).count();
}

// `expected` may hold "<ts>" once: there the URL must carry a time stamp taken during the call.
void ExpectUrl(const std::string& actual, const std::string& expected, long long before, long long after) {
    // Only the first "<ts>" is looked up. Without one, the whole URL must match exactly and the
    // two time bounds go unused.
    auto at = expected.find("<ts>");
    if (at == std::string::npos) {
        EXPECT_EQ(actual, expected);
        return;
    }
    const std::string prefix = expected.substr(0, at), suffix = expected.substr(at + 4);
    // This must come before the substr calls below: with a shorter URL the unsigned subtractions
    // would wrap around. A failed ASSERT leaves only this function, so the caller's loop goes on
    // to its next case.
    ASSERT_GE(actual.size(), prefix.size() + suffix.size()) << actual;
    ASSERT_EQ(actual.substr(0, prefix.size()), prefix) << actual;
    ASSERT_EQ(actual.substr(actual.size() - suffix.size()), suffix) << actual;
    const std::string stamp = actual.substr(prefix.size(), actual.size() - prefix.size() - suffix.size());
    ASSERT_FALSE(stamp.empty());
    // Checked ahead of stoll, which would accept digits followed by other text and throw when
    // there are no digits at all.
    ASSERT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << actual;
    const long long value = std::stoll(stamp);
    // Both bounds are inclusive, because the clock may stay within one second or move to the next
    // one during the call.
    EXPECT_GE(value, before);
    EXPECT_LE(value, after);
}

// One row of the URL table. `setup` may change both the object and the FirstUtil statics; `call`
// then builds the one URL that is compared with `expected`.
struct UrlCase {
    const char* name;
    std::function<void(UpdateWork&)> setup;
    std::function<std::string(UpdateWork&)> call;
    std::string expected;
};

class UpdateWorkUrlsTest : public ::testing::Test {
protected:
    // The statics are reset before the object is built, so a setting left by an earlier test
    // cannot reach its constructor. TearDown resets them again for whatever test runs next.
    void SetUp() override {
        engine::StaticState::ResetAll();
        work = std::make_shared<UpdateWork>();
    }
    void TearDown() override { engine::StaticState::ResetAll(); }

    // A single-language package on a CDN host with derived backup roots.
    void SingleLanguage(UpdateWork& w) {
        // Both main roots must be set before the two Init calls, which derive the backup roots
        // from them: "cdnres" becomes "cdnres-bak". A root changed afterwards would leave the old
        // backup root in place.
        w._updateUrl = "http://cdnres.example.com/game/";
        FirstUtil::LoadRootPath = "http://cdnres.example.com/game/1.0.3/";
        w.InitBakHost();
        w.InitLoadRootPathBakHost();
    }
    // Sets up two versioned roots, "th" for the current language and "cn" for the main one. The
    // Init calls derive a backup for each, so a URL depends on both the file and the host asked
    // for.
    void MultiLanguage(UpdateWork& w) {
        FirstUtil::IsMultLang = true;
        FirstUtil::CurrLang = "th";
        w._updateUrl = "http://cdnres.example.com/game/";
        FirstUtil::LoadRootPath = "http://cdnres.example.com/game/1.0.3/th/";
        w._loadRootMain = "http://cdnres.example.com/game/1.0.3/cn/";
        w.InitBakHost();
        w.InitLoadRootPathBakHost();
        // Lists "ui/login.ab" as the file that belongs to the current language. It resolves under
        // "th/", while an unlisted one such as "lua_first.ab" resolves under "cn/".
        FirstUtil::SetCurrLangFile("ui/login.ab");
    }

    // Used by the tests that need a single object. The table test builds a new one for each row
    // instead.
    std::shared_ptr<UpdateWork> work;
};

TEST_F(UpdateWorkUrlsTest, BuildsEveryRootForm) {
    auto single = [this](UpdateWork& w) { SingleLanguage(w); };
    auto multi = [this](UpdateWork& w) { MultiLanguage(w); };
    // In GetUrl the second argument picks the unversioned root; in ChangePath it is the file's
    // version. The last argument of both asks for the backup host. A version shows up in the URL
    // only through a "{0}" in the root or in the PC-internal "?version" form, so "1a2b" leaves no
    // trace under a plain root. Rows that switch the backup off do so before SingleLanguage,
    // because the switch has to be in place when the backup roots are derived.
    const UrlCase cases[] = {
        {"root on the main host", single, [](UpdateWork& w) { return w.GetUrl("check.txt", true, false); },
         "http://cdnres.example.com/game/check.txt"},
        {"root on the backup host", single, [](UpdateWork& w) { return w.GetUrl("check.txt", true, true); },
         "http://cdnres-bak.example.com/game/check.txt"},
        {"versioned root, backup host", single, [](UpdateWork& w) { return w.GetUrl("a/b.ab", false, true); },
         "http://cdnres-bak.example.com/game/1.0.3/a/b.ab"},
        {"root placeholder takes the time stamp",
         [](UpdateWork& w) { w._updateUrl = "http://cdnres.example.com/{0}/"; },
         [](UpdateWork& w) { return w.GetUrl("check.txt", true, false); }, "http://cdnres.example.com/<ts>/check.txt"},
        {"versioned file with its version", single,
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "1a2b", false); },
         "http://cdnres.example.com/game/1.0.3/lua_first.ab"},
        {"version fills the placeholder",
         [](UpdateWork&) { FirstUtil::LoadRootPath = "http://cdnres.example.com/g/1.0.3/{0}/"; },
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "1a2b", false); },
         "http://cdnres.example.com/g/1.0.3/1a2b/lua_first.ab"},
        {"empty version becomes the time stamp",
         [](UpdateWork&) { FirstUtil::LoadRootPath = "http://cdnres.example.com/g/{0}/"; },
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "", false); },
         "http://cdnres.example.com/g/<ts>/lua_first.ab"},
        {"versioned file on the backup host", single,
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "", true); },
         "http://cdnres-bak.example.com/game/1.0.3/lua_first.ab"},
        {"PC-internal root carries ?stamp and never the backup",
         [this](UpdateWork& w) { SingleLanguage(w); FirstUtil::IsPcIn = true; },
         [](UpdateWork& w) { return w.GetUrl("check.txt", true, true); },
         "http://cdnres.example.com/game/check.txt?<ts>"},
        {"PC-internal versioned file carries ?version",
         [this](UpdateWork& w) { SingleLanguage(w); FirstUtil::IsPcIn = true; },
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "1a2b", true); },
         "http://cdnres.example.com/game/1.0.3/lua_first.ab?1a2b"},
        {"PC-internal versioned file without version carries ?stamp",
         [this](UpdateWork& w) { SingleLanguage(w); FirstUtil::IsPcIn = true; },
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "", false); },
         "http://cdnres.example.com/game/1.0.3/lua_first.ab?<ts>"},
        {"backup switched off: backup root is the main root",
         [this](UpdateWork& w) { FirstUtil::IsBakHost = 0; SingleLanguage(w); },
         [](UpdateWork& w) { return w.GetUrl("check.txt", true, true); }, "http://cdnres.example.com/game/check.txt"},
        {"backup switched off: backup versioned file is the main one",
         [this](UpdateWork& w) { FirstUtil::IsBakHost = 0; SingleLanguage(w); },
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "", true); },
         "http://cdnres.example.com/game/1.0.3/lua_first.ab"},
        {"multi-language: listed file from the language root", multi,
         [](UpdateWork& w) { return w.ChangePath("ui/login.ab", "v", false); },
         "http://cdnres.example.com/game/1.0.3/th/ui/login.ab"},
        {"multi-language: other file from the main-language root", multi,
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "", false); },
         "http://cdnres.example.com/game/1.0.3/cn/lua_first.ab"},
        {"multi-language: listed file from the backup language root", multi,
         [](UpdateWork& w) { return w.ChangePath("ui/login.ab", "v", true); },
         "http://cdnres-bak.example.com/game/1.0.3/th/ui/login.ab"},
        {"multi-language: other file from the backup main-language root", multi,
         [](UpdateWork& w) { return w.ChangePath("lua_first.ab", "v", true); },
         "http://cdnres-bak.example.com/game/1.0.3/cn/lua_first.ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows set statics such as IsPcIn and IsBakHost, so without this reset each row would
        // inherit the settings of the one before it.
        engine::StaticState::ResetAll();
        auto w = std::make_shared<UpdateWork>();
        c.setup(*w);
        // The two readings enclose only the call, which keeps the accepted range for a time stamp
        // as narrow as possible.
        const long long before = SecondsSince1601();
        const std::string url = c.call(*w);
        const long long after = SecondsSince1601();
        ExpectUrl(url, c.expected, before, after);
    }
}

// The label occurs in both the host and the path here, and both are replaced. With the backup off,
// all three backup roots stay empty even though their main roots are set.
TEST_F(UpdateWorkUrlsTest, BackupRootsReplaceEveryCdnLabelOnlyWhileBackupIsOn) {
    work->_updateUrl = "http://cdnres.example.com/cdnres/";
    work->InitBakHost();
    EXPECT_EQ(FirstUtil::BakHost, "http://cdnres-bak.example.com/cdnres-bak/");

    // Resets the statics but not `work`, so the object's own roots are assigned again below.
    engine::StaticState::ResetAll();
    FirstUtil::IsBakHost = 0;
    work->_updateUrl = "http://cdnres.example.com/";
    FirstUtil::LoadRootPath = "http://cdnres.example.com/1/";
    work->_loadRootMain = "http://cdnres.example.com/1/cn/";
    work->InitBakHost();
    work->InitLoadRootPathBakHost();
    EXPECT_EQ(FirstUtil::BakHost, "");
    EXPECT_EQ(FirstUtil::LoadRootPathBakHost, "");
    EXPECT_EQ(work->_loadRootMainBak, "");
}

// Unlike the backup derivation, this changes only the host: the "/cdnres/" folder in the path
// keeps its name.
TEST_F(UpdateWorkUrlsTest, CommandUpdateUrlSwapsOnlyTheHostLabel) {
    work->_updateUrl = "http://cdnres.example.com/cdnres/game/";
    work->SetCmdUpdateUrl();
    EXPECT_EQ(work->_updateUrl, "http://cdnres-in.example.com/cdnres/game/");
}

// TimeStamp returns text, so it is parsed before being compared with the range taken around the
// call.
TEST_F(UpdateWorkUrlsTest, TimeStampCountsSecondsFrom1601) {
    const long long before = SecondsSince1601();
    const long long stamp = std::stoll(UpdateWork::TimeStamp());
    const long long after = SecondsSince1601();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

}  // namespace
}  // namespace kz9
