/*
 * Forwards achievement, leaderboard and sign-in calls to the game-services client, translating
 * list indices into ids first. Static entry points resolve Instance on each call and log a skip
 * when it is empty. Submitting to a leaderboard also raises the stored score, so it is not a plain
 * resend of the current total.
 */
#include "services/AchievementsLeaderboard.h"

#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/services/GameServices.h"
#include "state/Keys.h"

namespace kerb {

namespace {
// Positions in the id lists, not ids themselves: reordering allLeaderboards or allAchievements
// changes what these constants select.
constexpr int kLeaderboardScore = 0;
constexpr int kAchievementLevel1 = 0, kAchievementLevel5 = 1;

// The id at `index`, or nullptr (and one log line) for an index outside the list.
const std::string* at(const std::vector<std::string>& list, int index, const char* what) {
    // The sign is tested first because a negative index cast to size_t would become a huge number.
    // The returned pointer refers into the list and is valid only while that list is unchanged.
    if (index >= 0 && static_cast<size_t>(index) < list.size()) return &list[static_cast<size_t>(index)];
    Log::line(std::string("No ") + what + " at index " + std::to_string(index));
    return nullptr;
}

void skipped() { Log::line("AchievementsLeaderboard is not running; game services call skipped"); }
}  // namespace

void AchievementsLeaderboard::describe(TypeBuilder<AchievementsLeaderboard>& t) {
    t.field("allAchievements", &AchievementsLeaderboard::allAchievements)
        .field("allLeaderboards", &AchievementsLeaderboard::allLeaderboards)
        .method("SubmitAchievement", &AchievementsLeaderboard::SubmitAchievement)
        .method("SubmitLeaderboard", &AchievementsLeaderboard::SubmitLeaderboard)
        .method("ShowAchievement", &AchievementsLeaderboard::ShowAchievement)
        .method("ShowLeaderboard", &AchievementsLeaderboard::ShowLeaderboard);
}

void AchievementsLeaderboard::request(void (AchievementsLeaderboard::*op)()) {
    if (auto* s = Instance.get()) (s->*op)();
    else skipped();
}

void AchievementsLeaderboard::request(void (AchievementsLeaderboard::*op)(int), int index) {
    if (auto* s = Instance.get()) (s->*op)(index);
    else skipped();
}

void AchievementsLeaderboard::reportLevelComplete(int level) {
    auto* s = Instance.get();
    if (!s) return skipped();
    // The score goes out for every level reported, including repeats, so each call adds another
    // kScorePerSubmission. Level 3, for example, raises the score but unlocks no achievement.
    s->SubmitLeaderboard(kLeaderboardScore);
    if (level == 1) s->SubmitAchievement(kAchievementLevel1);
    if (level == 5) s->SubmitAchievement(kAchievementLevel5);
}

void AchievementsLeaderboard::onCreate() {
    AchievementsLeaderboard* live = Instance.get();
    // An empty Instance, or one that already refers to this object, takes the second branch and
    // keeps the object across scene changes.
    if (live && live != this) {
        World::get().destroy(&object());
    } else {
        Instance = this;
        object().keepAcrossScenes();
    }
    GameServices::instance().login(&AchievementsLeaderboard::LoginResult);
}

void AchievementsLeaderboard::LoginResult(bool success) {
    Log::line(std::string("Login success: ") + (success ? "True" : "False"));
}

void AchievementsLeaderboard::SubmitAchievement(int achievementID) {
    if (const std::string* id = at(allAchievements, achievementID, "achievement"))
        GameServices::instance().submitAchievement(*id);
}

void AchievementsLeaderboard::SubmitLeaderboard(int leaderboardID) {
    const int score = keys::Score.read();
    // Compares before adding because signed overflow is undefined. With 150 per submission the
    // highest score still raised is 2147483497; above that the stored score is left alone and
    // still submitted.
    if (score > std::numeric_limits<int>::max() - kScorePerSubmission)
        Log::line("Score is at its limit; not raised");
    else
        keys::Score.write(score + kScorePerSubmission);
    // The score has already been raised here, so an index outside the list still increases the
    // stored total and only the submission is dropped. Reading the key again picks up the new
    // value.
    if (const std::string* id = at(allLeaderboards, leaderboardID, "leaderboard"))
        GameServices::instance().submitScore(keys::Score.read(), *id);
}

void AchievementsLeaderboard::ShowAchievement() { GameServices::instance().showAchievements(); }

void AchievementsLeaderboard::ShowLeaderboard(int leaderboardID) {
    if (const std::string* id = at(allLeaderboards, leaderboardID, "leaderboard"))
        GameServices::instance().showLeaderboard(*id);
}

}  // namespace kerb
