#pragma once
// Camera hooks through which the scripts run image effects. PostEffect hands the camera's finished
// picture and its destination to a script function (a plain copy when none is set); PostEffectOp
// calls script functions before and after its camera renders. Nothing reaches the scripts once the
// app is quitting.
#include <memory>

#include "engine/core/Component.h"
#include "engine/graphics/CameraHooks.h"
#include "engine/lua/LuaFunction.h"

namespace kz9 {

class PostEffect : public engine::Component, public engine::CameraHooks {
public:
    std::string TypeName() const override { return "PostEffect"; }
    void SetCallback(engine::LuaFunction cb) { _callback = std::move(cb); }

    bool HasImageEffect() const override { return true; }
    void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                       const std::shared_ptr<engine::RenderTexture>& destination) override;
    void OnDestroy() override { _callback.Reset(); }

private:
    engine::LuaFunction _callback;
};

class PostEffectOp : public engine::Component, public engine::CameraHooks {
public:
    std::string TypeName() const override { return "PostEffectOp"; }
    void SetCallback(engine::LuaFunction pre, engine::LuaFunction post) {
        _preCallBack = std::move(pre);
        _postCallBack = std::move(post);
    }
    void SetPreRender(engine::LuaFunction pre) { _preCallBack = std::move(pre); }
    void SetPostRender(engine::LuaFunction post) { _postCallBack = std::move(post); }

    void OnPreRender() override;
    void OnPostRender() override;
    void OnDestroy() override {
        _preCallBack.Reset();
        _postCallBack.Reset();
    }

private:
    engine::LuaFunction _preCallBack;
    engine::LuaFunction _postCallBack;
};

}  // namespace kz9
