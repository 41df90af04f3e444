#pragma once
// Failures of the SDK bridge that must not pass unseen (an answer that is not JSON, a record that
// could not be filled): logged on the console's error channel and handed to the telemetry queue,
// which registers itself here (telemetry sits above this folder).
#include <functional>
#include <string>

namespace kz9 {

struct SdkReport {
    static void Failure(const std::string& text);
    // Set once by the telemetry folder at start (static initialisation); kept across static resets.
    static void SetRecordSink(std::function<void(const std::string& text)> sink);
};

}  // namespace kz9
