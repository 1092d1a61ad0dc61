#pragma once
// The hotel bay, a final bay without passengers: holding the bus (its collider tagged "sitcar")
// inside fills `parkingimage`; once full, the selected bus is frozen, its turning object turns
// 0.5 degrees a frame, the driving buttons and the bay's guide path go, and the level completes
// 6 seconds later. Any collider leaving the volume empties the image.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Image;

class Hotelfinallparking : public Component {
public:
    Ref<Image> parkingimage;
    bool Isfinalparking = false;
    ObjectRef car1, car2, car3, car4;
    ObjectRef car1com, car2com, car3com, car4com;

    /// Scaled seconds from the full image to the level's completion.
    static constexpr double kCompleteDelay = 6.0;
    /// Degrees the parked bus's turning object turns each frame.
    static constexpr float kTurnPerFrame = 0.5f;

    void onFrame() override;
    void onZoneEnter(Collider& other) override;
    void onZoneExit(Collider& other) override;
    void ShowgameComplete();

    static void describe(TypeBuilder<Hotelfinallparking>& t);

private:
    bool completionScheduled_ = false;
    bool reportedBus_ = false;
};

}  // namespace kerb
