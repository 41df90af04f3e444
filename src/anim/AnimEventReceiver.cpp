/*
 * Only the exact method name PlayEffect is accepted; its argument then goes to the script
 * callback, if one is set.
 */
#include "anim/AnimEventReceiver.h"

#include "base/CommonVar.h"

namespace kz9 {

void AnimEventReceiver::PlayEffect(const std::string& boneName) {
    if (CommonVar::IsQuitApp) return;
    if (OnPlayEffect) OnPlayEffect(boneName);
}

bool AnimEventReceiver::ReceiveMessage(const std::string& method, const std::string& arg) {
    if (method != "PlayEffect") return false;
    PlayEffect(arg);
    // True means the name was recognised, even when quitting or an empty callback kept any script
    // from running.
    return true;
}

}  // namespace kz9
