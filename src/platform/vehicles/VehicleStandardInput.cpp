/*
 * Turns keys or stored on-screen values into steer, throttle, brake and handbrake for the target
 * vehicle, once per physics step. Keyboard steering goes through a ramp kept in keySteer_ between
 * steps, and while that ramp is non-zero it replaces the stored wheel value. The frame callback
 * saves taps that no step saw, using a flag the step sets and the frame clears. The extension may
 * change steer and handbrake before the final clamp, and pedalsFor then derives throttle and brake
 * from the forward and reverse demand.
 */
#include "platform/vehicles/VehicleStandardInput.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleKit.h"

namespace kerb {

void KeyboardSteering::describe(StructBuilder<KeyboardSteering>& s) {
    s.field("buildUpTime", &KeyboardSteering::buildUpTime)
        .field("buildUpTimeAtSpeed", &KeyboardSteering::buildUpTimeAtSpeed)
        .field("slowSpeed", &KeyboardSteering::slowSpeed)
        .field("fastSpeed", &KeyboardSteering::fastSpeed)
        .field("releaseTime", &KeyboardSteering::releaseTime);
}

float keyboardBuildUpTime(float speed, const KeyboardSteering& k) {
    const float v = std::fabs(speed);
    const float span = k.fastSpeed - k.slowSpeed;
    // Blends between the two times by speed: with the defaults, 20 m/s is halfway from 10 to 30
    // and gives 0.4 s. If fastSpeed is not above slowSpeed there is no span to divide by, so the
    // time switches in one jump at fastSpeed.
    const float t = span > 0.f ? std::clamp((v - k.slowSpeed) / span, 0.f, 1.f) : (v >= k.fastSpeed ? 1.f : 0.f);
    // The floor keeps callers from dividing by zero when the times are configured as 0.
    return std::max(k.buildUpTime + (k.buildUpTimeAtSpeed - k.buildUpTime) * t, 1e-3f);
}

float keyboardSteerStep(float current, float held, float dt, const KeyboardSteering& k, float speed) {
    held = std::clamp(held, -1.f, 1.f);
    const float buildTime = keyboardBuildUpTime(speed, k);
    // This is a distance per step, not a time: a 0.02 s step with releaseTime 0.1 moves the value
    // by 0.2.
    const float release = dt / std::max(k.releaseTime, 1e-3f);
    // Recentring lands on zero exactly, so the keys let go of the steering once they are back.
    auto centre = [](float v) { return std::fabs(v) < 1e-4f ? 0.f : v; };
    if (held == 0.f) return centre(moveTowards(current, 0.f, release));
    if (current * held < 0.f) {
        // Back through the centre quickly, then build up the other way.
        const float back = centre(moveTowards(current, 0.f, release));
        if (back != 0.f) return back;
        // Only the part of the step left after recentring builds up the other way. From 0.1 with
        // -1 held, a 0.02 s step and a release of 0.2, reaching zero takes 0.01 s; the other 0.01
        // s over a build time of 0.3 gives about -0.033.
        const float spent = std::fabs(current) / release * dt;
        return held * std::clamp((dt - spent) / buildTime, 0.f, 1.f);
    }
    return moveTowards(current, held, dt / buildTime);
}

void VehicleStandardInput::SetRaceInput(float value) {
    MyRaceInput = value;
    if (VehicleKitExtension* ext = vehicleKit::extension()) ext->raceInputSet(*this, value);
}

void VehicleStandardInput::SetSteerInput(float value) {
    MySteerInput = value;
    // Counts repeated equal values too, so a caller can detect a write that did not change the
    // number.
    ++steerWrites_;
}

void VehicleStandardInput::ResetCar() { resetRequested_ = true; }

void VehicleStandardInput::onFrame() {
    // A steering tap that went down and up within a frame that had no physics step (frames come
    // faster than steps) would never reach the car: it is kept for the next step.
    if (!steppedThisFrame_ && Input::mode() != "touch")
        if (const float h = Input::axis("Horizontal"); h != 0.f) tapSteer_ = h;
    steppedThisFrame_ = false;
}

void VehicleStandardInput::onPhysicsStep() {
    // Set before the target check, so a step without a target still counts as a step for onFrame.
    steppedThisFrame_ = true;
    VehicleController* v = target.get();
    if (!v) return;
    float steer = std::clamp(MySteerInput, -1.f, 1.f);
    float race = MyRaceInput;
    float handbrake = myhandbrakeinput;
    if (Input::mode() != "touch") {
        // Keys win while held; the on-screen controls (clicked with the mouse) work otherwise.
        float held = Input::axis("Horizontal");
        if (held == 0.f) held = tapSteer_;
        // A saved tap acts for one step only; after that the ramp recentres unless a key is held.
        tapSteer_ = 0.f;
        keySteer_ = keyboardSteerStep(keySteer_, held, Time::fixedDelta(), keyboardSteering, v->speed());
        // Recentring also overrides the wheel, which takes over again only when the ramp is
        // exactly zero.
        if (keySteer_ != 0.f) steer = keySteer_;
        if (const float a = Input::axis("Vertical"); a != 0.f) race = a;
        if (Input::key("space")) handbrake = 1.f;
    }
    Reading r;
    // One signed value becomes two demands of which at least one is zero: -0.4 gives forward 0 and
    // reverse 0.4.
    r.forward = std::clamp(race, 0.f, 1.f);
    r.reverse = std::clamp(-race, 0.f, 1.f);
    if (VehicleKitExtension* ext = vehicleKit::extension()) ext->adjustSteerAndHandbrake(*this, steer, handbrake);
    // Clamped after the extension has run, so its overrides cannot push the vehicle inputs out of
    // range.
    r.steer = std::clamp(steer, -1.f, 1.f);
    r.handbrake = std::clamp(handbrake, 0.f, 1.f);
    const Pedals p = pedalsFor(r.forward, r.reverse, v->speed(), v->tuning, pedals_, Time::fixedDelta(), v->rawInputs);
    r.throttle = p.throttle;
    r.brake = p.brake;
    v->steerInput = r.steer;
    v->throttleInput = r.throttle;
    v->brakeInput = r.brake;
    v->handbrakeInput = r.handbrake;
    reading_ = r;
    // The request stays pending while there is no target, because the early return above comes
    // before this point.
    if (resetRequested_) {
        v->resetVehicle();
        resetRequested_ = false;
    }
}

void VehicleStandardInput::describe(TypeBuilder<VehicleStandardInput>& t) {
    t.field("target", &VehicleStandardInput::target)
        .field("MyRaceInput", &VehicleStandardInput::MyRaceInput)
        .field("MySteerInput", &VehicleStandardInput::MySteerInput)
        .field("myhandbrakeinput", &VehicleStandardInput::myhandbrakeinput)
        .field("keyboardSteering", &VehicleStandardInput::keyboardSteering)
        .method("SetRaceInput", &VehicleStandardInput::SetRaceInput)
        .method("SetSteerInput", &VehicleStandardInput::SetSteerInput)
        .method("ResetCar", &VehicleStandardInput::ResetCar);
}

}  // namespace kerb
