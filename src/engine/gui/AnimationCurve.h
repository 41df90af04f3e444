#pragma once
// A curve of keys (time, value, in and out tangents) evaluated by cubic Hermite segments, clamped to
// the first and last key outside them. UI animations ease their steps with it.
#include <vector>

namespace kz9::engine {

struct Keyframe {
    float time = 0, value = 0, inTangent = 0, outTangent = 0;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    int AddKey(Keyframe k);  // index of the new key, kept in time order
    void RemoveKey(int index);
    float Evaluate(float t) const;  // 0 with no keys

private:
    std::vector<Keyframe> keys_;
};

}  // namespace kz9::engine
