/*
 * Runs the loading screen from the moment it is attached to its template. Awake looks up and
 * checks the nodes, wires the handlers and fills in the texts, and the other operations then work
 * on the stored nodes without looking them up again, apart from the two alerts, which are found
 * when shown. Progress flows through the slider: setting the percentage changes its value, and its
 * change event moves the running figure. The general box is guarded by isAlertOpen_, while the
 * size alert is tracked by its own node. Button handlers set FirstUtil's shared flags first and
 * then restart the check or leave the application.
 */
#include "startup/FirstLoadingView.h"

#include <cstdio>
#include <stdexcept>

#include "engine/console/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/device/Device.h"
#include "engine/gui/Button.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/RawImage.h"
#include "engine/gui/RectTransform.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Text.h"
#include "engine/gui/UiHierarchy.h"
#include "scripting/input/UIClickHandler.h"
#include "scripting/input/UIEventListener.h"
#include "startup/FirstLang.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"

namespace kz9 {

using namespace engine;

namespace {
// A weak pointer, so this record does not keep a view alive. Awake overwrites it, which makes the
// latest view the current one.
std::weak_ptr<FirstLoadingView>& CurrentView() {
    static std::weak_ptr<FirstLoadingView> v;
    return v;
}

std::shared_ptr<GameObject> FindUnder(const GameObject& root, const std::string& path) {
    Transform* t = root.transform().Find(path);
    return t ? t->gameObject().shared_from_this() : nullptr;
}

// Null means either that the node is missing or that it lacks the component; callers cannot tell
// which.
template <class T>
std::shared_ptr<T> ComponentAt(const GameObject& root, const std::string& path) {
    auto go = FindUnder(root, path);
    return go ? go->GetComponent<T>() : nullptr;
}

// A missing text only costs a warning here, unlike the nodes Awake requires, so an alert still
// opens with its other texts.
void SetText(const GameObject& root, const std::string& path, const std::string& text) {
    if (auto t = ComponentAt<Text>(root, path)) t->set_text(text);
    else Console::Warning("FirstLoadingView: no text at " + path);
}

// The old listeners are cleared first because the alerts are bound again each time they are shown;
// without that, one click would also run the actions of earlier alerts.
void Bind(const std::shared_ptr<Button>& button, const FirstLoadingView::Action& action) {
    if (!button) return;
    button->onClick.Clear();
    button->onClick += action;
}
}  // namespace

// A successful lock is not enough: a view that IsNil reports as gone can still be held by
// someone's shared pointer, and it is returned as null too.
std::shared_ptr<FirstLoadingView> FirstLoadingView::Current() {
    auto v = CurrentView().lock();
    return IsNil(v) ? nullptr : v;
}

std::shared_ptr<GameObject> FirstLoadingView::Required(const std::string& path) const {
    auto go = FindUnder(gameObject(), path);
    if (!go) throw std::runtime_error("FirstLoadingView: the template has no node \"" + path + "\"");
    return go;
}

// The steps depend on their order: everything after step 1 uses the bound nodes without null
// checks, and a missing node throws before any handler is attached.
void FirstLoadingView::Awake() {
    CurrentView() = std::static_pointer_cast<FirstLoadingView>(shared_from_this());
    auto text = [&](const std::string& path) {
        auto t = Required(path)->GetComponent<Text>();
        if (!t) throw std::runtime_error("FirstLoadingView: \"" + path + "\" has no text");
        return t;
    };
    // 1. Bind the nodes.
    nodes_.loadInfo = text("Trunk/Text_loadingcr");
    nodes_.secondLine = text("Trunk/Text_loading1cr");
    nodes_.packVersion = text("Trunk/Text_packversioncr");
    nodes_.outVersion = text("Trunk/Text_outversioncr");
    nodes_.slider = Required("Trunk/slider_updatecr")->GetComponent<Slider>();
    if (!nodes_.slider) throw std::runtime_error("FirstLoadingView: \"Trunk/slider_updatecr\" has no slider");
    nodes_.fillArea = RectOf(*Required("Trunk/slider_updatecr/go_fillAreacr"));
    auto runner = Required("Trunk/slider_updatecr/go_fillAreacr/go_runcr");
    nodes_.runner = RectOf(*runner);
    if (!nodes_.fillArea || !nodes_.runner) throw std::runtime_error("FirstLoadingView: the bar's nodes need UI rectangles");
    // The figure's pictures are optional, so FindUnder is used instead of Required and absent ones
    // stay null. Names count from 1 and slots from 0: "image_gay1" goes to slot 0.
    for (int i = 0; i < 6; ++i) nodes_.gayFrames[static_cast<std::size_t>(i)] = FindUnder(*runner, "image_gay" + std::to_string(i + 1));
    for (int i = 0; i < 4; ++i) nodes_.pigFrames[static_cast<std::size_t>(i)] = FindUnder(*runner, "image_pig" + std::to_string(i + 1));
    nodes_.textBg = Required("Trunk/Image");
    nodes_.background = Required("go_centercr/RawI_topcr")->GetComponent<RawImage>();
    if (!nodes_.background) throw std::runtime_error("FirstLoadingView: \"go_centercr/RawI_topcr\" has no raw picture");
    nodes_.clearButton = Required("TopRight/btn_clearcr");
    nodes_.forceUpdateButton = Required("Trunk/btn_forceupdatecr");
    nodes_.resInButton = Required("Trunk/btn_inrescr");
    nodes_.logButton = Required("Trunk/btn_logcr");
    // The results are dropped on purpose: the lookups make a template without its alerts fail now,
    // not when the first alert has to be shown.
    Required("FirstAlertBox");
    Required("go_alertcr");

    // 2. The runner shows; the bar starts empty.
    runner->SetActive(true);
    // This comes before the change handler is attached and before runWidth_ is known, so the
    // runner stays where the template puts it.
    nodes_.slider->set_value(0);

    // 3. Actions.
    auto self = this;
    // The handlers hold a plain pointer, so they do not keep the view alive and must not be called
    // after it is gone.
    UIClickHandler::Get(*nodes_.clearButton)->onPointerClick = UIClickHandler::PointerHandler([self](PointerEventData&) { self->OnClear(); });
    UIClickHandler::Get(*nodes_.forceUpdateButton)->onPointerClick = UIClickHandler::PointerHandler([self](PointerEventData&) { self->OnForceUpdate(); });
    UIClickHandler::Get(*nodes_.resInButton)->onPointerClick = UIClickHandler::PointerHandler([self](PointerEventData&) { self->OnResIn(); });
    UIClickHandler::Get(*nodes_.logButton)->onPointerClick = UIClickHandler::PointerHandler([self](PointerEventData&) { self->OnLog(); });
    UIEventListener::Get(nodes_.background->gameObject())->onDrag =
        UIEventListener::DragHandler([self](int phase, PointerEventData& e) { self->OnDrag(phase, e); });
    nodes_.slider->onValueChanged += Delegate<void(float)>([self](float v) { self->SliderChanged(v); });

    // 4. The runner travels over the fill area's width.
    runWidth_ = nodes_.fillArea->rect().width;

    // 5. Background picture and fit.
    if (FirstUtil::BgLoading) nodes_.background->set_texture(FirstUtil::BgLoading);
    // Without an UpdateWork instance this stays null, and SetLoadingBgSize searches for the root
    // canvas itself.
    RectTransform* uiRoot = nullptr;
    if (auto uw = UpdateWork::Instance()) uiRoot = uw->UIParent.get();
    FirstUtil::SetLoadingBgSize(nodes_.background.get(), uiRoot);

    // 6. Texts.
    nodes_.loadInfo->set_text(FirstLang::FIRST_MSG_30);
    nodes_.secondLine->set_text(FirstLang::FIRST_MSG_31);
    nodes_.packVersion->set_text(FirstUtil::PackVersion);
    nodes_.outVersion->set_text(FirstUtil::OutVersion);
    if (auto label = nodes_.clearButton->GetComponentInChildren<Text>(true)) label->set_text(FirstLang::FIRST_MSG_32);

    // 7. Only the background until the check file is handled.
    SetUiVisble(false);
}

// The clock restarts at zero instead of keeping the remainder, so one long frame moves the figures
// by one picture at most. With frames of 0.04 s the step comes on the third, at 0.12 s. Without a
// player no time passes.
void FirstLoadingView::Update() {
    auto* p = Player::CurrentOrNull();
    animClock_ += p ? static_cast<float>(p->time().deltaTime) : 0.f;
    if (animClock_ > kFrameSeconds) {
        animClock_ = 0;
        AdvanceFrames();
    }
}

// Both indices count from 1 and wrap by the modulo: 5 % 6 + 1 gives 6, then 6 % 6 + 1 gives 1. The
// first call shows picture 2, since the indices start at 1.
void FirstLoadingView::AdvanceFrames() {
    gayIndex_ = gayIndex_ % 6 + 1;
    pigIndex_ = pigIndex_ % 4 + 1;
    // Hiding the whole set before showing one picture also corrects a template that starts with
    // several visible. Frames that are absent or already destroyed are passed over.
    auto show = [](auto& frames, int current) {
        for (auto& f : frames)
            if (f && !f->IsDestroyed()) f->SetActive(false);
        auto& f = frames[static_cast<std::size_t>(current - 1)];
        if (f && !f->IsDestroyed()) f->SetActive(true);
    };
    show(nodes_.gayFrames, gayIndex_);
    show(nodes_.pigFrames, pigIndex_);
}

// The background, the command buttons and the alerts are not touched, so an alert can be shown
// while the rest is hidden.
void FirstLoadingView::SetUiVisble(bool b) {
    nodes_.loadInfo->gameObject().SetActive(b);
    nodes_.packVersion->gameObject().SetActive(b);
    nodes_.outVersion->gameObject().SetActive(b);
    nodes_.secondLine->gameObject().SetActive(b);
    nodes_.clearButton->SetActive(b);
    nodes_.slider->gameObject().SetActive(b);
    nodes_.textBg->SetActive(b);
}

// Awake only binds these three and leaves their visibility to the template; no operation of this
// class hides them again.
void FirstLoadingView::SetCmdBtn() {
    nodes_.forceUpdateButton->SetActive(true);
    nodes_.resInButton->SetActive(true);
    nodes_.logButton->SetActive(true);
}

void FirstLoadingView::SetLoadInfo(const std::string& text) { nodes_.loadInfo->set_text(text); }
void FirstLoadingView::SetOutVersion(const std::string& version) { nodes_.outVersion->set_text(version); }
// The slider works from 0 to 1, so 50 becomes 0.5; its change event then reaches SliderChanged,
// which moves the figure.
void FirstLoadingView::SetLoadPercent(float percent) { nodes_.slider->set_value(percent / 100.f); }

// Only x changes. With a width of 600 and a value of 0.25 the runner goes to x = 150. The width
// was measured once in Awake, so a later change of the layout is not followed.
void FirstLoadingView::SliderChanged(float value) {
    glm::vec2 p = nodes_.runner->anchoredPosition();
    nodes_.runner->set_anchoredPosition({runWidth_ * value, p.y});
}

// An alert that is already open is replaced, message and action included, whereas EscAction and
// OnClear give way to it.
void FirstLoadingView::ShowNetErrorAlert(const std::string& msg, const Action& okAction) {
    CloseAlertBox();
    ShowMsg(msg, okAction);
}

// The left button closes the box through OnCancel, but the right one runs nothing except okAction.
// An action that wants the box gone must call CloseAlertBox itself, as OnClearOk and OnEscOk do;
// until then isAlertOpen_ blocks the clear and escape questions.
void FirstLoadingView::ShowMsg(const std::string& msg, const Action& okAction) {
    isAlertOpen_ = true;
    nodes_.alertBox = Required("FirstAlertBox");
    nodes_.alertBox->SetActive(true);
    auto& box = *nodes_.alertBox;
    Bind(ComponentAt<Button>(box, "btn_rightcr"), okAction);
    auto self = this;
    Bind(ComponentAt<Button>(box, "btn_leftcr"), Action([self] { self->OnCancel(); }));
    SetText(box, "title/Text_titlecr", FirstLang::FIRST_MSG_15);
    SetText(box, "Text_msgcr", msg);
    SetText(box, "btn_rightcr/Text_okcr", FirstLang::FIRST_MSG_18);
    SetText(box, "btn_leftcr/text_cancelcr", FirstLang::FIRST_MSG_17);
}

void FirstLoadingView::CloseAlertBox() {
    // Before the first ShowMsg there is no box to close and the flag is still false, so an early
    // or repeated call does no harm.
    if (!nodes_.alertBox) return;
    nodes_.alertBox->SetActive(false);
    isAlertOpen_ = false;
}

void FirstLoadingView::EscAction() {
    if (isAlertOpen_) return;
    auto self = this;
    ShowMsg(FirstLang::FIRST_MSG_29, Action([self] { self->OnEscOk(); }));
}

// This alert does not set isAlertOpen_, so the general box can still open while it is shown.
void FirstLoadingView::ShowAlert(double sizeMb, const Action& onConfirm, const Action& onCancel) {
    nodes_.sizeAlert = Required("go_alertcr");
    auto& a = *nodes_.sizeAlert;
    a.SetActive(true);
    char size[64];
    // One decimal is kept: 12.34 is shown as "12.3MB" after the text of FIRST_MSG_24. snprintf
    // cuts off anything that would not fit the buffer.
    std::snprintf(size, sizeof size, "%.1f", sizeMb);
    SetText(a, "text_allsizecr", FirstLang::FIRST_MSG_24 + size + "MB");
    auto alert = nodes_.sizeAlert;
    // The alert is hidden before onConfirm runs, so an onConfirm that shows it again is not
    // undone. The cancel button below only runs onCancel, which decides what happens to the alert.
    Bind(ComponentAt<Button>(a, "btn_confirmcr"), Action([alert, onConfirm] {
        alert->SetActive(false);
        onConfirm();
    }));
    Bind(ComponentAt<Button>(a, "btn_cancelcr"), Action([onCancel] { onCancel(); }));
    SetText(a, "Text", FirstLang::FIRST_MSG_33);
    SetText(a, "Text1", FirstLang::FIRST_MSG_34);
    SetText(a, "Text2", FirstLang::FIRST_MSG_15);
    SetText(a, "btn_confirmcr/Text", FirstLang::FIRST_MSG_27);
    SetText(a, "btn_cancelcr/Text", FirstLang::FIRST_MSG_17);
}

bool FirstLoadingView::isSizeAlertShown() const { return nodes_.sizeAlert && nodes_.sizeAlert->activeSelf(); }

std::string FirstLoadingView::AlertText(const std::string& path) const {
    // The prefix selects the alert and is then cut off: "go_alertcr/text_allsizecr" becomes
    // "text_allsizecr" below the size alert. That alert is looked up in the template, so it
    // answers even before ShowAlert, while other paths give an empty string until ShowMsg has set
    // alertBox.
    auto root = path.rfind("go_alertcr/", 0) == 0 ? FindUnder(gameObject(), "go_alertcr") : nodes_.alertBox;
    std::string rest = path.rfind("go_alertcr/", 0) == 0 ? path.substr(11) : path;
    if (!root) return {};
    auto t = ComponentAt<Text>(*root, rest);
    return t ? t->text() : std::string();
}

std::shared_ptr<Button> FirstLoadingView::AlertButton(const std::string& path) const {
    // Follows the same path rule as AlertText, with null in place of the empty string.
    bool size = path.rfind("go_alertcr/", 0) == 0;
    auto root = size ? FindUnder(gameObject(), "go_alertcr") : nodes_.alertBox;
    if (!root) return nullptr;
    return ComponentAt<Button>(*root, size ? path.substr(11) : path);
}

void FirstLoadingView::OnClear() {
    // The step log is sent on each press, even when an open alert stops the question from being
    // shown.
    FirstUtil::SendStepLogList();
    if (isAlertOpen_) return;
    auto self = this;
    ShowMsg(FirstLang::FIRST_MSG_25, Action([self] { self->OnClearOk(); }));
}

// Confirming the clear question passes true, which removes the out folder on the way out; OnEscOk
// passes false and keeps it.
void FirstLoadingView::OnClearOk() {
    CloseAlertBox();
    FirstUtil::ReleaseAndExit(true);
}

void FirstLoadingView::OnEscOk() {
    CloseAlertBox();
    FirstUtil::ReleaseAndExit(false);
}

void FirstLoadingView::OnCancel() { CloseAlertBox(); }

void FirstLoadingView::OnForceUpdate() {
    FirstUtil::UseIn = 0;
    LoadAgain();
}

// The flags and the address are set before LoadAgain so that the restarted check begins with them.
// Only an XorKey of 0 also turns on NoCheck and changes the address; any other key leaves both
// alone.
void FirstLoadingView::OnResIn() {
    FirstUtil::IsShowLog = true;
    FirstUtil::UseIn = 1;
    if (FirstUtil::XorKey == 0) {
        FirstUtil::NoCheck = 1;
        SetCmdUpdateUrl();
    }
    LoadAgain();
}

void FirstLoadingView::OnLog() {
    FirstUtil::IsShowLog = true;
    LoadAgain();
}

// The phase and the event are ignored; what counts is at least five fingers on the screen during a
// drag. The view never switches test mode off again.
void FirstLoadingView::OnDrag(int, PointerEventData&) {
    int touches = Device::touchCount();
    if (touches < 5) return;
    FirstUtil::IsTestMode = true;
    FirstUtil::WriteLog("touchCount: {0}", {std::to_string(touches)});
}

void FirstLoadingView::LoadAgain() {
    // A hook replaces the default completely: UpdateWork is not called as well.
    if (LoadAgainAction) return LoadAgainAction();
    if (auto uw = UpdateWork::Instance()) uw->LoadAgain();
    else Console::Error("FirstLoadingView: no UpdateWork to restart the check");
}

void FirstLoadingView::SetCmdUpdateUrl() {
    if (SetCmdUpdateUrlAction) return SetCmdUpdateUrlAction();
    if (auto uw = UpdateWork::Instance()) uw->SetCmdUpdateUrl();
}

// ---- FirstUtil.SetLoadingBgSize ----

void FirstUtil::SetLoadingBgSize(RawImage* picture, RectTransform* uiRoot) {
    if (!picture) return;
    auto* rt = picture->rectTransform();
    if (!rt) return;
    // The caller's root wins; otherwise the root canvas above the picture supplies the size.
    if (!uiRoot)
        if (auto canvas = FindInParents<Canvas>(picture->gameObject()))
            if (auto root = canvas->rootCanvas()) uiRoot = RectOf(root->gameObject());
    if (!uiRoot) return;
    const auto& p = Device::Profile();
    // Guards the division below against a screen whose width is not known yet.
    if (p.screenWidth <= 0) return;
    const float ratio = static_cast<float>(p.screenHeight) / static_cast<float>(p.screenWidth);
    const glm::vec2 root = uiRoot->sizeDelta();
    // Both branches keep the picture twice as high as wide. A 1080 x 1920 screen has ratio 1.78:
    // the picture takes the full width, and a root width of 1080 gives a height of 2160. A 1080 x
    // 2400 screen has 2.22: it takes the full height, and a root height of 2400 gives a width of
    // 1200. From 1.9 to 2.05 the template's own layout stays.
    if (static_cast<double>(ratio) < 1.9) {
        rt->set_anchorMin({0, 0.5f});
        rt->set_anchorMax({1, 0.5f});
        rt->set_sizeDelta({0, 2 * root.x});
    } else if (static_cast<double>(ratio) > 2.05) {
        rt->set_anchorMin({0.5f, 0});
        rt->set_anchorMax({0.5f, 1});
        rt->set_sizeDelta({0.5f * root.y, 0});
    }
}

}  // namespace kz9
