/*
 * Checks a car's nitro boost: the push, the bar that drains with it, the widening camera view, the
 * flames and the refill by pickups. The fixture builds a HUD with button and bar, a main camera
 * and a car, then runs one step so that the boost component can begin. Tests press the button
 * through NitroButtonClickedDown1, advance in steps of 0.02 s and read the results from bar,
 * camera, body and flames. The component keeps its state between steps, so a press stays in effect
 * until the bar is empty.
 */
#include "vehicle/VehicleNitro.h"

#include <gtest/gtest.h>

#include "../platform/physics/PhysicsFixture.h"
#include "career/HudCameraScript.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/Store.h"
#include "state/Keys.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// The button starts hidden and the flames start off, so a test that finds them on knows the
// component did it.
class VehicleNitroTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // Stored values outlive a single test, so they are cleared before the component can read
        // any.
        Store::instance().clearMemory();
        Physics::setGravity(vec3(0.f));
        Object* hudObj = world().createObject("HUD");
        button = world().createObject("NitroButton", hudObj);
        button->setActive(false);
        // The component is given the bar directly but not the button; that one hangs on the HUD's
        // controller, which the last test takes away.
        hudObj->addComponent<HudCameraScript>()->nitrobutton = button;
        bar = world().createObject("NitroBar", hudObj)->addComponent<Image>();
        bar->fillMethod = FillMethod::Horizontal;
        Object* camObj = world().createObject("Main Camera");
        camObj->setTag("MainCamera");
        cam = camObj->addComponent<Camera>();
        cam->fieldOfView = 60.f;

        car = world().createObject("Car");
        car->setPosition(vec3(0, 5, 0));
        // With the car turned, a push along world z instead of the car's own forward would show up
        // in the velocity's x.
        car->setEulerAngles(vec3(0, 90, 0));  // forward is world +x
        auto* rb = car->addComponent<Rigidbody>();
        rb->mass = 1000.f;
        rb->angularDrag = 0.f;
        car->addComponent<BoxCollider>()->size = vec3(1.8f, 1.2f, 4.f);
        burner1 = world().createObject("AfterBurner1", car);
        burner2 = world().createObject("AfterBurner2", car);
        burner1->setActive(false);
        burner2->setActive(false);
        nitro = car->addComponent<VehicleNitro>();
        nitro->startLook = 60.f;
        nitro->EndLook = 75.f;
        nitro->nitrobar = bar;
        nitro->Car1AfterBurner1 = burner1;
        nitro->Car1AfterBurner2 = burner2;
        // The references above must be set before this step, in which the component begins. Lines
        // logged during the setup are then dropped, so a test counts only its own.
        steps(1);
        Log::clear();
    }
    Rigidbody* body() const { return car->getComponent<Rigidbody>(); }
    float speed() const { return glm::length(body()->velocity()); }
    // A "nitro" pickup volume around the car, as level designers place them.
    Object* pickupAtCar() {
        // Centred on the car, so the two overlap from the next step on without any driving.
        Object* p = staticBox("NitroPickup", car->position(), vec3(3.f), true);
        p->setTag("nitro");
        p->addComponent<MeshRenderer>();
        return p;
    }

    Object* button = nullptr;
    Image* bar = nullptr;
    Camera* cam = nullptr;
    Object* car = nullptr;
    Object* burner1 = nullptr;
    Object* burner2 = nullptr;
    VehicleNitro* nitro = nullptr;
};

TEST_F(VehicleNitroTest, BeginningWritesStuntModeWhateverWasStored) {
    // This removes the fixture's objects as well, so its pointers must not be used in the rest of
    // this test.
    test::engine().reset();
    // Stores a value other than the expected 2, so the check cannot pass on what was there before.
    keys::SelectedMode.write(1);
    auto* n = world().createObject("Car")->addComponent<VehicleNitro>();
    frames(1);
    EXPECT_EQ(keys::SelectedMode.read(), 2);
    EXPECT_EQ(n->Selectedmode, 2);
}

TEST_F(VehicleNitroTest, AFullBarLastsFiveSecondsOfBoostThenButtonAndFlamesGoOut) {
    // Five seconds at 10 m/s² end at 50 m/s, which is also the usual cap; raising it keeps the cap
    // from cutting the boost short.
    nitro->maxVelocity = 100.f;
    button->setActive(true);
    nitro->NitroButtonClickedDown1();
    EXPECT_TRUE(burner1->activeSelf() && burner2->activeSelf());

    // 60 + 40 * 0.2 = 68. Ten more steps would give 76, which is stopped at 75.
    steps(10);  // 0.2 s: the view widens at 40 degrees per second
    EXPECT_NEAR(cam->fieldOfView, 68.f, 1e-3f);
    EXPECT_NEAR(speed(), 2.f, 1e-3f);  // 10 m/s² whatever the mass
    EXPECT_NEAR(body()->velocity().x, 2.f, 1e-3f);
    steps(10);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 75.f);  // held at EndLook

    // 10 + 10 + 224 = 244 steps are 4.88 s, which leaves 1 - 4.88 / 5 = 0.024 of the bar.
    steps(224);  // 4.88 s of boost
    EXPECT_NEAR(bar->fillAmount(), 0.024f, 1e-4f);
    EXPECT_TRUE(nitro->NitroClicked);
    EXPECT_TRUE(button->activeSelf());
    steps(8);  // the 250th step empties it (the clamp catches any rounding left over)
    EXPECT_EQ(bar->fillAmount(), 0.f);
    EXPECT_FALSE(nitro->NitroClicked);
    EXPECT_FALSE(button->activeSelf());
    EXPECT_FALSE(burner1->activeSelf() || burner2->activeSelf());
    // The tolerance is a little more than the 0.2 m/s of one step, so the exact step in which the
    // bar runs out does not matter.
    EXPECT_NEAR(speed(), 50.f, 0.25f);

    // Released: back to startLook at 60 degrees per second, never below it.
    const float fov = cam->fieldOfView;
    // The view may already have begun to close in the steps after the bar ran out, so the check
    // starts from the value just read. Five steps take off 60 * 0.1 = 6 degrees.
    steps(5);
    EXPECT_NEAR(cam->fieldOfView, std::max(60.f, fov - 6.f), 1e-3f);
    steps(30);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.f);
}

TEST_F(VehicleNitroTest, AtTheCapNothingIsAddedOrDrainedAndTheViewStaysAsItWas) {
    struct Case {
        const char* what;
        float speedBefore;
        bool wasBoosting;
        float fovBefore;
        bool expectDrain, expectBoosting;
        float expectSpeed, expectFov;
    };
    const float push = 10.f * 0.02f;  // one step of boost, m/s
    // One step of widening is 40 * 0.02 = 0.8 degrees, hence 60.8. In the last case the boost flag
    // and the wide view both survive the cap: only push and drain pause.
    const Case cases[] = {
        {"below the cap: boost", 30.f, false, 60.f, true, true, 30.f + push, 60.8f},
        {"at the cap: nothing", 50.f, false, 60.f, false, false, 50.f, 60.f},
        {"above the cap, wide view kept", 55.f, true, 75.f, false, true, 55.f, 75.f},
    };
    for (const auto& c : cases) {
        // The cases share one car, so bar, speed, flag and view are all set again for each of
        // them.
        bar->setFillAmount(1.f);
        body()->setVelocity(car->forward() * c.speedBefore);
        nitro->isNitro = c.wasBoosting;
        cam->fieldOfView = c.fovBefore;
        nitro->NitroButtonClickedDown1();
        steps(1);
        EXPECT_EQ(bar->fillAmount() < 1.f, c.expectDrain) << c.what;
        EXPECT_EQ(nitro->isNitro, c.expectBoosting) << c.what;
        EXPECT_NEAR(speed(), c.expectSpeed, 1e-3f) << c.what;
        EXPECT_NEAR(cam->fieldOfView, c.expectFov, 1e-3f) << c.what;
    }
}

TEST_F(VehicleNitroTest, ImpulseModeAddsValuePerFrameUpToTheCapAndNeverDrains) {
    nitro->mode = VehicleNitro::Mode::Impulse;
    // The speed is compared with the cap before the push is added: 45 is still below 50 and
    // becomes 60, after which nothing more is added.
    nitro->value = 15.f;
    nitro->NitroButtonClickedDown1();
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        steps(1);
        seen.push_back(speed());
    }
    const std::vector<float> expected = {15.f, 30.f, 45.f, 60.f, 60.f};  // overshoots by up to `value`
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-3f) << "frame " << i;
    EXPECT_EQ(bar->fillAmount(), 1.f);
    EXPECT_FALSE(nitro->isNitro);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60.f);
}

TEST_F(VehicleNitroTest, APickupRefillsTheBarAndBringsTheButtonBack) {
    bar->setFillAmount(0.3f);
    // Hidden and partly empty beforehand, so that both the refill and the reappearance of the bar
    // are seen.
    bar->setEnabled(false);
    Object* pickup = pickupAtCar();
    // Fetched while the pickup is still active, as its renderer is checked after the pickup has
    // been switched off.
    auto* look = pickup->getComponent<MeshRenderer>();
    steps(2);
    EXPECT_FALSE(pickup->activeSelf());
    EXPECT_FALSE(look->enabled());
    EXPECT_TRUE(button->activeSelf());
    EXPECT_TRUE(bar->enabled());
    EXPECT_EQ(bar->fillAmount(), 1.f);
    EXPECT_FALSE(nitro->nitrobarimage);
}

// The flag nitrobarimage remembers a pickup that was touched while the bar was full. It stays set
// until the bar can use the refill and is cleared by it.
TEST_F(VehicleNitroTest, APickupWhileTheBarIsFullWaitsUntilItDropsBelowFull) {
    pickupAtCar();
    steps(2);
    EXPECT_TRUE(nitro->nitrobarimage);  // consuming the pickup is not leaving it
    steps(20);
    EXPECT_TRUE(nitro->nitrobarimage);
    nitro->NitroButtonClickedDown1();
    // A step of boost takes 0.02 / 5 = 0.004 off the bar, which is already enough to count as
    // below full.
    steps(1);  // drained in the step, refilled in the same frame
    EXPECT_EQ(bar->fillAmount(), 1.f);
    EXPECT_FALSE(nitro->nitrobarimage);
}

TEST_F(VehicleNitroTest, WithoutACareerControllerTheBarStillEmptiesWithOneLogLine) {
    world().destroy(world().find("HUD"));
    steps(1);
    // The old bar went with the HUD it belonged to, so the component needs a new one that stands
    // on its own.
    auto* lonely = world().createObject("Bar")->addComponent<Image>();
    nitro->nitrobar = lonely;
    lonely->setFillAmount(0.f);
    nitro->NitroButtonClickedDown1();
    steps(3);
    EXPECT_FALSE(nitro->NitroClicked);
    // One line after three steps: the empty bar ends the press the first time it is seen, so the
    // missing controller is not reported again in each frame.
    EXPECT_EQ(Log::captured().size(), 1u);
}

}  // namespace
}  // namespace kerb::test
