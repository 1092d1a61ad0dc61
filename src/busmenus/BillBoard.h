#pragma once
// Keeps a flat object (a sign, a sprite) turned the same way as the main camera, so it stays
// parallel to the screen. Without a main camera it is left as it is.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class BillBoard : public Component {
public:
    void onFrame() override;
    static void describe(TypeBuilder<BillBoard>& t) {}
};

}  // namespace kerb
