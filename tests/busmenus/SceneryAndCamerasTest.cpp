// The showroom and menu animators and cameras, each on a small fixture.
#include <gtest/gtest.h>

#include "../platform/core/CoreFixture.h"
#include "TestEngine.h"
#include "busmenus/BillBoard.h"
#include "busmenus/MouseOrbitScript.h"
#include "busmenus/Rotater.h"
#include "busmenus/Rotator.h"
#include "busmenus/carrotation.h"
#include "busmenus/lerpcamera.h"
#include "busmenus/rotatecamera.h"
#include "platform/core/Application.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/ui/EventTrigger.h"

namespace kerb::test {
namespace {

class SceneryTest : public CoreTest {
protected:
    // Pointer state is static and would carry over into the next test, so it is reset before the
    // base fixture tears down.
    void TearDown() override {
        Input::reset();
        CoreTest::TearDown();
    }
    // Matches a whole captured line, not a part of one.
    static bool logged(const std::string& line) {
        return std::find(Log::captured().begin(), Log::captured().end(), line) != Log::captured().end();
    }
    // Gives the size in degrees of the whole rotation from start to now, about whatever axis. It
    // equals the yaw only when the object turned purely about y, and it does not tell left from
    // right.
    static float yawTurned(const Object& o, quat start) {
        const quat d = o.rotation() * glm::inverse(start);
        return glm::degrees(glm::angle(d));
    }
};

struct RateCase {
    float fps;
    float degreesPerSecond;
};

class Turntable : public SceneryTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(Turntable, TurnsAFixedAnglePerFrameSoTheRateFollowsTheFrameRate) {
    Object* o = world().createObject("Table");
    o->addComponent<carrotation>()->movingspeed = 2.f;
    // At 60 fps this is 30 frames of 2 degrees, 60 in all; at 30 fps it is 15 frames and 30
    // degrees. Both are half the expected rate per second.
    const int n = static_cast<int>(GetParam().fps / 2);  // half a second
    frames(n, 1.f / GetParam().fps);
    EXPECT_NEAR(o->localEulerAngles().y, GetParam().degreesPerSecond / 2, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, Turntable, ::testing::Values(RateCase{60.f, 120.f}, RateCase{30.f, 60.f}));

TEST_F(SceneryTest, RotaterSpinsOnlyWhileThePointerMoves) {
    Object* bus = world().createObject("Bus");
    auto* rb = bus->addComponent<Rigidbody>();
    rb->useGravity = false;
    bus->addComponent<BoxCollider>();
    auto* spin = bus->addComponent<Rotater>();
    spin->rotationSpeed = 300.f;
    // Sets a starting position and lets a frame take it in, so the next frame sees a move of
    // exactly 64 px.
    Input::pointerMove(0, vec2(400.f, 300.f));
    frames(1);
    Input::pointerMove(0, vec2(464.f, 300.f));  // 64 px right: 5 hundredths of a 1280 px screen
    frames(1);
    // 64 / 1280 is 0.05, counted as 5, and -5 * 300 / 60 gives -25. The division by 60 stands for
    // one frame of a sixtieth of a second.
    EXPECT_NEAR(rb->angularVelocity().y, -5.f * 300.f / 60.f, 1e-3f);  // right turns it negative
    EXPECT_TRUE(logged("5"));
    frames(1);  // the pointer rests
    // The spin stops at once instead of dying away, hence the exact comparison with zero.
    EXPECT_EQ(rb->angularVelocity(), vec3(0.f));
}

TEST_F(SceneryTest, RotatorWithAFlatCurveKeepsTheYawButLevelsTheObject) {
    Object* o = world().createObject("Sign");
    o->setEulerAngles(vec3(20.f, 70.f, 10.f));
    o->addComponent<Rotator>()->speed = 5.f;  // the curve is 0 everywhere
    frames(1);
    const vec3 e = o->eulerAngles();
    EXPECT_NEAR(e.y, 70.f, 1e-3f);
    // An angle a hair below zero may read as nearly 360, so the distance to zero is taken the
    // shorter way round.
    EXPECT_NEAR(std::min(e.x, 360.f - e.x), 0.f, 1e-3f);
    EXPECT_NEAR(std::min(e.z, 360.f - e.z), 0.f, 1e-3f);
}

TEST_F(SceneryTest, RotatorAdvancesTheYawByCurveTimesSpeedEachFrame) {
    Object* o = world().createObject("Beacon");
    auto* r = o->addComponent<Rotator>();
    // Two equal keys hold the curve at 1 between them. Each frame then adds 1 * 3 degrees, with no
    // scaling by frame time, so ten frames make 30.
    r->curve.addKey(0.f, 1.f);
    r->curve.addKey(10.f, 1.f);
    r->speed = 3.f;
    frames(10);
    EXPECT_NEAR(o->eulerAngles().y, 30.f, 1e-3f);
}

TEST_F(SceneryTest, BillBoardFacesTheWayTheCameraDoesAndStaysPutWithoutOne) {
    Object* sign = world().createObject("Sign");
    sign->setEulerAngles(vec3(0.f, 15.f, 0.f));
    sign->addComponent<BillBoard>();
    frames(1);
    EXPECT_NEAR(sign->eulerAngles().y, 15.f, 1e-3f);
    // The camera appears only after the sign has already run a frame, so the sign has to cope with
    // finding it late.
    Object* cam = world().createObject("Cam");
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    cam->setEulerAngles(vec3(10.f, 120.f, 0.f));
    frames(1);
    // Compares the full rotations, so the sign must take on the camera's pitch of 10 as well as
    // its yaw of 120.
    EXPECT_LT(yawTurned(*sign, cam->rotation()), 1e-2f);
}

// ---- cameras ----------------------------------------------------------------------------------

TEST_F(SceneryTest, OrbitPitchIsHeldWithinItsLimits) {
    struct {
        float in, out;
    } cases[] = {{90.f, 80.f}, {-30.f, -20.f}, {370.f, 10.f}, {-380.f, -20.f}, {-350.f, -20.f}, {45.f, 45.f}};
    // 370 loses a full turn and becomes 10; -380 gains one and becomes -20. -350 is less than a
    // full turn, so it is not wrapped to 10 but clamped straight to -20.
    for (auto c : cases) EXPECT_EQ(MouseOrbitScript::clampAngle(c.in, -20.f, 80.f), c.out) << c.in;
}

// Orbit camera rig. Call build() first; area stays null when it is built without a drag area, and
// drag() then sends no event.
class OrbitTest : public SceneryTest {
protected:
    void build(bool withDragArea) {
        target = world().createObject("Target");
        cam = world().createObject("Cam");
        // The pitch is set before the orbit script is added, because the script takes its starting
        // angles from the camera; the first test expects y to begin at 20.
        cam->setEulerAngles(vec3(20.f, 0.f, 0.f));
        cam->addComponent<Camera>();
        orbit = cam->addComponent<MouseOrbitScript>();
        orbit->target = target;
        if (withDragArea) area = world().createObject("DragArea")->addComponent<EventTrigger>();
        Input::pointerMove(0, vec2(640.f, 360.f));
        frames(1);
    }
    // Moves the pointer and sends the Drag event before running the frame, so that one frame sees
    // both the movement and the drag. It needs the pointer that build() created.
    void drag(vec2 by) {
        Input::pointerMove(0, Input::pointer(0)->position + by);
        if (area) area->dispatch(EventTriggerType::Drag, PointerEventData{});
        frames(1);
    }
    Object* target = nullptr;
    Object* cam = nullptr;
    MouseOrbitScript* orbit = nullptr;
    EventTrigger* area = nullptr;
};

TEST_F(OrbitTest, DraggingOrbitsAndThePitchNeverLeavesItsLimits) {
    build(true);
    EXPECT_NEAR(orbit->y, 20.f, 1e-3f);
    const float x0 = orbit->x;
    drag(vec2(128.f, 0.f));  // 10 hundredths of the screen width
    EXPECT_TRUE(orbit->isDrag);
    EXPECT_TRUE(logged("Drag"));
    // 10 * 250 * 0.02 makes 50 degrees of yaw for this one drag.
    EXPECT_NEAR(orbit->x - x0, 10.f * 250.f * 0.02f, 1e-3f);
    for (int i = 0; i < 20; ++i) drag(vec2(0.f, 200.f));  // pointer down the screen: pitch rises
    // Exact equality works because the clamp returns the limit itself, however far the drags would
    // have gone.
    EXPECT_EQ(orbit->y, 80.f);
    for (int i = 0; i < 40; ++i) drag(vec2(0.f, -200.f));
    EXPECT_EQ(orbit->y, -20.f);
    area->dispatch(EventTriggerType::EndDrag, PointerEventData{});
    EXPECT_FALSE(orbit->isDrag);
    const float x = orbit->x;
    Input::pointerMove(0, vec2(10.f, 10.f));
    frames(1);
    EXPECT_EQ(orbit->x, x);  // pointer movement without a drag leaves the orbit alone
}

TEST_F(OrbitTest, WithoutADragAreaTheCameraStillGlidesAfterItsTarget) {
    build(false);
    // Lets the glide settle at its distance of 10, so that the movement measured next comes only
    // from the target's jump.
    for (int i = 0; i < 120; ++i) frames(1);
    const vec3 before = cam->position();
    EXPECT_NEAR(glm::length(before - target->position()), 10.f, 1e-2f);
    target->setPosition(vec3(30.f, 0.f, 0.f));
    frames(1);
    const float moved = cam->position().x - before.x;
    EXPECT_GT(moved, 0.f);
    EXPECT_LT(moved, 30.f);  // a glide, not a jump
    // Given enough frames, the glide closes the gap and the camera is back at its distance of 10.
    frames(240);
    EXPECT_NEAR(glm::length(cam->position() - target->position()), 10.f, 1e-2f);
    EXPECT_FALSE(orbit->isDrag);
}

TEST_F(SceneryTest, RotateCameraCirclesTheTargetsStartFacingIt) {
    Object* target = world().createObject("Target");
    target->setPosition(vec3(0.f, 0.f, 10.f));
    Object* cam = world().createObject("Cam");
    cam->addComponent<Camera>();
    cam->addComponent<rotatecamera>()->target = target;
    // Runs one frame before taking the reference, so start and startOffset describe the camera
    // already on its circle.
    frames(1, 1.f / 30.f);
    const quat start = cam->rotation();
    const vec3 startOffset = cam->position() - vec3(0.f, 0.f, 10.f);
    frames(1, 1.f / 30.f);
    // 40 degrees a second over a thirtieth of a second is about 1.33 degrees.
    EXPECT_NEAR(yawTurned(*cam, start), 40.f / 30.f, 1e-3f);
    EXPECT_NEAR(glm::length(cam->position() - vec3(0.f, 0.f, 10.f)), glm::length(startOffset), 1e-4f);
    target->setPosition(vec3(50.f, 0.f, 0.f));  // the circle stays about the starting point
    frames(1, 1.f / 30.f);
    EXPECT_NEAR(glm::length(cam->position() - vec3(0.f, 0.f, 10.f)), glm::length(startOffset), 1e-4f);
    // A dot product above 0.9999 between unit vectors means the view is within about 0.8 degrees
    // of the target's old position, not its new one.
    EXPECT_GT(glm::dot(cam->forward(), glm::normalize(vec3(0.f, 0.f, 10.f) - cam->position())), 0.9999f);
}

TEST_F(SceneryTest, LerpCameraBlendsByRunTime) {
    Object* from = world().createObject("From");
    Object* to = world().createObject("To");
    to->setEulerAngles(vec3(0.f, 90.f, 0.f));
    Object* cam = world().createObject("Cam");
    auto* blend = cam->addComponent<lerpcamera>();
    blend->from = from;
    blend->to = to;
    while (Time::time() < 5.0 - 1e-6) frames(1);
    // Half of the 90 degrees is due after 5 s; the tolerance of half a degree absorbs a frame
    // either way.
    EXPECT_NEAR(yawTurned(*cam, from->rotation()), 45.f, 0.5f);
    while (Time::time() < 12.0) frames(1);
    // By 12 s the blend is over, and the camera must rest on the second rotation without turning
    // past it.
    EXPECT_LT(yawTurned(*cam, to->rotation()), 1e-2f);
}

}  // namespace
}  // namespace kerb::test
