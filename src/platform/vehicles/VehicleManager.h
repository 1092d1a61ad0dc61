#pragma once
// The vehicle kit's roster: a list of vehicles of which one at a time is selected. The selected
// vehicle is switched on, driven by the inputs and followed by the camera; the others are
// switched off (their objects deactivated, their bodies frozen).
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kerb {

class VehicleController;
class VehicleStandardInput;
class VehicleCameraController;

class VehicleManager : public Component {
public:
    std::vector<Ref<VehicleController>> vehicles;
    /// Index into `vehicles` selected when the manager begins.
    int defaultVehicle = 0;
    /// Optional input shared by the roster: pointed at the selected vehicle.
    Ref<VehicleStandardInput> vehicleInput;
    /// Optional camera that follows the selected vehicle.
    Ref<VehicleCameraController> cameraController;

    /// Selects vehicles[index]. An index past the end selects nothing and changes nothing; any
    /// other index switches the current vehicle off, and a valid one becomes the current vehicle
    /// and is switched on.
    void selectVehicle(int index);
    VehicleController* currentVehicle() const { return current_.get(); }
    /// Index of the current vehicle, -1 for none.
    int currentVehicleIndex() const { return currentVehicle() ? currentIndex_ : -1; }

    /// Switches a vehicle on: object active, controller and its own inputs enabled, body
    /// released, shared input and camera pointed at it.
    void enableVehicle(VehicleController& v);
    /// Switches a vehicle off: inputs and controller disabled, body frozen, object deactivated.
    void disableVehicle(VehicleController& v);

    void onBegin() override;
    void SelectVehicle(int index) { selectVehicle(index); }
    static void describe(TypeBuilder<VehicleManager>& t);

private:
    Ref<VehicleController> current_;
    int currentIndex_ = -1;
};

}  // namespace kerb
