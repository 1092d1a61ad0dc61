#pragma once
// A value that varies over time, given by keyframes. Between keys it moves in a straight line
// ("linear"), eases with smooth tangents ("smooth", the default: each key's slope comes from its
// neighbours unless given), or holds ("constant"). Before the first and after the last key it
// clamps, loops or ping-pongs. Scene form:
//     {"keys": [[0, 0], [1, 2], [2, 0]], "interpolation": "smooth", "postWrap": "loop"}
// keys as [time, value] or {"time": t, "value": v, "inTangent": a, "outTangent": b}; a bare list
// of keys is accepted too.
#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace kerb {

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    float inTangent = 0.f;   // slope arriving, value per second (smooth curves)
    float outTangent = 0.f;  // slope leaving
    bool autoTangents = true;
};

class AnimationCurve {
public:
    enum class Interpolation { Linear, Smooth, Constant };
    enum class Wrap { Clamp, Loop, PingPong };

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys, Interpolation mode = Interpolation::Smooth);
    /// A straight line from (t0, v0) to (t1, v1).
    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    static AnimationCurve constant(float v) { return linear(0.f, v, 1.f, v); }

    /// The value at `time`; 0 for a curve without keys.
    float evaluate(float time) const;
    /// Adds a key (kept in time order).
    void addKey(float time, float value);
    const std::vector<Keyframe>& keys() const { return keys_; }
    void setKeys(std::vector<Keyframe> keys);
    /// Time of the last key minus the first (0 with fewer than two keys).
    float duration() const;

    Interpolation interpolation = Interpolation::Smooth;
    Wrap preWrap = Wrap::Clamp;
    Wrap postWrap = Wrap::Clamp;

private:
    void sortAndFill();
    std::vector<Keyframe> keys_;
};

template <>
struct FieldTraits<AnimationCurve> {
    static constexpr bool isReference = false;
    static const char* name() { return "curve"; }
    static std::string set(AnimationCurve& f, const Variant& v, const FieldContext& c);
    static Variant get(const AnimationCurve& f);
};

}  // namespace kerb
