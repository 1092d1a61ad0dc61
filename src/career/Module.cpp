/*
 * Adds the career components to the type registry, each under a string equal to its class name.
 */
#include "career/Module.h"

#include "platform/core/TypeRegistry.h"
#include "career/FinalGameOver.h"
#include "career/HudCameraScript.h"
#include "career/LookAtCheckPoint.h"

namespace kerb::game::career {

void registerTypes(TypeRegistry& types) {
    types.add<FinalGameOver>("FinalGameOver");
    types.add<HudCameraScript>("HudCameraScript");
    types.add<LookAtCheckPoint>("LookAtCheckPoint");
}

}  // namespace kerb::game::career
