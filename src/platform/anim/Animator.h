#pragma once
// A small state machine of animations driven by boolean parameters. Each state may play
// tracks, curves of the object's local position, rotation (Euler degrees) or scale over the
// state's time. The current state is the first whose condition holds; a state without a
// condition is the fallback. Scene form:
//     {"type": "Animator", "parameters": {"walk": false},
//      "states": [{"name": "Walk", "when": "walk", "loop": true,
//                  "tracks": [{"property": "position.y", "curve": {"keys": [[0, 0], [0.25, 0.05], [0.5, 0]]}}]},
//                 {"name": "Idle"}]}
// "when" names a parameter; "whenValue" (default true) is the value it must have. Properties:
// position.x|y|z, rotation.x|y|z, scale.x|y|z. Time runs with the scaled frame time times speed.
// Switching the component off freezes the object where it is.
#include <map>
#include <string>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Component.h"

namespace kerb {

struct AnimatorTrack {
    std::string property;
    AnimationCurve curve;
    static void describe(StructBuilder<AnimatorTrack>& b);
};

struct AnimatorState {
    std::string name;
    std::string when;
    bool whenValue = true;
    bool loop = true;
    float speed = 1.f;
    std::vector<AnimatorTrack> tracks;
    static void describe(StructBuilder<AnimatorState>& b);
};

/// Boolean parameters by name: {"walk": false, "open": true}.
struct AnimatorParameters {
    std::map<std::string, bool> values;
};

template <>
struct FieldTraits<AnimatorParameters> {
    static constexpr bool isReference = false;
    static const char* name() { return "parameters"; }
    static std::string set(AnimatorParameters& f, const Variant& v, const FieldContext& c);
    static Variant get(const AnimatorParameters& f);
};

class Animator : public Component {
public:
    AnimatorParameters parameters;
    std::vector<AnimatorState> states;
    float speed = 1.f;

    void setBool(const std::string& name, bool value);
    /// False for a parameter never set.
    bool getBool(const std::string& name) const;
    /// Name of the state playing ("" when none applies).
    const std::string& currentState() const { return current_; }
    bool isInState(const std::string& name) const { return current_ == name; }
    /// Seconds since the current state began (scaled time times speed).
    float stateTime() const { return stateTime_; }
    /// A non-looping state has played all its tracks.
    bool stateFinished() const;

    // For bindings: one argument each.
    void SetBoolTrue(std::string name) { setBool(name, true); }
    void SetBoolFalse(std::string name) { setBool(name, false); }

    void onBegin() override;
    void onFrame() override;
    static void describe(TypeBuilder<Animator>& t);

private:
    const AnimatorState* pick() const;
    void apply(const AnimatorState& s);
    std::string current_;
    float stateTime_ = 0.f;
    bool started_ = false;
};

}  // namespace kerb
