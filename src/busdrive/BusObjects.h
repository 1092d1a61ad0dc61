#pragma once
// What the bus levels' components share: switching designer-set objects that may be empty, the
// click of the family's screens (the audio source of "buttonclick"), playing and stopping a
// sound object found by name, and the level's player vehicles under "Cars".
#include <string_view>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kerb {
class Rigidbody;
}

namespace kerb::bus {

inline void show(const ObjectRef& o) {
    if (Object* p = o.get()) p->setActive(true);
}
inline void hide(const ObjectRef& o) {
    if (Object* p = o.get()) p->setActive(false);
}

/// Plays the audio source of the active object named "buttonclick" from its start.
void playButtonClick();
/// Plays / stops the audio source of the active object `name`; a missing one logs one line.
void playSound(std::string_view name);
void stopSound(std::string_view name);

/// The active object named "Cars" (the family's player vehicles, in bus order), or nullptr.
Object* carsParent();
/// Freezes (kinematic) or releases the rigid body of `car`, if it has one.
void setFrozen(Object* car, bool frozen);
/// True when `car` has a rigid body that is frozen (parked in a bay).
bool isFrozen(const Object* car);
/// Where a reset puts every bus of "Cars" from now on: upright at `position` (where the bus's
/// origin goes), facing as `rotation` does.
void setResetPoint(vec3 position, quat rotation);

}  // namespace kerb::bus
