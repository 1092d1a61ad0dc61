/*
 * Plays the splash, loading, menu and result scenes by stepping frames, and checks what the scene
 * manager reports after each step. A scene change shows first as pending and becomes the active
 * scene some frames later, so the timing tests look for the request and the arrival separately.
 * The service test compares pointers taken at the splash with those found after several loads. The
 * last test walks the catalogue itself and builds each scene it lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "MenuFixture.h"
#include "menus/MainMenu.h"
#include "menus/SceneNames.h"
#include "platform/audio/AudioSource.h"
#include "platform/services/Notifications.h"
#include "services/AchievementsLeaderboard.h"
#include "services/AdsManager.h"

namespace kerb::test {
namespace {

class SplashTest : public MenuTest {};

TEST_F(SplashTest, RequestsTheMainMenuAtThreeAndAHalfSecondsAndNotBefore) {
    open("Splash");
    EXPECT_EQ(Application::sleepTimeout(), SleepTimeout::Never);
    const double begun = Time::time();
    // Half a 60 fps frame is taken off the limit so that rounding in the summed time cannot add a
    // pass. The last check falls at 209 frames (3.483 s) and the loop ends at 210 frames (3.5 s).
    while (Time::time() - begun < 3.5 - 1.0 / 120.0) {
        ASSERT_FALSE(SceneManager::get().changePending()) << "at " << Time::time() - begun << " s";
        frames(1);
    }
    frames(1);
    EXPECT_TRUE(SceneManager::get().changePending());
    EXPECT_EQ(SceneManager::get().activeScene(), "Splash");  // the splash stays up while it loads
    // The load may take several frames. The cap of 10 turns a load that never ends into a failed
    // expectation instead of a hang.
    for (int i = 0; i < 10 && SceneManager::get().activeScene() != "Main Menu"; ++i) frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "Main Menu");
    // The asynchronous load builds the whole scene, prefabs included.
    EXPECT_NE(world().findComponent<MainMenu>(), nullptr);
    EXPECT_NE(world().findByPath("Canvas/LevelPanel/Page2/Level10/Lock"), nullptr);
}

TEST_F(SplashTest, ServiceObjectsStartAtTheSplashAndOutliveEveryReturnToTheMenu) {
    // The notification list is shared by the whole process and the fixture does not clear it, so
    // entries left by another test would spoil the count of 1.
    Notifications::instance().cancelAll();
    open("Splash");
    frames(1);
    ASSERT_EQ(Notifications::instance().pending().size(), 1u);  // the reminder
    AdsManager* ads = AdsManager::Instance.get();
    AchievementsLeaderboard* services = AchievementsLeaderboard::Instance.get();
    ASSERT_TRUE(ads && services);
    for (int round = 0; round < 3; ++round) {
        open("Main Menu");
        open("Game Over");
        open("Main Menu");
    }
    EXPECT_EQ(AdsManager::Instance.get(), ads);
    EXPECT_EQ(AchievementsLeaderboard::Instance.get(), services);
    EXPECT_EQ(world().findComponents<AdsManager>().size(), 1u);
    EXPECT_EQ(world().findComponents<AchievementsLeaderboard>().size(), 1u);
    EXPECT_EQ(Notifications::instance().pending().size(), 1u);  // not cancelled by the returns
    Notifications::instance().cancelAll();
}

TEST_F(SplashTest, LoadingSceneStartsItsSoundAtOnceAndRequestsTheSecondMenuLater) {
    open("Loading");
    auto* sound = at("SplashSound")->getComponent<AudioSource>();
    ASSERT_TRUE(sound);
    EXPECT_TRUE(sound->isPlaying());
    // With the 0.1 s below, this brackets the request: not pending at 2.45 s, and the menu reached
    // within 10 frames of 2.55 s.
    runFor(2.45);
    EXPECT_FALSE(SceneManager::get().changePending());
    runFor(0.1);
    for (int i = 0; i < 10 && SceneManager::get().activeScene() != "MainMenu"; ++i) frames(1);
    EXPECT_EQ(SceneManager::get().activeScene(), "MainMenu");
}

TEST_F(SplashTest, CatalogueStartsAtTheSplashAndEverySceneBuilds) {
    ASSERT_TRUE(SceneManager::get().loadCatalogue());
    const auto& list = SceneManager::get().catalogue();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().name, std::string(scenes::Splash));
    const std::string inOrder[] = {"Splash", "Main Menu", "GamePlay", "Game Over", "FreeMode", "Loading",
                                   "MainMenu", "LevelSelection", "Environment Selection", "BusSelection"};
    // Only the relative order counts, so other scenes may stand between these. A missing name
    // leaves this value alone and does not cause a second failure for the next name.
    int previous = -1;
    for (const auto& name : inOrder) {
        const int i = SceneManager::get().indexOf(name);
        EXPECT_GE(i, 0) << "catalogue lacks " << name;
        if (i < 0) continue;
        EXPECT_GT(i, previous) << name << " is out of order";
        previous = i;
    }
    std::set<std::string> names;
    for (const auto& e : list) {
        EXPECT_TRUE(names.insert(e.name).second) << "listed twice: " << e.name;
        EXPECT_TRUE(std::filesystem::exists(Paths::scenesDir() / e.file)) << e.file;
        EXPECT_TRUE(SceneManager::get().loadNow(e.name).ok()) << e.name;
    }
}

}  // namespace
}  // namespace kerb::test
