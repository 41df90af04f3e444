#pragma once
// Notifications an output sends to its receivers: pushed with PlayableOutput::PushNotification and
// delivered after the graph's next evaluation, in push order.
#include <functional>
#include <memory>
#include <string>

#include "engine/animation/PlayableGraph.h"

namespace kz9::engine {

class Object;

class PlayableNotification {
public:
    PlayableNotification() = default;
    explicit PlayableNotification(std::string notificationId) : id(std::move(notificationId)) {}
    virtual ~PlayableNotification() = default;
    std::string id;
};

class NotificationReceiver {
public:
    virtual ~NotificationReceiver() = default;
    // The default forwards to onNotify (how scripts receive them).
    virtual void OnNotify(Playable origin, const std::shared_ptr<PlayableNotification>& notification,
                          const std::shared_ptr<Object>& context) {
        if (onNotify) onNotify(origin, notification, context);
    }
    std::function<void(Playable, std::shared_ptr<PlayableNotification>, std::shared_ptr<Object>)> onNotify;
};

}  // namespace kz9::engine
