#pragma once
// The environment screen: each card passes its own number, which is kept for the rest of the
// run in GameConstants::enviormentNo, and the bus showroom follows at once. No sounds.
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class EnvironmentHandler : public Component {
public:
    // Buttons.
    void EnvironmentButtonClicked(int index);
    void BackButtonClicked();

    static void describe(TypeBuilder<EnvironmentHandler>& t);
};

}  // namespace kerb
