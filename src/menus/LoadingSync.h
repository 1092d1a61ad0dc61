#pragma once
// The loading scene of the second menu family: starts the scene's "SplashSound" and, after a
// short hold, asks for that family's main menu.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class LoadingSync : public Component {
public:
    /// Seconds (scaled) between the loading scene's first frame and the menu request.
    static constexpr double kHoldSeconds = 2.5;

    void onBegin() override;
    static void describe(TypeBuilder<LoadingSync>& t);

private:
    Routine LoadingAsync();
};

}  // namespace kerb
