#pragma once
// The start-up's loading screen, attached to an instance of the "FirstLoadingView" template: binds
// the template's nodes by their fixed paths (a missing required node is an error naming it), shows
// the progress bar with its running figure, the progress and second lines, the package and content
// versions, a clear button, three hidden command buttons for testers, the general alert box and the
// download-size alert. After the hand-off the scripts keep driving it through the same operations.
//
// The start-up driver creates it with AddComponent<FirstLoadingView>() on the instantiated template
// (binding happens then) and drives it with SetUiVisble, SetCmdBtn, SetLoadInfo, SetOutVersion,
// SetLoadPercent, ShowNetErrorAlert and CloseAlertBox. The command buttons restart the check through
// LoadAgainAction / SetCmdUpdateUrlAction when set, otherwise through UpdateWork's instance.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/lua/Delegate.h"

namespace kz9::engine {
class Button;
class GameObject;
class PointerEventData;
class RawImage;
class RectTransform;
class Slider;
class Text;
}  // namespace kz9::engine

namespace kz9 {

class FirstLoadingView : public engine::Component {
public:
    using Action = engine::Delegate<void()>;
    static constexpr float kFrameSeconds = 0.1f;

    std::string TypeName() const override { return "FirstLoadingView"; }
    void Awake() override;
    void Update() override;

    // ---- operations (exported to scripts) ----
    void SetUiVisble(bool visible);
    void SetCmdBtn();
    void SetLoadInfo(const std::string& text);
    void SetOutVersion(const std::string& version);
    void SetLoadPercent(float percent);  // 0 to 100
    void ShowNetErrorAlert(const std::string& msg, const Action& okAction);
    void CloseAlertBox();
    void EscAction();
    void ShowAlert(double sizeMb, const Action& onConfirm, const Action& onCancel);

    // ---- host side ----
    void ShowMsg(const std::string& msg, const Action& okAction);
    void OnClear();
    void OnClearOk();
    void OnEscOk();
    void OnCancel();
    void OnForceUpdate();
    void OnResIn();
    void OnLog();
    void OnDrag(int phase, engine::PointerEventData& e);
    void SliderChanged(float value);

    // Restart hooks; empty = UpdateWork's LoadAgain / SetCmdUpdateUrl.
    std::function<void()> LoadAgainAction;
    std::function<void()> SetCmdUpdateUrlAction;

    // ---- state, for the driver, the terminal view and tests ----
    struct Nodes {
        std::shared_ptr<engine::Text> loadInfo, secondLine, packVersion, outVersion;
        std::shared_ptr<engine::Slider> slider;
        engine::RectTransform* fillArea = nullptr;
        engine::RectTransform* runner = nullptr;
        std::array<std::shared_ptr<engine::GameObject>, 6> gayFrames;
        std::array<std::shared_ptr<engine::GameObject>, 4> pigFrames;
        std::shared_ptr<engine::GameObject> textBg;
        std::shared_ptr<engine::RawImage> background;
        std::shared_ptr<engine::GameObject> clearButton, forceUpdateButton, resInButton, logButton;
        std::shared_ptr<engine::GameObject> alertBox;   // set once shown
        std::shared_ptr<engine::GameObject> sizeAlert;  // set once shown
    };
    const Nodes& nodes() const { return nodes_; }
    bool isAlertOpen() const { return isAlertOpen_; }
    bool isSizeAlertShown() const;
    float runWidth() const { return runWidth_; }
    int gayFrame() const { return gayIndex_; }
    int pigFrame() const { return pigIndex_; }
    // The general alert's and the size alert's texts and buttons (null while never shown).
    std::string AlertText(const std::string& path) const;  // e.g. "Text_msgcr", "go_alertcr/text_allsizecr"
    std::shared_ptr<engine::Button> AlertButton(const std::string& path) const;  // "btn_rightcr", ...

    // The most recently created view (the terminal view follows it).
    static std::shared_ptr<FirstLoadingView> Current();

private:
    std::shared_ptr<engine::GameObject> Required(const std::string& path) const;
    void AdvanceFrames();
    void LoadAgain();
    void SetCmdUpdateUrl();

    Nodes nodes_;
    bool isAlertOpen_ = false;
    float runWidth_ = 0;
    float animClock_ = 0;
    int gayIndex_ = 1;
    int pigIndex_ = 1;
};

}  // namespace kz9
