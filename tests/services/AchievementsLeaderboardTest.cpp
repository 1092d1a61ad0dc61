/*
 * Checks how finishing a level turns into a saved score, a leaderboard submission and sometimes an
 * achievement. The tests create the component through bridge() or load it with a scene, drive it
 * through its static entry points or its own methods, then compare the saved Score key, the
 * client's submission list, its overlay and the captured log. The client and the Instance pointer
 * are shared state, so whether a component exists before a call decides if that call does
 * anything.
 */
#include "services/AchievementsLeaderboard.h"

#include <gtest/gtest.h>

#include <limits>

#include "../platform/services/ServicesFixture.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

const std::string kTwiceScene = std::string(KERB_SOURCE_DIR) + "/tests/fixtures/services/services_twice.json";
using Kind = GameServicesSubmission::Kind;

class AchievementsLeaderboardTest : public ServicesTest {
protected:
    static GameServices& client() { return GameServices::instance(); }
    AchievementsLeaderboard& bridge() {
        // Instance is already set when addComponent returns, so the next line can dereference it
        // without running a frame.
        if (!AchievementsLeaderboard::Instance.get()) world().createObject("Games")->addComponent<AchievementsLeaderboard>();
        return *AchievementsLeaderboard::Instance.get();
    }
    // Keeps submission order and leaves out refused entries; a test about refusals has to look at
    // submissions() itself.
    static std::vector<long long> scores() {
        std::vector<long long> out;
        for (const auto& s : client().submissions())
            if (s.kind == Kind::Score && s.accepted) out.push_back(s.score);
        return out;
    }
    static std::vector<std::string> achievements() {
        std::vector<std::string> out;
        for (const auto& s : client().submissions())
            if (s.kind == Kind::Achievement && s.accepted) out.push_back(s.id);
        return out;
    }
    // Matches whole lines over everything captured so far, so the result grows through a test and
    // never covers just the last step.
    static int count(const std::string& line) {
        return static_cast<int>(std::count(Log::captured().begin(), Log::captured().end(), line));
    }
};

TEST_F(AchievementsLeaderboardTest, EachCompletionRaisesAndSubmitsTheRunningScore) {
    bridge();
    for (int i = 0; i < 3; ++i) AchievementsLeaderboard::reportLevelComplete(1);
    EXPECT_EQ(keys::Score.read(), 450);
    // The running total is sent, not the 150 gained: 150, 300, 450. The achievement goes out again
    // with every completion, even once unlocked.
    EXPECT_EQ(scores(), (std::vector<long long>{150, 300, 450}));
    EXPECT_EQ(achievements(), (std::vector<std::string>{"Level1", "Level1", "Level1"}));
    EXPECT_EQ(client().bestScore("Score"), 450);
    EXPECT_TRUE(client().isUnlocked("Level1"));
}

TEST_F(AchievementsLeaderboardTest, OnlyLevelsOneAndFiveUnlockAnAchievement) {
    bridge();
    struct Case {
        int level;
        std::vector<std::string> unlocked;
    } cases[] = {{2, {}}, {3, {}}, {4, {}}, {5, {"Level5"}}, {6, {}}, {10, {}}, {1, {"Level1"}}};
    for (const auto& c : cases) {
        // The single score expected per case relies on this reload emptying the submission list; a
        // fresh sign-in must follow before anything is accepted.
        GameServices::instance().reload();
        // Passes only if login runs its callback before returning, because ok is read straight
        // afterwards.
        ASSERT_TRUE([] { bool ok = false; GameServices::instance().login([&](bool r) { ok = r; }); return ok; }());
        AchievementsLeaderboard::reportLevelComplete(c.level);
        EXPECT_EQ(achievements(), c.unlocked) << "level " << c.level;
        EXPECT_EQ(scores().size(), 1u) << "level " << c.level;
    }
    // Reloading the client leaves the saved score alone, so seven completions add up to 1050.
    EXPECT_EQ(keys::Score.read(), 7 * 150);
}

TEST_F(AchievementsLeaderboardTest, ReenteringItsSceneKeepsOneInstanceAndSignsInAgain) {
    for (int entry = 1; entry <= 3; ++entry) {
        ASSERT_TRUE(SceneManager::get().loadFileNow(kTwiceScene, "Services").ok());
        frames(1);
        ASSERT_EQ(world().findComponents<AchievementsLeaderboard>().size(), 1u);
        EXPECT_EQ(AchievementsLeaderboard::Instance.get()->object().name(), "Games");
        // The log is cumulative: two sign-ins per load give 2, 4, then 6.
        EXPECT_EQ(count("Login success: True"), 2 * entry) << "every copy asks to sign in";
    }
    EXPECT_EQ(AchievementsLeaderboard::Instance.get()->allAchievements, (std::vector<std::string>{"Level1", "Level5"}));
}

TEST_F(AchievementsLeaderboardTest, FailedSignInIsLoggedAndTheScoreStillCounts) {
    // Must be set before bridge(), since creating the component already signs in.
    Settings::get().setBool("services.gameServices.signInAllowed", false);
    bridge();
    EXPECT_EQ(count("Login success: False"), 1);
    AchievementsLeaderboard::reportLevelComplete(1);
    EXPECT_EQ(keys::Score.read(), 150);
    EXPECT_TRUE(scores().empty());
    // Counts the raw list, refused entries included: one score and one achievement.
    ASSERT_EQ(client().submissions().size(), 2u) << "both were still attempted";
}

TEST_F(AchievementsLeaderboardTest, IndexOutsideItsListSubmitsNothingButTheScoreIsRaised) {
    AchievementsLeaderboard& b = bridge();
    // The score is raised although index 1 has no leaderboard; the achievement list has two
    // entries, so 2 is just past its end.
    b.SubmitLeaderboard(1);
    b.SubmitAchievement(2);
    b.SubmitAchievement(-1);
    b.ShowLeaderboard(5);
    EXPECT_EQ(keys::Score.read(), 150);
    EXPECT_TRUE(client().submissions().empty());
    EXPECT_EQ(client().overlay().kind, GameServicesOverlay::Kind::None);
    EXPECT_EQ(count("No leaderboard at index 1"), 1);
    EXPECT_EQ(count("No achievement at index -1"), 1);

    // Adding 150 here would pass the int limit by 50, so the score stays put but is still
    // submitted.
    keys::Score.write(std::numeric_limits<int>::max() - 100);
    b.SubmitLeaderboard(0);
    EXPECT_EQ(keys::Score.read(), std::numeric_limits<int>::max() - 100) << "no overflow past the limit";
    EXPECT_EQ(scores(), std::vector<long long>{std::numeric_limits<int>::max() - 100});
}

TEST_F(AchievementsLeaderboardTest, MenuButtonsOpenTheScreensAndSkipWithoutAnInstance) {
    AchievementsLeaderboard::request(&AchievementsLeaderboard::ShowLeaderboard, 0);
    AchievementsLeaderboard::request(&AchievementsLeaderboard::ShowAchievement);
    AchievementsLeaderboard::reportLevelComplete(1);
    EXPECT_EQ(client().overlay().kind, GameServicesOverlay::Kind::None);
    EXPECT_EQ(keys::Score.read(), 0);
    EXPECT_EQ(count("AchievementsLeaderboard is not running; game services call skipped"), 3);

    bridge();
    AchievementsLeaderboard::request(&AchievementsLeaderboard::ShowLeaderboard, 0);
    EXPECT_EQ(client().overlay().kind, GameServicesOverlay::Kind::Leaderboard);
    EXPECT_EQ(client().overlay().leaderboardId, "Score");
    AchievementsLeaderboard::request(&AchievementsLeaderboard::ShowAchievement);
    EXPECT_EQ(client().overlay().kind, GameServicesOverlay::Kind::Achievements);
}

}  // namespace
}  // namespace kerb::test
