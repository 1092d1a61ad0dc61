/*
 * Plays the bus levels for the autopilot. `beforeDrive` clears whatever panel or door button is
 * up, `target` names the bay to drive to, and `stopAt` tells whether that object is one to halt
 * in. Nothing is remembered between calls: each one looks at the world afresh.
 */
#include "busdrive/ParkingAutopilot.h"

#include "busdrive/GameplayScript.h"
#include "busdrive/Hotelfinallparking.h"
#include "busdrive/ObjectiveDialogScript.h"
#include "busdrive/ParkingPositionScript.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"

namespace kerb {

namespace {
bool shown(const ObjectRef& o) {
    const Object* p = o.get();
    return p && p->activeInHierarchy();
}

// Clicks the first button under `panel`, as a finger would.
void press(const ObjectRef& panel) {
    if (Object* p = panel.get())
        if (auto* b = p->getComponentInChildren<Button>()) b->Click();
}
}  // namespace

ParkingAutopilot& ParkingAutopilot::instance() {
    static ParkingAutopilot a;
    return a;
}

void ParkingAutopilot::beforeDrive() {
    World& w = World::get();
    auto* hud = w.findComponent<GameplayScript>();
    // Without a HUD this is no bus level, and after completion there is nothing left to press.
    if (!hud || GameplayScript::isGameComplete) return;
    // At most one panel is answered in a call, the instructions before the objective. The returns
    // leave the next panel or the door buttons to a later call.
    if (shown(hud->gpinfo)) {
        hud->gp();
        return;
    }
    if (shown(hud->objective))
        if (auto* dialog = w.findComponent<ObjectiveDialogScript>()) {
            dialog->OkButtonClicked();
            return;
        }
    for (ParkingPositionScript* bay : w.findComponents<ParkingPositionScript>())
        if (bay->isActiveAndEnabled() && shown(bay->OpenGateButton)) press(bay->OpenGateButton);
}

Object* ParkingAutopilot::target(const vec3&) {
    World& w = World::get();
    if (!w.findComponent<GameplayScript>()) return nullptr;
    // Passenger bays go before the hotel bay, and the first enabled one wins whatever its
    // distance; the position passed in is not used. A finished stop switches on its successor and
    // destroys itself, which moves the target on.
    for (PassengerBay* bay : w.findComponents<PassengerBay>())
        if (bay->isActiveAndEnabled()) return &bay->object();
    for (Hotelfinallparking* bay : w.findComponents<Hotelfinallparking>())
        if (bay->isActiveAndEnabled()) return &bay->object();
    return nullptr;
}

bool ParkingAutopilot::stopAt(const Object& target) const {
    // These are the same types `target` looks for; a new kind of bay has to be added in both
    // places.
    return target.getComponent<PassengerBay>() || target.getComponent<Hotelfinallparking>();
}

}  // namespace kerb
