#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/assets/Template.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiFixture.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "startup/FirstLang.h"
#include "startup/FirstLoadingView.h"
#include "startup/FirstUtil.h"

namespace kz9::test {
namespace {

using namespace engine;

std::string DemoTemplate() {
    std::ifstream in(std::string(KZ9_SOURCE_DIR) + "/examples/demo/loading/FirstLoadingView.tmpl");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FirstLoadingViewTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        FirstLang::Apply("FIRST_MSG_15=Notice\nFIRST_MSG_17=Cancel\nFIRST_MSG_18=OK\nFIRST_MSG_24=Download \n"
                         "FIRST_MSG_25=Clear all data?\nFIRST_MSG_27=Go\nFIRST_MSG_29=Quit the game?\n"
                         "FIRST_MSG_30=Checking==for updates\nFIRST_MSG_31=Please wait\nFIRST_MSG_32=Clear\n"
                         "FIRST_MSG_33=Wi-Fi is advised\nFIRST_MSG_34=Size may vary\n");
        FirstUtil::PackVersion = "1.2.0";
        FirstUtil::OutVersion = "1.2.7";
        FirstUtil::ReleaseInvoker = [this](std::function<void()>) { ++releases; };
        // Like the start-up: the template stretched over the UI root.
        uiRoot = Ui("UIParent", {0, 0}, {0, 0});
        RectOf(*uiRoot)->Stretch();
    }
    std::shared_ptr<FirstLoadingView> MakeView(const std::function<void(GameObject&)>& edit = nullptr) {
        screen = Template::Parse(DemoTemplate(), "FirstLoadingView")->Instantiate(uiRoot);
        RectOf(*screen)->Stretch();
        if (edit) edit(*screen);
        auto v = screen->AddComponent<FirstLoadingView>();
        v->LoadAgainAction = [this] { ++loadAgain; };
        v->SetCmdUpdateUrlAction = [this] { ++cmdUrl; };
        return v;
    }
    std::shared_ptr<GameObject> Node(const std::string& path) {
        Transform* t = screen->transform().Find(path);
        return t ? t->gameObject().shared_from_this() : nullptr;
    }
    std::string TextAt(const std::string& path) { return Node(path)->GetComponent<Text>()->text(); }
    void Tap(const std::string& path) { events->Click(Centre(*Node(path))); }

    std::shared_ptr<GameObject> uiRoot, screen;
    int loadAgain = 0, cmdUrl = 0, releases = 0;
};

TEST_F(FirstLoadingViewTest, StartsWithTheBackgroundAndTheLanguageTexts) {
    auto v = MakeView();
    EXPECT_EQ(TextAt("Trunk/Text_loadingcr"), "Checking=for updates");  // "==" in a value becomes one "="
    EXPECT_EQ(TextAt("Trunk/Text_loading1cr"), "Please wait");
    EXPECT_EQ(TextAt("Trunk/Text_packversioncr"), "1.2.0");
    EXPECT_EQ(TextAt("Trunk/Text_outversioncr"), "1.2.7");
    EXPECT_EQ(TextAt("TopRight/btn_clearcr/Text"), "Clear");
    for (const char* hidden : {"Trunk/Text_loadingcr", "Trunk/Text_loading1cr", "Trunk/Text_packversioncr",
                               "Trunk/Text_outversioncr", "TopRight/btn_clearcr", "Trunk/slider_updatecr", "Trunk/Image",
                               "Trunk/btn_forceupdatecr", "FirstAlertBox", "go_alertcr"})
        EXPECT_FALSE(Node(hidden)->activeInHierarchy()) << hidden;
    EXPECT_TRUE(Node("go_centercr/RawI_topcr")->activeInHierarchy());

    v->SetUiVisble(true);
    EXPECT_TRUE(Node("Trunk/slider_updatecr")->activeInHierarchy());
    EXPECT_FALSE(Node("Trunk/btn_logcr")->activeInHierarchy());
    v->SetCmdBtn();
    for (const char* b : {"Trunk/btn_forceupdatecr", "Trunk/btn_inrescr", "Trunk/btn_logcr"})
        EXPECT_TRUE(Node(b)->activeInHierarchy()) << b;
    v->SetLoadInfo("Downloading");
    v->SetOutVersion("1.3.0");
    EXPECT_EQ(TextAt("Trunk/Text_loadingcr"), "Downloading");
    EXPECT_EQ(TextAt("Trunk/Text_outversioncr"), "1.3.0");
}

TEST_F(FirstLoadingViewTest, RunnerTravelsWithTheBar) {
    auto v = MakeView();
    ASSERT_FLOAT_EQ(v->runWidth(), 800.f);
    auto* runner = RectOf(*Node("Trunk/slider_updatecr/go_fillAreacr/go_runcr"));
    v->SetLoadPercent(50);
    EXPECT_FLOAT_EQ(Node("Trunk/slider_updatecr")->GetComponent<Slider>()->value(), 0.5f);
    EXPECT_FLOAT_EQ(runner->anchoredPosition().x, 400.f);
    v->SetLoadPercent(100);
    EXPECT_FLOAT_EQ(runner->anchoredPosition().x, 800.f);
}

TEST_F(FirstLoadingViewTest, BackgroundFitsTheScreenShape) {
    struct Case { int w, h; glm::vec2 aMin, aMax, size; };
    // The template's own layout stretches the picture over the screen.
    const Case cases[] = {
        {1080, 1920, {0, 0.5f}, {1, 0.5f}, {0, 2160}},     // 1.78: full width, twice the root's width high
        {1080, 2160, {0, 0}, {1, 1}, {0, 0}},              // 2.0: unchanged
        {1080, 2400, {0.5f, 0}, {0.5f, 1}, {1200, 0}},     // 2.22: full height, half the root's height wide
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        Device::Profile().screenWidth = c.w;
        Device::Profile().screenHeight = c.h;
        canvas->SyncToScreen();
        MakeView();
        auto* bg = RectOf(*Node("go_centercr/RawI_topcr"));
        EXPECT_EQ(bg->anchorMin(), c.aMin);
        EXPECT_EQ(bg->anchorMax(), c.aMax);
        EXPECT_EQ(bg->sizeDelta(), c.size);
        DestroyImmediate(screen);
    }
}

TEST_F(FirstLoadingViewTest, NetworkAlertShownTwiceRestartsOnceOnOk) {
    auto v = MakeView();
    v->ShowNetErrorAlert("No network", FirstLoadingView::Action([this] { ++loadAgain; }));
    v->ShowNetErrorAlert("Still no network", FirstLoadingView::Action([this] { ++loadAgain; }));
    EXPECT_TRUE(v->isAlertOpen());
    EXPECT_EQ(TextAt("FirstAlertBox/Text_msgcr"), "Still no network");
    EXPECT_EQ(TextAt("FirstAlertBox/title/Text_titlecr"), "Notice");
    EXPECT_EQ(TextAt("FirstAlertBox/btn_rightcr/Text_okcr"), "OK");
    EXPECT_EQ(TextAt("FirstAlertBox/btn_leftcr/text_cancelcr"), "Cancel");
    Tap("FirstAlertBox/btn_rightcr");
    EXPECT_EQ(loadAgain, 1);
    EXPECT_TRUE(v->isAlertOpen());  // the OK action closes it, not the box
    Tap("FirstAlertBox/btn_leftcr");
    EXPECT_FALSE(v->isAlertOpen());
    EXPECT_FALSE(Node("FirstAlertBox")->activeSelf());
}

TEST_F(FirstLoadingViewTest, ClearAlwaysSendsStepsAndQuestionsDoNotStack) {
    auto v = MakeView();
    v->SetUiVisble(true);
    FirstUtil::AddStepLog("InitWorker");
    Tap("TopRight/btn_clearcr");
    EXPECT_TRUE(FirstUtil::StepLogList.empty());  // sent
    ASSERT_TRUE(v->isAlertOpen());
    EXPECT_EQ(TextAt("FirstAlertBox/Text_msgcr"), "Clear all data?");

    v->EscAction();  // refused while the clear question is open
    EXPECT_EQ(TextAt("FirstAlertBox/Text_msgcr"), "Clear all data?");
    FirstUtil::AddStepLog("Again");
    v->OnClear();  // the open box covers the screen, so the button's handler is called directly
    EXPECT_TRUE(FirstUtil::StepLogList.empty());
    EXPECT_EQ(TextAt("FirstAlertBox/Text_msgcr"), "Clear all data?");

    Tap("FirstAlertBox/btn_rightcr");  // confirmed: close, then release and exit
    EXPECT_FALSE(v->isAlertOpen());
    EXPECT_EQ(releases, 1);

    v->EscAction();
    EXPECT_EQ(TextAt("FirstAlertBox/Text_msgcr"), "Quit the game?");
    Tap("FirstAlertBox/btn_rightcr");
    EXPECT_EQ(releases, 2);
}

TEST_F(FirstLoadingViewTest, SizeAlertFormatsOneDecimalAndRunsItsActions) {
    auto v = MakeView();
    int confirmed = 0, cancelled = 0;
    v->ShowAlert(12.48, FirstLoadingView::Action([&] { ++confirmed; }), FirstLoadingView::Action([&] { ++cancelled; }));
    EXPECT_EQ(TextAt("go_alertcr/text_allsizecr"), "Download 12.5MB");
    EXPECT_EQ(TextAt("go_alertcr/Text"), "Wi-Fi is advised");
    EXPECT_EQ(TextAt("go_alertcr/Text1"), "Size may vary");
    EXPECT_EQ(TextAt("go_alertcr/Text2"), "Notice");
    EXPECT_EQ(TextAt("go_alertcr/btn_confirmcr/Text"), "Go");
    EXPECT_EQ(TextAt("go_alertcr/btn_cancelcr/Text"), "Cancel");
    Tap("go_alertcr/btn_cancelcr");
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(v->isSizeAlertShown());  // the caller decides whether to hide it
    v->ShowAlert(0.04, FirstLoadingView::Action([&] { ++confirmed; }), FirstLoadingView::Action([&] { ++cancelled; }));
    EXPECT_EQ(TextAt("go_alertcr/text_allsizecr"), "Download 0.0MB");
    Tap("go_alertcr/btn_confirmcr");
    EXPECT_EQ(confirmed, 1);  // only the action of the alert now shown
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(v->isSizeAlertShown());
}

TEST_F(FirstLoadingViewTest, CommandButtonsAndTheFiveFingerDrag) {
    auto v = MakeView();
    v->SetCmdBtn();
    FirstUtil::XorKey = 0;
    Tap("Trunk/btn_inrescr");
    EXPECT_EQ(FirstUtil::UseIn, 1);
    EXPECT_EQ(FirstUtil::NoCheck, 1);
    EXPECT_TRUE(FirstUtil::IsShowLog);
    EXPECT_EQ(cmdUrl, 1);
    EXPECT_EQ(loadAgain, 1);
    Tap("Trunk/btn_forceupdatecr");
    EXPECT_EQ(FirstUtil::UseIn, 0);
    EXPECT_EQ(loadAgain, 2);
    FirstUtil::IsShowLog = false;
    Tap("Trunk/btn_logcr");
    EXPECT_TRUE(FirstUtil::IsShowLog);
    EXPECT_EQ(loadAgain, 3);

    // Four fingers down while one drags the background: nothing; five: test mode.
    glm::vec2 p{100, 1200};
    for (int fingers : {4, 5}) {
        for (int f = 1; f < fingers; ++f) events->PointerDown(f, p + glm::vec2(f * 40, 0));
        events->Drag(p, p + glm::vec2(0, 100), 3, 0);
        EXPECT_EQ(FirstUtil::IsTestMode, fingers == 5) << fingers;
        for (int f = 1; f < fingers; ++f) events->PointerUp(f, p + glm::vec2(f * 40, 0));
    }
}

TEST_F(FirstLoadingViewTest, RunnerFramesAdvanceTenTimesASecondSkippingMissingOnes) {
    auto v = MakeView([](GameObject& root) {
        DestroyImmediate(root.transform().Find("Trunk/slider_updatecr/go_fillAreacr/go_runcr/image_gay3")->gameObject().shared_from_this());
    });
    auto frame = [&](const std::string& name) {
        return Node("Trunk/slider_updatecr/go_fillAreacr/go_runcr/" + name)->activeSelf();
    };
    Advance(0.15);  // the clock passes 0.1 s on the third frame
    EXPECT_EQ(v->gayFrame(), 2);
    EXPECT_EQ(v->pigFrame(), 2);
    EXPECT_TRUE(frame("image_gay2"));
    EXPECT_FALSE(frame("image_gay1"));
    EXPECT_TRUE(frame("image_pig2"));
    Advance(0.15);
    EXPECT_EQ(v->gayFrame(), 3);  // its node is missing: every frame hidden
    for (int i : {1, 2, 4, 5, 6}) EXPECT_FALSE(frame("image_gay" + std::to_string(i))) << i;
    Advance(0.15 * 4);
    EXPECT_EQ(v->gayFrame(), 1);  // 6 wraps to 1
    EXPECT_EQ(v->pigFrame(), 3);  // 4 wraps to 1, then 2, 3
}

TEST_F(FirstLoadingViewTest, AMissingNodeIsAnErrorNamingIt) {
    auto v = MakeView([](GameObject& root) {
        DestroyImmediate(root.transform().Find("Trunk/Text_outversioncr")->gameObject().shared_from_this());
    });
    EXPECT_FALSE(v->enabled());
    bool named = false;
    for (auto& l : Console::Lines())
        if (l.text.find("Trunk/Text_outversioncr") != std::string::npos) named = true;
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace kz9::test
