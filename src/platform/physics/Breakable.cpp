/*
 * Keeps the prop registered with the physics world while it is enabled; an empty register lets the
 * step skip its breaking pass.
 */
#include "platform/physics/Breakable.h"

#include "platform/physics/PhysicsWorld.h"

namespace kerb {

void Breakable::onEnable() { PhysicsWorld::get().addBreakable(*this); }
void Breakable::onDisable() { PhysicsWorld::get().removeBreakable(*this); }
// Removing a prop that onDisable() already took out does nothing.
void Breakable::onDestroy() { PhysicsWorld::get().removeBreakable(*this); }

void Breakable::describe(TypeBuilder<Breakable>& t) {
    t.field("breakMomentum", &Breakable::breakMomentum)
        .field("absorbedSpeed", &Breakable::absorbedSpeed)
        .field("broken", &Breakable::broken);
}

}  // namespace kerb
