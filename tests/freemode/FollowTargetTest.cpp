#include <gtest/gtest.h>

#include "FreeModeRig.h"
#include "freemode/FollowTarget.h"

namespace kerb::test {
namespace {

class FollowTargetTest : public FreeModeTest {
protected:
    void build() {
        arrow = make("Arrow", nullptr, false);
        look = make("Look", arrow, false);
        follow = arrow->addComponent<FollowTarget>();
        follow->visual = look;
    }
    // Degrees between the arrow's forward axis and the way to `to`, seen from above.
    float offHeading(vec3 to) const {
        const vec3 f = arrow->forward();
        const vec3 d = to - arrow->position();
        return std::abs(glm::degrees(std::atan2(f.x, f.z) - std::atan2(d.x, d.z)));
    }
    Object* arrow = nullptr;
    Object* look = nullptr;
    FollowTarget* follow = nullptr;
};

TEST_F(FollowTargetTest, TurnsTowardTheActiveEndPointAndFollowsItsMoves) {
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

}  // namespace
}  // namespace kerb::test
