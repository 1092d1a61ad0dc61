#include "vehicle/VehicleRoster.h"

#include <set>
#include <string>

#include <fmt/format.h>

#include "busdrive/FamilySwitch.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LensFlare.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "state/Keys.h"
#include "vehicle/StuntFinish.h"

namespace kerb {

namespace {
// Inputs already reported for missing reversing lights: the pedal sends a value on every press.
std::set<std::pair<uint32_t, uint32_t>>& reportedInputs() {
    static std::set<std::pair<uint32_t, uint32_t>> s;
    return s;
}
}  // namespace

VehicleRoster& VehicleRoster::instance() {
    static VehicleRoster r;
    return r;
}

void AssignCars(VehicleManager& manager) {
    Object* cars = World::get().findWithTag("Cars");
    if (!cars) {
        Log::line("VehicleManager on " + manager.object().path() + ": no object tagged \"Cars\"; the roster stays as set");
        return;
    }
    if (manager.vehicles.size() < cars->childCount()) manager.vehicles.resize(cars->childCount());
    for (size_t i = 0; i < cars->childCount(); ++i) manager.vehicles[i] = cars->child(i)->getComponent<VehicleController>();
}

namespace {
// Vehicles are deferred entries: only the driven one is built.
void buildDriven(int index) {
    Object* cars = World::get().findWithTag("Cars");
    Object* car = cars && index >= 0 ? cars->child(static_cast<size_t>(index)) : nullptr;
    if (car && car->awaitingBuild()) buildDeferred(*car);
}
}  // namespace

void VehicleRoster::beforeRosterBegin(VehicleManager& manager) {
    // A new roster is a new drive: a finish reached in an earlier scene must not lock this one.
    StuntFinish::isOver = false;
    if (!family::cityActive()) {
        manager.defaultVehicle = addSaturated(keys::Vehicle.read(keys::Vehicle.forManager), -1);
        buildDriven(manager.defaultVehicle);
        AssignCars(manager);
        return;
    }
    const int chosen = keys::SelectedBus.read();
    const Object* cars = World::get().findWithTag("Cars");
    const int buses = cars ? static_cast<int>(cars->childCount()) : 0;
    buildDriven(chosen >= 1 && chosen <= buses ? chosen - 1 : 0);
    AssignCars(manager);
    // The bus family drives the confirmed bus; one the roster lacks falls back to the first.
    const int bus = keys::SelectedBus.read();
    const int count = static_cast<int>(manager.vehicles.size());
    if (bus < 1 || bus > count) {
        Log::line(fmt::format("SelectedBus {} is outside 1..{}: driving bus 1", bus, count));
        manager.defaultVehicle = 0;
        return;
    }
    manager.defaultVehicle = bus - 1;
}

void VehicleRoster::raceInputSet(VehicleStandardInput& input, float value) {
    Object* flareObj = input.object().findChild("body/BackLightFlare");
    LensFlare* main = flareObj ? flareObj->getComponent<LensFlare>() : nullptr;
    LensFlare* second = flareObj && flareObj->child(0) ? flareObj->child(0)->getComponent<LensFlare>() : nullptr;
    const bool on = value < 0.f;
    if (main) main->setEnabled(on);
    if (second) second->setEnabled(on);
    if ((!main || !second) && reportedInputs().insert({input.handle().index, input.handle().gen}).second)
        Log::line("VehicleStandardInput on " + input.object().path() + ": no reversing lights under body/BackLightFlare");
}

void VehicleRoster::adjustSteerAndHandbrake(VehicleStandardInput&, float& steer, float& handbrake) {
    if (!StuntFinish::isOver) return;
    steer = -1.f;
    handbrake = 1.f;
}

void VehicleRoster::beforeVehicleStep(VehicleController& vehicle) {
    Rigidbody* rb = vehicle.rigidbody();
    const float speed = rb ? glm::dot(rb->velocity(), vehicle.object().forward()) : 0.f;
    keys::BusSpeed.write(speed);
}

}  // namespace kerb
