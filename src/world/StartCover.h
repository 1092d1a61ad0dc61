#pragma once
// A full-screen cover over a driving scene's first picture. The frame a scene is built in is
// drawn before any of its components began: the vehicle is not yet placed or switched on and
// the chase camera stands at its scene pose, low and level, which reads as a dash view without
// an arrow. The cover stays up for that one picture (it looks like the loading panel the
// previous scene showed) and goes when the scene begins, so the first picture of play is the
// chase view behind the vehicle.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class StartCover : public Component {
public:
    void onBegin() override;
    static void describe(TypeBuilder<StartCover>&) {}
};

}  // namespace kerb
