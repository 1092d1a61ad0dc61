/*
 * Reads the stored outcome once, at onBegin, and switches its own object off for levelComplete or
 * crash.
 */
#include "freemode/SkippedRunPanel.h"

#include "platform/core/Object.h"
#include "state/Keys.h"

namespace kerb {

void SkippedRunPanel::onBegin() {
    const std::string outcome = keys::GameOver.read();
    const bool otherPanel = outcome == keys::GameOverKey::levelComplete || outcome == keys::GameOverKey::crash;
    object().setActive(!otherPanel);
}

}  // namespace kerb
