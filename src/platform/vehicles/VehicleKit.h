#pragma once
// How a game adds its own steps to the vehicle kit without the kit knowing the game: one
// extension, installed once (from a static initialiser of the game), is called at fixed points
// of the kit's components. Without one the kit works on its own.
namespace kerb {

class VehicleController;
class VehicleManager;
class VehicleStandardInput;

class VehicleKitExtension {
public:
    virtual ~VehicleKitExtension() = default;
    /// A manager begins: called before it disables its roster and selects `defaultVehicle`.
    virtual void beforeRosterBegin(VehicleManager&) {}
    /// SetRaceInput has stored a new pedal value.
    virtual void raceInputSet(VehicleStandardInput&, float value) {}
    /// The input has read steer (-1..1) and handbrake (0..1) and may override them.
    virtual void adjustSteerAndHandbrake(VehicleStandardInput&, float& steer, float& handbrake) {}
    /// First in every physics step of an enabled controller, before the kit's own work.
    virtual void beforeVehicleStep(VehicleController&) {}
};

namespace vehicleKit {
/// The installed extension (nullptr for none). Setting one replaces the previous.
VehicleKitExtension* extension();
void setExtension(VehicleKitExtension* ext);
}  // namespace vehicleKit

}  // namespace kerb
