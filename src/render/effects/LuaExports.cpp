// The effect components as scripts see them, with the members each offers them.
#include "engine/graphics/Font.h"
#include "engine/graphics/GraphicsDevice.h"
#include "engine/graphics/Light.h"
#include "engine/graphics/Material.h"
#include "engine/graphics/RenderTexture.h"
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaExport.h"
#include "render/effects/CaptureScreen.h"
#include "render/effects/ChangeMaterial.h"
#include "render/effects/EffectDelay.h"
#include "render/effects/EffectMaskRect.h"
#include "render/effects/EffectRotation.h"
#include "render/effects/EffectScroll.h"
#include "render/effects/EffectTranslate.h"
#include "render/effects/FireTremble.h"
#include "render/effects/FloatingObj.h"
#include "render/effects/Holders.h"
#include "render/effects/PostEffect.h"
#include "render/effects/StaticBatching.h"
#include "render/effects/TweenAlpha.h"
#include "render/effects/VideoPlayerEvents.h"
#include "scripting/util/LuaCallHostUtil.h"

namespace kz9 {

using engine::Component;

// Each quoted string is the name scripts use, separate from the C++ identifier beside it. A C++
// rename must therefore leave the string alone, or scripts that use the old name stop finding the
// member.
KZ9_LUA_EXPORTS(RenderEffects) {
    // Awake and OnEnable are listed beside Restart, so a script can call these lifecycle methods
    // itself as well as have the engine run them.
    x.Class<EffectDelay>("EffectDelay")
        .Base<Component>()
        .Field("DelayTime", &EffectDelay::DelayTime)
        .Property("IsDone", &EffectDelay::IsDone)
        .Method("Awake", &EffectDelay::Awake)
        .Method("OnEnable", &EffectDelay::OnEnable)
        .Method("Restart", &EffectDelay::Restart);
    // Speed is the one value scripts can tune here; no Restart or IsDone is offered, unlike the
    // delay and translate effects.
    x.Class<EffectRotation>("EffectRotation")
        .Base<Component>()
        .Field("Speed", &EffectRotation::Speed)
        .Method("Awake", &EffectRotation::Awake);
    // Only the base is named, so scripts can hold and pass this component but reach no members
    // beyond the inherited ones.
    x.Class<EffectScroll>("EffectScroll").Base<Component>();
    // Offers the same IsDone, Awake, OnEnable and Restart names as EffectDelay, so script code
    // that waits for or restarts one effect can handle the other the same way.
    x.Class<EffectTranslate>("EffectTranslate")
        .Base<Component>()
        .Field("Speed", &EffectTranslate::Speed)
        .Field("LastTime", &EffectTranslate::LastTime)
        .Field("Curve", &EffectTranslate::Curve)
        .Field("HideAfterDone", &EffectTranslate::HideAfterDone)
        .Property("IsDone", &EffectTranslate::IsDone)
        .Method("Awake", &EffectTranslate::Awake)
        .Method("OnEnable", &EffectTranslate::OnEnable)
        .Method("Restart", &EffectTranslate::Restart);
    x.Class<EffectMaskRect>("EffectMaskRect").Base<Component>();
    x.Class<FireTremble>("FireTremble").Base<Component>();
    x.Class<FloatingObj>("FloatingObj").Base<Component>();
    x.Class<CaptureScreen>("CaptureScreen").Base<Component>();
    // OnRenderImage is left out: scripts hand over a function here, and the render hook decides
    // when it runs.
    x.Class<PostEffect>("PostEffect")
        .Base<Component>()
        .Method("SetCallback", &PostEffect::SetCallback);
    // SetCallback takes two functions, before and after rendering, and replaces both; the
    // PostEffect method of the same name takes one. SetPreRender and SetPostRender replace one
    // side and leave the other as it was.
    x.Class<PostEffectOp>("PostEffectOp")
        .Base<Component>()
        .Method("SetCallback", &PostEffectOp::SetCallback)
        .Method("SetPreRender", &PostEffectOp::SetPreRender)
        .Method("SetPostRender", &PostEffectOp::SetPostRender);
    // Neither gos nor the combined result is exposed, so scripts cannot change or inspect the
    // grouping through this class.
    x.Class<StaticBatching>("StaticBatching").Base<Component>();
    x.Class<ChangeMaterial>("ChangeMaterial")
        .Base<Component>()
        .Field("Materials", &ChangeMaterial::Materials)
        .Method("Change", &ChangeMaterial::Change);
    // The base is LuaBehaviour instead of Component, so scripts also see whatever that class
    // exports.
    x.Class<SceneData>("SceneData")
        .Base<LuaBehaviour>()
        .Field("SunLight", &SceneData::SunLight)
        .Field("SkyBox", &SceneData::SkyBox);
    x.Class<TextureContainer>("TextureContainer").Base<Component>().Field("Textures", &TextureContainer::Textures);
    // This field name is lower case, unlike Textures above. Lua names are case-sensitive, so
    // scripts must write fonts exactly.
    x.Class<FontPrefabs>("FontPrefabs").Base<Component>().Field("fonts", &FontPrefabs::fonts);
    x.Class<CameraDepthEnabled>("CameraDepthEnabled").Base<Component>();
    x.Class<BloomPreview>("BloomPreview").Base<Component>();
    x.Class<ScenePreview>("ScenePreview").Base<Component>();

    // The video player's events on the scripts' utility surface.
    x.Class<LuaCallHostUtil>("LuaCallHostUtil")
        .StaticMethod("AddVideoPlayerLoopPointReached", &VideoPlayerEvents::AddVideoPlayerLoopPointReached)
        .StaticMethod("RemoveVideoPlayerLoopPointReached", &VideoPlayerEvents::RemoveVideoPlayerLoopPointReached)
        .StaticMethod("AddVideoPlayerErrorReceived", &VideoPlayerEvents::AddVideoPlayerErrorReceived)
        .StaticMethod("RemoveVideoPlayerErrorReceived", &VideoPlayerEvents::RemoveVideoPlayerErrorReceived);

    // What a PostEffect function writes its destination with (nil: the frame).
    x.Function("Engine.Graphics.Blit", [](std::shared_ptr<engine::Texture> source,
                                          std::shared_ptr<engine::RenderTexture> destination) {
        // Blit is registered three times under one name, with two, three and four parameters. This
        // form passes no material and pass 0. With no current device the call does nothing and
        // reports nothing.
        if (auto* d = engine::GraphicsDevice::Current()) d->Blit(source.get(), destination.get(), nullptr, 0);
    });
    x.Function("Engine.Graphics.Blit", [](std::shared_ptr<engine::Texture> source,
                                          std::shared_ptr<engine::RenderTexture> destination,
                                          std::shared_ptr<engine::Material> material) {
        // The material form still fixes the pass at 0; a script that needs another pass uses the
        // four-argument form.
        if (auto* d = engine::GraphicsDevice::Current()) d->Blit(source.get(), destination.get(), material.get(), 0);
    });
    x.Function("Engine.Graphics.Blit", [](std::shared_ptr<engine::Texture> source,
                                          std::shared_ptr<engine::RenderTexture> destination,
                                          std::shared_ptr<engine::Material> material, int pass) {
        // The shared_ptr parameters keep the textures and the material alive while the device
        // works on their raw pointers.
        if (auto* d = engine::GraphicsDevice::Current()) d->Blit(source.get(), destination.get(), material.get(), pass);
    });
}

}  // namespace kz9
