#pragma once
// The sounds of the vehicle it sits on: the engine (two layers whose pitch follows the revs of a
// simple gearbox and whose mix follows the throttle), tyre squeal while it slides, locks its
// wheels or holds the handbrake at speed, the nitro's roar while boosting, a chime for each
// checkpoint and a rush of air for a pickup. The listener's global pause holds them all.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class AudioSource;
class Collider;

class VehicleSounds : public Component {
public:
    float engineVolume = 0.55f;  // 0..1
    float squealVolume = 0.5f;
    float nitroVolume = 0.5f;
    float chimeVolume = 0.8f;

    /// Engine revolutions per minute now.
    float rpm() const { return rpm_; }
    /// Squeal loudness now, 0..1 (before squealVolume).
    float slide() const { return slide_; }

    /// The revs of the gearbox at `speed` (m/s, either way) with `throttle` (0..1) held.
    static float gearboxRpm(float speed, float throttle);

    void onCreate() override;
    void onFrame() override;
    void onZoneEnter(Collider& other) override;
    static void describe(TypeBuilder<VehicleSounds>& t);

private:
    AudioSource *engine_ = nullptr, *load_ = nullptr, *squeal_ = nullptr, *nitro_ = nullptr, *cues_ = nullptr;
    float rpm_ = 850.f, throttle_ = 0.f, slide_ = 0.f, boost_ = 0.f;
};

/// Impacts on the body it sits on: a thud, a crunch or a crash by the strength of the hit.
class ImpactSound : public Component {
public:
    float volume = 0.9f;
    float minSpeed = 1.5f;   // m/s of closing speed below which a touch makes no sound
    float heavySpeed = 14.f; // m/s at and above which it is the heaviest crash at full volume

    void onCreate() override;
    void onContact(const Collision& c) override;
    static void describe(TypeBuilder<ImpactSound>& t);

private:
    AudioSource* source_ = nullptr;
    double lastAt_ = -1.0;  // unscaled seconds of the last sound: a scrape is not a drum roll
};

/// A beep for each number of the countdown on its object's Text and a higher one for "GO!".
class CountdownTones : public Component {
public:
    float volume = 0.8f;
    void onCreate() override;
    void onBegin() override;  // the text it starts with is not a count
    void onLateFrame() override;
    static void describe(TypeBuilder<CountdownTones>& t);

private:
    AudioSource* source_ = nullptr;
    std::string shown_;
};

/// The menu music: starts when its object becomes active and loops.
class MenuMusic : public Component {
public:
    float volume = 0.45f;
    void onCreate() override;
    static void describe(TypeBuilder<MenuMusic>& t);
};

}  // namespace kerb
