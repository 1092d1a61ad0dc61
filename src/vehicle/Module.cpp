/*
 * Registers the vehicle components under the names by which they can be looked up, then hands the
 * vehicle kit its roster extension.
 */
#include "vehicle/Module.h"

#include "platform/core/TypeRegistry.h"
#include "vehicle/CollisionDetection.h"
#include "vehicle/EnableTrafficColliders.h"
#include "vehicle/FlameAnimation.h"
#include "vehicle/LensFlayerHandlerScript.h"
#include "vehicle/MeshDamage.h"
#include "vehicle/VehicleNitro.h"
#include "vehicle/VehicleRoster.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleKit.h"

namespace kerb::game::vehicle {

void registerTypes(TypeRegistry& types) {
    // Needs the full path from the global namespace: a plain vehicle:: here would mean the
    // enclosing kerb::game::vehicle, and the bare name would find the physics setting.
    types.add<::kerb::vehicle::CollisionDetection>("CollisionDetection");
    types.add<EnableTrafficColliders>("EnableTrafficColliders");
    types.add<FlameAnimation>("FlameAnimation");
    types.add<LensFlayerHandlerScript>("LensFlayerHandlerScript");
    types.add<MeshDamage>("MeshDamage");
    types.add<VehicleNitro>("VehicleNitro");
    // The game's roster rules (which car drives, pedals, reversing lights) extend the kit.
    vehicleKit::setExtension(&VehicleRoster::instance());
}

}  // namespace kerb::game::vehicle
