#pragma once
// Cycles four pictures on a menu screen, one every few seconds.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class MainMenuAnimationScript : public Component {
public:
    ObjectRef img1;
    ObjectRef img2;
    ObjectRef img3;
    ObjectRef img4;
    /// The picture shown next, 1 to 4.
    int currentImg = 1;

    /// Seconds (scaled) each picture stays up.
    static constexpr double kPeriod = 6.0;

    void onBegin() override;
    void playAnimation();

    static void describe(TypeBuilder<MainMenuAnimationScript>& t);
};

}  // namespace kerb
