/*
 * Adds the vehicle, impact, countdown and menu sound components to the type registry, each under
 * its own class name.
 */
#include "sound/Module.h"

#include "platform/core/TypeRegistry.h"
#include "sound/VehicleSounds.h"

namespace kerb::game::sound {

void registerTypes(TypeRegistry& types) {
    types.add<VehicleSounds>("VehicleSounds");
    types.add<ImpactSound>("ImpactSound");
    types.add<CountdownTones>("CountdownTones");
    types.add<MenuMusic>("MenuMusic");
}

}  // namespace kerb::game::sound
