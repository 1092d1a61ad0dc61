#pragma once
// The vehicle kit's input: reads the player's controls every physics step and hands steer,
// throttle, brake and handbrake to its target vehicle. On a keyboard the "Horizontal" and
// "Vertical" axes and "space" drive it; the on-screen controls (pedals, wheel, handbrake button)
// set the My... fields, which are what a touch device reads, and which the keyboard falls back
// to while its keys are idle.
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kerb {

class VehicleController;

class VehicleStandardInput : public Component {
public:
    Ref<VehicleController> target;

    // Set by the on-screen controls.
    float MyRaceInput = 0.f;       // -1..1: positive drives forward, negative brakes and reverses
    float MySteerInput = 0.f;      // steering; clamped to -1..1 when used
    float myhandbrakeinput = 0.f;  // 0..1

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

    void onPhysicsStep() override;
    static void describe(TypeBuilder<VehicleStandardInput>& t);

private:
    Reading reading_;
    bool resetRequested_ = false;
    bool reversing_ = false;
};

}  // namespace kerb
