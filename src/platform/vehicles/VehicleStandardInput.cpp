#include "platform/vehicles/VehicleStandardInput.h"

#include <algorithm>

#include "platform/input/Input.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleKit.h"

namespace kerb {

void VehicleStandardInput::SetRaceInput(float value) {
    MyRaceInput = value;
    if (VehicleKitExtension* ext = vehicleKit::extension()) ext->raceInputSet(*this, value);
}

void VehicleStandardInput::SetSteerInput(float value) { MySteerInput = value; }

void VehicleStandardInput::ResetCar() { resetRequested_ = true; }

void VehicleStandardInput::onPhysicsStep() {
    VehicleController* v = target.get();
    if (!v) return;
    float steer = std::clamp(MySteerInput, -1.f, 1.f);
    float race = MyRaceInput;
    float handbrake = myhandbrakeinput;
    if (Input::mode() != "touch") {
        // Keys win while held; the on-screen controls (clicked with the mouse) work otherwise.
        if (const float h = Input::axis("Horizontal"); h != 0.f) steer = std::clamp(h, -1.f, 1.f);
        if (const float a = Input::axis("Vertical"); a != 0.f) race = a;
        if (Input::key("space")) handbrake = 1.f;
    }
    Reading r;
    r.forward = std::clamp(race, 0.f, 1.f);
    r.reverse = std::clamp(-race, 0.f, 1.f);
    if (VehicleKitExtension* ext = vehicleKit::extension()) ext->adjustSteerAndHandbrake(*this, steer, handbrake);
    r.steer = std::clamp(steer, -1.f, 1.f);
    r.handbrake = std::clamp(handbrake, 0.f, 1.f);
    const Pedals p = pedalsFor(r.forward, r.reverse, v->speed(), v->tuning, reversing_);
    r.throttle = p.throttle;
    r.brake = p.brake;
    v->steerInput = r.steer;
    v->throttleInput = r.throttle;
    v->brakeInput = r.brake;
    v->handbrakeInput = r.handbrake;
    reading_ = r;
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
        .method("SetRaceInput", &VehicleStandardInput::SetRaceInput)
        .method("SetSteerInput", &VehicleStandardInput::SetSteerInput)
        .method("ResetCar", &VehicleStandardInput::ResetCar);
}

}  // namespace kerb
