// The bus level HUD: frozen start, countdown and its fail, the reward counter, the speed label,
// the steering scheme of the driving buttons, and the level list read within its bounds.
#include <gtest/gtest.h>

#include "BusRig.h"
#include "busdrive/ObjectiveDialogScript.h"

namespace kerb::test {
namespace {

// Drives the bus level HUD frame by frame on the hand-built rig and checks what it shows, hides
// and stores. Keys such as the level and the instructions flag are written before buildHud() and
// start(), because the HUD picks its level and opening panel as it begins. The start leaves time
// frozen, so a test that needs a running clock presses the objective's OK or sets the time scale
// and isGameStarted itself. Tests that loop over cases reset the world and empty the level list
// before each rebuild.
class GameplayScriptTest : public BusTest {
protected:
    // Needs buildHud() first, since it uses the ui, objective and gameButtons created there. Added
    // before start(), the dialog becomes active together with the HUD.
    ObjectiveDialogScript* buildObjective() {
        auto* d = ui->addComponent<ObjectiveDialogScript>();
        d->ObjectiveDialog = objective;
        d->gameButtons = gameButtons;
        return d;
    }
};

TEST(BusClockLabel, MinutesThenSecondsWithALeadingZeroUpToNine) {
    // The label drops the fraction and splits the whole seconds by 60: 89.9 becomes 89, which is 1
    // minute and 29 seconds, not 1 : 30.
    const std::pair<float, const char*> cases[] = {
        {89.9f, "1 : 29"}, {5.5f, "0 : 05"}, {75.f, "1 : 15"}, {125.f, "2 : 05"},
        {0.f, "0 : 00"},   {9.99f, "0 : 09"}, {10.f, "0 : 10"}, {600.f, "10 : 00"},
    };
    for (const auto& [t, text] : cases) EXPECT_EQ(GameplayScript::ToMinuteSeconds(t), text) << t;
}

TEST_F(GameplayScriptTest, StartsFrozenBehindTheInstructionsOnceThenTheObjective) {
    keys::CurrentLevel.write(3);
    buildHud();
    start();
    EXPECT_EQ(Time::timeScale(), 0.f);
    EXPECT_TRUE(levels[2]->activeSelf());
    EXPECT_FALSE(levels[0]->activeSelf());
    EXPECT_FALSE(nitro->activeSelf());
    EXPECT_EQ(keys::SelectedMode.read(), keys::SelectedModeKey::stunt);
    EXPECT_TRUE(gpinfo->activeSelf());
    EXPECT_FALSE(objective->activeSelf());
    EXPECT_EQ(keys::info.read(), 1);
    hud->gp();
    EXPECT_FALSE(gpinfo->activeSelf());
    EXPECT_TRUE(objective->activeSelf());

    // A later start goes straight to the objective.
    World::get().reset();
    // These pointers died with the old world, and buildHud() appends to the list and copies all of
    // it to the HUD, so stale entries would come first. The store is kept, so info is still 1 and
    // the instructions are skipped.
    levels.clear();
    buildHud();
    start();
    EXPECT_FALSE(gpinfo->activeSelf());
    EXPECT_TRUE(objective->activeSelf());
}

TEST_F(GameplayScriptTest, OkStartsTheClockAndTheDrivingButtonsComeTenPointTwoSecondsLater) {
    keys::CurrentLevel.write(1);
    keys::info.write(1);
    buildHud(10, 90.f);
    ObjectiveDialogScript* dialog = buildObjective();
    start();
    frames(30);  // frozen: nothing counts
    EXPECT_FLOAT_EQ(hud->currentTime, 90.f);
    dialog->OkButtonClicked();
    EXPECT_EQ(Time::timeScale(), 1.f);
    EXPECT_FALSE(objective->activeSelf());
    EXPECT_TRUE(GameplayScript::isGameStarted);
    frames(1);
    EXPECT_EQ(timeText->text, "1 : 29");
    // With the frame above this makes 607 frames, about 10.12 s since OK; the 9 frames of the next
    // wait bring it to 616, about 10.27 s. The 10.2 s delay ends between the two checks.
    seconds(10.1);
    EXPECT_FALSE(gameButtons->activeSelf());
    seconds(0.15);
    EXPECT_TRUE(gameButtons->activeSelf());
    // "Controls" never written: the left and right buttons, not the wheel.
    EXPECT_TRUE(left->activeSelf());
    EXPECT_TRUE(right->activeSelf());
    EXPECT_FALSE(wheel->activeSelf());
}

TEST_F(GameplayScriptTest, TheClockFailsTheLevelOnTheFirstFrameAtZeroUnlessCompleteOrPaused) {
    struct Case {
        bool completeFirst, paused;
        bool fails;
    };
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        World::get().reset();
        levels.clear();
        keys::info.write(1);
        buildHud(10, 90.f);
        start();
        Time::setTimeScale(1.f);  // as the objective's OK leaves it
        GameplayScript::isGameStarted = true;
        hud->currentTime = 5.6f;
        frames(1);
        EXPECT_EQ(timeText->text, "0 : 05");
        if (c.completeFirst) hud->ShowGameComplete();
        PauseMenuScript::isGamePaused = c.paused;
        // A hair less than one frame, so a single countdown step of 1/60 s ends at about -0.0001.
        // With the pause flag set no step is taken, and the value stays above zero.
        hud->currentTime = 1.f / 60.f - 1e-4f;
        frames(1);  // this frame takes the clock below zero...
        EXPECT_FALSE(failDialog->activeSelf());
        frames(1);  // ...and the next one, the first that finds it there, fails the level
        EXPECT_EQ(failDialog->activeSelf(), c.fails) << c.completeFirst << c.paused;
        if (c.paused) {
            EXPECT_GT(hud->currentTime, 0.f);  // the clock held
        }
        if (c.fails) {
            EXPECT_EQ(gfTime->text, timeText->text);
            EXPECT_FALSE(left->activeSelf());
        }
        PauseMenuScript::isGamePaused = false;
    }
}

TEST_F(GameplayScriptTest, CompletionPaysTwoHundredALevelAndCountsTheRewardOnePerFrame) {
    struct Case {
        int level, cash, total;
        int cashAfter, totalAfter;
    };
    // Level 3 pays 3 x 200, so 500 becomes 1100, and as it was the highest open level totalLevels
    // goes from 3 to 4. Level 2 pays 400 but leaves totalLevels at 5, since later levels are
    // already open.
    for (const Case c : {Case{3, 500, 3, 1100, 4}, Case{2, 0, 5, 400, 5}}) {
        World::get().reset();
        levels.clear();
        Store::instance().clearMemory();
        keys::CurrentLevel.write(c.level);
        keys::UserCash.write(c.cash);
        keys::totalLevels.write(c.total);
        keys::info.write(1);
        buildHud();
        start();
        Time::setTimeScale(1.f);
        GameplayScript::isGameStarted = true;
        frames(1);
        hud->ShowGameComplete();
        EXPECT_EQ(keys::UserCash.read(), c.cashAfter);
        EXPECT_EQ(keys::totalLevels.read(), c.totalAfter);
        EXPECT_TRUE(completeDialog->activeSelf());
        EXPECT_EQ(gcTime->text, timeText->text);
        const int target = c.level * GameplayScript::kRewardPerLevel;
        frames(1);
        EXPECT_EQ(reward->text, "1");
        // For level 3 the target is 600: one frame showed 1, 598 more show 599, and the next shows
        // 600. The 30 extra frames prove that the counter stops there.
        frames(target - 2);
        EXPECT_EQ(reward->text, std::to_string(target - 1));
        frames(1);
        EXPECT_EQ(reward->text, std::to_string(target));
        frames(30);
        EXPECT_EQ(reward->text, std::to_string(target));
        EXPECT_FALSE(hud->game_complete);
    }
}

TEST_F(GameplayScriptTest, SpeedLabelShowsWholeForwardSpeedAndZeroWhenReversing) {
    keys::info.write(1);
    buildHud();
    start();
    for (const auto& [v, text] : {std::pair{12.7f, "12"}, {-4.2f, "0"}, {0.f, "0"}, {-0.5f, "0"}}) {
        keys::BusSpeed.write(v);
        frames(1);
        EXPECT_EQ(speed->text, text) << v;
    }
}

TEST_F(GameplayScriptTest, DrivingButtonsFollowTheSteeringScheme) {
    struct Case {
        int controls;  // 0: never written
        bool left, right, wheel;
    };
    // An absent key behaves like 2. The value 7 matches neither scheme and leaves all three
    // buttons on.
    for (const Case c : {Case{0, true, true, false}, Case{2, true, true, false}, Case{1, false, false, true},
                         Case{7, true, true, true}}) {
        World::get().reset();
        levels.clear();
        Store::instance().clearMemory();
        if (c.controls) keys::Controls.write(c.controls);
        buildHud();
        start();
        hud->ShowGameButtons();
        EXPECT_EQ(left->activeSelf(), c.left) << c.controls;
        EXPECT_EQ(right->activeSelf(), c.right) << c.controls;
        EXPECT_EQ(wheel->activeSelf(), c.wheel) << c.controls;
        hud->HideGameButtons();
        EXPECT_FALSE(left->activeSelf() || right->activeSelf() || wheel->activeSelf());
    }
}

TEST_F(GameplayScriptTest, AStoredLevelOutsideTheListPlaysTheNearestEndAndSaysSo) {
    struct Case {
        int stored;  // -1: never written
        int played;
        bool logged;
    };
    // The rig has ten levels, so 11 plays level 10, while 0 and -5 play level 1. An absent key
    // also plays level 1 and logs the line, so a missing value counts as out of range.
    for (const Case c : {Case{11, 10, true}, Case{0, 1, true}, Case{-5, 1, true}, Case{-1, 1, true}, Case{4, 4, false},
                         Case{10, 10, false}}) {
        World::get().reset();
        levels.clear();
        Store::instance().clearMemory();
        Log::clear();
        if (c.stored != -1) keys::CurrentLevel.write(c.stored);
        buildHud();
        start();
        EXPECT_EQ(hud->playedLevel(), c.played) << c.stored;
        for (size_t k = 0; k < levels.size(); ++k) EXPECT_EQ(levels[k]->activeSelf(), static_cast<int>(k) + 1 == c.played);
        size_t lines = 0;
        for (const auto& l : Log::captured()) lines += l.find("CurrentLevel") != std::string::npos;
        EXPECT_EQ(lines, c.logged ? 1u : 0u) << c.stored;
    }
}

TEST_F(GameplayScriptTest, EachLevelMayCarryItsOwnTimeLimit) {
    keys::CurrentLevel.write(2);
    keys::info.write(1);
    buildHud(3, 90.f);
    // Entry 1 belongs to level 2, so its 150 s replaces the 90 s of LevelTime.
    hud->levelTimes = {60.f, 150.f};
    start();
    EXPECT_FLOAT_EQ(hud->currentTime, 150.f);
    EXPECT_EQ(timeText->text, "2 : 30");
}

}  // namespace
}  // namespace kerb::test
