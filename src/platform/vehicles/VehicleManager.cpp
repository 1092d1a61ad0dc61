/*
 * Switches a roster of vehicles so that selecting one turns the previous one off before the new
 * one goes on. At begin the whole roster is disabled and the default entry is selected. Selection
 * relies on a matched enable and disable pair, which also moves the shared input and the camera,
 * and current_ and currentIndex_ are written together so they describe the same vehicle.
 */
#include "platform/vehicles/VehicleManager.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleKit.h"
#include "platform/vehicles/VehicleStandardInput.h"

namespace kerb {

void VehicleManager::onBegin() {
    if (VehicleKitExtension* ext = vehicleKit::extension()) ext->beforeRosterBegin(*this);
    for (const auto& r : vehicles)
        if (VehicleController* v = r.get()) disableVehicle(*v);
    const int count = static_cast<int>(vehicles.size());
    // The range test must come before the element access. An entry that no longer resolves counts
    // as missing too, and the roster then stays fully disabled.
    if (defaultVehicle < 0 || defaultVehicle >= count || !vehicles[static_cast<size_t>(defaultVehicle)].get()) {
        Log::line("VehicleManager on " + object().path() + ": vehicle " + std::to_string(defaultVehicle + 1LL) +
                  " is not in its roster of " + std::to_string(count) + "; no vehicle is driven");
        return;
    }
    vehicles[static_cast<size_t>(defaultVehicle)].get()->object().setActive(true);
    selectVehicle(defaultVehicle);
}

void VehicleManager::selectVehicle(int index) {
    const int count = static_cast<int>(vehicles.size());
    // Too large an index leaves the current vehicle running, while a negative one goes on to
    // switch it off. With three vehicles, 3 changes nothing and -1 leaves none selected.
    if (index >= count) return;
    if (VehicleController* prev = current_.get()) disableVehicle(*prev);
    // Cleared before the new entry is looked up, so an empty roster slot ends with no current
    // vehicle rather than a disabled one.
    current_ = Ref<VehicleController>();
    currentIndex_ = -1;
    if (index < 0) return;
    VehicleController* v = vehicles[static_cast<size_t>(index)].get();
    if (!v) return;
    current_ = v;
    currentIndex_ = index;
    enableVehicle(*v);
}

void VehicleManager::enableVehicle(VehicleController& v) {
    Object& o = v.object();
    o.setActive(true);
    v.setEnabled(true);
    if (Rigidbody* rb = v.rigidbody()) rb->setKinematic(false);
    for (VehicleStandardInput* in : o.getComponents<VehicleStandardInput>()) {
        // The vehicle's own inputs keep a target they already have, whereas the shared input below
        // is always redirected.
        if (!in->target.get()) in->target = &v;
        in->setEnabled(true);
    }
    if (VehicleStandardInput* in = vehicleInput.get()) in->target = &v;
    if (VehicleCameraController* cam = cameraController.get()) cam->target = &o;
}

void VehicleManager::disableVehicle(VehicleController& v) {
    Object& o = v.object();
    for (VehicleStandardInput* in : o.getComponents<VehicleStandardInput>()) in->setEnabled(false);
    // Cleared only if it still points at this vehicle, so disabling one roster entry cannot detach
    // the input or camera from another.
    if (VehicleStandardInput* in = vehicleInput.get(); in && in->target.get() == &v) in->target = Ref<VehicleController>();
    if (VehicleCameraController* cam = cameraController.get(); cam && cam->target.get() == &o) cam->target = ObjectRef();
    v.setEnabled(false);
    if (Rigidbody* rb = v.rigidbody()) rb->setKinematic(true);
    o.setActive(false);
}

void VehicleManager::describe(TypeBuilder<VehicleManager>& t) {
    t.field("vehicles", &VehicleManager::vehicles)
        .field("defaultVehicle", &VehicleManager::defaultVehicle)
        .field("vehicleInput", &VehicleManager::vehicleInput)
        .field("cameraController", &VehicleManager::cameraController)
        .method("SelectVehicle", &VehicleManager::SelectVehicle);
}

}  // namespace kerb
