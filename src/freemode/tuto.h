#pragma once
// The tutorial drive's prompts, on the player's vehicle: the accelerate prompt two seconds after
// the start, then the brake, steering and nitro prompts at the "Ply", "brk" and "nitro" markers.
// Each prompt freezes the game until its button is pressed; the buttons work at time scale 0.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class tuto : public Component {
public:
    ObjectRef plybtn;  ///< the accelerate prompt
    ObjectRef brkbtn;  ///< the brake prompt
    ObjectRef lftbtn;  ///< the steering prompt
    ObjectRef nosbtn;  ///< the nitro prompt

    static constexpr double kFirstPromptDelay = 2.0;  // seconds of game time

    void onBegin() override;
    void onZoneEnter(Collider& other) override;

    void wait();
    void playbtn();
    void breakbtn();
    void leftbtn();
    void nos_btn();

    static void describe(TypeBuilder<tuto>& t);

private:
    void dismiss(const ObjectRef& prompt);
};

}  // namespace kerb
