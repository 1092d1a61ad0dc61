/*
 * Drives a car object into tagged zones and checks the finish sequence of a stunt level. Entering
 * the finish freezes the body, hides the controls, shows the banner and releases the camera at
 * once; the result keys and the scene change come four seconds later. The static isOver flag is
 * shared by all instances, so each test checks it is false before relying on it.
 */
#include <gtest/gtest.h>

#include "../career/CareerRig.h"
#include "objectives/StuntFinalPosition.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "platform/vehicles/VehicleStandardInput.h"

namespace kerb::test {
namespace {

class StuntFinalPositionTest : public CareerTest {
protected:
    void start() {
        keys::modeSelect.write(1);
        keys::Level.write(1);
        keys::info.write(1);
        buildHud();
        // Created inactive so that the body, the input and the finish script are all in place
        // before any of them starts. The children are made first for the same reason.
        car = make("Car", nullptr, false, "Player");
        fx = make("FinishFx", car, false);
        make("body", car);
        body = car->addComponent<Rigidbody>();
        body->isKinematic = true;  // released when the finish watch begins
        input = car->addComponent<VehicleStandardInput>();
        finish = car->addComponent<StuntFinalPosition>();
        car->setActive(true);
        Object* camObj = make("Main Camera", nullptr, true, "MainCamera");
        camObj->addComponent<Camera>();
        follow = camObj->addComponent<VehicleCameraController>();
        follow->setTarget(car);
        // 250 frames are 4.17 s.
        frames(250);  // past the countdown: the controls are showing
        ASSERT_TRUE(controls->activeSelf());
    }
    Object *car = nullptr, *fx = nullptr;
    Rigidbody* body = nullptr;
    VehicleStandardInput* input = nullptr;
    StuntFinalPosition* finish = nullptr;
    VehicleCameraController* follow = nullptr;
};

TEST_F(StuntFinalPositionTest, FinishFreezesTheCarLetsTheCameraGoAndCompletesFourSecondsLater) {
    start();
    EXPECT_FALSE(body->isKinematic);
    EXPECT_FALSE(StuntFinalPosition::isOver);
    hud->mytime = 47.2f;
    Collider* line = zone("Line", "Finish");
    EXPECT_FALSE(finishBanner->activeSelf());
    enter(finish, line);
    EXPECT_FALSE(controls->activeSelf());
    EXPECT_TRUE(finishBanner->activeSelf()) << "FINISH shows while the car stands at the line";
    EXPECT_EQ(follow->target.get(), nullptr);
    EXPECT_TRUE(StuntFinalPosition::isOver);
    EXPECT_FLOAT_EQ(input->MySteerInput, -1.f);
    EXPECT_TRUE(body->isKinematic);
    EXPECT_TRUE(fx->activeSelf());

    // A second finish volume changes nothing.
    fx->setActive(false);
    // Any value other than -1 will do: a second run of the finish would put -1 back and show the
    // effect again.
    input->SetSteerInput(0.3f);
    enter(finish, zone("Line 2", "Finish"));
    EXPECT_FALSE(fx->activeSelf());
    EXPECT_FLOAT_EQ(input->MySteerInput, 0.3f);

    // With the 6 frames below this makes 241, or 4.02 s, so the checks enclose the four-second
    // mark.
    frames(235);  // 3.92 s
    EXPECT_EQ(keys::GameOver.read(), "");
    frames(6);
    EXPECT_EQ(keys::GameOver.read(), "LevelComplete");
    EXPECT_EQ(keys::Earning.read(), 150);
    EXPECT_EQ(keys::Time.read(), 51);  // 47.2 plus the 4 s the timer ran on
    EXPECT_EQ(SceneManager::get().activeScene(), "Game Over");
}

TEST_F(StuntFinalPositionTest, OtherTagsAreIgnored) {
    start();
    // The lower-case "finish" shows that tags are matched by case.
    for (const char* tag : {"Fail", "GameOver", "CheckPoint", "finish", "EndPoint"}) enter(finish, zone(tag, tag));
    EXPECT_FALSE(StuntFinalPosition::isOver);
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(controls->activeSelf());
    EXPECT_EQ(follow->target.get(), car);
}

}  // namespace
}  // namespace kerb::test
