#pragma once
// A roadside prop that snaps off when hit hard (its Breakable gives way) and is then cleared off
// the road: it lies where it fell for `lieSeconds`, fades out over `fadeSeconds` and is switched
// off, so a fallen lamp post never blocks the way for the autopilot or traffic. A level loaded
// again stands it up again.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class BreakawayProp : public Component {
public:
    float lieSeconds = 4.f;   ///< seconds it lies after breaking, before it fades
    float fadeSeconds = 1.5f; ///< seconds of the fade to nothing
    bool falling = false;     ///< it broke and is on its way out

    void onContact(const Collision& collision) override;
    static void describe(TypeBuilder<BreakawayProp>& t);

private:
    Routine clearAway();
};

}  // namespace kerb
