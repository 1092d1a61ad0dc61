/*
 * Plays curves on an object's local transform, choosing the state anew each frame from boolean
 * parameters. onFrame asks pick for the state, restarts or advances the state time, and lets apply
 * write the sampled values to the object. setBool only stores a value, so a change shows at the
 * next onFrame. States are told apart by name, both when detecting a change and in stateFinished.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"

namespace kerb {

void AnimatorTrack::describe(StructBuilder<AnimatorTrack>& b) {
    b.field("property", &AnimatorTrack::property).field("curve", &AnimatorTrack::curve);
}

void AnimatorState::describe(StructBuilder<AnimatorState>& b) {
    b.field("name", &AnimatorState::name)
        .field("when", &AnimatorState::when)
        .field("whenValue", &AnimatorState::whenValue)
        .field("loop", &AnimatorState::loop)
        .field("speed", &AnimatorState::speed)
        .field("tracks", &AnimatorState::tracks);
}

std::string FieldTraits<AnimatorParameters>::set(AnimatorParameters& f, const Variant& v, const FieldContext&) {
    if (v.kind != Variant::Kind::Map) return std::string("expected {\"name\": true|false, ...}, got ") + Variant::kindName(v.kind);
    // Replaces the whole set, not just the names given, and only once every value has proved to be
    // a boolean.
    AnimatorParameters out;
    for (const auto& [k, val] : v.map) {
        if (val.kind != Variant::Kind::Bool) return k + ": expected true or false";
        out.values[k] = val.b;
    }
    f = std::move(out);
    return {};
}

Variant FieldTraits<AnimatorParameters>::get(const AnimatorParameters& f) {
    std::vector<std::pair<std::string, Variant>> m;
    for (const auto& [k, v] : f.values) m.emplace_back(k, Variant::boolean(v));
    return Variant::ofMap(std::move(m));
}

void Animator::setBool(const std::string& name, bool value) { parameters.values[name] = value; }

bool Animator::getBool(const std::string& name) const {
    auto it = parameters.values.find(name);
    return it != parameters.values.end() && it->second;
}

// List order is priority among states with a condition. A fallback does not end the search, so a
// matching state listed after it still wins. A parameter never set reads as false and therefore
// satisfies whenValue = false.
const AnimatorState* Animator::pick() const {
    const AnimatorState* fallback = nullptr;
    for (const auto& s : states) {
        if (s.when.empty()) {
            if (!fallback) fallback = &s;
            continue;
        }
        if (getBool(s.when) == s.whenValue) return &s;
    }
    return fallback;
}

bool Animator::stateFinished() const {
    for (const auto& s : states)
        if (s.name == current_) {
            if (s.loop) return false;
            float len = 0.f;
            // The longest track decides. A state without keys has length 0 and counts as finished
            // at once, as does having no current state.
            for (const auto& t : s.tracks) len = std::max(len, t.curve.keys().empty() ? 0.f : t.curve.keys().back().time);
            return stateTime_ >= len;
        }
    return true;
}

void Animator::apply(const AnimatorState& s) {
    Object& o = object();
    // Starts from the present pose and overwrites only the animated axes, so a track on position.y
    // leaves x and z as they are.
    vec3 pos = o.localPosition(), rot = o.localEulerAngles(), scale = o.localScale();
    bool moved = false, turned = false, scaled = false;
    for (const auto& t : s.tracks) {
        const auto& keys = t.curve.keys();
        if (keys.empty()) continue;
        float at = stateTime_;
        const float len = keys.back().time;
        // Each track repeats over its own last key time, counted from 0 and not from its first
        // key: with a last key at 0.5, state time 1.2 samples 0.2. Without looping, the curve's
        // postWrap decides what follows the last key.
        if (s.loop && len > 0.f) at = std::fmod(at, len);
        const float v = t.curve.evaluate(at);
        const size_t dot = t.property.find('.');
        const std::string what = t.property.substr(0, dot);
        const char axis = dot == std::string::npos || dot + 1 >= t.property.size() ? '?' : t.property[dot + 1];
        const int i = axis == 'x' ? 0 : axis == 'y' ? 1 : axis == 'z' ? 2 : -1;
        // A property without a usable axis is skipped here on every frame; onBegin() has already
        // logged it once.
        if (i < 0) continue;
        if (what == "position") pos[i] = v, moved = true;
        else if (what == "rotation") rot[i] = v, turned = true;
        else if (what == "scale") scale[i] = v, scaled = true;
    }
    if (moved) o.setLocalPosition(pos);
    if (turned) o.setLocalEulerAngles(rot);
    if (scaled) o.setLocalScale(scale);
}

void Animator::onBegin() {
    for (const auto& s : states)
        for (const auto& t : s.tracks) {
            const std::string& p = t.property;
            static const char* ok[] = {"position.x", "position.y", "position.z", "rotation.x", "rotation.y",
                                       "rotation.z", "scale.x",    "scale.y",    "scale.z"};
            if (std::find_if(std::begin(ok), std::end(ok), [&](const char* n) { return p == n; }) == std::end(ok))
                Log::line("Animator on " + object().path() + ": unknown property '" + p + "' in state " + s.name + " is ignored");
        }
}

void Animator::onFrame() {
    const AnimatorState* s = pick();
    const std::string name = s ? s->name : std::string();
    // started_ makes the first frame count as a change even if the chosen name is empty like the
    // initial current_. A new state is applied at time 0 in the same frame, and time advances from
    // the next one.
    if (!started_ || name != current_) {
        current_ = name;
        stateTime_ = 0.f;
        started_ = true;
    } else if (s) {
        stateTime_ += Time::delta() * speed * s->speed;
    }
    if (s) apply(*s);
}

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("parameters", &Animator::parameters)
        .field("states", &Animator::states)
        .field("speed", &Animator::speed)
        .method("SetBoolTrue", &Animator::SetBoolTrue)
        .method("SetBoolFalse", &Animator::SetBoolFalse);
}

}  // namespace kerb
