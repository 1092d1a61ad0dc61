#pragma once
// The afterburner flame: one picture cycling through four sprites, blank between cycles
// (five waits of 0.03 s of game time, so a paused game freezes the flame). The picture is a UI
// image on a HUD, or a sprite in the world behind the exhaust.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class FlameAnimation : public Component {
public:
    std::string flame1, flame2, flame3, flame4;  ///< sprite names, shown in this order
    ObjectRef Flame;  ///< shows them: its Image, or else its SpriteRenderer

    void onBegin() override;
    static void describe(TypeBuilder<FlameAnimation>& t);

private:
    Routine Flaming();
    void show(bool on);
    void showSprite(const std::string& sprite);
    float time = 0.f;  // seconds per sprite, set at onBegin
};

}  // namespace kerb
