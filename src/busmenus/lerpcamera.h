#pragma once
// A menu camera whose rotation blends from one reference orientation to another over the first
// seconds of the run (game time since start-up, not since the scene began).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class lerpcamera : public Component {
public:
    ObjectRef from;
    ObjectRef to;
    float speed = 0.1f;  // blend per second of run time

    void onFrame() override;
    static void describe(TypeBuilder<lerpcamera>& t);
};

}  // namespace kerb
