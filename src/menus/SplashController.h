#pragma once
// The first scene of the game: keeps the screen awake and, after a short hold on the splash art,
// asks for the main menu. The splash stays on screen until the menu scene replaces it.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class SplashController : public Component {
public:
    /// Seconds of scaled time between the splash's first frame and the menu request.
    static constexpr double kHoldSeconds = 3.5;

    void onBegin() override;
    static void describe(TypeBuilder<SplashController>& t);

private:
    void LoadSplash();
};

}  // namespace kerb
