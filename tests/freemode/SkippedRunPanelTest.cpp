/*
 * Runs one frame of a SkippedRunPanel per stored GameOver value, written before the component is
 * added, and checks that "LevelComplete" and "Crash" switch its object off while "LevelSkipped"
 * leaves it on.
 */
#include <gtest/gtest.h>

#include "FreeModeRig.h"
#include "freemode/SkippedRunPanel.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

TEST_F(FreeModeTest, SkippedRunPanelStaysOnlyWhenNoOtherResultPanelShows) {
    const std::pair<const char*, bool> cases[] = {
        {"LevelSkipped", true}, {"", true}, {"LevelComplete", false}, {"Crash", false}};
    for (const auto& [outcome, shown] : cases) {
        SCOPED_TRACE(outcome);
        fresh();
        keys::GameOver.write(outcome);
        Object* panel = make("Skipped");
        panel->addComponent<SkippedRunPanel>();
        frames(1);
        EXPECT_EQ(panel->activeSelf(), shown);
    }
}

}  // namespace
}  // namespace kerb::test
