// The chase camera along a real drive of a city level: the autopilot takes level 2 (street
// grid, buildings and lamp posts close to the road) and in no frame may a solid collider stand
// between the camera and the point it looks at, nor may the camera sit inside one.
#include <gtest/gtest.h>

#include "../platform/core/CoreFixture.h"
#include "platform/automation/Autopilot.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/Store.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class ChaseCameraDriveTest : public ShippedScenesTest {
protected:
    void TearDown() override {
        Autopilot::get().setOn(false);
        ShippedScenesTest::TearDown();
    }

    struct Drive {
        int frames = 0, blocked = 0;
        bool finished = false;
    };
    // Drives level 2 with the autopilot; counts frames whose view line is blocked.
    static Drive drive(float collisionRadius) {
        keys::modeSelect.write(1);
        keys::Level.write(2);
        keys::info.write(1);
        Drive d;
        if (!SceneManager::get().loadNow("GamePlay").ok()) return d;
        frames(2);
        Object* camObj = World::get().find("Main Camera");
        auto* cam = camObj ? camObj->getComponent<VehicleCameraController>() : nullptr;
        if (!cam) return d;
        cam->smoothFollow.collisionRadius = collisionRadius;
        Autopilot::get().setOn(true);
        for (int i = 0; i < 60 * 80 && SceneManager::get().activeScene() == "GamePlay"; ++i) {
            frames(1);
            // The frame may have replaced the scene (the finish): look the camera up again.
            camObj = World::get().find("Main Camera");
            cam = camObj ? camObj->getComponent<VehicleCameraController>() : nullptr;
            if (!cam) break;
            Object* car = cam->target.get();
            if (!car) continue;
            ++d.frames;
            const vec3 pivot = car->position() + vec3(0.f, cam->smoothFollow.viewHeight, 0.f);
            const vec3 way = camObj->position() - pivot;
            const float len = glm::length(way);
            // A ray from the pivot to a little past the camera: a wall between them, or a box
            // the camera is inside, is hit before the ray gets there.
            RaycastHit hit;
            if (len > 0.05f && Physics::raycast(pivot, way, len + 0.1f, hit) && hit.rigidbody != car->getComponent<Rigidbody>())
                ++d.blocked;
        }
        d.finished = SceneManager::get().activeScene() == "Game Over";
        return d;
    }
};

TEST_F(ChaseCameraDriveTest, NeverBehindOrInsideGeometryAlongADriveOfLevel2) {
    const Drive d = drive(SmoothFollowSettings{}.collisionRadius);
    EXPECT_TRUE(d.finished);
    EXPECT_GT(d.frames, 600);
    EXPECT_EQ(d.blocked, 0) << "of " << d.frames << " frames";
}

TEST_F(ChaseCameraDriveTest, BackedUpToABuildingTheCameraComesInFrontOfIt) {
    keys::modeSelect.write(1);
    keys::Level.write(2);
    keys::info.write(1);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(2);
    Object* camObj = World::get().find("Main Camera");
    auto* cam = camObj->getComponent<VehicleCameraController>();
    Object* car = cam->target.get();
    ASSERT_TRUE(car);
    // On the pavement, tail to the wall of the building beside the start, nose to the street.
    for (float radius : {0.f, SmoothFollowSettings{}.collisionRadius}) {
        SCOPED_TRACE(radius);
        cam->smoothFollow.collisionRadius = radius;
        car->setPosition({9.f, 0.6f, -17.f});
        car->setEulerAngles({0.f, -90.f, 0.f});
        car->getComponent<Rigidbody>()->setVelocity(vec3(0.f));
        frames(240);
        const vec3 pivot = car->position() + vec3(0.f, cam->smoothFollow.viewHeight, 0.f);
        const vec3 way = camObj->position() - pivot;
        const bool blocked = Physics::raycast(pivot, way, glm::length(way) + 0.1f);
        EXPECT_EQ(blocked, radius == 0.f) << "camera at " << camObj->position().x << ", " << camObj->position().z;
    }
}

}  // namespace
}  // namespace kerb::test
