// The free-roam reset with real physics: a car that fell off the world comes back to where it
// stood on its wheels a few seconds before, not to the edge it went over.
#include <gtest/gtest.h>

#include "../platform/vehicles/VehicleFixture.h"
#include "freemode/FreeModeGameManager.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class FreeModeResetTest : public VehicleTest {};

TEST_F(FreeModeResetTest, OffTheWorldTheCarReturnsToAnEarlierSpotOnItsWheels) {
    loadFlat();
    keys::Vehicle.write(1);
    Object* car = World::get().findByPath("Cars/Car1");
    ASSERT_NE(car, nullptr);
    Object* managerObject = world().createObject("FreeModeManager");
    auto* m = managerObject->addComponent<FreeModeGameManager>();
    m->vehicles = {car};
    m->BicycleList = {car};
    steps(5);  // begins; the first spot is noted where the car stands
    const vec3 first = car->position();
    car->setPosition(first + vec3(20.f, 0.f, 0.f));  // a later spot, by the edge
    steps(75);                                         // 1.5 s: noted as well
    car->setPosition(first + vec3(20.f, -30.f, 0.f));  // over the edge and falling
    steps(2);
    m->ResetCar1();
    EXPECT_NEAR(car->position().x, first.x, 0.05f);
    EXPECT_NEAR(car->position().z, first.z, 0.05f);
    EXPECT_NEAR(car->position().y, first.y + FreeModeGameManager::kResetLift, 0.05f);
    steps(150);
    EXPECT_NEAR(car->position().y, first.y, 0.1f) << "back on its wheels";
}

}  // namespace
}  // namespace kerb::test
