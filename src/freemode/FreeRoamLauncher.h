#pragma once
// The mode panel's "Free roam" button: shows the loading panel and opens "FreeMode" two seconds
// later, or the tutorial drive first while the player has not been through it.
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class FreeRoamLauncher : public Component {
public:
    ObjectRef loading;  ///< the menu's loading panel
    AudioClip click;

    static constexpr double kLoadDelay = 2.0;  // seconds

    void FreeRoam();
    /// Marks the tutorial as done and opens "FreeMode" (the tutorial's finish and skip), with
    /// the points scored in the tutorial carried over.
    void TutorialFinished();

    static void describe(TypeBuilder<FreeRoamLauncher>& t);

private:
    Routine Wait();
};

}  // namespace kerb
