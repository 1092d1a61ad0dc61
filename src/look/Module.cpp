#include "look/Module.h"

#include "look/VehicleModel.h"
#include "platform/core/TypeRegistry.h"

namespace kerb::game::look {

void registerTypes(TypeRegistry& types) {
    types.add<VehicleModel>("VehicleModel");
    types.add<VehicleLights>("VehicleLights");
}

}  // namespace kerb::game::look
