#include <gtest/gtest.h>

#include <cmath>

#include "../platform/core/CoreFixture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "world/SteeringWheel.h"

namespace kerb::test {
namespace {

// Stands where the vehicle's input component sits: takes "SetSteerInput" like it does.
class SteerProbe : public Component {
public:
    float last = -99.f;
    int calls = 0;
    void SetSteerInput(float v) {
        last = v;
        ++calls;
    }
    static void describe(TypeBuilder<SteerProbe>& t) { t.method("SetSteerInput", &SteerProbe::SetSteerInput); }
};

class SteeringWheelTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        TypeRegistry::instance().add<SteerProbe>("SteerProbe");
        Object* canvas = world().createObject("Canvas");
        canvas->addComponent<Canvas>();
        picture = world().createObject("Wheel", canvas);
        picture->addComponent<RectTransform>()->sizeDelta = vec2(200.f, 200.f);
        Object* input = world().createObject("Input");
        probe = input->addComponent<SteerProbe>();
        wheel = world().createObject("Controls")->addComponent<SteeringWheel>();
        wheel->UI_Element = picture->addComponent<Image>();
        wheel->InputController = input;
        frames(1);
        c = wheel->centerPoint;
    }
    // A point at `deg` clockwise from straight up, `r` pixels from the centre.
    vec2 at(float deg, float r = 100.f) const {
        const float a = glm::radians(deg);
        return c + r * vec2(std::sin(a), std::cos(a));
    }
    Object* picture = nullptr;
    SteerProbe* probe = nullptr;
    SteeringWheel* wheel = nullptr;
    vec2 c{0.f};
};

TEST_F(SteeringWheelTest, RegistersItsHandlersAndFindsThePictureCentre) {
    auto* trigger = picture->getComponent<EventTrigger>();
    ASSERT_TRUE(trigger);
    ASSERT_EQ(trigger->triggers.size(), 3u);
    EXPECT_EQ(trigger->triggers[0].eventID, EventTriggerType::PointerDown);
    EXPECT_EQ(trigger->triggers[1].eventID, EventTriggerType::Drag);
    EXPECT_EQ(trigger->triggers[2].eventID, EventTriggerType::PointerUp);
    const vec2 mid = picture->getComponent<RectTransform>()->screenCenter();
    EXPECT_NEAR(c.x, mid.x, 1e-3);
    EXPECT_NEAR(c.y, mid.y, 1e-3);

    // The handlers reach the wheel through the trigger.
    PointerEventData e;
    e.position = at(0.f);
    trigger->dispatch(EventTriggerType::PointerDown, e);
    e.position = at(45.f);
    trigger->dispatch(EventTriggerType::Drag, e);
    EXPECT_TRUE(wheel->wheelBeingHeld);
    EXPECT_NEAR(wheel->wheelAngle, 45.f, 1e-3);
    trigger->dispatch(EventTriggerType::PointerUp, e);
    EXPECT_FALSE(wheel->wheelBeingHeld);
}

TEST_F(SteeringWheelTest, ClockwiseFingerTurnsRightAndStopsAtTheLimit) {
    wheel->pressAt(at(0.f));
    for (float d = 10.f; d <= 170.f; d += 10.f) wheel->dragTo(at(d));  // down the right side
    wheel->dragTo(at(180.f) + vec2(1e-3f, 0.f));                         // the bottom, right of centre
    EXPECT_NEAR(wheel->wheelAngle, 180.f, 1e-2);
    for (float d = 190.f; d <= 350.f; d += 10.f) wheel->dragTo(at(d));  // up the left side
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 200.f);
    EXPECT_FLOAT_EQ(wheel->GetClampedValue(), 1.f);

    // Right to left across the top is counter-clockwise: the angle falls.
    wheel->wheelAngle = 0.f;
    wheel->pressAt(at(60.f));
    for (float d = 35.f; d >= -65.f; d -= 25.f) {
        const float before = wheel->wheelAngle;
        wheel->dragTo(at(d));
        EXPECT_LT(wheel->wheelAngle, before) << d;
    }
    EXPECT_LT(wheel->wheelAngle, -90.f);
}

TEST_F(SteeringWheelTest, DeadZoneTracksTheFingerWithoutTurning) {
    wheel->pressAt(c + vec2(5.f, -5.f));           // lands near the centre, lower right
    wheel->dragTo(c + vec2(-10.f, 10.f));          // still inside: no turn, reference follows
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.f);
    wheel->dragTo(at(-45.f, 60.f));                // out along the same upper-left line
    EXPECT_NEAR(wheel->wheelAngle, 0.f, 1e-3);     // no jump
    wheel->dragTo(at(-90.f, 60.f));
    EXPECT_NEAR(wheel->wheelAngle, -45.f, 1e-3);
}

TEST_F(SteeringWheelTest, ReleasedWheelReturnsToCentreAndPushesSteerEveryFrame) {
    wheel->pressAt(at(0.f));
    wheel->dragTo(at(100.f));
    wheel->releaseAt(at(100.f));
    ASSERT_NEAR(wheel->wheelAngle, 100.f, 1e-3);
    frames(1, 0.f);  // frame time 0: no return, the value is still sent
    EXPECT_NEAR(probe->last, 0.5f, 1e-4);
    EXPECT_NEAR(picture->localEulerAngles().z, 360.f - 100.f, 1e-2);  // turned clockwise

    const int before = probe->calls;
    frames(15, 1.f / 60.f);
    EXPECT_NEAR(wheel->wheelAngle, 50.f, 1e-2);
    EXPECT_NEAR(probe->last, 0.25f, 1e-4);
    frames(16, 1.f / 60.f);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.f);
    EXPECT_FLOAT_EQ(probe->last, 0.f);
    EXPECT_EQ(probe->calls, before + 31);

    // At 0.1 s a frame, 15 degrees is inside one frame's 20 degrees: straight to 0.
    wheel->wheelAngle = 15.f;
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.f);
    // Held, the wheel keeps its angle.
    wheel->pressAt(at(0.f));
    wheel->wheelAngle = -30.f;
    frames(5, 0.1f);
    EXPECT_FLOAT_EQ(wheel->wheelAngle, -30.f);
    EXPECT_FLOAT_EQ(probe->last, -0.15f);
}

}  // namespace
}  // namespace kerb::test
