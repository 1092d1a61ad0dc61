#pragma once
// The free-roam finish gate: the player's vehicle driving through it shows the celebration and,
// a moment later, runs `onPassed`, or completes the run through the running FreeModeGameManager
// when the gate has no bindings of its own.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/UiEvent.h"

namespace kerb {

class FreeModeFinish : public Component {
public:
    ObjectRef celebration;  ///< optional: shown when the gate is passed
    float delay = 2.f;      ///< seconds of game time from the gate to the result screen
    bool passed = false;
    ButtonClickedEvent onPassed;  ///< what the gate does instead of completing the run

    void onZoneEnter(Collider& other) override;
    void Complete();

    static void describe(TypeBuilder<FreeModeFinish>& t);
};

}  // namespace kerb
