/*
 * Makes Animator known to the type registry under its class name.
 */
#include "platform/anim/Module.h"

#include "platform/core/TypeRegistry.h"
#include "platform/anim/Animator.h"

namespace kerb::anim {

void registerTypes(TypeRegistry& types) {
    types.add<Animator>("Animator");
}

}  // namespace kerb::anim
