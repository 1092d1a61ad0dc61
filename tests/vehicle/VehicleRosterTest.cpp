// The game's roster and driving input on top of the vehicle kit.
#include <gtest/gtest.h>

#include <algorithm>

#include "../platform/vehicles/VehicleFixture.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/LensFlare.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "state/Keys.h"
#include "vehicle/StuntFinish.h"
#include "vehicle/VehicleRoster.h"
#include "TestEngine.h"

namespace kerb::test {
namespace {

// Follows a stored vehicle number, pedal and steering values and the stunt-over flag through to
// the car that is driven. Some tests build a small row of plain cars with rosterOf; the others use
// loadFlat and the car, input and controller helpers inherited from the base fixture. Each test
// first stores a key or calls an input setter, then runs frames or physics steps, and reads the
// results afterwards. The stunt-over flag is static, so TearDown has to clear it between tests.
class VehicleRosterTest : public VehicleTest {
protected:
    void TearDown() override {
        // Left true, it would hold the steering at full left with the handbrake on in whichever
        // test runs next.
        StuntFinish::isOver = false;
        VehicleTest::TearDown();
    }
    // "Cars" with n plain vehicles, a manager with as many empty slots and a chase camera.
    VehicleManager* rosterOf(int n) {
        Object* ground = staticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
        (void)ground;
        Object* cars = world().createObject("Cars");
        cars->setTag("Cars");
        for (int i = 0; i < n; ++i) {
            Object* c = world().createObject("Car" + std::to_string(i + 1), cars);
            c->setPosition({i * 4.f, 0.5f, 0});
            c->addComponent<Rigidbody>()->mass = 1000.f;
            c->addComponent<BoxCollider>();
            c->addComponent<VehicleController>();
            c->addComponent<VehicleStandardInput>();
        }
        camera_ = world().createObject("Camera")->addComponent<VehicleCameraController>();
        auto* m = world().createObject("Manager")->addComponent<VehicleManager>();
        // The slots stay empty here; the manager fills them while the following frames run, so
        // tests must run frames before they read vehicles or the current car.
        m->vehicles.resize(static_cast<size_t>(n));
        m->cameraController = camera_;
        return m;
    }
    static std::vector<bool> activeCars(int n) {
        std::vector<bool> out;
        // The lookup has to find inactive cars too, and its result is used unchecked, so n must
        // not exceed the number of cars rosterOf built.
        for (int i = 0; i < n; ++i) out.push_back(World::get().findByPath("Cars/Car" + std::to_string(i + 1))->activeSelf());
        return out;
    }
    VehicleCameraController* camera_ = nullptr;
};

TEST_F(VehicleRosterTest, StoredVehicleNumberPicksTheOnlyActiveDrivenCar) {
    keys::Vehicle.write(3);
    VehicleManager* m = rosterOf(5);
    frames(2);
    // Stored numbers count from 1 and indices from 0: the stored 3 means Car3, which is index 2
    // and the third flag here.
    EXPECT_EQ(activeCars(5), (std::vector<bool>{false, false, true, false, false}));
    Object* third = World::get().findByPath("Cars/Car3");
    EXPECT_EQ(m->currentVehicleIndex(), 2);
    EXPECT_EQ(m->currentVehicle(), third->getComponent<VehicleController>());
    EXPECT_TRUE(third->getComponent<VehicleController>()->isActiveAndEnabled());
    EXPECT_EQ(third->getComponent<VehicleStandardInput>()->target.get(), third->getComponent<VehicleController>());
    EXPECT_EQ(camera_->target.get(), third);
    // Every slot was filled from "Cars", in child order.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m->vehicles[static_cast<size_t>(i)].get(),
                  World::get().findByPath("Cars/Car" + std::to_string(i + 1))->getComponent<VehicleController>());
}

TEST_F(VehicleRosterTest, FreshStoreDrivesTheFirstChild) {
    // No vehicle number is written before this, so the key's default has to lead to index 0.
    VehicleManager* m = rosterOf(3);
    frames(2);
    EXPECT_EQ(activeCars(3), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(m->currentVehicleIndex(), 0);
}

TEST_F(VehicleRosterTest, VehicleNumberOutsideTheRosterDrivesNothingAndSaysSoOnce) {
    // With three cars the valid numbers are 1 to 3: 0 and 4 lie just outside at either end, -7 and
    // 1000 far outside.
    for (int stored : {0, 4, -7, 1000}) {
        // Each pass starts from an empty world and log. Otherwise the path lookups could meet the
        // previous pass's "Cars", and its log line would be counted again.
        test::engine().reset();
        Log::clear();
        keys::Vehicle.write(stored);
        VehicleManager* m = rosterOf(3);
        // Thirty frames, so that a message logged every frame would be counted about 30 times
        // instead of once.
        frames(30);
        EXPECT_EQ(m->currentVehicle(), nullptr) << stored;
        EXPECT_EQ(activeCars(3), (std::vector<bool>{false, false, false})) << stored;
        EXPECT_EQ(camera_->target.get(), nullptr);
        const auto& lines = Log::captured();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("roster") != std::string::npos; }), 1)
            << stored;
    }
}

TEST_F(VehicleRosterTest, PedalValueSplitsIntoForwardAndReverseAndSwitchesTheReversingLights) {
    loadFlat();
    VehicleStandardInput* in = input(1);
    Object* flare = car(1)->findChild("body/BackLightFlare");
    LensFlare* left = flare->getComponent<LensFlare>();
    // The second flare sits on the first child of the first one's object, so both are reached from
    // one path.
    LensFlare* right = flare->child(0)->getComponent<LensFlare>();
    ASSERT_FALSE(left->enabled());

    // The lights change inside the call itself and are checked before any step. The split is read
    // after a step: -0.5 gives forward 0 and reverse 0.5, so reverse is a positive amount.
    in->SetRaceInput(-0.5f);
    EXPECT_TRUE(left->enabled());
    EXPECT_TRUE(right->enabled());
    steps(1);
    EXPECT_FLOAT_EQ(in->lastReading().forward, 0.f);
    EXPECT_FLOAT_EQ(in->lastReading().reverse, 0.5f);

    // Zero counts as not reversing: the lights go out as soon as the pedal is released, not only
    // when driving forward.
    in->SetRaceInput(0.f);
    EXPECT_FALSE(left->enabled());
    EXPECT_FALSE(right->enabled());
    in->SetRaceInput(0.7f);
    EXPECT_FALSE(left->enabled());
    steps(1);
    EXPECT_FLOAT_EQ(in->lastReading().forward, 0.7f);
    EXPECT_FLOAT_EQ(in->lastReading().reverse, 0.f);
}

TEST_F(VehicleRosterTest, InputWithoutReversingLightsReportsItOnceAndDrivesOn) {
    VehicleManager* m = rosterOf(1);
    (void)m;
    frames(2);
    VehicleStandardInput* in = World::get().findByPath("Cars/Car1")->getComponent<VehicleStandardInput>();
    Log::clear();
    // The plain cars from rosterOf have no flare objects. The value goes to -1 twice, so a report
    // made on each switch to reverse would appear more than once.
    for (float v : {-1.f, 0.f, -1.f, 1.f}) in->SetRaceInput(v);
    EXPECT_EQ(Log::captured().size(), 1u);
    EXPECT_FLOAT_EQ(in->MyRaceInput, 1.f);
}

TEST_F(VehicleRosterTest, SteeringIsClampedWhenUsedAndAFinishedStuntLocksItLeftWithTheHandbrake) {
    loadFlat();
    VehicleStandardInput* in = input(1);
    // The setter keeps 1.7 unchanged; the limit to the range -1 to 1 is applied when a step hands
    // the value to the controller, which then holds 1.
    in->SetSteerInput(1.7f);
    EXPECT_FLOAT_EQ(in->MySteerInput, 1.7f) << "stored as sent";
    steps(1);
    EXPECT_FLOAT_EQ(controller(1)->steerInput, 1.f);
    in->SetSteerInput(-3.f);
    steps(1);
    EXPECT_FLOAT_EQ(controller(1)->steerInput, -1.f);

    StuntFinish::isOver = true;
    // Both values contradict the lock, steering right and handbrake released, so the -1 and 1 read
    // below can only come from the finished stunt.
    in->SetSteerInput(0.6f);
    in->myhandbrakeinput = 0.f;
    for (int i = 0; i < 60; ++i) {
        steps(1);
        ASSERT_FLOAT_EQ(controller(1)->steerInput, -1.f);
        ASSERT_FLOAT_EQ(controller(1)->handbrakeInput, 1.f);
    }
    EXPECT_LT(controller(1)->steerAngle(), -20.f) << "the wheels are at full left lock";
}

TEST_F(VehicleRosterTest, BusSpeedIsSignedForwardSpeedOfTheDrivenCar) {
    loadFlat();
    VehicleStandardInput* in = input(1);
    in->SetRaceInput(-1.f);
    steps(100);
    const float reversing = keys::BusSpeed.read();
    EXPECT_LT(reversing, -2.f);
    EXPECT_NEAR(reversing, controller(1)->speed(), 0.5f);

    // Sliding sideways fast: hardly any speed along the car's own axis.
    in->SetRaceInput(0.f);
    // Lets the reversing speed die away first, so that the sideways push below is nearly all the
    // motion left.
    steps(100);
    // 15 along the car's right axis has no forward part, so the stored speed should be near 0,
    // whereas the length of the velocity would give about 15.
    car(1)->getComponent<Rigidbody>()->setVelocity(car(1)->right() * 15.f);
    steps(1);
    EXPECT_NEAR(keys::BusSpeed.read(), 0.f, 0.3f);
    EXPECT_GT(glm::length(car(1)->getComponent<Rigidbody>()->velocity()), 10.f);

    // Forward again; the second car is switched off and never writes.
    in->SetRaceInput(1.f);
    steps(150);
    EXPECT_GT(keys::BusSpeed.read(), 5.f);
    EXPECT_FALSE(car(2)->activeInHierarchy());
}

TEST_F(VehicleRosterTest, ResetCarPutsTheCarBackOnItsWheelsAtTheNextStep) {
    loadFlat();
    // A roll of 170 degrees gives the up vector a vertical part of cos 170, about -0.98. The steps
    // that follow let the car settle before the check that it is still upside down.
    car(1)->setEulerAngles({0, 40, 170});  // on its roof
    steps(100);
    ASSERT_LT(glm::dot(car(1)->up(), kUp), 0.f);
    // The call only records a request; the next step carries it out and clears the flag.
    input(1)->ResetCar();
    EXPECT_TRUE(input(1)->resetRequested());
    steps(1);
    EXPECT_FALSE(input(1)->resetRequested());
    steps(100);
    EXPECT_GT(glm::dot(car(1)->up(), kUp), 0.99f);
    EXPECT_NEAR(car(1)->eulerAngles().y, 40.f, 2.f) << "facing the way it was";
}

}  // namespace
}  // namespace kerb::test
