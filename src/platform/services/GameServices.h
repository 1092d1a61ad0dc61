#pragma once
// The local game-services client: one signed-in account on this machine, achievements unlocked
// by id and leaderboards that keep the best score and the history of submissions. The game's ids
// ("Level1", "Score") are mapped to account identifiers by the settings
// (services.gameServices.achievements / .leaderboards); an id the settings do not map is
// refused. State lives in gameservices.json in the save folder (in memory while none is open).
// The achievements and leaderboard screens are overlay state for the UI to draw.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kerb {

struct ScoreEntry {
    long long score = 0;
    long long atUnix = 0;  // wall-clock seconds since the Unix epoch
};

/// One line of an overlay screen.
struct OverlayRow {
    std::string label;
    std::string value;
    bool highlighted = false;  // an unlocked achievement, the player's best score
};

/// The client's screen over the game, if one is open.
struct GameServicesOverlay {
    enum class Kind { None, Achievements, Leaderboard };
    Kind kind = Kind::None;
    std::string leaderboardId;  // the game's id, for a leaderboard screen
    std::string title;
    std::vector<OverlayRow> rows;
};

/// A submission the game made in this run, accepted or not (tests, diagnostics).
struct GameServicesSubmission {
    enum class Kind { Achievement, Score };
    Kind kind;
    std::string id;
    long long score = 0;
    bool accepted = false;
};

class GameServices {
public:
    static GameServices& instance();

    /// Signs the local account in when services.gameServices.signInAllowed (default true)
    /// allows it; `done` learns the result.
    void login(std::function<void(bool)> done);
    bool signedIn() const { return signedIn_; }
    void signOut();
    /// services.gameServices.playerName (default "Player").
    std::string playerName() const;

    /// Unlocks an achievement by the game's id; `done` (optional) learns whether it was taken.
    void submitAchievement(const std::string& id, std::function<void(bool)> done = {});
    /// Submits a score to a leaderboard by the game's id.
    void submitScore(long long score, const std::string& leaderboardId, std::function<void(bool)> done = {});

    /// Opens the achievements screen, or one leaderboard's screen (signed in only).
    void showAchievements();
    void showLeaderboard(const std::string& leaderboardId);
    void closeOverlay();
    const GameServicesOverlay& overlay() const { return overlay_; }

    /// The game's achievement and leaderboard ids the settings know, in settings order.
    std::vector<std::string> achievementIds() const;
    std::vector<std::string> leaderboardIds() const;
    bool isUnlocked(const std::string& achievementId) const;
    /// The best score on a leaderboard (0 when none was submitted) and its history, oldest first.
    long long bestScore(const std::string& leaderboardId) const;
    std::vector<ScoreEntry> history(const std::string& leaderboardId) const;

    const std::vector<GameServicesSubmission>& submissions() const { return submissions_; }

    /// Signs out, closes the overlay, forgets this run's submissions and reads the save
    /// folder's file again (tests, a new run).
    void reload();
    std::filesystem::path filePath() const;
    static constexpr const char* kFileName = "gameservices.json";

private:
    GameServices() = default;
    struct Board {
        long long best = 0;
        bool any = false;
        std::vector<ScoreEntry> history;
    };
    void sync() const;
    void load() const;
    void save() const;
    bool accept(GameServicesSubmission::Kind kind, const std::string& id, long long score, const char* listKey);
    std::vector<OverlayRow> leaderboardRows(const std::string& id) const;

    bool signedIn_ = false;
    GameServicesOverlay overlay_;
    std::vector<GameServicesSubmission> submissions_;
    // Mutable: reads follow the store's save folder and may load its file first.
    mutable std::map<std::string, long long> unlocked_;  // achievement id -> unlock time
    mutable std::map<std::string, Board> boards_;
    mutable bool loaded_ = false;
    mutable std::filesystem::path loadedFrom_;
};

}  // namespace kerb
