#pragma once
// Fail zones of the stunt tracks, watched from the player's vehicle: dropping into a "Fail"
// volume fails the level one second later, at normal speed even during slow motion.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class StuntFailScript : public Component {
public:
    bool isgamefail = false;  ///< a fail zone has been entered

    void onBegin() override;
    void onZoneEnter(Collider& other) override;
    /// Hands the crash to the career controller (scheduled 1 s after the fail zone).
    void Gameovershow();

    static void describe(TypeBuilder<StuntFailScript>& t);
};

}  // namespace kerb
