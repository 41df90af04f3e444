/*
 * Turns engine callbacks into log entries that tests can compare as a list. Each moment is noted
 * before its optional action runs, so whatever the action logs or throws comes after the entry.
 */
#pragma once
// A component that writes "<label>.<moment>" to a shared log, with optional actions per moment.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace kz9::test {

struct Recorder : engine::Component {
    using Log = std::vector<std::string>;
    Recorder(Log* log, std::string label) : log_(log), label_(std::move(label)) {}

    // An empty function is skipped, so a test sets only those it needs and can clear one with
    // nullptr.
    std::function<void()> onUpdate, onStart, onAwake;

    void Awake() override { Note("Awake"); if (onAwake) onAwake(); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); if (onStart) onStart(); }
    void Update() override { Note("Update"); if (onUpdate) onUpdate(); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }
    bool ReceiveMessage(const std::string& method, const std::string& arg) override {
        // Returning false tells the engine that this component does not take the message.
        if (method != "OnAnswer") return false;
        Note("OnAnswer(" + arg + ")");
        return true;
    }
    void Note(const std::string& what) { log_->push_back(label_ + "." + what); }

private:
    // Not owned: the log must outlive the component, as even OnDestroy writes to it.
    Log* log_;
    std::string label_;
};

}  // namespace kz9::test
