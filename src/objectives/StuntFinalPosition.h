#pragma once
// The finish of a stunt track, watched from the player's vehicle: entering a "Finish" volume
// hides the driving controls, lets the camera go, freezes the vehicle in a full-lock handbrake
// pose, shows the vehicle's first child (its finish effect) and completes the level 4 seconds
// later.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "vehicle/StuntFinish.h"

namespace kerb {

class Rigidbody;

class StuntFinalPosition : public Component {
public:
    Ref<Rigidbody> car;  ///< the vehicle's own body, taken at begin
    /// The finish has been reached in this scene run; one flag for every instance, and the one
    /// the driving input reads to hold full lock.
    static inline bool& isOver = StuntFinish::isOver;

    void onBegin() override;
    void onZoneEnter(Collider& other) override;
    /// Hands the completed level to the career controller (scheduled 4 s after the finish).
    void GameComplete();

    static void describe(TypeBuilder<StuntFinalPosition>& t);
};

}  // namespace kerb
