/*
 * Checks what the car's trigger script does when it enters checkpoints, crash zones and other
 * volumes. Entries are delivered directly through the rig's enter helper, so no driving is needed.
 * A counted checkpoint goes through the HUD's route and timer, while a crash stores its result and
 * loads the result scene even without a HUD. Each test calls start first, which builds the HUD
 * before the car.
 */
#include <gtest/gtest.h>

#include "CareerRig.h"
#include "career/LookAtCheckPoint.h"
#include "platform/core/Time.h"

namespace kerb::test {
namespace {

class LookAtCheckPointTest : public CareerTest {
protected:
    // Builds the HUD for the given level and then the car, and runs one frame before the test
    // begins. The log is cleared last, so messages from the start, such as the one for a level
    // that does not exist, are not counted by the tests.
    void start(int level, int checkpoints = 3, int levelCount = 10) {
        keys::modeSelect.write(1);
        keys::Level.write(level);
        keys::info.write(1);
        buildHud(levelCount, checkpoints);
        trigger = make("Car", nullptr, true, "Player")->addComponent<LookAtCheckPoint>();
        frames(1);
        Log::clear();
    }
    // Takes a level number from 1. It reads the rig's list and not the chosen level, so route(1)
    // works even after start(12).
    const LevelInfo& route(int level) const { return hud->levels[level - 1]; }
    LookAtCheckPoint* trigger = nullptr;
};

TEST_F(LookAtCheckPointTest, EachCheckpointAddsThirtySecondsAndRevealsTheNextThenTheEndPoint) {
    start(2);
    EXPECT_EQ(trigger->levelPrefs, 2);
    const LevelInfo& r = route(2);
    const float t0 = hud->mytime;
    for (int i = 0; i < 3; ++i) {
        Object* cp = r.checkPoints[i].get();
        ASSERT_TRUE(cp->activeInHierarchy()) << i;
        enter(trigger, cp->getComponent<Collider>());
        EXPECT_FALSE(cp->activeSelf());
        if (i < 2) { EXPECT_TRUE(r.checkPoints[i + 1].get()->activeSelf()); }
        // The end point may show only after the third checkpoint, so this fails if it is active at
        // i = 0 or 1.
        EXPECT_FALSE(r.EndPoint.get()->activeSelf() && i < 2);
    }
    EXPECT_TRUE(r.EndPoint.get()->activeSelf());
    EXPECT_EQ(trigger->count, 3);
    // Three times 30 seconds. The tolerance is far below one frame, so the timer must gain nothing
    // else.
    EXPECT_NEAR(hud->mytime, t0 + 90.f, 1e-3);
    EXPECT_EQ(Log::captured(), std::vector<std::string>(3, "is triggerd"));

    // The end point is showing: a stray checkpoint volume now changes nothing.
    Object* stray = r.checkPoints[1].get();
    // The volume was switched off when it was counted, so it has to be shown again to act as a
    // stray.
    stray->setActive(true);
    enter(trigger, stray->getComponent<Collider>());
    EXPECT_TRUE(stray->activeSelf());
    EXPECT_EQ(trigger->count, 3);
    EXPECT_NEAR(hud->mytime, t0 + 90.f, 1e-3);
    EXPECT_EQ(Log::captured().size(), 3u);
    frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "");  // nothing ended the level
}

TEST_F(LookAtCheckPointTest, CheckpointsCountByTagNotByIdentityAndOtherTagsAreIgnored) {
    start(1);
    // The third checkpoint is entered first, yet the second is revealed: progress follows the
    // count, not which volume was hit.
    const LevelInfo& r = route(1);
    // Any checkpoint volume entered first reveals the second checkpoint.
    enter(trigger, colliderOf(r.checkPoints[2]));
    EXPECT_TRUE(r.checkPoints[1].get()->activeSelf());
    EXPECT_EQ(trigger->count, 1);

    const float t = hud->mytime;
    // The lower-case "checkpoint" shows that the tag match is case-sensitive.
    for (const char* tag : {"Untagged", "Finish", "Fail", "Player", "checkpoint"})
        enter(trigger, zone(std::string("Z ") + tag, tag));
    EXPECT_EQ(trigger->count, 1);
    EXPECT_FLOAT_EQ(hud->mytime, t);
    frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "");
}

TEST_F(LookAtCheckPointTest, CrashZoneStoresACrashAndLoadsTheResultSceneAtOnce) {
    start(1);
    // Non-zero time and earnings beforehand prove that the crash overwrites them with 0.
    hud->mytime = 500.f;
    keys::Earning.write(150);
    keys::PlayedScene.write("FreeMode");
    enter(trigger, zone("Cliff", "GameOver"));
    EXPECT_EQ(keys::PlayedScene.read(), "GamePlay");
    EXPECT_EQ(Log::captured(), std::vector<std::string>{"okie"});
    EXPECT_EQ(keys::Earning.read(), 0);
    EXPECT_EQ(keys::Time.read(), 0);
    EXPECT_EQ(keys::GameOver.read(), "Crash");
    EXPECT_EQ(keys::CrashReason.read(), "Crashed");
    frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "Game Over");
}

TEST_F(LookAtCheckPointTest, WithoutARouteOrAControllerCheckpointsAreIgnoredButCrashesStillEnd) {
    start(12);  // no such career level
    // Fetched while the HUD exists, because route reads through hud, which is destroyed further
    // down.
    Collider* cp = colliderOf(route(1).checkPoints[0]);
    enter(trigger, cp);
    EXPECT_EQ(trigger->count, 0);
    ASSERT_EQ(Log::captured().size(), 1u);
    EXPECT_NE(Log::captured()[0].find("checkpoint ignored"), std::string::npos);

    world().destroy(hudObject);
    // The destroyed HUD is expected to be gone, and instance null, once this frame has run.
    frames(1);
    ASSERT_EQ(HudCameraScript::instance.get(), nullptr);
    // A valid level number leaves the absent controller as the reason for ignoring the checkpoint.
    trigger->levelPrefs = 1;
    enter(trigger, cp);
    EXPECT_EQ(trigger->count, 0);
    enter(trigger, zone("Cliff", "GameOver"));
    frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "Game Over");
}

// With zero checkpoints no entry could ever reveal the end point, so it must show at once. A stray
// checkpoint volume then adds neither count nor time.
TEST_F(LookAtCheckPointTest, ARouteWithoutCheckpointsShowsItsEndPointFromTheStart) {
    start(1, 0);
    EXPECT_TRUE(route(1).EndPoint.get()->activeInHierarchy());
    const float t = hud->mytime;
    enter(trigger, zone("Stray", "CheckPoint"));
    EXPECT_EQ(trigger->count, 0);
    EXPECT_FLOAT_EQ(hud->mytime, t);
}

}  // namespace
}  // namespace kerb::test
