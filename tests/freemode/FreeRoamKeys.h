#pragma once
// The shipped free-roam scene made ready to drive by the keys, for the drive tests.
#include "../platform/core/CoreFixture.h"
#include "freemode/FreeModeGameManager.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/vehicles/VehicleController.h"
#include "state/Keys.h"

namespace kerb::test {

/// Fresh keyboard input, the tutorial marked done, "FreeMode" loaded and two frames run; the
/// player's car, or null when the scene could not be loaded or has none.
inline Object* loadFreeRoamForKeys() {
    Input::reset();
    Input::setMode("keyboard");
    keys::TutorialDone.write(1);
    if (!SceneManager::get().loadNow("FreeMode").ok()) return nullptr;
    for (int i = 0; i < 2; ++i) test::engine().frame(1.f / 60.f);
    const FreeModeGameManager* m = FreeModeGameManager::instance.get();
    return m ? m->target.get() : nullptr;
}

/// Free roam loaded for the keys before each case, with the player's car, its controller and
/// its body at hand; the keys let go after.
class FreeRoamCarTest : public ShippedScenesTest {
protected:
    void SetUp() override {
        ShippedScenesTest::SetUp();
        load();
    }
    /// Loads free roam again (a fresh car).
    void load() {
        car = loadFreeRoamForKeys();
        ASSERT_TRUE(car);
        v = car->getComponent<VehicleController>();
        rb = car->getComponent<Rigidbody>();
        ASSERT_TRUE(v && rb);
    }
    void TearDown() override {
        Input::reset();
        ShippedScenesTest::TearDown();
    }
    Object* car = nullptr;
    VehicleController* v = nullptr;
    Rigidbody* rb = nullptr;
};

}  // namespace kerb::test
