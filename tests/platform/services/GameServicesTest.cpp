/*
 * Checks sign-in, achievements, leaderboards and their overlays through the one shared
 * GameServices object. The ServicesTest fixture maps the ids Level1, Level5 and Score, allows
 * sign-in and supplies a save folder. Sign-in comes first in the tests that submit successfully,
 * because a signed-out client refuses to record anything. restart() reloads the client from the
 * folder, which separates what is saved from what lasts for one run.
 */
#include "platform/services/GameServices.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"

namespace kerb::test {
namespace {

using GameServicesTest = ServicesTest;

GameServices& client() { return GameServices::instance(); }

// Relies on login() running its callback before it returns; a later callback would write to a
// local that no longer exists.
bool signIn() {
    bool result = false;
    client().login([&](bool ok) { result = ok; });
    return result;
}

TEST_F(GameServicesTest, SignInFollowsTheSetting) {
    EXPECT_TRUE(signIn());
    EXPECT_TRUE(client().signedIn());
    // The setting is consulted at each login, and a refused login also ends the session that was
    // open.
    Settings::get().setBool("services.gameServices.signInAllowed", false);
    EXPECT_FALSE(signIn());
    EXPECT_FALSE(client().signedIn());
}

TEST_F(GameServicesTest, AchievementsAndScoresPersistAcrossARestart) {
    ASSERT_TRUE(signIn());
    client().submitAchievement("Level1");
    // A repeated unlock must be harmless.
    client().submitAchievement("Level1");
    for (long long s : {150, 450, 300}) client().submitScore(s, "Score");
    restart();
    EXPECT_FALSE(client().signedIn()) << "a new run signs in again";
    EXPECT_TRUE(client().isUnlocked("Level1"));
    EXPECT_FALSE(client().isUnlocked("Level5"));
    // The best is the maximum, 450, while the history below keeps the order of submission, so its
    // last entry is 300.
    EXPECT_EQ(client().bestScore("Score"), 450);
    const auto h = client().history("Score");
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].score, 150);
    EXPECT_EQ(h[2].score, 300);
    EXPECT_GT(h[2].atUnix, 0);
}

TEST_F(GameServicesTest, RefusesWhenSignedOutOrTheIdIsNotMapped) {
    // The signed-out case has to stay first, since nothing signs out between the cases.
    struct Case {
        bool signedIn;
        const char* id;
    } cases[] = {{false, "Level1"}, {true, "Level9"}};
    for (const auto& c : cases) {
        if (c.signedIn) {
            ASSERT_TRUE(signIn());
        }
        // Starts as true so that a refused achievement shows only if the callback really ran with
        // false.
        bool result = true;
        client().submitAchievement(c.id, [&](bool ok) { result = ok; });
        EXPECT_FALSE(result) << c.id;
        EXPECT_FALSE(client().isUnlocked(c.id)) << c.id;
        client().submitScore(10, c.signedIn ? "Laps" : "Score", [&](bool ok) { result = ok; });
        EXPECT_FALSE(result);
    }
    EXPECT_EQ(client().bestScore("Score"), 0);
    EXPECT_TRUE(client().history("Score").empty());
    client().signOut();
    client().showAchievements();
    EXPECT_EQ(client().overlay().kind, GameServicesOverlay::Kind::None);
}

TEST_F(GameServicesTest, OverlaysListAchievementsAndTheBoard) {
    ASSERT_TRUE(signIn());
    client().submitAchievement("Level5");
    client().showAchievements();
    // A reference, so the checks further down see the overlay change without fetching it again.
    const auto& o = client().overlay();
    ASSERT_EQ(o.kind, GameServicesOverlay::Kind::Achievements);
    // One row for each achievement mapped in the settings, locked ones included.
    ASSERT_EQ(o.rows.size(), 2u);
    EXPECT_EQ(o.rows[0].label, "Level1");
    EXPECT_FALSE(o.rows[0].highlighted);
    EXPECT_EQ(o.rows[1].label, "Level5");
    EXPECT_EQ(o.rows[1].value, "Unlocked");
    EXPECT_EQ(Log::captured().back(), "Achievements screen opened");

    client().submitScore(150, "Score");
    client().showLeaderboard("Score");
    ASSERT_EQ(o.kind, GameServicesOverlay::Kind::Leaderboard);
    EXPECT_EQ(o.leaderboardId, "Score");
    client().submitScore(300, "Score");  // an open board follows new scores
    // Two submitted scores make three rows: the highlighted best on top, then 300 and 150
    // themselves.
    ASSERT_EQ(o.rows.size(), 3u);
    EXPECT_EQ(o.rows[0].value, "300");
    EXPECT_TRUE(o.rows[0].highlighted);
    EXPECT_EQ(o.rows[1].value, "300");
    EXPECT_EQ(o.rows[2].value, "150");
    client().closeOverlay();
    EXPECT_EQ(o.kind, GameServicesOverlay::Kind::None);
}

}  // namespace
}  // namespace kerb::test
