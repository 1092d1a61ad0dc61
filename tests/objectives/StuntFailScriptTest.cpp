/*
 * Sends a car into tagged zones and checks that a fail zone ends the run once, after a delay. The
 * zone first restores the time scale and sets a flag that blocks repeats; the result keys and the
 * scene change follow about a second later.
 */
#include <gtest/gtest.h>

#include "../career/CareerRig.h"
#include "objectives/StuntFailScript.h"
#include "platform/core/Time.h"

namespace kerb::test {
namespace {

class StuntFailScriptTest : public CareerTest {
protected:
    void start() {
        keys::modeSelect.write(1);
        keys::Level.write(1);
        keys::info.write(1);
        buildHud();
        fail = make("Car", nullptr, true, "Player")->addComponent<StuntFailScript>();
        frames(1);
        // Drops the lines written during setup, so tests can compare the whole log.
        Log::clear();
    }
    StuntFailScript* fail = nullptr;
};

TEST_F(StuntFailScriptTest, FailZoneRestoresNormalSpeedAndFailsOneSecondLaterOnce) {
    start();
    Time::setTimeScale(0.2f);  // slow motion
    Collider* drop = zone("Drop", "Fail");
    enter(fail, drop);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.f);
    EXPECT_TRUE(fail->isgamefail);
    enter(fail, drop);
    enter(fail, zone("Drop 2", "Fail"));
    EXPECT_EQ(Log::captured(), std::vector<std::string>{"coming here"});
    // With the 5 frames below this makes 62, or 1.03 s, so the two checks enclose the one-second
    // mark.
    frames(57);  // 0.95 s
    EXPECT_EQ(keys::GameOver.read(), "");
    frames(5);
    EXPECT_EQ(keys::GameOver.read(), "Crash");
    EXPECT_EQ(keys::CrashReason.read(), "FellOff");
    EXPECT_EQ(SceneManager::get().activeScene(), "Game Over");
}

TEST_F(StuntFailScriptTest, OtherTagsAreIgnoredAndAMissingControllerIsOnlyLogged) {
    start();
    // The lower-case "fail" shows that tags are matched by case.
    for (const char* tag : {"Finish", "GameOver", "CheckPoint", "fail"}) enter(fail, zone(tag, tag));
    EXPECT_FALSE(fail->isgamefail);
    world().destroy(hudObject);
    enter(fail, zone("Drop", "Fail"));
    // 70 frames are 1.17 s, enough for the delayed failure to run and find no controller.
    frames(70);
    EXPECT_EQ(SceneManager::get().activeScene(), "");
    EXPECT_EQ(Log::captured().back(), "fail zone: no career controller in this scene");
}

}  // namespace
}  // namespace kerb::test
