#pragma once
// Subscribing script handlers to a video player's end-of-clip and error events, for the scripts'
// utility surface (LuaCallHostUtil). Removing takes the same function that was added.
#include "engine/video/VideoPlayer.h"

namespace kz9 {

struct VideoPlayerEvents {
    static void AddVideoPlayerLoopPointReached(engine::VideoPlayer& player, engine::VideoPlayer::EventHandler h) {
        player.loopPointReached += h;
    }
    static void RemoveVideoPlayerLoopPointReached(engine::VideoPlayer& player, engine::VideoPlayer::EventHandler h) {
        player.loopPointReached -= h;
    }
    static void AddVideoPlayerErrorReceived(engine::VideoPlayer& player, engine::VideoPlayer::ErrorEventHandler h) {
        player.errorReceived += h;
    }
    static void RemoveVideoPlayerErrorReceived(engine::VideoPlayer& player,
                                               engine::VideoPlayer::ErrorEventHandler h) {
        player.errorReceived -= h;
    }
};

}  // namespace kz9
