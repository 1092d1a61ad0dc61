#pragma once
// The game's one service object for the game-services account: signs in when created, unlocks
// achievements and submits the cumulative "Score" by index into its two lists, and opens the
// achievements and leaderboard screens. Like AdsManager it lives for the whole run, and a later
// copy destroys itself at creation (but still asks to sign in once more).
//
// Other components reach it through Instance and skip quietly when it is absent:
//     AchievementsLeaderboard::request(&AchievementsLeaderboard::ShowLeaderboard, 0);
//     AchievementsLeaderboard::reportLevelComplete(level);   // the result screen
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace kerb {

class AchievementsLeaderboard : public Component {
public:
    /// Index -> achievement id of the game-services client (0 = "Level1", 1 = "Level5").
    std::vector<std::string> allAchievements{"Level1", "Level5"};
    /// Index -> leaderboard id (0 = "Score").
    std::vector<std::string> allLeaderboards{"Score"};

    /// The one live AchievementsLeaderboard; resolves to nullptr when there is none.
    static inline Ref<AchievementsLeaderboard> Instance;

    /// Calls `op` on Instance; with no instance it logs one line and does nothing.
    static void request(void (AchievementsLeaderboard::*op)());
    static void request(void (AchievementsLeaderboard::*op)(int), int index);
    /// What the result screen reports for a completed career level: the score on leaderboard 0,
    /// achievement 0 for level 1 and achievement 1 for level 5. Null-safe like request().
    static void reportLevelComplete(int level);

    void onCreate() override;

    void SubmitAchievement(int achievementID);
    /// Adds 150 to "Score", then submits the new total.
    void SubmitLeaderboard(int leaderboardID);
    void ShowAchievement();
    void ShowLeaderboard(int leaderboardID);

    /// What each submission adds to the cumulative score.
    static constexpr int kScorePerSubmission = 150;

    static void describe(TypeBuilder<AchievementsLeaderboard>& t);

private:
    // Static: a copy that destroyed itself still gets its line written.
    static void LoginResult(bool success);
};

}  // namespace kerb
