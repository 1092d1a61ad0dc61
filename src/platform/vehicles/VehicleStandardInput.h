#pragma once
// The vehicle kit's input: reads the player's controls every physics step and hands steer,
// throttle, brake and handbrake to its target vehicle. On a keyboard the "Horizontal" and
// "Vertical" axes and "space" drive it; the on-screen controls (pedals, wheel, handbrake button)
// set the My... fields, which are what a touch device reads, and which the keyboard falls back
// to while its keys are idle. A key is all or nothing, so keyboard steering builds up over a
// few tenths of a second and recentres faster on release; the vehicle narrows the lock with speed
// for keys and wheel alike (VehicleController::steerReach).
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/vehicles/VehicleController.h"

namespace kerb {

class VehicleController;

/// How the steering keys turn into a steer value. At parking and city speeds a held key reaches
/// full lock quickly; at speed it builds more gently; a released key recentres promptly.
struct KeyboardSteering {
    float buildUpTime = 0.3f;         // s from centre to full lock at or below slowSpeed
    float buildUpTimeAtSpeed = 0.5f;  // s from centre to full lock at or above fastSpeed
    float slowSpeed = 10.f;           // m/s
    float fastSpeed = 30.f;           // m/s
    float releaseTime = 0.1f;         // s from full lock back to the centre once released

    static void describe(StructBuilder<KeyboardSteering>& s);
};

/// One physics step of keyboard steering: the ramped value moved from `current` toward `held`
/// (-1, 0 or 1) over `dt` seconds at `speed` m/s. Turning the other way first recentres at the
/// release rate.
float keyboardSteerStep(float current, float held, float dt, const KeyboardSteering& k, float speed = 0.f);
/// Seconds from centre to full lock at `speed` m/s.
float keyboardBuildUpTime(float speed, const KeyboardSteering& k);

class VehicleStandardInput : public Component {
public:
    Ref<VehicleController> target;

    // Set by the on-screen controls.
    float MyRaceInput = 0.f;       // -1..1: positive drives forward, negative brakes and reverses
    float MySteerInput = 0.f;      // steering; clamped to -1..1 when used
    float myhandbrakeinput = 0.f;  // 0..1
    KeyboardSteering keyboardSteering;

    /// Stores the pedal value (-1..1).
    void SetRaceInput(float value);
    /// Stores the steering value (used clamped to -1..1).
    void SetSteerInput(float value);
    /// Resets the target vehicle at the next physics step.
    void ResetCar();
    bool resetRequested() const { return resetRequested_; }

    /// What the last step read and handed on.
    struct Reading {
        float steer = 0.f, forward = 0.f, reverse = 0.f, handbrake = 0.f;
        float throttle = 0.f, brake = 0.f;
    };
    const Reading& lastReading() const { return reading_; }
    /// How many times SetSteerInput has been called (a wheel tells its own calls from others').
    unsigned steerWrites() const { return steerWrites_; }
    /// True while the steering keys (held, or still recentring) steer rather than the wheel.
    bool keysSteering() const { return keySteer_ != 0.f; }

    void onPhysicsStep() override;
    void onFrame() override;
    static void describe(TypeBuilder<VehicleStandardInput>& t);

private:
    Reading reading_;
    bool resetRequested_ = false;
    PedalState pedals_;
    unsigned steerWrites_ = 0;
    float keySteer_ = 0.f;  // ramped keyboard steer before the speed lock, -1..1
    float tapSteer_ = 0.f;  // a steering tap that came and went in a frame with no step
    bool steppedThisFrame_ = false;
};

}  // namespace kerb
