/*
 * Picks one bus when the level begins, then copies its place and heading to the marker in the late
 * step of each frame. If no bus could be picked, SelectedCar is not assigned and the late step
 * returns at once when it is empty.
 */
#include "busdrive/CarPointerScript.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "state/Keys.h"

namespace kerb {


void CarPointerScript::describe(TypeBuilder<CarPointerScript>& t) {
    t.field("CarsParent", &CarPointerScript::CarsParent)
        .field("SelectedCar", &CarPointerScript::SelectedCar)
        .field("mapCamera", &CarPointerScript::mapCamera)
        .field("mapHeight", &CarPointerScript::mapHeight);
}

void CarPointerScript::onBegin() {
    Object* cars = world().find("Cars");
    CarsParent = cars;
    const int selected = keys::SelectedBus.read();
    if (!cars) {
        Log::line("CarPointerScript: no active \"Cars\"; the pointer stays put");
        return;
    }
    // The key counts from 1 and the children from 0: with five buses, 5 picks child 4, while 0 and
    // 6 are refused. Testing for less than 1 first keeps the cast from turning a negative number
    // into a huge one.
    if (selected < 1 || static_cast<size_t>(selected) > cars->childCount()) {
        Log::line(fmt::format("CarPointerScript: SelectedBus {} is outside 1..{}; the pointer stays put", selected,
                              cars->childCount()));
        return;
    }
    SelectedCar = cars->child(static_cast<size_t>(selected - 1));
}

void CarPointerScript::onLateFrame() {
    Object* car = SelectedCar.get();
    if (!car) return;
    Object& marker = object();
    const vec3 at = car->position();
    marker.setPosition(vec3(at.x, marker.position().y, at.z));
    marker.setEulerAngles(vec3(marker.eulerAngles().x, car->eulerAngles().y, kRoll));
    if (Object* cam = mapCamera.get()) {
        // The marker keeps its own height, so at height 20 the default mapHeight puts the camera
        // at 80.
        cam->setPosition(vec3(at.x, marker.position().y + mapHeight, at.z));
        cam->setEulerAngles(vec3(90.f, 0.f, 0.f));
    }
}

}  // namespace kerb
