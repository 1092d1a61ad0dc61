// The arrow keys steer the shipped vehicles of both families as a player presses them: Up held
// first and Right after it turns the wheels well while the key is down, and once it is let go the
// steering is back at the centre promptly and stays there, at a smooth and at a slow frame rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "../TestEngine.h"
#include "../platform/core/CoreFixture.h"
#include "platform/automation/Console.h"
#include "platform/input/Input.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleStandardInput.h"

namespace kerb::test {
namespace {

struct Drive {
    const char* family;
    float frameDt;
};

class KeyboardSteeringDriveTest : public ShippedScenesTest, public ::testing::WithParamInterface<Drive> {
protected:
    bool run(const std::string& line) { return console_->execute(line, 1); }

    // Loads "GamePlay" in the family, past its dialogs and countdown, and returns the vehicle.
    Object* startLevel(const std::string& family) {
        console_ = std::make_unique<Console>(test::consoleHost());
        if (family == "city") {
            for (const char* l : {"pref-set CurrentLevel int 1", "scene MainMenu", "frames 2", "scene GamePlay", "frames 2",
                                  "click City/BusHUD/gpinfo/Panel/OkButton", "frames 1",
                                  "click City/BusHUD/objective/Panel/OkButton", "frames 2"})
                EXPECT_TRUE(run(l)) << l;
            return world().findByPath("City/Cars/Bus1");
        }
        for (const char* l : {"pref-set Level int 1", "pref-set UnlockedLevel int 1", "pref-set modeSelect int 1",
                              "scene GamePlay", "frames 2", "click CareerHUD/info/Panel/OkButton", "run 4.5"})
            EXPECT_TRUE(run(l)) << l;
        return world().findWithTag("Player");
    }
    void hold(float seconds) {
        const float dt = GetParam().frameDt;
        for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) engine().frame(dt);
    }

    std::unique_ptr<Console> console_;
};

TEST_P(KeyboardSteeringDriveTest, UpThenRightTurnsWhileHeldAndRecentresOnRelease) {
    Object* car = startLevel(GetParam().family);
    ASSERT_TRUE(car);
    auto* controller = car->getComponent<VehicleController>();
    auto* in = car->getComponent<VehicleStandardInput>();
    ASSERT_TRUE(controller && in);

    Input::setKey("up", true);
    hold(1.5f);
    const float speed = controller->currentSpeed;
    ASSERT_GT(speed, 4.f) << "Up drives";
    Input::setKey("right", true);
    hold(0.36f);
    // The wheels' reach at this speed, as the controller narrows it.
    const float reach = controller->steerReach(controller->currentSpeed);
    EXPECT_GT(controller->steerAngle(), 0.75f * reach) << "Right, pressed at " << speed << " m/s, turns the wheels well while held";

    Input::setKey("right", false);
    hold(in->keyboardSteering.releaseTime + 0.05f);
    EXPECT_EQ(controller->steerInput, 0.f) << "centred once the key is let go";
    float most = 0.f;
    const float dt = GetParam().frameDt;
    for (int i = 0, n = static_cast<int>(std::lround(0.5f / dt)); i < n; ++i) {
        engine().frame(dt);
        most = std::max(most, std::fabs(controller->steerInput));
    }
    EXPECT_EQ(most, 0.f) << "and stays centred: nothing steers on after the keys";
    EXPECT_EQ(controller->steerAngle(), 0.f);
    Input::reset();
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, KeyboardSteeringDriveTest,
                         ::testing::Values(Drive{"main", 1.f / 60.f}, Drive{"main", 0.1f}, Drive{"city", 1.f / 60.f},
                                           Drive{"city", 0.1f}),
                         [](const auto& info) {
                             return std::string(info.param.family) + (info.param.frameDt > 0.05f ? "_10fps" : "_60fps");
                         });

}  // namespace
}  // namespace kerb::test
