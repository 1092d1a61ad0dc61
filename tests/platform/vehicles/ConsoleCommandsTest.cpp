// The console's driving and teleport commands.
#include <gtest/gtest.h>

#include <sstream>

#include "VehicleFixture.h"
#include "TestEngine.h"
#include "platform/automation/Console.h"

namespace kerb::test {
namespace {

// Feeds single command lines to a console and checks both the printed text and what changed in the
// scene. Success is an empty string, so a test compares with "" or searches for part of a failure
// message. The console and its line counter belong to the fixture, which gtest builds anew per
// test, so failure counts and line numbers start over each time.
class ConsoleCommandsTest : public VehicleTest {
protected:
    // Runs one line; returns what it printed (a FAIL line when it failed).
    std::string run(const std::string& line) {
        std::ostringstream out;
        console_.setOutput(out);
        console_.execute(line, ++lineNo_);
        return out.str();
    }
    Console console_{test::consoleHost()};
    int lineNo_ = 0;
};

TEST_F(ConsoleCommandsTest, InputDrivesThePlayerVehicleThroughItsInput) {
    loadFlat();
    EXPECT_EQ(run("input race 1"), "");
    EXPECT_EQ(run("input steer -0.5"), "");
    EXPECT_EQ(run("input handbrake 0.25"), "");
    EXPECT_FLOAT_EQ(input(1)->MyRaceInput, 1.f);
    EXPECT_FLOAT_EQ(input(1)->MySteerInput, -0.5f);
    EXPECT_FLOAT_EQ(input(1)->myhandbrakeinput, 0.25f);
    EXPECT_FLOAT_EQ(input(2)->MyRaceInput, 0.f) << "the switched-off car is not the player's";
    steps(50);
    EXPECT_GT(controller(1)->speed(), 1.f);
    EXPECT_EQ(console_.failed(), 0);

    // The player vehicle follows the manager's selection.
    World::get().findComponent<VehicleManager>()->selectVehicle(1);
    run("input race -1");
    EXPECT_FLOAT_EQ(input(2)->MyRaceInput, -1.f);
}

TEST_F(ConsoleCommandsTest, InputWithoutAManagerDrivesTheFirstActiveController) {
    // No scene is loaded, so the values must land directly on the controller's own fields.
    Object* kart = staticBox("Kart", {0, 1, 0}, {1, 0.5f, 2});
    kart->addComponent<Rigidbody>();
    auto* v = kart->addComponent<VehicleController>();
    EXPECT_EQ(run("input steer 0.5"), "");
    EXPECT_EQ(run("input race -0.5"), "");
    EXPECT_FLOAT_EQ(v->steerInput, 0.5f);
    EXPECT_FLOAT_EQ(v->throttleInput, -0.5f);
}

TEST_F(ConsoleCommandsTest, BadInputLinesFailWithAReason) {
    // This has to run before loadFlat, while there is no car to drive.
    EXPECT_NE(run("input race 1").find("FAIL line 1: input race 1: no player vehicle"), std::string::npos);
    loadFlat();
    EXPECT_NE(run("input throttle 1").find("unknown input 'throttle'"), std::string::npos);
    EXPECT_NE(run("input race fast").find("expected a number, got 'fast'"), std::string::npos);
    EXPECT_NE(run("input race nan").find("expected a number"), std::string::npos);
    EXPECT_NE(run("input race").find("usage: input steer V | race V | handbrake V"), std::string::npos);
    // One failure came before the scene was loaded and four after it.
    EXPECT_EQ(console_.failed(), 5);
    // The rejected values left the pedal untouched.
    EXPECT_FLOAT_EQ(input(1)->MyRaceInput, 0.f);
}

TEST_F(ConsoleCommandsTest, TeleportMovesTheBodyToTheOtherObjectAtRest) {
    loadFlat();
    Object* mark = world().createObject("Mark");
    mark->setPosition({30, 0.6f, 40});
    mark->setEulerAngles({0, 90, 0});
    input(1)->SetRaceInput(1.f);
    steps(100);
    // The pedal is let go so that the car does not drive off after the teleport.
    input(1)->SetRaceInput(0.f);
    // Without real speed here, the zero velocity checked below would prove nothing.
    ASSERT_GT(controller(1)->speed(), 5.f);

    EXPECT_EQ(run("teleport Cars/Car1 to Mark"), "");
    // Exact equality holds because no physics step has run since the move.
    EXPECT_EQ(car(1)->position(), vec3(30, 0.6f, 40));
    EXPECT_EQ(glm::length(car(1)->getComponent<Rigidbody>()->velocity()), 0.f);
    steps(50);
    EXPECT_NEAR(car(1)->position().x, 30.f, 0.05f) << "at rest where it was put, on its wheels";
    EXPECT_NEAR(car(1)->position().z, 40.f, 0.05f);
    EXPECT_NEAR(car(1)->eulerAngles().y, 90.f, 0.5f);

    EXPECT_NE(run("teleport Cars/Car1 Mark").find("usage: teleport OBJECT to OBJECT"), std::string::npos);
    EXPECT_NE(run("teleport Nowhere to Mark").find("FAIL"), std::string::npos);
    EXPECT_NE(run("teleport Cars/Car1 to Nowhere").find("FAIL"), std::string::npos);
}

}  // namespace
}  // namespace kerb::test
