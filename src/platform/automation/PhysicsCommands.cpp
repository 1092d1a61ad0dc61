// Console commands of the physics and vehicle modules: drive the player's vehicle and move
// objects with their bodies.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/automation/Console.h"
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "platform/vehicles/VehicleStandardInput.h"

namespace kerb {

namespace {

using Args = std::vector<std::string>;

// The selected vehicle of the first active manager, else the first active controller.
VehicleController* playerVehicle() {
    // A manager with no current vehicle is passed over, so a later manager, or the controller
    // search below, can still supply one.
    for (VehicleManager* m : World::get().findComponents<VehicleManager>())
        if (m->isActiveAndEnabled() && m->currentVehicle()) return m->currentVehicle();
    for (VehicleController* v : World::get().findComponents<VehicleController>())
        if (v->isActiveAndEnabled()) return v;
    return nullptr;
}

// Finds the active input component whose target is this vehicle; null tells inputCommand to write
// to the controller itself.
VehicleStandardInput* inputDriving(VehicleController* v) {
    for (VehicleStandardInput* in : World::get().findComponents<VehicleStandardInput>())
        if (in->isActiveAndEnabled() && in->target.get() == v) return in;
    return nullptr;
}

// Accepts the string only if all of it is one finite number: "0.5" passes, while "0.5x", "nan" and
// "1e50" (infinite as a float) fail. On failure out is left as it was.
bool parseFloat(const std::string& s, float& out) {
    // Needed because strtof on an empty string stops at its start, which is also its end, so the
    // check below would pass it as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool inputCommand(Console&, const Args& a, std::string& msg) {
    static const char* usage = "usage: input steer V | race V | handbrake V";
    // The command name is already stripped, so "input steer 0.5" arrives as {"steer", "0.5"}. The
    // comma expression sets the message, then returns false.
    if (a.size() != 2) return msg = usage, false;
    const std::string& what = a[0];
    if (what != "steer" && what != "race" && what != "handbrake") return msg = "unknown input '" + what + "'; " + usage, false;
    float value = 0.f;
    if (!parseFloat(a[1], value)) return msg = "expected a number, got '" + a[1] + "'", false;
    VehicleController* v = playerVehicle();
    if (!v) return msg = "no player vehicle: no active VehicleManager with a selected vehicle and no active VehicleController", false;
    // When an input component drives the vehicle the value goes through it; the controller's
    // fields are written only when there is none.
    VehicleStandardInput* in = inputDriving(v);
    if (what == "steer") {
        if (in)
            in->SetSteerInput(value);
        else
            v->steerInput = value;
    } else if (what == "race") {
        if (in) {
            in->SetRaceInput(value);
        } else {
            v->throttleInput = value;
            // Clears any brake value left on the controller, so it does not act along with the new
            // throttle.
            v->brakeInput = 0.f;
        }
    } else {
        if (in)
            in->myhandbrakeinput = value;
        else
            v->handbrakeInput = value;
    }
    return true;
}

bool teleportCommand(Console&, const Args& a, std::string& msg) {
    if (a.size() != 3 || a[1] != "to") return msg = "usage: teleport OBJECT to OBJECT", false;
    // On failure findObject has already put the reason in msg, so returning false is enough.
    Object* what = Console::findObject(a[0], msg);
    if (!what) return false;
    Object* where = Console::findObject(a[2], msg);
    if (!where) return false;
    // Both values are copied before anything moves, so the result holds even if the destination is
    // attached to the moved object.
    const vec3 pos = where->position();
    const quat rot = where->rotation();
    what->setPosition(pos);
    what->setRotation(rot);
    if (Rigidbody* rb = what->getComponent<Rigidbody>()) {
        // Without this the body would carry its old motion on from the new place.
        rb->setVelocity(vec3(0.f));
        rb->setAngularVelocity(vec3(0.f));
    }
    return true;
}


}  // namespace

void registerPhysicsCommands(CommandTable& commands) {
    commands.add("input", inputCommand);
    commands.add("teleport", teleportCommand);
}

}  // namespace kerb
