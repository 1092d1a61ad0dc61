/*
 * Walks the main menu scene through the showroom to the mode and level panels by pressing buttons,
 * and checks what Levelselection stores, which locks it shows and when the driving scene loads.
 * Stored preferences carry the state: UnlockedLevel decides which levels are open, Level is the
 * chosen number, and modeSelect goes from 0 on the mode panel to 1 for career or 2 for free
 * driving. Tests that need other values write them to the Store before opening the panels. Loading
 * is delayed, so time is stepped just short of the delay and then past it.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menus/Levelselection.h"

namespace kerb::test {
namespace {

const std::string kLevels = "Canvas/LevelPanel";

class LevelselectionTest : public MenuTest {
protected:
    // Main menu, showroom, confirm vehicle 1: the mode panel.
    void openModePanel() {
        open("Main Menu");
        press("Canvas/MainMenuPanel/PlayButton");
        press("Canvas/VehicleSelectionPanel/SelectButton");
        ASSERT_TRUE(active("Canvas/ModePanel"));
    }
    void openLevelPanel() {
        openModePanel();
        press("Canvas/ModePanel/CareerButton");
        ASSERT_TRUE(active(kLevels));
    }
    // Levels 1 to 5 sit on the first page and higher ones on the second: level(4) is
    // "Canvas/LevelPanel/Page1/Level4", level(10) is "Canvas/LevelPanel/Page2/Level10".
    static std::string level(int n) { return kLevels + (n <= 5 ? "/Page1/Level" : "/Page2/Level") + std::to_string(n); }
    // Reads the lock's own active flag, not that of its parents, so the answer also holds for
    // buttons on a page or panel that is hidden.
    static bool overlay(int n) { return at(level(n))->findChild("Lock")->activeSelf(); }
    static Levelselection& ls() { return *world().findComponent<Levelselection>(); }
    static void tap(int n) { ls().LoadLevel(std::to_string(n)); }
};

TEST_F(LevelselectionTest, FirstUseUnlocksLevelOneOnly) {
    openModePanel();
    EXPECT_EQ(pref("UnlockedLevel"), 1);
    EXPECT_EQ(Store::instance().getString("1", ""), "1 0");
    EXPECT_EQ(pref("modeSelect", -1), 0);
    EXPECT_FALSE(active(kLevels));
    EXPECT_FALSE(active("Canvas/LoadingPanel"));
    EXPECT_FALSE(overlay(1));
    for (int n = 2; n <= 10; ++n) EXPECT_TRUE(overlay(n)) << "level " << n;
    press("Canvas/ModePanel/CareerButton");
    EXPECT_EQ(pref("modeSelect"), 1);
    EXPECT_FALSE(active("Canvas/ModePanel"));
}

TEST_F(LevelselectionTest, AnUnlockedLevelLoadsTheDrivingSceneTwoSecondsLater) {
    Store::instance().setInt("UnlockedLevel", 3);
    openLevelPanel();
    for (int n = 1; n <= 10; ++n) EXPECT_EQ(overlay(n), n > 3) << "level " << n;
    press(level(3));
    EXPECT_EQ(pref("Level"), 3);
    EXPECT_EQ(pref("modeSelect"), 1);
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    EXPECT_FALSE(active("Canvas/LockDialog"));
    runFor(1.95);
    EXPECT_FALSE(SceneManager::get().changePending());
    runFor(0.1);
    // The step that ends the delay may already have carried out the change, so a pending change
    // and the new scene are both accepted here; three more frames settle it.
    EXPECT_TRUE(SceneManager::get().changePending() || SceneManager::get().activeScene() == "GamePlay");
    frames(3);
    EXPECT_EQ(SceneManager::get().activeScene(), "GamePlay");
}

TEST_F(LevelselectionTest, ALockedLevelShowsTheDialogLoadsNothingAndKeepsItsNumber) {
    Store::instance().setInt("UnlockedLevel", 3);
    openLevelPanel();
    press(level(4));
    EXPECT_TRUE(active("Canvas/LockDialog"));
    EXPECT_FALSE(active("Canvas/LoadingPanel"));
    // Level is stored although the press was refused, so a stored Level is no proof that the level
    // is unlocked.
    EXPECT_EQ(pref("Level"), 4);
    runFor(3.0);
    EXPECT_FALSE(SceneManager::get().changePending());
    EXPECT_EQ(SceneManager::get().activeScene(), "Main Menu");
    press("Canvas/LockDialog/Box/OkButton");
    EXPECT_FALSE(active("Canvas/LockDialog"));

    // The second page and the close button work the same way.
    press(kLevels + "/NextPageButton");
    EXPECT_TRUE(active(kLevels + "/Page2"));
    EXPECT_FALSE(active(kLevels + "/Page1"));
    EXPECT_TRUE(active(kLevels + "/PrevPageButton"));
    EXPECT_FALSE(active(kLevels + "/NextPageButton"));
    press(level(10));
    EXPECT_EQ(pref("Level"), 10);
    press("Canvas/LockDialog/Box/CloseButton");
    EXPECT_FALSE(active("Canvas/LockDialog"));
    EXPECT_TRUE(active(kLevels));
    press(kLevels + "/PrevPageButton");
    EXPECT_TRUE(active(kLevels + "/Page1"));
    EXPECT_TRUE(active(kLevels + "/NextPageButton"));
}

TEST_F(LevelselectionTest, MoreUnlockedLevelsThanButtonsRemovesEveryOverlay) {
    // One more than the ten buttons: the stored 11 has to clear all the locks and must not be cut
    // down to 10.
    Store::instance().setInt("UnlockedLevel", 11);
    openLevelPanel();
    for (int n = 1; n <= 10; ++n) EXPECT_FALSE(overlay(n)) << "level " << n;
    EXPECT_EQ(pref("UnlockedLevel"), 11);
}

TEST_F(LevelselectionTest, SelectLevelRightAfterOpeningPlaysLevelOne) {
    Store::instance().setInt("UnlockedLevel", 5);
    // This 4 is unlocked and still has to be ignored: with no level button pressed, selectlevel
    // takes 1 and overwrites it.
    Store::instance().setInt("Level", 4);
    openLevelPanel();
    ls().selectlevel();
    EXPECT_EQ(pref("Level"), 1);
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    runFor(2.1);
    frames(3);
    EXPECT_EQ(SceneManager::get().activeScene(), "GamePlay");
}

TEST_F(LevelselectionTest, FreeDrivingLoadsAfterThreeSecondsAndLeavesTheLevel) {
    Store::instance().setInt("Level", 7);
    openModePanel();
    press("Canvas/ModePanel/FreeDriveButton");
    EXPECT_EQ(pref("modeSelect"), 2);
    EXPECT_EQ(pref("Level"), 7);
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    // Free driving waits longer than a career level: at 2.5 s nothing is pending and the mode
    // panel is still up, at 3.05 s the panel is gone.
    runFor(2.5);
    EXPECT_FALSE(SceneManager::get().changePending());
    EXPECT_TRUE(active("Canvas/ModePanel"));
    runFor(0.55);
    EXPECT_FALSE(active("Canvas/ModePanel"));
    frames(3);
    EXPECT_EQ(SceneManager::get().activeScene(), "GamePlay");
    EXPECT_EQ(pref("modeSelect"), 2);
}

TEST_F(LevelselectionTest, ADrivingSceneThatCannotBeLoadedSaysSoAndLeadsBackToTheMenu) {
    // The loading panel cannot come down by itself: the notice over it leads back to the menu,
    // by its button or by Escape.
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "MENU");
        auto scenes = SceneManager::get().catalogue();
        // Pointing the catalogue entry at a file that is not there makes the load fail; the scene
        // keeps its name, which the notice shows in its title.
        scenes[static_cast<size_t>(SceneManager::get().indexOf("GamePlay"))].file = "missing/gameplay.json";
        SceneManager::get().setCatalogue(scenes);
        openLevelPanel();
        // Emptied just before the press so that the count below covers this attempt alone: one log
        // line with the missing path, not one per frame.
        Log::clear();
        press(level(1));
        runFor(2.5);
        EXPECT_EQ(SceneManager::get().activeScene(), "Main Menu");
        EXPECT_TRUE(active("Canvas/LoadingPanel"));
        ASSERT_TRUE(active("AdOverlay/LoadFailed"));
        EXPECT_EQ(label("AdOverlay/LoadFailed/Box/Title"), "Could not open GamePlay");
        EXPECT_EQ(label("AdOverlay/LoadFailed/Box/BackButton/Label"), "MENU");
        int lines = 0;
        for (const std::string& l : Log::captured()) lines += l.find("missing/gameplay.json") != std::string::npos;
        EXPECT_EQ(lines, 1);
        if (byKey) {
            // Held for one frame and then released, because the main menu shows its quit dialog
            // while Escape is down.
            Input::setKey("escape", true);
            frames(1);
            Input::setKey("escape", false);
        } else {
            press("AdOverlay/LoadFailed/Box/BackButton");
        }
        frames(2);
        EXPECT_FALSE(SceneManager::get().loadFailure());
        EXPECT_FALSE(active("AdOverlay/LoadFailed"));
        EXPECT_FALSE(active("Canvas/LoadingPanel")) << "the menu again, as it starts";
        EXPECT_TRUE(active("Canvas/MainMenuPanel"));
    }
}

TEST_F(LevelselectionTest, GoingBackToTheShowroomAndReturningResetsTheMode) {
    openLevelPanel();
    press(kLevels + "/BackButton");
    EXPECT_TRUE(active("Canvas/ModePanel"));
    // Going back one panel keeps the mode; it is coming in from the showroom that sets it to 0
    // again.
    EXPECT_EQ(pref("modeSelect"), 1);
    press("Canvas/ModePanel/BackButton");
    EXPECT_TRUE(active("Canvas/VehicleSelectionPanel"));
    EXPECT_TRUE(active("Showroom"));
    EXPECT_FALSE(active("LevelSelectionScript"));
    press("Canvas/VehicleSelectionPanel/SelectButton");
    EXPECT_EQ(pref("modeSelect", -1), 0);
    EXPECT_TRUE(active("Canvas/ModePanel"));
}

TEST_F(LevelselectionTest, ALevelArgumentThatIsNotANumberChangesNothing) {
    openLevelPanel();
    // "3a" is refused although it starts with a digit, so the whole text has to be a number; 0 and
    // -1 are numbers but not levels, and 99999999999 is beyond a 32-bit int, which ends at
    // 2147483647.
    for (const char* bad : {"", "two", "3a", "-1", "0", "99999999999"}) {
        Log::clear();
        ls().LoadLevel(bad);
        EXPECT_TRUE(logged(std::string("level button argument is not a level number: \"") + bad + "\"")) << bad;
    }
    EXPECT_EQ(pref("Level", -1), -1);
    EXPECT_FALSE(active("Canvas/LoadingPanel"));
    EXPECT_FALSE(active("Canvas/LockDialog"));
}

TEST_F(LevelselectionTest, PromoBannersOpenTheOtherGames) {
    openModePanel();
    press("Canvas/ModePanel/PromoBanner");
    press("Canvas/ModePanel/CareerButton");
    press(kLevels + "/PromoBanner");
    ASSERT_EQ(Application::openedLinks().size(), 2u);
    EXPECT_NE(Application::openedLinks()[0], Application::openedLinks()[1]);
}

}  // namespace
}  // namespace kerb::test
