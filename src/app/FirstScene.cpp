// The first scene of `kz9 run`: the UI root the loading screen goes under, and the start-up driver
// UpdateWork, which boots the game from the package and the content server named by its define
// files. The run ends when the game calls FirstUtil.ExitApp (exit code 0) or at the run's limits.
#include <memory>

#include "app/RunContext.h"
#include "engine/core/GameObject.h"
#include "engine/device/Device.h"
#include "engine/graphics/Camera.h"
#include "engine/gui/Canvas.h"
#include "engine/gui/CanvasScaler.h"
#include "engine/gui/RectTransform.h"
#include "startup/FirstUtil.h"
#include "startup/UpdateWork.h"

namespace kz9::app {
namespace {

void BuildFirstScene(RunContext&) {
    const auto& profile = engine::Device::Profile();
    auto uiRoot = engine::GameObject::CreateWith<engine::RectTransform>("UIRoot");
    uiRoot->AddComponent<engine::Canvas>();
    auto scaler = uiRoot->AddComponent<engine::CanvasScaler>();
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->referenceResolution = {FirstUtil::GAME_SCREEN_WIDTH, FirstUtil::GAME_SCREEN_HEIGHT};
    engine::RectOf(*uiRoot)->set_sizeDelta({static_cast<float>(profile.screenWidth),
                                            static_cast<float>(profile.screenHeight)});

    // The scene's references are in place before the driver wakes, as a scene file would have them.
    auto camera = engine::GameObject::Create("UICamera")->AddComponent<engine::Camera>();
    camera->orthographicSize = FirstUtil::GAME_SCREEN_HEIGHT * 0.5f;

    auto host = engine::GameObject::Create("UpdateWork");
    host->SetActive(false);
    auto work = host->AddComponent<UpdateWork>();
    work->UICamera = camera;
    work->UIParent = std::static_pointer_cast<engine::RectTransform>(uiRoot->transformPtr());
    host->SetActive(true);
}

struct Registrar {
    Registrar() { RegisterFirstScene(&BuildFirstScene); }
} registrar;

}  // namespace
}  // namespace kz9::app
