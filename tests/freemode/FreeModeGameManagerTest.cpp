/*
 * Drives the free-roam manager through a scene assembled by hand: choosing the vehicle, cycling
 * the views, resetting the car, pausing, and leaving for another scene. The fixture stores the
 * vehicle number, wires the manager while its object is inactive, then activates it and runs a
 * frame so that it begins with everything in place. The tests call the manager's button methods
 * directly and read the outcome from object states, the time scale, the stored keys and the active
 * scene name. Tables of cases call fresh before each build, because world, store, log and time
 * scale are shared.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FreeModeRig.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/core/Application.h"
#include "platform/ui/Toggle.h"
#include "state/Keys.h"
#include "world/SmoothFollowLumo.h"

namespace kerb::test {
namespace {

class FreeModeGameManagerTest : public FreeModeTest {
protected:
    // The scene: three vehicles, a start point, both views with their overlays, the panels.
    void build(int vehicle) {
        // The stored number counts from 1, so 2 means cars[1]. It has to be written before the
        // manager begins, as that is when the choice is made.
        keys::Vehicle.write(vehicle);
        start = make("levelstart");
        start->setPosition({10.f, 1.f, 20.f});
        start->setEulerAngles({0.f, 90.f, 0.f});
        // The vehicles start inactive, so one found active afterwards was switched on by the
        // manager.
        for (int i = 0; i < 3; ++i) cars[i] = make("Vehicle" + std::to_string(i + 1), nullptr, false);
        outside = make("Main Camera");
        follow = outside->addComponent<SmoothFollowLumo>();
        dash = make("DashCamera", nullptr, false);
        dash->setPosition({0.f, 1.4f, 0.3f});
        green = make("greencam", nullptr, false);
        black = make("blackcam", nullptr, false);
        pause = make("pauseMenu", nullptr, false);
        loading = make("Loading", nullptr, false);
        toggleObject = make("Toggle");
        toggle = toggleObject->addComponent<Toggle>();
        // Kept inactive until its fields are filled, since the manager reads them when it begins.
        Object* o = make("Manager", nullptr, false);
        m = o->addComponent<FreeModeGameManager>();
        m->OutSideCamera = outside;
        m->maincamea = outside;
        m->cameradash = dash;
        m->greencam = green;
        m->blackcam = black;
        m->pauseMenu = pause;
        m->Loading = loading;
        m->settingtoggle = toggle;
        m->levelstart = start;
        // Both lists hold the same cars in the same order, so one vehicle number picks the same
        // car from either.
        for (Object* c : cars) {
            m->BicycleList.push_back(c);
            m->vehicles.push_back(c);
        }
        o->setActive(true);
        frames(1);  // onBegin
    }
    // The dashboard camera and the two overlays switch together, opposite to the outside camera.
    // Distance and height are read from the chase script even while its camera is off.
    void expectView(bool outsideOn, float distance, float height) {
        EXPECT_EQ(outside->activeSelf(), outsideOn);
        EXPECT_EQ(dash->activeSelf(), !outsideOn);
        EXPECT_EQ(green->activeSelf(), !outsideOn);
        EXPECT_EQ(black->activeSelf(), !outsideOn);
        EXPECT_FLOAT_EQ(follow->distance, distance);
        EXPECT_FLOAT_EQ(follow->height, height);
    }
    Object* cars[3]{};
    Object *start = nullptr, *outside = nullptr, *dash = nullptr, *green = nullptr, *black = nullptr;
    Object *pause = nullptr, *loading = nullptr, *toggleObject = nullptr;
    SmoothFollowLumo* follow = nullptr;
    Toggle* toggle = nullptr;
    FreeModeGameManager* m = nullptr;
};

TEST_F(FreeModeGameManagerTest, StartPlacesTheChosenVehicleInTheFarChaseAndThePressesCycleTheViews) {
    build(2);
    EXPECT_EQ(FreeModeGameManager::instance.get(), m);
    EXPECT_TRUE(cars[1]->activeSelf());
    EXPECT_FALSE(cars[0]->activeSelf());
    EXPECT_EQ(m->target.get(), cars[1]);
    EXPECT_EQ(m->Loader.get(), cars[1]);
    EXPECT_NEAR(glm::length(cars[1]->position() - start->position()), 0.f, 1e-4f);
    EXPECT_NEAR(cars[1]->eulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(m->smoothFollowScript.get(), follow);
    EXPECT_EQ(dash->parent(), cars[1]);  // the dashboard view rides in the chosen vehicle
    EXPECT_EQ(Application::sleepTimeout(), SleepTimeout::Never);

    expectView(true, 8.18f, 4.62f);
    // The number decides what the next press does, not what is on show: at 2 the far chase gives
    // way to the near one, at 1 the dashboard gives way to the far chase.
    EXPECT_EQ(m->cameraPosition, 2);
    m->switchCameraFunction();
    expectView(true, 5.2f, 5.82f);
    m->switchCameraFunction();
    expectView(false, 5.2f, 5.82f);  // the dashboard keeps the last distance and height
    EXPECT_EQ(m->cameraPosition, 1);
    m->switchCameraFunction();
    expectView(true, 8.18f, 4.62f);

    m->cameraPosition = 7;  // out of range: nothing happens
    m->switchCameraFunction();
    expectView(true, 8.18f, 4.62f);
    EXPECT_EQ(m->cameraPosition, 7);
}

TEST_F(FreeModeGameManagerTest, AVehicleNumberOutsideTheListDrivesVehicleOneAndSaysSo) {
    // One below the first number, one past the last of three, and a negative one.
    for (int stored : {0, 4, -3}) {
        SCOPED_TRACE(stored);
        fresh();
        build(stored);
        EXPECT_TRUE(cars[0]->activeSelf());
        EXPECT_EQ(m->target.get(), cars[0]);
        EXPECT_EQ(follow->target.get(), cars[0]);  // the chase camera follows it too
        // fresh clears the log for each number, so exactly one message must come from this build.
        EXPECT_EQ(Log::captured().size(), 1u);
    }
}

TEST_F(FreeModeGameManagerTest, ResetLiftsThreeMetresFromWhereTheManagerStoodLastFrame) {
    build(1);
    cars[0]->setPosition({5.f, 0.f, 5.f});
    frames(1);  // the manager follows the vehicle
    // The lift is added to the manager's own position, which the frame before copied from the
    // vehicle: 0 + 3 = 3.
    m->ResetCar1();
    EXPECT_NEAR(cars[0]->position().y, 3.f, 1e-4f);
    m->ResetCar1();  // same frame: the manager has not moved yet
    EXPECT_NEAR(cars[0]->position().y, 3.f, 1e-4f);
    cars[0]->setPosition({6.f, 3.f, 5.f});
    frames(1);
    // The frame has moved the manager to the car at height 3, so this reset gives 3 + 3 = 6 and
    // takes the new x as well.
    m->ResetCar1();
    EXPECT_NEAR(cars[0]->position().y, 6.f, 1e-4f);
    EXPECT_NEAR(cars[0]->position().x, 6.f, 1e-4f);
}

TEST_F(FreeModeGameManagerTest, ResetStandsTheVehicleUprightAtRestFacingTheWayItFaced) {
    struct Case {
        const char* what;
        vec3 euler;
    };
    const Case cases[] = {{"upright", {0.f, 90.f, 0.f}},
                          {"on its roof", {0.f, 90.f, 180.f}},
                          {"on its side, nose down", {30.f, 90.f, 90.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        build(1);
        // The body is added after the manager has begun, so the reset has to cope with one that
        // was not there at the start.
        auto* rb = cars[0]->addComponent<Rigidbody>();
        cars[0]->setPosition({5.f, 0.f, 5.f});
        cars[0]->setEulerAngles(c.euler);
        rb->setVelocity({0.f, -4.f, 3.f});
        frames(1);
        const float stood = m->object().position().y;  // the body fell a little in that frame
        m->ResetCar1();
        EXPECT_NEAR(cars[0]->position().y, stood + 3.f, 1e-4f);
        // Turned axes are compared instead of Euler angles, because one rotation can be written as
        // several sets of angles.
        const vec3 up = cars[0]->rotation() * vec3(0.f, 1.f, 0.f);
        EXPECT_NEAR(up.y, 1.f, 1e-4f);
        const vec3 forward = cars[0]->rotation() * vec3(0.f, 0.f, 1.f);
        EXPECT_NEAR(forward.x, 1.f, 1e-3f);  // still facing +x (heading 90)
        EXPECT_NEAR(glm::length(rb->velocity()), 0.f, 1e-4f);
    }
}

TEST_F(FreeModeGameManagerTest, PauseStopsTimeAndResumeBringsItBack) {
    build(1);
    m->PauseButton();
    EXPECT_TRUE(m->isPause);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.f);
    EXPECT_TRUE(pause->activeSelf());
    m->resumeFunction();
    EXPECT_FALSE(m->isPause);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_FALSE(pause->activeSelf());

    // The skip dialog stops time just as the pause does, and answering no must restore it without
    // loading a scene.
    m->skipLevelButtonClick();
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.f);
    m->skipLevelNoButton();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_EQ(scene(), "");
}

TEST_F(FreeModeGameManagerTest, SettingsToggleStoresControl) {
    build(1);
    // On is stored as 1 and off as 0. Going from on to off shows that the second call overwrites
    // the first value.
    toggle->isOn = true;
    m->SettingTootgle();
    EXPECT_EQ(keys::Control.read(), 1);
    toggle->isOn = false;
    m->SettingTootgle();
    EXPECT_EQ(keys::Control.read(), 0);
}

TEST_F(FreeModeGameManagerTest, RestartShowsLoadingAtOnceAndReloadsTwoSecondsLaterUnlessPaused) {
    build(1);
    m->pauseFunction();
    m->restart();  // restart sets normal speed again
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_TRUE(loading->activeSelf());
    frames(60);
    m->pauseFunction();  // a pause holds the reload
    frames(300);
    EXPECT_EQ(scene(), "");
    m->resumeFunction();
    // Only frames at normal speed count toward the two seconds: 60 before the pause and 58 after
    // it make 118, still too few. Four more make 122 and the reload happens, while the 300 paused
    // frames add nothing.
    frames(58);
    EXPECT_EQ(scene(), "");
    frames(4);
    EXPECT_EQ(scene(), "FreeMode");
}

TEST_F(FreeModeGameManagerTest, EndingsWriteTheirOutcomeAndASkipEarnsNothing) {
    struct Case {
        const char* name;
        // A pointer to the method that ends the level, so both endings run through the same
        // checks.
        void (FreeModeGameManager::*end)();
        int earning;
        const char* outcome;
        const char* next;
    };
    const Case cases[] = {
        {"complete", &FreeModeGameManager::LevelComplete, 150, "LevelComplete", "Game Over"},
        {"skip", &FreeModeGameManager::skipLevelyesButton, 0, "LevelSkipped", "Game Over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Starting from a prize already stored shows the difference: completing leaves the 150
        // alone, skipping sets it to 0.
        keys::Earning.write(150);  // the level before earned its prize
        keys::Time.write(42);
        build(1);
        if (c.end == &FreeModeGameManager::skipLevelyesButton) m->skipLevelButtonClick();  // the dialog stops time
        std::invoke(c.end, m);  // g++ 12's alignment check misreads the ->* form
        EXPECT_EQ(keys::Earning.read(), c.earning);
        EXPECT_EQ(keys::GameOver.read(), c.outcome);
        EXPECT_EQ(keys::Time.read(), 42);  // both leave the time of the level before
        EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
        // The scene name is read after a frame has run, while the keys and the time scale must be
        // right as soon as the call returns.
        frames(1);
        EXPECT_EQ(scene(), c.next);
    }
}

TEST_F(FreeModeGameManagerTest, MenuLoadsTheMainMenuAtNormalSpeed) {
    build(1);
    // Pausing first stops time, so the check after Menu shows that leaving restores the speed by
    // itself, with no resume in between.
    m->pauseFunction();
    m->Menu();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    frames(1);
    EXPECT_EQ(scene(), "Main Menu");
}

}  // namespace
}  // namespace kerb::test
