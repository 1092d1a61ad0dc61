#pragma once
// A turntable: turns its object about its own vertical axis by a fixed angle every frame (so
// the turn speeds up with the frame rate, as the showroom was tuned).
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class carrotation : public Component {
public:
    float movingspeed = 0.3f;  // degrees per frame

    void onFrame() override;
    static void describe(TypeBuilder<carrotation>& t);
};

}  // namespace kerb
