/*
 * Checks how an arrow finds its target and turns toward it, on scenes built from bare objects. The
 * fixture cases build an inactive arrow with a child visual, activate it, run frames and measure
 * the heading seen from above. With no target handed over, the component takes the active object
 * tagged EndPoint, and the visual is hidden while there is none. The tilt maths is tested alone
 * through the static tiltedToward, then once more through the component under a camera.
 */
#include <gtest/gtest.h>

#include "FreeModeRig.h"
#include "freemode/FollowTarget.h"

namespace kerb::test {
namespace {

class FollowTargetTest : public FreeModeTest {
protected:
    // Both objects start inactive, so a test can still set a turn, a tilt or a parent before it
    // activates the arrow.
    void build() {
        arrow = make("Arrow", nullptr, false);
        look = make("Look", arrow, false);
        follow = arrow->addComponent<FollowTarget>();
        follow->visual = look;
    }
    // Degrees between the arrow's forward axis and the way to `to`, seen from above.
    float offHeading(vec3 to) const {
        // Height is left out, so a tilted arrow still reads as on course. A way of (30, 0, 30)
        // gives atan2(30, 30), a heading of 45 degrees.
        const vec3 f = arrow->forward();
        const vec3 d = to - arrow->position();
        return std::abs(glm::degrees(std::atan2(f.x, f.z) - std::atan2(d.x, d.z)));
    }
    Object* arrow = nullptr;
    Object* look = nullptr;
    FollowTarget* follow = nullptr;
};

TEST_F(FollowTargetTest, TurnsTowardTheActiveEndPointAndFollowsItsMoves) {
    // Carries the same tag but is inactive, so the tag alone must not be enough to be chosen.
    Object* hidden = make("Old", nullptr, false, "EndPoint");
    Object* end = make("End", nullptr, true, "EndPoint");
    end->setPosition({30.f, 0.f, 30.f});
    build();
    arrow->setActive(true);
    frames(1);
    EXPECT_EQ(follow->target.get(), end);
    EXPECT_NE(follow->target.get(), hidden);
    EXPECT_TRUE(look->activeSelf());
    EXPECT_LT(offHeading(end->position()), 0.01f);
    end->setPosition({-40.f, 2.f, 5.f});
    frames(1);
    EXPECT_LT(offHeading(end->position()), 0.01f);
}

TEST_F(FollowTargetTest, WithoutAnEndPointItKeepsItsTurnHidesAndPicksUpOneRevealedLater) {
    build();
    // A turn other than zero, so that keeping it can be told from resetting it.
    arrow->setEulerAngles({0.f, 45.f, 0.f});
    arrow->setActive(true);
    frames(1);
    EXPECT_FALSE(follow->target);
    EXPECT_FALSE(look->activeSelf());
    EXPECT_NEAR(arrow->eulerAngles().y, 45.f, 1e-3f);

    Object* end = make("End", nullptr, false, "EndPoint");
    end->setPosition({-20.f, 0.f, 0.f});
    end->setActive(true);  // the last checkpoint reveals it
    frames(20);
    EXPECT_EQ(follow->target.get(), end);
    EXPECT_TRUE(look->activeSelf());
    EXPECT_LT(offHeading(end->position()), 0.01f);
}

TEST_F(FollowTargetTest, ATargetHandedOverWithoutAnEndPointShowsTheArrow) {
    build();
    arrow->setActive(true);
    frames(1);
    // Without this check the arrow showing later would prove nothing about the handover.
    ASSERT_FALSE(look->activeSelf());
    Object* waypoint = make("Waypoint");
    waypoint->setPosition({10.f, 0.f, 10.f});
    follow->target = waypoint;  // as the free-roam route does
    frames(1);
    EXPECT_TRUE(look->activeSelf());
    EXPECT_LT(offHeading(waypoint->position()), 0.01f);
}

TEST(FollowTargetTilt, KeepsTheHeadingAndLeansTheFaceTowardTheCamera) {
    // The camera rides behind (-z) and above the arrow; the arrow points four ways.
    const vec3 toCamera(0.f, 2.f, -5.f);
    struct Case {
        const char* way;
        vec3 toTarget;
        float tipRise;  // sign of the tip's height over the tail
    };
    const Case cases[] = {
        {"ahead", {0.f, 3.f, 40.f}, 1.f},
        {"behind", {0.f, -1.f, -40.f}, -1.f},
        {"left", {-40.f, 0.f, 0.f}, 0.f},
        {"right", {25.f, 0.f, 0.f}, 0.f},
    };
    for (const Case& c : cases) {
        const quat q = FollowTarget::tiltedToward(c.toTarget, toCamera, 45.f);
        const vec3 f = q * kForward, face = q * kUp;
        // The wrap matters for the target behind: its heading may come out as 180 or -180, which
        // are the same way but differ by 360.
        EXPECT_NEAR(wrapAngle180(glm::degrees(std::atan2(f.x, f.z) - std::atan2(c.toTarget.x, c.toTarget.z))), 0.f, 0.01f)
            << c.way;
        if (c.tipRise == 0.f) {
            EXPECT_NEAR(f.y, 0.f, 1e-4f) << c.way;
        } else {
            // Multiplying by the sign lets one check serve both ways: a 45 degree lean gives about
            // 0.71 ahead and -0.71 behind.
            EXPECT_GT(f.y * c.tipRise, 0.5f) << c.way;
        }
        // The face turns 45 degrees from straight up toward the camera, seen from above.
        EXPECT_NEAR(glm::dot(face, kUp), std::cos(glm::radians(45.f)), 1e-4f) << c.way;
        // Flattened, the way to the camera is (0, 0, -1). The squares of this part and the upward
        // part add up to 1, so the face has no sideways lean.
        EXPECT_NEAR(glm::dot(face, vec3(0.f, 0.f, -1.f)), std::sin(glm::radians(45.f)), 1e-4f) << c.way;
    }
    // A wild tilt is bounded short of standing the face on edge.
    const vec3 f = FollowTarget::tiltedToward({0.f, 0.f, 40.f}, toCamera, 1e9f) * kForward;
    // The height of a unit forward axis is the sine of its lean, so 0.99 keeps it under about 82
    // degrees.
    EXPECT_TRUE(std::isfinite(f.y));
    EXPECT_LT(f.y, 0.99f);
}

TEST_F(FollowTargetTest, WithATiltItLeansTowardTheCameraItRidesOn) {
    Object* end = make("End", nullptr, true, "EndPoint");
    end->setPosition({0.f, 0.f, 60.f});
    Object* camera = make("Camera", nullptr, true);
    build();
    follow->tilt = 45.f;
    arrow->setParent(camera, false);
    // Puts the camera one metre above and four behind the arrow, with the end point straight
    // ahead.
    arrow->setLocalPosition({0.f, -1.f, 4.f});
    arrow->setActive(true);
    frames(1);
    EXPECT_LT(offHeading(end->position()), 0.01f);
    EXPECT_GT(arrow->forward().y, 0.5f) << "pointing ahead, the tip rises away from the camera";
}

}  // namespace
}  // namespace kerb::test
