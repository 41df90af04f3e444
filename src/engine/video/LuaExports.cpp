// The video player for scripts: Engine.Video.VideoPlayer. Its events are reached through
// LuaCallHostUtil's Add/Remove operations.
#include "engine/graphics/Texture.h"
#include "engine/lua/LuaExport.h"
#include "engine/video/VideoPlayer.h"

namespace kz9::engine {

// Position and state are bound through getters alone, so scripts steer playback with Play, Pause
// and Stop rather than by assigning time or frame.
KZ9_LUA_EXPORTS(Video) {
    // The texture is handed out as a shared pointer to its base type. The cast shares ownership,
    // so a script's reference keeps the texture alive, and an empty pointer stays empty.
    x.Class<VideoPlayer>("Engine.Video.VideoPlayer")
        .Base<Component>()
        .Fields()
        .Method("Play", &VideoPlayer::Play)
        .Method("Pause", &VideoPlayer::Pause)
        .Method("Stop", &VideoPlayer::Stop)
        .Property("isPlaying", &VideoPlayer::isPlaying)
        .Property("isPrepared", &VideoPlayer::isPrepared)
        .Property("time", &VideoPlayer::time)
        .Property("frame", &VideoPlayer::frame)
        .Property("length", &VideoPlayer::length)
        .Property("width", &VideoPlayer::width)
        .Property("height", &VideoPlayer::height)
        .Property("frameRate", &VideoPlayer::frameRate)
        .Property("texture", [](const VideoPlayer& v) { return std::static_pointer_cast<Texture>(v.texture()); });
}

}  // namespace kz9::engine
