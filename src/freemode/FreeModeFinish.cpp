/*
 * Detects the player at the gate and finishes the run in two steps: onZoneEnter latches passed and
 * schedules Complete by its registered name, and Complete then picks the gate's own bindings or
 * the manager.
 */
#include "freemode/FreeModeFinish.h"

#include "freemode/FreeModeGameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"

namespace kerb {


void FreeModeFinish::describe(TypeBuilder<FreeModeFinish>& t) {
    t.field("celebration", &FreeModeFinish::celebration)
        .field("delay", &FreeModeFinish::delay)
        .field("passed", &FreeModeFinish::passed)
        .field("onPassed", &FreeModeFinish::onPassed)
        .method("Complete", &FreeModeFinish::Complete);
}

void FreeModeFinish::onZoneEnter(Collider& other) {
    // The vehicle's body and wheels are separate colliders: the first one through counts.
    if (passed) return;
    // The collider may sit on a child such as a wheel, so the search climbs until it meets the
    // "Player" tag or runs out of parents.
    Object* o = &other.object();
    while (o && !o->compareTag("Player")) o = o->parent();
    if (!o) return;
    passed = true;
    if (Object* c = celebration.get()) c->setActive(true);
    invoke("Complete", delay);
}

void FreeModeFinish::Complete() {
    if (!onPassed.bindings.empty()) {
        onPassed.invoke();
        return;
    }
    if (FreeModeGameManager* m = FreeModeGameManager::instance.get()) m->LevelComplete();
    else Log::line("finish gate: no free-mode manager in this scene");
}

}  // namespace kerb
