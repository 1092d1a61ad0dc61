#pragma once
// Drives the flat test scene: two cars under "Cars", a manager and a chase camera.
#include <string>

#include "platform/core/SceneManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Store.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "../physics/PhysicsFixture.h"

namespace kerb::test {

class VehicleTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        Store::instance().clearMemory();
        Input::reset();
        Input::setMode("keyboard");
    }
    void TearDown() override {
        Store::instance().clearMemory();
        Input::reset();
        PhysicsTest::TearDown();
    }
    // Loads the flat scene and lets the cars settle on their wheels.
    static void loadFlat() {
        const Status loaded =
            SceneManager::get().loadFileNow(std::string(KERB_SOURCE_DIR) + "/scenes/physics_flat.json", "PhysicsFlat");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        steps(50);
    }
    static Object* car(int n) { return World::get().findByPath("Cars/Car" + std::to_string(n)); }
    static VehicleController* controller(int n) { return car(n)->getComponent<VehicleController>(); }
    static VehicleStandardInput* input(int n) { return car(n)->getComponent<VehicleStandardInput>(); }
};

}  // namespace kerb::test
