#pragma once
// A marker kept above the chosen bus (child "SelectedBus" − 1 of "Cars"), at the marker's own
// height and turned with the bus's heading, for the map camera to show where the bus is and
// which way it faces. The map camera, when set, hangs straight above the marker. Both follow the
// bus as it is drawn (after the frame's poses are shown between physics steps), so the map and
// the view agree.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class CarPointerScript : public Component {
public:
    ObjectRef CarsParent;
    ObjectRef SelectedCar;
    /// Optional overhead camera that follows the marker, north up.
    ObjectRef mapCamera;
    float mapHeight = 60.f;  ///< metres above the marker

    static constexpr float kRoll = 90.f;

    void onBegin() override;
    void onLateFrame() override;

    static void describe(TypeBuilder<CarPointerScript>& t);
};

}  // namespace kerb
