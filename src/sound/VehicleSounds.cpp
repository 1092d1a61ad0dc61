/*
 * Turns the state of game objects into sound through audio sources that the components add to
 * their own object. The vehicle component keeps four loops running and each frame steers their
 * volume and pitch from smoothed speed, throttle, slide and boost values, while a fifth source
 * plays one-shot cues for tagged zones. The impact component picks a clip and volume from the
 * closing speed of a contact, and the countdown component reacts to changes of a label's text.
 * Sources are made in `onCreate`, and the handlers that use them later return early while they are
 * null.
 */
#include "sound/VehicleSounds.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/ui/Text.h"
#include "platform/vehicles/VehicleController.h"
#include "sound/Synth.h"
#include "vehicle/VehicleNitro.h"

namespace kerb {

namespace {

// These bound the simulated revs. Divided by the base rpm, they let the engine's pitch range from
// about 0.47 to 3.56.
constexpr float kIdleRpm = 850.f, kRedline = 6400.f;

AudioSource* addSource(Object& o, const AudioClip& clip, bool loop, float volume) {
    auto* s = o.addComponent<AudioSource>();
    s->playOnAwake = false;
    s->clip = clip;
    s->loop = loop;
    s->volume = volume;
    return s;
}

// Moves a share of the remaining distance each step. The share is capped at 1, so a long frame
// lands on the target instead of overshooting: rate 6 with dt 0.5 would otherwise move three times
// the distance.
float approach(float v, float target, float rate, float dt) { return v + (target - v) * std::min(1.f, rate * dt); }

}  // namespace

// Finds the gear whose speed band holds `speed` and maps the position in that band to revs. At 13
// m/s, second gear (9 to 17) is half used, giving 2600 + 0.5 * 3800 = 4500 rpm. Standing still
// gives 850 rpm without throttle and 3050 with full throttle.
float VehicleSounds::gearboxRpm(float speed, float throttle) {
    // Top speed of each gear, m/s: the revs climb through a gear and drop at each change.
    static const float kTop[] = {9.f, 17.f, 26.f, 36.f, 48.f, 1e9f};
    speed = std::abs(speed);
    throttle = std::clamp(throttle, 0.f, 1.f);
    float low = 0.f;
    for (float top : kTop) {
        if (speed < top || top > 1e8f) {
            // The last gear has no real top speed, so its revs climb over a fixed 30 m/s, from 48
            // to 78, and then hold at the redline.
            const float span = top > 1e8f ? 30.f : top - low;
            const float x = std::clamp((speed - low) / span, 0.f, 1.f);
            // First gear pulls away from revs the throttle raises (the clutch slips); the others
            // start from the revs a change drops to.
            const float from = low == 0.f ? kIdleRpm + throttle * 2200.f : 2600.f;
            return std::clamp(from + x * (kRedline - from), kIdleRpm, kRedline);
        }
        low = top;
    }
    return kRedline;
}

void VehicleSounds::onCreate() {
    Object& o = object();
    engine_ = addSource(o, sound::cached([] { return sound::engineLoop(false); }), true, 0.f);
    load_ = addSource(o, sound::cached([] { return sound::engineLoop(true); }), true, 0.f);
    squeal_ = addSource(o, sound::cached(&sound::tyreSqueal), true, 0.f);
    nitro_ = addSource(o, sound::cached(&sound::nitroRoar), true, 0.f);
    // This source has no clip of its own; each cue hands its clip to `playOneShot`.
    cues_ = addSource(o, {}, false, 1.f);
}

void VehicleSounds::onFrame() {
    const float dt = Time::unscaledDelta();
    const VehicleController* car = object().getComponent<VehicleController>();
    if (!car || !engine_) return;
    // Loops run all the time at the volume of the moment (silence is volume 0); whatever
    // switched the vehicle off and on again stopped them.
    for (AudioSource* s : {engine_, load_, squeal_, nitro_})
        if (!s->isPlaying()) s->play();
    // With the controller switched off the throttle counts as zero, but the revs still follow the
    // speed, so a rolling car keeps sounding like one.
    const bool driving = car->isActiveAndEnabled();
    const float speed = car->currentSpeed;
    const float throttle = driving ? std::abs(std::clamp(car->throttleInput, -1.f, 1.f)) : 0.f;
    throttle_ = approach(throttle_, throttle, 6.f, dt);
    rpm_ = approach(rpm_, gearboxRpm(speed, throttle), 7.f, dt);
    const float rev = (rpm_ - kIdleRpm) / (kRedline - kIdleRpm);
    const float pitch = rpm_ / sound::kEngineBaseRpm;
    engine_->pitch = load_->pitch = pitch;
    // Throttle crossfades the two layers: the cruise layer drops to half while the load layer
    // rises from silence. With the default volume, idling gives about 0.30 and 0; full throttle at
    // the redline gives 0.22 and about 0.50.
    engine_->volume = engineVolume * (0.55f + 0.25f * rev) * (1.f - 0.5f * throttle_);
    load_->volume = engineVolume * throttle_ * (0.45f + 0.45f * rev);

    // Squeal: sideways sliding, wheels locked under hard braking, or the handbrake at speed.
    float target = 0.f;
    // One wheel on the ground is enough to squeal; with none, the target stays 0 and the sound
    // fades out in the air.
    bool grounded = false;
    for (const auto& w : car->wheels())
        if (w.get() && w.get()->isGrounded()) grounded = true;
    if (const Rigidbody* body = car->rigidbody(); body && grounded) {
        const vec3 v = body->velocity();
        const float lateral = std::abs(glm::dot(v, object().right()));
        const float fwd = std::abs(speed);
        // Sideways speed is silent up to 2.5 m/s and full at 7.5, so 5 m/s gives 0.5. The brake
        // and handbrake cases below only raise this value, never lower a louder slide.
        target = std::clamp((lateral - 2.5f) / 5.f, 0.f, 1.f);
        if (fwd > 8.f && car->brakeInput > 0.8f) target = std::max(target, 0.5f);
        if (fwd > 5.f && car->handbrakeInput > 0.5f) target = std::max(target, 0.7f);
    }
    slide_ = approach(slide_, target, 10.f, dt);
    squeal_->volume = squealVolume * slide_;
    squeal_->pitch = 0.9f + 0.25f * slide_;

    const VehicleNitro* n = object().getComponent<VehicleNitro>();
    // A vehicle without a nitro component counts as not boosting.
    boost_ = approach(boost_, n && n->isNitro ? 1.f : 0.f, 8.f, dt);
    nitro_->volume = nitroVolume * boost_;
    nitro_->pitch = 0.8f + 0.4f * boost_;
}

void VehicleSounds::onZoneEnter(Collider& other) {
    if (!cues_) return;
    if (other.object().compareTag("CheckPoint")) cues_->playOneShot(sound::cached(&sound::checkpointChime), chimeVolume);
    else if (other.object().compareTag("nitro")) cues_->playOneShot(sound::cached(&sound::pickupWhoosh), chimeVolume);
}

void VehicleSounds::describe(TypeBuilder<VehicleSounds>& t) {
    t.field("engineVolume", &VehicleSounds::engineVolume)
        .field("squealVolume", &VehicleSounds::squealVolume)
        .field("nitroVolume", &VehicleSounds::nitroVolume)
        .field("chimeVolume", &VehicleSounds::chimeVolume);
}

void ImpactSound::onCreate() { source_ = addSource(object(), {}, false, 1.f); }

void ImpactSound::onContact(const Collision& c) {
    if (!source_) return;
    // Only the speed along the first contact's normal counts, so scraping along a wall stays
    // quiet: a velocity of (10, 0, 1) against normal (0, 0, 1) closes at 1 m/s, below the default
    // minimum. Without contact points the whole relative speed is used.
    const float closing = c.contacts.empty() ? glm::length(c.relativeVelocity) : std::abs(glm::dot(c.relativeVelocity, c.contacts.front().normal));
    if (!std::isfinite(closing) || closing < minSpeed) return;
    const double now = Time::realtime();
    // A negative time means nothing has played yet. Touches below the minimum speed have already
    // returned, so they do not restart the 0.15 s wait.
    if (lastAt_ >= 0.0 && now - lastAt_ < 0.15) return;
    lastAt_ = now;
    // The floor of 0.1 prevents a zero or negative divisor when the two speeds are set equal or
    // swapped. With the defaults, 7.75 m/s gives 6.25 / 12.5 = 0.5: the medium clip at 0.9 *
    // 0.675, about 0.61.
    const float k = std::clamp((closing - minSpeed) / std::max(heavySpeed - minSpeed, 0.1f), 0.f, 1.f);
    const AudioClip& clip = k < 0.3f ? sound::cached([] { return sound::impact(sound::Impact::Light); })
                            : k < 0.7f ? sound::cached([] { return sound::impact(sound::Impact::Medium); })
                                       : sound::cached([] { return sound::impact(sound::Impact::Heavy); });
    source_->playOneShot(clip, volume * (0.35f + 0.65f * k));
}

void ImpactSound::describe(TypeBuilder<ImpactSound>& t) {
    t.field("volume", &ImpactSound::volume).field("minSpeed", &ImpactSound::minSpeed).field("heavySpeed", &ImpactSound::heavySpeed);
}

void CountdownTones::onCreate() { source_ = addSource(object(), {}, false, 1.f); }

void CountdownTones::onBegin() {
    if (const Text* label = object().getComponent<Text>()) shown_ = label->text;
}

void CountdownTones::onLateFrame() {
    const Text* label = object().getComponent<Text>();
    if (!label || !source_ || label->text == shown_) return;
    // Remembered even when the new text makes no sound, so a number that returns after a blank
    // label beeps again.
    shown_ = label->text;
    // The empty check below is needed because `all_of` is true for an empty string; a text such as
    // "10" gives one beep.
    if (shown_ == "GO!") source_->playOneShot(sound::cached([] { return sound::countdownBeep(true); }), volume);
    else if (!shown_.empty() && std::all_of(shown_.begin(), shown_.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        source_->playOneShot(sound::cached([] { return sound::countdownBeep(false); }), volume);
}

void CountdownTones::describe(TypeBuilder<CountdownTones>& t) { t.field("volume", &CountdownTones::volume); }

void MenuMusic::onCreate() {
    // The volume is copied to the source here and not updated afterwards by this component.
    AudioSource* s = addSource(object(), sound::cached(&sound::menuMusic), true, volume);
    s->playOnAwake = true;  // starts with the object, stops when it goes
    s->play();
}

void MenuMusic::describe(TypeBuilder<MenuMusic>& t) { t.field("volume", &MenuMusic::volume); }

}  // namespace kerb
