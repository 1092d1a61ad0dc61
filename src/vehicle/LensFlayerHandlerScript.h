#pragma once
// The emergency light bar: blue flashes twice, then red twice, and so on for as long as the
// vehicle is active (a 1 s cycle in game time; a paused game freezes the lights as they are).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/LensFlare.h"

namespace kerb {

class LensFlayerHandlerScript : public Component {
public:
    Ref<LensFlare> car1BL;  ///< the blue light
    Ref<LensFlare> car1RL;  ///< the red light

    static constexpr double kFlash = 0.1;  // seconds on, and off between the two flashes
    static constexpr double kPause = 0.2;  // seconds dark after the second flash

    void onBegin() override;
    static void describe(TypeBuilder<LensFlayerHandlerScript>& t);

private:
    Routine blueLight();
    Routine redLight();
    // A missing light keeps the rhythm but shows nothing.
    static void set(const Ref<LensFlare>& light, bool on);
};

}  // namespace kerb
