#pragma once
// The free-roam finish gate: the player's vehicle driving through it shows the celebration and
// completes the run a moment later through the running FreeModeGameManager.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class FreeModeFinish : public Component {
public:
    ObjectRef celebration;  ///< optional: shown when the gate is passed
    float delay = 2.f;      ///< seconds of game time from the gate to the result screen
    bool passed = false;

    void onZoneEnter(Collider& other) override;
    void Complete();

    static void describe(TypeBuilder<FreeModeFinish>& t);
};

}  // namespace kerb
