#pragma once
// The afterburner flame: one image cycling through four sprites, blank between cycles
// (five waits of 0.03 s of game time, so a paused game freezes the flame).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"

namespace kerb {

class FlameAnimation : public Component {
public:
    std::string flame1, flame2, flame3, flame4;  ///< sprite names, shown in this order
    Ref<Image> Flame;                            ///< the image that shows them

    void onBegin() override;
    static void describe(TypeBuilder<FlameAnimation>& t);

private:
    Routine Flaming();
    void show(bool on);
    void showSprite(const std::string& sprite);
    float time = 0.f;  // seconds per sprite, set at onBegin
};

}  // namespace kerb
