#pragma once
// The game's additions to the vehicle kit: the manager fills its roster from the children of the
// object tagged "Cars" and drives the vehicle numbered "Vehicle"; the pedal value switches the
// reversing lights; a finished stunt track locks the steering full left with the handbrake on;
// and every enabled vehicle writes its forward speed to "BusSpeed" on every physics step.
#include "platform/vehicles/VehicleKit.h"

namespace kerb {

class VehicleManager;

/// Fills manager.vehicles from the children of the object tagged "Cars", one slot per child in
/// child order (an empty slot for a child without a vehicle controller); slots past the last
/// child keep what they held. The list grows when the scene gave it fewer slots than children.
void AssignCars(VehicleManager& manager);

class VehicleRoster : public VehicleKitExtension {
public:
    /// The one installed into the kit at start-up.
    static VehicleRoster& instance();

    void beforeRosterBegin(VehicleManager& manager) override;
    void raceInputSet(VehicleStandardInput& input, float value) override;
    void adjustSteerAndHandbrake(VehicleStandardInput& input, float& steer, float& handbrake) override;
    void beforeVehicleStep(VehicleController& vehicle) override;
};

}  // namespace kerb
