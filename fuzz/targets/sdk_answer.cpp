// The SDK's answers (JSON text from the Java side) and the records read from them. An answer never
// throws into the message pump; a record read and written again reads back to the same text (unless
// the written text nests deeper than the parser takes, which string-held records can reach).
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "sdk/JsonImpl.h"
#include "sdk/PlatformRecords.h"
#include "sdk/QvInvoker.h"
#include "sdk/ShareRecords.h"
#include "telemetry/FirstRecordMsg.h"

namespace {

std::size_t Depth(const std::string& text) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

template <class R>
void RoundTrip(const std::string& text) {
    R first;
    if (!first.fromJson(text)) return;
    const std::string written = first.toJson();
    R second;
    if (!second.fromJson(written)) {
        if (Depth(written) > kz9::JsonImpl::kMaxDepth) return;
        kz9::fuzz::Fail("a written record does not read back: " + written);
    }
    if (second.toJson() != written)
        kz9::fuzz::Fail("a record changed on its second round: " + written + " -> " + second.toJson());
}

}  // namespace

KZ9_FUZZ_TARGET(sdk_answer) {
    const std::string text(kz9::fuzz::Text(data, size));
    kz9::QvInvoker invoker(nullptr);
    try {
        invoker.onCallbackDefault(text);
    } catch (const std::exception& e) {
        kz9::fuzz::Fail(std::string("an answer threw: ") + e.what());
    }
    RoundTrip<kz9::QvResult>(text);
    RoundTrip<kz9::QvParam>(text);
    RoundTrip<kz9::DeviceInfo>(text);
    RoundTrip<kz9::OauthInfo>(text);
    RoundTrip<kz9::TencentLocationData>(text);
    // Each refused answer queued a telemetry record; they would pile up across inputs.
    kz9::FirstRecordMsg::ResetStatics();
}
