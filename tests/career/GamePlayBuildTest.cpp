// "GamePlay" builds the level it plays: the chosen career or bus level, the driven vehicle and
// the running family; every other level, vehicle and family waits unbuilt, and each of them
// builds cleanly when it is wanted.
#include <gtest/gtest.h>

#include <functional>

#include "../platform/core/CoreFixture.h"
#include "platform/core/SceneLoader.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

class GamePlayBuildTest : public ShippedScenesTest {
protected:
    static std::vector<bool> awaiting(const char* path) {
        std::vector<bool> out;
        Object* o = world().findByPath(path);
        if (o)
            for (Object* c : o->children()) out.push_back(c->awaitingBuild());
        return out;
    }
    static std::vector<bool> allBut(size_t n, int built) {
        std::vector<bool> v(n, true);
        if (built >= 0 && static_cast<size_t>(built) < n) v[static_cast<size_t>(built)] = false;
        return v;
    }
};

TEST_F(GamePlayBuildTest, OnlyTheChosenLevelVehicleAndFamilyAreBuilt) {
    struct Case {
        const char* family;
        int mode, level, vehicle;
    };
    for (const Case c : {Case{"main", 1, 1, 1}, Case{"main", 1, 4, 3}, Case{"main", 1, 10, 6}, Case{"main", 2, 1, 2},
                         Case{"city", 1, 1, 1}, Case{"city", 1, 7, 4}}) {
        SCOPED_TRACE(std::string(c.family) + " mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        const bool city = std::string(c.family) == "city";
        keys::modeSelect.write(c.mode);
        keys::Level.write(c.level);
        keys::CurrentLevel.write(c.level);
        keys::Vehicle.write(c.vehicle);
        keys::SelectedBus.write(c.vehicle);
        keys::info.write(1);
        SceneManager::get().setFamily(c.family);
        Log::clear();
        ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
        frames(2);
        EXPECT_EQ(world().findByPath("City")->awaitingBuild(), !city);
        EXPECT_EQ(world().findByPath("env2")->awaitingBuild(), city || c.mode != 2);
        if (city) {
            EXPECT_EQ(awaiting("City/Levels"), allBut(10, c.level - 1));
            EXPECT_EQ(awaiting("City/Cars"), allBut(5, c.vehicle - 1));
            EXPECT_EQ(awaiting("Routes"), allBut(10, -1));
        } else {
            EXPECT_EQ(awaiting("Routes"), allBut(10, c.mode == 1 ? c.level - 1 : -1));
            EXPECT_EQ(awaiting("Cars"), allBut(6, c.vehicle - 1));
        }
        EXPECT_TRUE(Log::captured().empty()) << Log::captured().front();
    }
}

// Whatever the run chose, every entry left waiting builds without a fault.
TEST_F(GamePlayBuildTest, EveryDeferredEntryBuildsCleanly) {
    keys::modeSelect.write(1);
    keys::Level.write(1);
    keys::info.write(1);
    ASSERT_TRUE(SceneManager::get().loadNow("GamePlay").ok());
    frames(1);
    Log::clear();
    int built = 0;
    std::function<void(Object&)> walk = [&](Object& o) {
        if (o.awaitingBuild()) {
            EXPECT_TRUE(buildDeferred(o)) << o.path();
            ++built;
        }
        for (Object* c : std::vector<Object*>(o.children())) walk(*c);
    };
    for (Object* r : std::vector<Object*>(world().roots())) walk(*r);
    EXPECT_EQ(built, 31);  // nine career levels, five cars, free driving, the bus family, its ten levels, five buses
    EXPECT_TRUE(Log::captured().empty()) << Log::captured().front();
}

}  // namespace
}  // namespace kerb::test
