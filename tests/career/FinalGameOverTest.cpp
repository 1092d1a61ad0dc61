/*
 * Builds the result screen by hand and checks what it makes of a stored ending. show() writes the
 * ending to the keys, wires the panels and activates the screen, which then credits the earning,
 * unlocks a level, picks its panels and reports to the game services. The tests read the outcome
 * back from the keys, the panels, the log and the list of submissions. Store and services outlive
 * a rebuilt world, so a table of cases has to reset whichever of them its expectations depend on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include <functional>

#include "CareerRig.h"
#include "career/FinalGameOver.h"
#include "platform/services/GameServices.h"
#include "services/AchievementsLeaderboard.h"

namespace kerb::test {
namespace {

// The object pointers belong to the world of the latest show() call; after restartWorld() they are
// stale until show() fills them again.
class FinalGameOverTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        // Reloading empties the list of submissions, so the exact counts in the tests do not
        // include reports from an earlier test.
        GameServices::instance().reload();
    }
    void TearDown() override {
        GameServices::instance().reload();
        CareerTest::TearDown();
    }
    // The result screen after an ending stored as (outcome, earning, time) at `level`.
    // `played` is the driving scene the ending came from ("" as on older saves).
    void show(const char* outcome, int earning, int time, int level, const char* played = "") {
        // The keys have to be in place before the screen is activated below, since it works out
        // the whole result from them.
        keys::GameOver.write(outcome);
        keys::PlayedScene.write(played);
        keys::Earning.write(earning);
        keys::Time.write(time);
        keys::Level.write(level);
        crash = make("crash", nullptr, false);
        complete = make("levelComplete", nullptr, false);
        loading = make("loading", nullptr, false);
        dialog = make("dialog", complete, false);
        // next and timeRow start active, unlike the panels and the dialog, so a test that finds
        // either hidden knows that the screen hid it.
        next = make("next", complete);
        earning_ = make("earningTxt")->addComponent<Text>();
        timeRow = make("timeRow", complete);
        time_ = make("timeTxt", timeRow)->addComponent<Text>();
        title = make("title", complete)->addComponent<Text>();
        // Created inactive so that the references can be set first; activating it at the end
        // starts the screen with all of them in place.
        Object* o = make("GameOver", nullptr, false);
        o->addComponent<AudioSource>()->playOnAwake = false;
        screen = o->addComponent<FinalGameOver>();
        screen->crash = crash;
        screen->levelComplete = complete;
        screen->loading = loading;
        screen->dialog = dialog;
        screen->next = next;
        screen->earningTxt = &earning_->object();
        screen->timeTxt = &time_->object();
        screen->timeRow = timeRow;
        screen->completeTitle = title;
        o->setActive(true);
        frames(1);
    }
    FinalGameOver* screen = nullptr;
    Object *crash = nullptr, *complete = nullptr, *loading = nullptr, *dialog = nullptr, *next = nullptr,
           *timeRow = nullptr;
    Text *earning_ = nullptr, *time_ = nullptr, *title = nullptr;
};

TEST_F(FinalGameOverTest, CompletedFirstLevelCreditsUnlocksAndReportsInOrder) {
    // The service object must exist before the screen comes up, because a request made without it
    // is skipped and the list would stay empty.
    make("Services")->addComponent<AchievementsLeaderboard>();
    keys::UnlockedLevel.write(1);
    show("LevelComplete", 150, 83, 1);
    EXPECT_EQ(keys::TotalEarning.read(), 150);
    EXPECT_EQ(time_->text, " 83 Sec");
    EXPECT_EQ(earning_->text, "150");
    EXPECT_EQ(keys::UnlockedLevel.read(), 2);
    EXPECT_TRUE(complete->activeSelf());
    EXPECT_FALSE(crash->activeSelf());
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_TRUE(next->activeSelf());
    // The order is part of the check: the score goes out first, then the achievement named after
    // the level.
    const auto& subs = GameServices::instance().submissions();
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0].kind, GameServicesSubmission::Kind::Score);
    EXPECT_EQ(subs[0].score, 150);
    EXPECT_EQ(subs[1].kind, GameServicesSubmission::Kind::Achievement);
    EXPECT_EQ(subs[1].id, "Level1");
}

TEST_F(FinalGameOverTest, UnlockRateDialogAndNextButtonFollowTheLevel) {
    struct Case {
        int level, unlocked, rateUs;
        int unlockedAfter;
        bool dialogShown, nextShown;
    };
    // Finishing a level unlocks one more only when it is the highest one unlocked: 3 with 3 gives
    // 4, while 6 with 9 stays at 9. The last career level follows the same rule and stores 11,
    // although there is no such route.
    const Case cases[] = {
        {2, 5, 0, 5, false, true},   // replaying an older level unlocks nothing
        {3, 3, 0, 4, true, true},    // every third level offers the rate dialog
        {6, 9, 0, 9, true, true},
        {9, 9, 1, 10, false, true},  // rated already: never again
        {5, 5, 0, 6, false, true},
        {10, 10, 0, 11, false, false},  // the last level has no next
        {0, 1, 0, 1, false, true},      // no career level stored: no level to rate
    };
    for (const auto& c : cases) {
        restartWorld();
        // restartWorld() keeps the store, so without this the keys written by one row would reach
        // the next.
        Store::instance().clearMemory();
        keys::UnlockedLevel.write(c.unlocked);
        keys::RateUs.write(c.rateUs);
        show("LevelComplete", 150, 40, c.level);
        EXPECT_EQ(keys::UnlockedLevel.read(), c.unlockedAfter) << c.level;
        EXPECT_EQ(dialog->activeSelf(), c.dialogShown) << c.level;
        // Rateus and RateUs are two separate keys that differ only in case. Rateus records that
        // the dialog was shown, while RateUs holds the player's answer and must not change just
        // because the dialog appears.
        EXPECT_EQ(keys::Rateus.read(), c.dialogShown ? 1 : 0) << c.level;
        EXPECT_EQ(keys::RateUs.read(), c.rateUs) << c.level;
        EXPECT_EQ(next->activeSelf(), c.nextShown) << c.level;
    }
}

TEST_F(FinalGameOverTest, CrashAndSkippedOutcomesCreditWhateverEarningIsStored) {
    keys::TotalEarning.write(400);
    show("Crash", 0, 0, 4);
    EXPECT_TRUE(crash->activeSelf());
    EXPECT_FALSE(complete->activeSelf());
    EXPECT_EQ(keys::TotalEarning.read(), 400);
    EXPECT_EQ(time_->text, " 0 Sec");
    // Without the service objects the requests are skipped with a line, not a crash.
    EXPECT_NE(std::find(Log::captured().begin(), Log::captured().end(), "AdsManager is not running; ad request skipped"),
              Log::captured().end());

    // The store is kept on purpose here: the 400 from the first half plus the 150 of the skipped
    // level make the 550 expected below. A skipped level earns its money but shows neither panel
    // and unlocks nothing, even though level 4 is the highest unlocked.
    restartWorld();
    keys::UnlockedLevel.write(4);
    show("LevelSkipped", 150, 83, 4);
    EXPECT_FALSE(crash->activeSelf());
    EXPECT_FALSE(complete->activeSelf());
    EXPECT_EQ(keys::TotalEarning.read(), 550);
    EXPECT_EQ(keys::UnlockedLevel.read(), 4);
}

// A free-roam finish leaves "Level" and "Time" as the last career level had them: the screen
// must not take that level as completed, nor show its time.
TEST_F(FinalGameOverTest, AFreeRoamRunIsNoCareerLevel) {
    // UnlockedLevel is set to the same number, so a career finish would unlock the next level in
    // each round. Level 3 would also bring up the rate dialog and level 10 would hide NEXT, and
    // none of this may happen after free roam.
    for (const int level : {1, 3, 5, 10}) {
        restartWorld();
        Store::instance().clearMemory();
        make("Services")->addComponent<AchievementsLeaderboard>();
        // Needed in each round, since the check below expects exactly one submission.
        GameServices::instance().reload();
        keys::UnlockedLevel.write(level);
        show("LevelComplete", 150, 83, level, "FreeMode");
        EXPECT_EQ(keys::TotalEarning.read(), 150) << level;
        EXPECT_TRUE(complete->activeSelf()) << level;
        EXPECT_EQ(title->text, "RUN COMPLETE") << level;
        EXPECT_FALSE(timeRow->activeSelf()) << level;
        EXPECT_EQ(keys::UnlockedLevel.read(), level) << level;
        EXPECT_FALSE(dialog->activeSelf()) << level;
        EXPECT_EQ(keys::Rateus.read(), 0) << level;
        EXPECT_TRUE(next->activeSelf()) << level;  // NEXT is another run, also after level 10
        const auto& subs = GameServices::instance().submissions();
        ASSERT_EQ(subs.size(), 1u) << level;  // the score only, no level achievement
        EXPECT_EQ(subs[0].kind, GameServicesSubmission::Kind::Score);
    }
    // A career ending after it shows its time again.
    restartWorld();
    show("LevelComplete", 150, 83, 2, "GamePlay");
    EXPECT_TRUE(timeRow->activeSelf());
    EXPECT_EQ(time_->text, " 83 Sec");
}

// The balance starts 100 below the limit, so adding 150 would overflow by 50. The earning is then
// dropped as a whole: the balance is not topped up to the limit.
TEST_F(FinalGameOverTest, ABalanceAtTheIntegerLimitIsKeptRatherThanWrapped) {
    keys::TotalEarning.write(std::numeric_limits<int>::max() - 100);
    show("LevelComplete", 150, 30, 2);
    EXPECT_EQ(keys::TotalEarning.read(), std::numeric_limits<int>::max() - 100);
    EXPECT_NE(std::find(Log::captured().begin(), Log::captured().end(), "TotalEarning is at its limit; earning not added"),
              Log::captured().end());
    EXPECT_TRUE(complete->activeSelf());  // the rest of the screen goes on
}

TEST_F(FinalGameOverTest, ButtonsChangeSceneTwoSecondsLaterAndNextStopsAtTheLastLevel) {
    struct Case {
        // A pointer to the button's method, so that each row can name the button it presses.
        void (FinalGameOver::*press)();
        int level;
        const char* scene;  // "" when nothing loads
        int levelAfter;
        const char* played = "";
    };
    const Case cases[] = {
        {&FinalGameOver::Next, 9, "GamePlay", 10},
        {&FinalGameOver::Next, 10, "", 10},
        {&FinalGameOver::Restart, 4, "GamePlay", 4},
        {&FinalGameOver::mainMenu, 4, "Main Menu", 4},
        {&FinalGameOver::Restart, 4, "GamePlay", 4, "GamePlay"},
        // After free roam both lead to another run; the career level stays as it was.
        {&FinalGameOver::Restart, 4, "FreeMode", 4, "FreeMode"},
        {&FinalGameOver::Next, 4, "FreeMode", 4, "FreeMode"},
        {&FinalGameOver::Next, 10, "FreeMode", 10, "FreeMode"},
        {&FinalGameOver::mainMenu, 4, "Main Menu", 4, "FreeMode"},
    };
    for (const auto& c : cases) {
        restartWorld();
        show("LevelComplete", 150, 30, c.level, c.played);
        std::invoke(c.press, *screen);
        // Read straight after the press: NEXT stores the raised level at once, 9 becoming 10, so
        // the number is in place before the driving scene loads.
        EXPECT_EQ(keys::Level.read(), c.levelAfter);
        EXPECT_EQ(loading->activeSelf(), *c.scene != '\0') << c.scene;
        // At 60 frames a second this is about 1.9 seconds, just short of the delay, so no scene
        // may be active yet. The loop below then allows up to one more second for the load.
        frames(115);
        EXPECT_EQ(SceneManager::get().activeScene(), "");
        // An asynchronous load builds a big scene over several frames.
        for (int i = 0; i < 60 && SceneManager::get().activeScene() != c.scene; ++i) frames(1);
        EXPECT_EQ(SceneManager::get().activeScene(), c.scene) << c.level << " " << c.played;
    }
}

TEST_F(FinalGameOverTest, RateButtonsCloseTheDialogAndOnlyRateNowRemembers) {
    show("LevelComplete", 150, 30, 3);
    ASSERT_TRUE(dialog->activeSelf());
    screen->rateuslater();
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(keys::RateUs.read(), 0);
    EXPECT_EQ(keys::AlreadyRated.read(), 0);
    // Opened again by hand, because the first button closed it and the same screen is used for
    // both.
    dialog->setActive(true);
    screen->rateusnow();
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(keys::RateUs.read(), 1);
    EXPECT_EQ(keys::AlreadyRated.read(), 1);  // the main menus stop asking too
    EXPECT_EQ(keys::Rateus.read(), 1);
}

}  // namespace
}  // namespace kerb::test
