/*
 * Registers the vehicle kit's five component types with the type registry under string names that
 * match their class names, so a renamed class needs its string here considered as well.
 */
#include "platform/vehicles/Module.h"

#include "platform/core/TypeRegistry.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "platform/vehicles/WaypointMover.h"

namespace kerb::vehicles {

void registerTypes(TypeRegistry& types) {
    types.add<VehicleCameraController>("VehicleCameraController");
    types.add<VehicleController>("VehicleController");
    types.add<VehicleManager>("VehicleManager");
    types.add<VehicleStandardInput>("VehicleStandardInput");
    types.add<WaypointMover>("WaypointMover");
}

}  // namespace kerb::vehicles
