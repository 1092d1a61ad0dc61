#pragma once
// The checkpoint trigger on the player's vehicle. Entering the active checkpoint consumes it,
// adds 30 seconds to the level timer and reveals the next checkpoint, or the end point after the
// last one. Entering a crash zone ("GameOver") ends the level at once as crashed. Reaching the
// end point itself is the finish component's business. The checkpoint passed last (the start
// before the first) is where the vehicle's reset puts it back on the road.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class LookAtCheckPoint : public Component {
public:
    int levelPrefs = 0;  ///< the career level being played, 1-based, read at begin
    int count = 0;       ///< checkpoints passed in this scene

    /// Metres above a checkpoint's origin (on the road) that a reset vehicle's origin stands.
    static constexpr float kRideHeight = 0.6f;

    void onBegin() override;
    void onZoneEnter(Collider& other) override;

    static void describe(TypeBuilder<LookAtCheckPoint>& t);
};

}  // namespace kerb
