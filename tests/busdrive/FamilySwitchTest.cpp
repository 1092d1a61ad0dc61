// "GamePlay" plays the family of screens that loaded it: the career HUD after the main flow's
// scenes, the bus HUD after the bus family's, and a restart or the next level keeps it.
#include "../platform/core/CoreFixture.h"
#include "busdrive/FamilySwitch.h"
#include "busdrive/GameplayScript.h"
#include "career/HudCameraScript.h"
#include "platform/store/Store.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class FamilySwitchTest : public ShippedScenesTest {
protected:
    static Object* root(const char* name) {
        for (Object* o : World::get().roots())
            if (o->name() == name) return o;
        return nullptr;
    }
};

TEST_F(FamilySwitchTest, GamePlayTakesTheFamilyOfTheSceneBeforeItAndKeepsItOnRestart) {
    struct Case {
        std::vector<const char*> before;  // scenes loaded before "GamePlay", in order
        bool city;
    };
    const Case cases[] = {
        {{}, false},                               // started straight in: the main flow
        {{"Main Menu"}, false},
        {{"MainMenu"}, true},
        {{"BusSelection"}, true},
        {{"MainMenu", "GamePlay"}, true},          // restart, or the next level
        {{"Main Menu", "GamePlay", "GamePlay"}, false},
        {{"MainMenu", "GamePlay", "Game Over"}, false},
        {{"Main Menu", "GamePlay", "LevelSelection"}, true},
    };
    for (const Case& c : cases) {
        World::get().reset();
        SceneManager::get().reset();
        ASSERT_TRUE(SceneManager::get().loadCatalogue());
        Store::instance().clearMemory();
        for (const char* s : c.before) ASSERT_TRUE(SceneManager::get().loadNow(s).ok()) << s;
        ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
        frames(2);
        SCOPED_TRACE(c.before.empty() ? "(none)" : c.before.back());
        ASSERT_NE(root("City"), nullptr);
        EXPECT_EQ(root("City")->activeSelf(), c.city);
        EXPECT_EQ(root("CareerHUD")->activeSelf(), !c.city);
        EXPECT_EQ(root("Cars")->activeSelf(), !c.city);
        EXPECT_EQ(World::get().findComponent<GameplayScript>() != nullptr, c.city);
        EXPECT_EQ(World::get().findComponent<HudCameraScript>() != nullptr, !c.city);
        // The other family's components never ran: the career HUD would have set the flag it
        // shares with the bus HUD, and the bus HUD would have frozen time.
        EXPECT_EQ(Time::timeScale() == 0.f, c.city);
        EXPECT_EQ(World::get().find("Cars")->childCount(), c.city ? 5u : 6u);
    }
}

}  // namespace
}  // namespace kerb::test
