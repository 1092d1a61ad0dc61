// The menus of the bus family up to the showroom: main menu, mode panel, environment screen and
// the level list, run from their own scene files.
#include <gtest/gtest.h>

#include <limits>

#include "../menus/MenuFixture.h"
#include "busmenus/BusMenuKit.h"
#include "busmenus/DailyReward.h"
#include "busmenus/GameConstants.h"
#include "busmenus/LevelSelectionScript.h"
#include "busmenus/LevelSelectionScriptScroll.h"
#include "busmenus/MainMenuScriptNew.h"
#include "platform/core/SceneLoader.h"
#include "platform/ui/Image.h"
#include "state/Keys.h"
#include "platform/ui/Slider.h"

namespace kerb::test {
namespace {

// Plays the bus family's menus as a player would: a test opens a scene, presses buttons by their
// path and reads back labels, active panels, stored values and the scene that follows. The main
// menu leads through Play to the level list, or through the mode panel to the showroom, the level
// list or the town screen. The level and the mode pass between screens through the store, while
// the chosen town is a static number. Some changes wait behind a loading bar or a delay, so tests
// either wait with reach() or check at once where the change belongs to the frame of the tap.
const std::string kRate = "Canvas/RateUsDialog";
const std::string kExit = "Canvas/ExitDialog";

// Adds the wait for a scene change to the menu fixture. The limit in reach() is game time, so it
// can end the wait only while the time scale is above zero.
class BusMenusTest : public MenuTest {
protected:
    /// Runs frames until `scene` is the active scene (at most `seconds` of game time).
    static bool reach(const std::string& scene, double seconds = 3.0) {
        const double end = Time::time() + seconds;
        while (SceneManager::get().activeScene() != scene && Time::time() < end) frames(1);
        frames(1);  // the new scene's first frame
        return SceneManager::get().activeScene() == scene;
    }
};

TEST_F(BusMenusTest, MainMenuShowsTheRealCashOfAFreshInstallAndAsksForARatingOnTheThirdVisit) {
    // The stored count starts at 1 and each visit adds one, so six visits leave 7. The dialog
    // comes on every third visit, here 3 and 6, until AlreadyRated is set.
    const bool shown[] = {false, false, true, false, false, true};
    for (int visit = 1; visit <= 6; ++visit) {
        open("MainMenu");
        EXPECT_EQ(label("Canvas/MainPanel/CashBox/CashLabel"), "0") << "visit " << visit;  // as the showroom shows it
        EXPECT_EQ(active(kRate), shown[visit - 1]) << "visit " << visit;
    }
    EXPECT_EQ(pref("ShowRateDialog", 1), 7);

    // Once rated, never again.
    press(kRate + "/Box/LikeButton");
    EXPECT_EQ(pref("AlreadyRated"), 1);
    ASSERT_EQ(Application::openedLinks().size(), 1u);
    EXPECT_EQ(Application::openedLinks()[0], Settings::get().getString("links.store"));
    // Visit 9 would be the next to ask, so the loop has to run that far.
    for (int visit = 7; visit <= 9; ++visit) {
        open("MainMenu");
        EXPECT_FALSE(active(kRate)) << "visit " << visit;
    }
    // A visit count at the limit stays there instead of wrapping.
    keys::ShowRateDialog.write(std::numeric_limits<int>::max());
    open("MainMenu");
    EXPECT_EQ(pref("ShowRateDialog", 1), std::numeric_limits<int>::max());
}

TEST_F(BusMenusTest, MainMenuStartsTimeAgainAndShowsStoredCash) {
    Store::instance().setInt("UserCash", 750);
    Time::setTimeScale(0.f);  // the driving scene's pause menus come back with time stopped
    open("MainMenu");
    EXPECT_EQ(Time::timeScale(), 1.f);
    EXPECT_EQ(label("Canvas/MainPanel/CashBox/CashLabel"), "750");
}

TEST_F(BusMenusTest, OnePressOfTheBackKeyOpensTheQuitDialogOnceWithOneClick) {
    open("MainMenu");
    ASSERT_FALSE(active(kExit));
    const long before = busmenu::clickCount();
    Input::setKey("escape", true);
    frames(5);  // held down: no repeat
    Input::setKey("escape", false);
    frames(1);
    EXPECT_TRUE(active(kExit));
    EXPECT_EQ(busmenu::clickCount() - before, 1);

    press(kExit + "/Box/NoButton");
    EXPECT_FALSE(active(kExit));
    EXPECT_FALSE(Application::quitRequested());
    press("Canvas/MainPanel/QuitButton");  // the button sounds twice: its own click and the dialog's
    EXPECT_TRUE(active(kExit));
    press(kExit + "/Box/YesButton");
    EXPECT_TRUE(Application::quitRequested());
}

// The daily reward along a calendar: one claim a day, the streak growing on days in a row and
// starting again after a gap, after the last day, and from a stored day it cannot be.
TEST_F(BusMenusTest, DailyRewardPaysOnceADayAndGrowsWithTheStreak) {
    int today = 20000;
    // The hook replaces the real calendar and reads the local variable by reference. It is set
    // back to nullptr at the end, since a call after the test would read a variable that is gone.
    DailyReward::calendarForTests = [&] { return today; };
    struct Visit {
        int day;             // calendar day of the visit
        std::string button;  // the claim button's label on opening
        int cashAfter;       // after pressing it (and pressing it again)
    };
    // Streak day n pays 50 x n, from 50 on day 1 to 350 on day 7. Claims on 20000, 20001 and 20002
    // pay 50 + 100 + 150 = 300; 20003 is missed, so 20004 pays 50 again and the cash is 350.
    const Visit visits[] = {
        {20000, "CLAIM 50", 50},     {20000, "CLAIMED", 50},  // once a day
        {20001, "CLAIM 100", 150},   {20002, "CLAIM 150", 300},
        {20004, "CLAIM 50", 350},                             // a day missed: day 1 again
        {20005, "CLAIM 100", 450},   {20006, "CLAIM 150", 600}, {20007, "CLAIM 200", 800},
        {20008, "CLAIM 250", 1050},  {20009, "CLAIM 300", 1350}, {20010, "CLAIM 350", 1700},
        {20011, "CLAIM 50", 1750},                            // after day 7, day 1
        {20009, "CLAIMED", 1750},                             // the clock set back pays nothing
    };
    for (const Visit& v : visits) {
        today = v.day;
        open("MainMenu");
        press("Canvas/MainPanel/DailyButton");
        EXPECT_EQ(label("DailyCanvas/DailyReward/Box/ClaimButton/Label"), v.button) << "day " << v.day;
        press("DailyCanvas/DailyReward/Box/ClaimButton");
        // The second press must pay nothing, because cashAfter holds a single reward.
        press("DailyCanvas/DailyReward/Box/ClaimButton");
        EXPECT_EQ(pref("UserCash"), v.cashAfter) << "day " << v.day;
        EXPECT_EQ(label("Canvas/MainPanel/CashBox/CashLabel"), std::to_string(v.cashAfter)) << "day " << v.day;
        EXPECT_EQ(label("DailyCanvas/DailyReward/Box/ClaimButton/Label"), "CLAIMED");
    }
    // The last claim paid was day 1 of a new streak, on 20011, so day 1 reads as taken and day 2
    // is ahead again with its 100.
    EXPECT_EQ(label("DailyCanvas/DailyReward/Box/Day1/Day"), "TAKEN");
    EXPECT_EQ(label("DailyCanvas/DailyReward/Box/Day2/Day"), "DAY 2");
    EXPECT_EQ(label("DailyCanvas/DailyReward/Box/Day2/Coins"), "100");

    // A stored streak day no streak has starts again at day 1, with one line.
    keys::DailyRewardDay.write(99);
    // A day later than the last claim, so that a claim is open and the label shows which streak
    // day was chosen.
    today = 30000;
    open("MainMenu");
    press("Canvas/MainPanel/DailyButton");
    EXPECT_EQ(label("DailyCanvas/DailyReward/Box/ClaimButton/Label"), "CLAIM 50");
    DailyReward::calendarForTests = nullptr;
}

TEST_F(BusMenusTest, MainMenuPanelsAndLinks) {
    open("MainMenu");
    press("Canvas/MainPanel/DailyButton");
    EXPECT_TRUE(active("DailyCanvas/DailyReward"));
    press("DailyCanvas/DailyReward/Box/CloseButton");
    EXPECT_FALSE(active("DailyCanvas"));
    press("Canvas/MainPanel/PrivacyButton");
    EXPECT_TRUE(active("Canvas/PrivacyPanel"));
    press("Canvas/PrivacyPanel/Box/CloseButton");
    press("Canvas/MainPanel/NewGameButton");
    press("Canvas/MainPanel/MoreGamesButton");
    // The privacy button opens a panel inside the game, so just the two link buttons add entries,
    // in the order pressed.
    ASSERT_EQ(Application::openedLinks().size(), 2u);
    EXPECT_EQ(Application::openedLinks()[0], Settings::get().getString("links.otherGame"));
    EXPECT_EQ(Application::openedLinks()[1], Settings::get().getString("links.developer"));
}

TEST_F(BusMenusTest, PlayShowsTheLoadingBarAndOpensTheLevelList) {
    open("MainMenu");
    press("Canvas/MainPanel/PlayButton");
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    auto* bar = at("Canvas/LoadingPanel/Bar")->getComponent<Slider>();
    float last = bar->value();
    while (SceneManager::get().activeScene() == "MainMenu" && Time::time() < 5.0) {
        frames(1);
        // The bar went away with the old scene, so it must not be read after the change.
        if (SceneManager::get().activeScene() != "MainMenu") break;
        EXPECT_GE(bar->value(), last);
        last = bar->value();
    }
    EXPECT_TRUE(reach("LevelSelection"));
}

// One button of the mode panel, with the value SelectedMode must hold right after the press and
// the scene that follows. For the back button the value reads 0.
struct ModeCase {
    const char* card;
    int mode;
    const char* scene;
};

class ModeChoice : public BusMenusTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeChoice, WritesTheModeBeforeLoadingItsScene) {
    const ModeCase& c = GetParam();
    open("MainMenu");
    press("Canvas/MainPanel/ModesButton");
    ASSERT_TRUE(active("Canvas/ModePanel"));
    press(std::string("Canvas/ModePanel/") + c.card);
    // Read before any wait, so the mode is known to be stored before the next scene can use it.
    EXPECT_EQ(pref("SelectedMode"), c.mode);
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    EXPECT_TRUE(reach(c.scene));
}

INSTANTIATE_TEST_SUITE_P(Cards, ModeChoice,
                         ::testing::Values(ModeCase{"QuickDriveCard", 1, "BusSelection"},
                                           ModeCase{"CareerCard", 2, "LevelSelection"},
                                           ModeCase{"TownTourCard", 1, "Environment Selection"},
                                           ModeCase{"BackButton", 0, "MainMenu"}));

TEST_F(BusMenusTest, LikeOnTheModePanelMarksRatedWithoutAClick) {
    open("MainMenu");
    press("Canvas/MainPanel/ModesButton");
    const long before = busmenu::clickCount();
    press("Canvas/ModePanel/LikeButton");
    EXPECT_EQ(busmenu::clickCount(), before);
    EXPECT_EQ(pref("AlreadyRated"), 1);
    EXPECT_EQ(Application::openedLinks().size(), 1u);
}

TEST_F(BusMenusTest, ChoosingATownKeepsItsNumberAndOpensTheShowroomAtOnce) {
    // The town number is static and outlives scenes, so the test sets it to 1 here and again at
    // the end for the tests that follow.
    GameConstants::enviormentNo = 1;
    open("Environment Selection");
    frames(3);
    press("Canvas/Carousel/Strip/Card3");
    EXPECT_EQ(GameConstants::enviormentNo, 3);
    EXPECT_EQ(SceneManager::get().activeScene(), "BusSelection");  // in the frame of the tap
    open("Environment Selection");
    press("Canvas/TopBar/BackButton");
    EXPECT_EQ(SceneManager::get().activeScene(), "MainMenu");
    EXPECT_EQ(GameConstants::enviormentNo, 3);
    GameConstants::enviormentNo = 1;
}

// ---- the level list ---------------------------------------------------------------------------

std::string levelPath(int n) { return "Canvas/Levels/Level" + std::to_string(n); }

// A stored count of open levels and the number of list buttons it opens. The two differ when
// nothing is stored and when the count passes the ten buttons.
struct UnlockCase {
    int stored;  // "totalLevels"; 0 means absent
    int unlocked;
};

class LevelUnlock : public BusMenusTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(LevelUnlock, UnlocksTheFirstButtonsAndMakesTheHighestTheLevelToPlay) {
    const UnlockCase& c = GetParam();
    if (c.stored) Store::instance().setInt("totalLevels", c.stored);
    open("LevelSelection");
    for (int n = 1; n <= 10; ++n) {
        Button* b = at(levelPath(n))->getComponent<Button>();
        const bool open = n <= c.unlocked;
        EXPECT_EQ(!active(levelPath(n) + "/Lock"), open) << "level " << n;
        EXPECT_EQ(b->interactable, open) << "level " << n;
    }
    // The stored count becomes the level to play unchanged: with 14, all ten buttons are open and
    // CurrentLevel is 14. With nothing stored it is 1.
    EXPECT_EQ(pref("CurrentLevel"), c.stored ? c.stored : 1);
    EXPECT_EQ(pref("SelectedMode"), 2);
    EXPECT_TRUE(logged("here enter"));  // "firsttime" is still 0
}

INSTANTIATE_TEST_SUITE_P(Stored, LevelUnlock,
                         ::testing::Values(UnlockCase{0, 1}, UnlockCase{4, 4}, UnlockCase{10, 10}, UnlockCase{14, 10}));

TEST_F(BusMenusTest, TappingTheThirdLevelStoresItAndOpensTheShowroomATenthOfASecondLater) {
    Store::instance().setInt("totalLevels", 3);
    Store::instance().setInt("firsttime", 1);
    open("LevelSelection");
    EXPECT_FALSE(logged("here enter"));
    press(levelPath(3));
    EXPECT_EQ(pref("CurrentLevel"), 3);
    EXPECT_FALSE(active("Canvas/LoadingPanel"));
    // The two waits stand on either side of the 0.1 s delay: nothing is requested at 0.05 s, and
    // by 0.11 s the change is pending or already done.
    runFor(0.05);
    EXPECT_FALSE(SceneManager::get().changePending());
    runFor(0.06);
    EXPECT_TRUE(SceneManager::get().changePending() || SceneManager::get().activeScene() == "BusSelection");
    EXPECT_TRUE(reach("BusSelection"));
}

TEST_F(BusMenusTest, LockedLevelButtonsDoNothing) {
    open("LevelSelection");
    press(levelPath(2));
    // Three times the delay of an open button, so a load started by this press would show.
    runFor(0.3);
    EXPECT_EQ(pref("CurrentLevel"), 1);
    EXPECT_EQ(SceneManager::get().activeScene(), "LevelSelection");
}

TEST_F(BusMenusTest, ALevelIndexPastTheListFallsBackToLevelOne) {
    open("LevelSelection");
    auto* list = world().findComponent<LevelSelectionScript>();
    // Indexes count from 0, so 9 is the tenth level and 10 the first past the end. The method is
    // called directly with each bad index, which must store level 1 and log a line naming the
    // index.
    for (int bad : {10, 37, -1}) {
        Log::clear();
        list->LevelButtonClicked(bad);
        EXPECT_EQ(pref("CurrentLevel"), 1) << bad;
        EXPECT_TRUE(logged("level button " + std::to_string(bad) + " is out of range 0..9: using the first")) << bad;
    }
}

TEST_F(BusMenusTest, LevelListBackRequestsTheMenuTwiceBehindTheBar) {
    open("LevelSelection");
    press("Canvas/TopBar/BackButton");
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    EXPECT_TRUE(reach("MainMenu"));
}

TEST_F(BusMenusTest, ScrollListStoresTheLevelAndGoesToTheEnvironmentScreenAtOnce) {
    // A small scene built from text instead of a scene file. The Loading image starts disabled so
    // that the click can be seen to enable it.
    auto b = SceneBuild::fromText(R"({"objects": [
      {"name": "List", "components": [{"type": "LevelSelectionScriptScroll"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Loading", "components": [{"type": "RectTransform"}, {"type": "Image", "enabled": false}]}]}]})",
                                  "scroll list");
    ASSERT_TRUE(b->run()) << b->error();
    b->commit();
    Time::setTimeScale(0.f);
    frames(1);
    EXPECT_EQ(Time::timeScale(), 1.f);
    auto* list = world().findComponent<LevelSelectionScriptScroll>();
    // Index 4 is the fifth level, so CurrentLevel becomes 5.
    list->LevelButtonClicked(4);
    EXPECT_EQ(pref("CurrentLevel"), 5);
    EXPECT_TRUE(at("Canvas/Loading")->getComponent<Image>()->enabled());
    frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "Environment Selection");
    // The list belonged to the scene just left, so the pointer is dropped.
    list = nullptr;
    open("MainMenu");
}

}  // namespace
}  // namespace kerb::test
