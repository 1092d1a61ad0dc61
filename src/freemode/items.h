#pragma once
// A trigger volume that sets footballs rolling when they enter it.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class items : public Component {
public:
    void onZoneEnter(Collider& other) override;
    static void describe(TypeBuilder<items>&) {}
};

}  // namespace kerb
