/*
 * Checks a dashboard that takes its speed from the shared BusSpeed key in the Store. The tests
 * write a speed, run frames so the meter picks it up, then read the label, needle and reverse
 * mark. The label shows the speed's magnitude times 3, cut to a whole number, and the needle turns
 * -2.4 degrees per unit of speed.
 */
#include "world/SpeedMeter.h"

#include <gtest/gtest.h>

#include <limits>

#include "../platform/core/CoreFixture.h"
#include "platform/store/Store.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class SpeedMeterTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The Store is one shared instance, so a speed left by an earlier test could spoil the
        // unwritten-key check.
        Store::instance().clearMemory();
        Object* dash = world().createObject("Dashboard");
        label = world().createObject("Speed", dash)->addComponent<Text>();
        needle = world().createObject("Needle", dash);
        meter = dash->addComponent<SpeedMeter>();
        meter->busSpeedText = label;
        meter->needle = needle;
        mark = world().createObject("Reverse", dash);
        mark->setActive(false);
        meter->reverseMark = mark;
    }
    // A needle turned to -30 can read back as 330, so the angle is wrapped before comparing.
    float needleZ() const { return wrapAngle180(needle->localEulerAngles().z); }
    SpeedMeter* meter = nullptr;
    Text* label = nullptr;
    Object* needle = nullptr;
    Object* mark = nullptr;
};

TEST_F(SpeedMeterTest, FollowsThePublishedSpeed) {
    frames(1);  // never written in this scene
    EXPECT_EQ(label->text, "0");
    EXPECT_NEAR(needleZ(), 0.f, 1e-4f);

    struct Case {
        float published;
        const char* text;
        float angle;
    };
    const Case cases[] = {
        {-12.5f, "37", -30.f},     // reversing shows the same number, with the mark
        {12.5f, "37", -30.f},
        {33.4f, "100", -80.16f},   // 100.2 truncated
        {0.33f, "0", -0.792f},     // 0.99 truncates to 0
        {66.7f, "200", -160.08f},  // past maxAngle, not clamped
    };
    for (const auto& c : cases) {
        keys::BusSpeed.write(c.published);
        frames(1);
        EXPECT_EQ(label->text, c.text) << c.published;
        EXPECT_NEAR(meter->finalAngle, c.angle, 1e-3f) << c.published;
        EXPECT_NEAR(needleZ(), wrapAngle180(c.angle), 1e-2f) << c.published;
        EXPECT_EQ(mark->activeSelf(), c.published < 0.f) << c.published;
    }
}

// The result depends on the previous frame, so the order of the run matters: -0.3 leaves an unlit
// mark off, but keeps it on after -0.6 has lit it. It goes out at -0.05, and -0.4 is then not
// enough to light it again.
TEST_F(SpeedMeterTest, TheReverseMarkComesOnBackingUpAndDoesNotFlickerAtRest) {
    // Published speeds frame after frame, and whether the mark shows after each.
    const std::pair<float, bool> run[] = {{0.f, false},   {-0.3f, false}, {-0.6f, true}, {-0.3f, true},
                                          {-0.05f, false}, {-0.4f, false}, {-3.f, true},  {0.2f, false}};
    for (const auto& [published, shown] : run) {
        keys::BusSpeed.write(published);
        frames(1);
        EXPECT_EQ(mark->activeSelf(), shown) << published;
    }
}

TEST_F(SpeedMeterTest, ANonNumberInTheStoreShowsZeroWithOneLogLine) {
    keys::BusSpeed.write(std::numeric_limits<float>::quiet_NaN());
    frames(3);
    EXPECT_EQ(label->text, "0");
    EXPECT_NEAR(needleZ(), 0.f, 1e-4f);
    // The bad value is met on three frames but reported once.
    EXPECT_EQ(Log::captured().size(), 1u);
    keys::BusSpeed.write(1e30f);  // huge but finite: printed, never cast to an int
    frames(1);
    // 1e30 times 3 is about 3e30, which has 31 digits before the point.
    EXPECT_EQ(label->text.size(), 31u);
}

}  // namespace
}  // namespace kerb::test
