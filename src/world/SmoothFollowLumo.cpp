#include "world/SmoothFollowLumo.h"

#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "state/Keys.h"

namespace kerb {

void SmoothFollowLumo::describe(TypeBuilder<SmoothFollowLumo>& t) {
    describeCommon(t);
    t.field("vehicles", &SmoothFollowLumo::vehicles).method("ResetCar1", &SmoothFollowLumo::ResetCar1);
}

void SmoothFollowLumo::onCreate() { instance = this; }

void SmoothFollowLumo::onDestroy() {
    if (instance == this) instance = nullptr;
}

void SmoothFollowLumo::onBegin() {
    // An unknown vehicle number (the default 0 included) leaves the camera where the scene put it.
    const int v = keys::Vehicle.read(keys::Vehicle.forFollowCamera);
    if (v >= 1 && v <= static_cast<int>(vehicles.size())) target = vehicles[v - 1];
}

void SmoothFollowLumo::onLateFrame() { follow(Time::delta()); }

void SmoothFollowLumo::ResetCar1() {
    if (Object* t = target.get()) {
        object().setPosition(t->position() + vec3(0.f, 3.f, 0.f));
        forgetPull();
    }
}

}  // namespace kerb
