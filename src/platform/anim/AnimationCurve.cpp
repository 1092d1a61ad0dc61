/*
 * Turns a list of keyframes into a value for a given time, and converts curves to and from Variant
 * data. The constructor, addKey and setKeys all end in sortAndFill, which leaves the keys finite,
 * in time order and with automatic tangents filled in. evaluate relies on that: it wraps the time
 * into the key range, finds the two keys around it by binary search and blends them by the
 * interpolation mode.
 */
#include "platform/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace kerb {

namespace {
// Each name sits at the index of its enumerator, since set() casts the index to the enum and get()
// indexes with the enum. Keep both orders the same.
const char* const kInterp[] = {"linear", "smooth", "constant"};
const char* const kWrap[] = {"clamp", "loop", "pingpong"};

// Takes the remainder over twice the length, which serves both loop and ping-pong. With keys from
// 0 to 2, time 3 gives u = 3, so loop and ping-pong both return 1; time -0.5 becomes u = 3.5,
// which loops to 1.5 and ping-pongs to 0.5.
float wrapTime(float t, float t0, float t1, AnimationCurve::Wrap w) {
    const float len = t1 - t0;
    if (len <= 0.f || w == AnimationCurve::Wrap::Clamp) return std::clamp(t, t0, t1);
    float u = std::fmod(t - t0, 2.f * len);
    // fmod keeps the sign of its first argument, so times before the first key must be shifted
    // into the positive period.
    if (u < 0.f) u += 2.f * len;
    if (w == AnimationCurve::Wrap::Loop) return t0 + std::fmod(u, len);
    return t0 + (u <= len ? u : 2.f * len - u);
}
}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys, Interpolation mode) : interpolation(mode), keys_(std::move(keys)) {
    sortAndFill();
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0.f, 0.f, true}, {t1, v1, 0.f, 0.f, true}}, Interpolation::Linear);
}

void AnimationCurve::addKey(float time, float value) {
    keys_.push_back({time, value, 0.f, 0.f, true});
    sortAndFill();
}

void AnimationCurve::setKeys(std::vector<Keyframe> keys) {
    keys_ = std::move(keys);
    sortAndFill();
}

float AnimationCurve::duration() const { return keys_.size() < 2 ? 0.f : keys_.back().time - keys_.front().time; }

void AnimationCurve::sortAndFill() {
    // A NaN time would break the ordering that the sort and the binary search depend on, so
    // non-finite keys go first.
    keys_.erase(std::remove_if(keys_.begin(), keys_.end(), [](const Keyframe& k) { return !std::isfinite(k.time) || !std::isfinite(k.value); }),
                keys_.end());
    // Stable, so keys with equal times keep their given order; evaluate() at exactly that time
    // then returns the value of the last one.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    // Automatic tangents: the slope between the neighbours (flat at the ends).
    for (size_t i = 0; i < keys_.size(); ++i) {
        Keyframe& k = keys_[i];
        if (!k.autoTangents) continue;
        float slope = 0.f;
        if (i > 0 && i + 1 < keys_.size()) {
            // Keys (0, 0), (1, 1) and (4, 8) give the middle one a slope of 8 / 4 = 2. Neighbours
            // at the same time get 0 instead of a division by zero.
            const float dt = keys_[i + 1].time - keys_[i - 1].time;
            slope = dt > 0.f ? (keys_[i + 1].value - keys_[i - 1].value) / dt : 0.f;
        }
        k.inTangent = k.outTangent = slope;
    }
}

float AnimationCurve::evaluate(float time) const {
    if (keys_.empty()) return 0.f;
    if (keys_.size() == 1 || !std::isfinite(time)) return keys_.front().value;
    const float t0 = keys_.front().time, t1 = keys_.back().time;
    float t = time;
    if (t < t0) t = wrapTime(t, t0, t1, preWrap);
    else if (t > t1) t = wrapTime(t, t0, t1, postWrap);
    // Finds the first key strictly later than t, so a time exactly on a key starts from that key
    // with u = 0.
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
    if (hi == keys_.begin()) return keys_.front().value;
    if (hi == keys_.end()) return keys_.back().value;
    const Keyframe& a = *(hi - 1);
    const Keyframe& b = *hi;
    const float span = b.time - a.time;
    if (span <= 0.f) return b.value;
    const float u = (t - a.time) / span;
    switch (interpolation) {
        case Interpolation::Constant: return a.value;
        case Interpolation::Linear: return a.value + (b.value - a.value) * u;
        case Interpolation::Smooth: {
            // Cubic Hermite between the two keys.
            const float u2 = u * u, u3 = u2 * u;
            // Tangents are per second while u runs from 0 to 1, so each is scaled by the span.
            // Halfway, both values weigh 0.5, the outgoing slope 0.125 and the incoming one
            // -0.125.
            return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * span * a.outTangent + (-2 * u3 + 3 * u2) * b.value +
                   (u3 - u2) * span * b.inTangent;
        }
    }
    return a.value;
}

std::string FieldTraits<AnimationCurve>::set(AnimationCurve& f, const Variant& v, const FieldContext& c) {
    const Variant* keys = &v;
    // Parsing fills this local curve and f is assigned only at the end, so an error leaves the
    // field as it was.
    AnimationCurve out;
    if (v.kind == Variant::Kind::Map) {
        keys = v.find("keys");
        if (!keys) return "curve without \"keys\"";
        for (const auto& [k, val] : v.map) {
            if (k == "keys") continue;
            // A key other than "interpolation" gets the wrap names here; unknown keys return on
            // the check below, before the table is read.
            const char* const* names = k == "interpolation" ? kInterp : kWrap;
            const int n = 3;
            if (k != "interpolation" && k != "preWrap" && k != "postWrap") return "unknown key '" + k + "' of a curve";
            int found = -1;
            for (int i = 0; i < n; ++i)
                if (val.kind == Variant::Kind::String && val.s == names[i]) found = i;
            if (found < 0) return k + ": unknown mode " + val.describe();
            if (k == "interpolation") out.interpolation = static_cast<AnimationCurve::Interpolation>(found);
            else if (k == "preWrap") out.preWrap = static_cast<AnimationCurve::Wrap>(found);
            else out.postWrap = static_cast<AnimationCurve::Wrap>(found);
        }
    }
    if (keys->kind != Variant::Kind::List) return std::string("expected a list of keys, got ") + Variant::kindName(keys->kind);
    std::vector<Keyframe> list;
    for (size_t i = 0; i < keys->list.size(); ++i) {
        const Variant& k = keys->list[i];
        Keyframe kf;
        std::string e;
        if (k.kind == Variant::Kind::List) {
            float tv[2];
            e = detail::expectFloats(k, c, tv, 2);
            kf.time = tv[0];
            kf.value = tv[1];
        } else if (k.kind == Variant::Kind::Map) {
            // Giving either tangent switches the automatic slopes off for that key, so
            // sortAndFill() leaves both of its tangents alone.
            for (const auto& [name, val] : k.map) {
                double x = 0;
                e = detail::expectNumber(val, c, x);
                if (!e.empty()) break;
                if (name == "time") kf.time = float(x);
                else if (name == "value") kf.value = float(x);
                else if (name == "inTangent") kf.inTangent = float(x), kf.autoTangents = false;
                else if (name == "outTangent") kf.outTangent = float(x), kf.autoTangents = false;
                else e = "unknown key '" + name + "'";
            }
        } else {
            e = "expected [time, value]";
        }
        if (!e.empty()) return "key " + std::to_string(i) + ": " + e;
        list.push_back(kf);
    }
    out.setKeys(std::move(list));
    f = std::move(out);
    return {};
}

Variant FieldTraits<AnimationCurve>::get(const AnimationCurve& f) {
    std::vector<Variant> keys;
    for (const Keyframe& k : f.keys()) keys.push_back(Variant::ofList({Variant::number(k.time), Variant::number(k.value)}));
    return Variant::ofMap({{"keys", Variant::ofList(std::move(keys))},
                           {"interpolation", Variant::string(kInterp[static_cast<int>(f.interpolation)])},
                           {"preWrap", Variant::string(kWrap[static_cast<int>(f.preWrap)])},
                           {"postWrap", Variant::string(kWrap[static_cast<int>(f.postWrap)])}});
}

}  // namespace kerb
