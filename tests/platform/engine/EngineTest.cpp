// The frame runs the engine's systems in the one documented order (docs/design.md section 2).
#include <gtest/gtest.h>

#include "../core/CoreFixture.h"
#include "TestEngine.h"
#include "platform/core/Time.h"

namespace kerb::test {
namespace {

class EngineTest : public CoreTest {};

TEST_F(EngineTest, OneFrameRunsEachSystemByNameInTheDocumentedOrder) {
    Time::setFixedDelta(0.02f);
    std::vector<std::string> steps;
    engine().traceSteps(&steps);
    engine().frame(0.045f);  // two fixed steps due
    engine().traceSteps(nullptr);
    const std::vector<std::string> expected = {
        "begin", "ads", "ui", "autopilot",
        "physicsStepHooks", "physics", "physicsStepHooks", "physics",
        "frameHooks", "scheduledAndRoutines", "interpolate", "lateFrameHooks", "destroy", "sceneChange",
        "store", "audio", "render", "restorePoses", "inputEnd"};
    EXPECT_EQ(steps, expected);
}

TEST_F(EngineTest, ComponentHooksInterleaveWithTheSystemsAsTheFrameSays) {
    Object* o = world().createObject("R");
    o->addComponent<Recorder>();
    frames(1, 0.02f);
    // Begin before the step, the step hook inside it, then frame and late frame.
    EXPECT_EQ(only("R:"), (std::vector<std::string>{"R:create", "R:enable", "R:begin", "R:step", "R:frame", "R:late"}));
}

}  // namespace
}  // namespace kerb::test
