#pragma once
// Keeps its scene at half speed: every return to normal speed becomes 0.5 on the next frame,
// while a pause (time scale 0) is left alone.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class slowmotiontest : public Component {
public:
    static constexpr float kSlowScale = 0.5f;
    void onBegin() override;
    void onFrame() override;
    static void describe(TypeBuilder<slowmotiontest>&) {}
};

}  // namespace kerb
