/*
 * Keeps achievements and leaderboard scores on the device, in memory and in a JSON file in the
 * save folder. Public calls that need this data begin with sync(), which loads the file on first
 * use or when the save folder has changed. Submissions pass through accept(), which demands a
 * sign-in and an id listed in the settings, and what changes is written back at once by save().
 * The screens are plain rows of text put in overlay_ for other code to draw.
 */
#include "platform/services/GameServices.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/services/ServiceFile.h"

namespace kerb {
using nlohmann::json;

namespace {
// A file with another number is read as empty and replaced at the next save, so raising this
// without converting old files discards the player's progress.
constexpr int kVersion = 1;
// The history is for the leaderboard screen; the oldest go past this so the file stays small.
constexpr size_t kMaxHistory = 100;
constexpr size_t kMaxSubmissions = 256;
constexpr size_t kRecentRows = 10;
// The keys under these two settings are the ids that may be submitted.
constexpr const char* kAchievements = "services.gameServices.achievements";
constexpr const char* kLeaderboards = "services.gameServices.leaderboards";

// Asks the settings on each call, so an id removed from them is refused from then on, though
// progress stored under it stays in the file.
bool mapped(const char* listKey, const std::string& id) {
    const auto ids = Settings::get().keysUnder(listKey);
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A missing key, a fraction such as 3.5 or a number in quotes all give 0. A file without a version
// thus fails the version check.
long long integer(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<long long>() : 0;
}
}  // namespace

GameServices& GameServices::instance() {
    static GameServices g;
    return g;
}

std::filesystem::path GameServices::filePath() const {
    // An empty path means there is no save folder, and save() then leaves the progress in memory
    // only.
    const auto dir = services::saveFolder();
    return dir.empty() ? std::filesystem::path() : dir / kFileName;
}

void GameServices::sync() const {
    // Comparing folders keeps progress loaded from one save folder from being written into
    // another.
    if (loaded_ && loadedFrom_ == services::saveFolder()) return;
    load();
}

void GameServices::load() const {
    unlocked_.clear();
    boards_.clear();
    // Set before reading, so a missing or unreadable file counts as loaded and is not tried again
    // on every call.
    loaded_ = true;
    loadedFrom_ = services::saveFolder();
    auto doc = services::readStateFile(filePath());
    if (!doc) return;
    if (integer(*doc, "version") != kVersion) {
        Log::line("Game services file " + filePath().string() + " has an unknown version; starting empty");
        return;
    }
    // An entry without a usable time still counts as unlocked, with the time 0.
    if (auto a = doc->find("achievements"); a != doc->end() && a->is_object())
        for (auto it = a->begin(); it != a->end(); ++it)
            if (it->is_object()) unlocked_[it.key()] = integer(*it, "unlockedAt");
    if (auto l = doc->find("leaderboards"); l != doc->end() && l->is_object())
        for (auto it = l->begin(); it != l->end(); ++it) {
            if (!it->is_object()) continue;
            Board b;
            if (auto h = it->find("history"); h != it->end() && h->is_array())
                for (const json& e : *h) {
                    // Entries without a whole-number score are dropped here, because integer()
                    // would turn them into real scores of 0. A missing time is tolerated.
                    if (!e.is_object() || !e.contains("score") || !e["score"].is_number_integer()) continue;
                    b.history.push_back({integer(e, "score"), integer(e, "at")});
                }
            // Cuts from the front, where the oldest are: of 130 entries the first 30 go.
            if (b.history.size() > kMaxHistory) b.history.erase(b.history.begin(), b.history.end() - kMaxHistory);
            // The best is kept on its own: it outlives the history's oldest entries.
            if (auto best = it->find("best"); best != it->end() && best->is_number_integer()) {
                b.best = best->get<long long>();
                b.any = true;
            }
            // A history entry above the stored best wins: a best of 500 beside an entry of 620
            // loads as 620. Without a stored best the first entry is taken whatever its value, so
            // negative scores work too.
            for (const auto& e : b.history)
                if (!b.any || e.score > b.best) b.best = e.score, b.any = true;
            boards_[it.key()] = std::move(b);
        }
}

// Writes the whole state from memory and not just the change, so sync() must have run first or
// stored progress would be overwritten.
void GameServices::save() const {
    const auto file = filePath();
    if (file.empty()) return;
    json achievements = json::object();
    for (const auto& [id, at] : unlocked_) achievements[id] = {{"unlockedAt", at}};
    json boards = json::object();
    for (const auto& [id, b] : boards_) {
        json h = json::array();
        for (const auto& e : b.history) h.push_back({{"score", e.score}, {"at", e.atUnix}});
        boards[id] = {{"best", b.best}, {"history", std::move(h)}};
    }
    services::writeStateFile(file, json{{"version", kVersion}, {"achievements", std::move(achievements)},
                                        {"leaderboards", std::move(boards)}});
}

std::string GameServices::playerName() const {
    return Settings::get().getString("services.gameServices.playerName", "Player");
}

void GameServices::login(std::function<void(bool)> done) {
    sync();
    // Follows the setting in both directions: logging in again after it was turned off signs the
    // player out. The callback runs before login() returns.
    signedIn_ = Settings::get().getBool("services.gameServices.signInAllowed", true);
    if (done) done(signedIn_);
}

void GameServices::signOut() {
    signedIn_ = false;
    closeOverlay();
}

// Records every attempt, refused ones included, with its outcome. An empty reason means accepted,
// and a missing sign-in is reported ahead of an unknown id.
bool GameServices::accept(GameServicesSubmission::Kind kind, const std::string& id, long long score, const char* listKey) {
    const bool isAchievement = kind == GameServicesSubmission::Kind::Achievement;
    std::string refused;
    if (!signedIn_) refused = "not signed in";
    else if (!mapped(listKey, id)) refused = "unknown id";
    // Makes room before adding, so the list never grows past its limit.
    if (submissions_.size() >= kMaxSubmissions) submissions_.erase(submissions_.begin());
    submissions_.push_back({kind, id, score, refused.empty()});
    if (!refused.empty())
        Log::line(std::string("Game services: ") + (isAchievement ? "achievement " : "score for ") + id + " refused (" + refused + ")");
    return refused.empty();
}

void GameServices::submitAchievement(const std::string& id, std::function<void(bool)> done) {
    sync();
    const bool ok = accept(GameServicesSubmission::Kind::Achievement, id, 0, kAchievements);
    // emplace() leaves an existing entry alone, so a repeat keeps the first unlock time and writes
    // nothing, yet still reports success.
    if (ok && unlocked_.emplace(id, services::unixNow()).second) {
        Log::line("Achievement unlocked: " + id);
        save();
    }
    if (done) done(ok);
}

void GameServices::submitScore(long long score, const std::string& leaderboardId, std::function<void(bool)> done) {
    sync();
    const bool ok = accept(GameServicesSubmission::Kind::Score, leaderboardId, score, kLeaderboards);
    if (ok) {
        Board& b = boards_[leaderboardId];
        b.history.push_back({score, services::unixNow()});
        // Removing one is enough, as load() has trimmed the list and each call adds a single
        // entry.
        if (b.history.size() > kMaxHistory) b.history.erase(b.history.begin());
        // The flag lets a first score below zero become the best. The best is not recomputed when
        // old entries drop out.
        if (!b.any || score > b.best) b.best = score, b.any = true;
        Log::line("Score " + std::to_string(score) + " submitted to " + leaderboardId);
        save();
        // The rows are copies, so an open screen for this board has to be rebuilt to show the new
        // score.
        if (overlay_.kind == GameServicesOverlay::Kind::Leaderboard && overlay_.leaderboardId == leaderboardId)
            overlay_.rows = leaderboardRows(leaderboardId);
    }
    if (done) done(ok);
}

// Does not load anything itself; callers run sync() first. The best comes first, then up to ten
// recent scores, newest first: with 3 entries the indexes read are 2, 1 and 0.
std::vector<OverlayRow> GameServices::leaderboardRows(const std::string& id) const {
    std::vector<OverlayRow> rows;
    const auto it = boards_.find(id);
    if (it == boards_.end() || !it->second.any) return rows;
    rows.push_back({playerName(), std::to_string(it->second.best), true});
    const auto& h = it->second.history;
    for (size_t i = 0; i < h.size() && i < kRecentRows; ++i)
        rows.push_back({"Recent", std::to_string(h[h.size() - 1 - i].score), false});
    return rows;
}

void GameServices::showAchievements() {
    sync();
    if (!signedIn_) {
        Log::line("Game services: achievements screen refused (not signed in)");
        // A refused request leaves a screen that is already open as it was.
        return;
    }
    GameServicesOverlay o;
    o.kind = GameServicesOverlay::Kind::Achievements;
    o.title = "Achievements";
    for (const auto& id : achievementIds()) {
        const bool done = unlocked_.count(id) != 0;
        o.rows.push_back({id, done ? "Unlocked" : "Locked", done});
    }
    overlay_ = std::move(o);
    Log::line("Achievements screen opened");
}

void GameServices::showLeaderboard(const std::string& leaderboardId) {
    sync();
    if (!signedIn_ || !mapped(kLeaderboards, leaderboardId)) {
        Log::line("Game services: leaderboard screen " + leaderboardId + " refused (" +
                  (signedIn_ ? "unknown id" : "not signed in") + ")");
        return;
    }
    GameServicesOverlay o;
    o.kind = GameServicesOverlay::Kind::Leaderboard;
    o.leaderboardId = leaderboardId;
    o.title = leaderboardId;
    o.rows = leaderboardRows(leaderboardId);
    overlay_ = std::move(o);
    Log::line("Leaderboard screen opened: " + leaderboardId);
}

void GameServices::closeOverlay() {
    // Returns early so that closing twice logs once.
    if (overlay_.kind == GameServicesOverlay::Kind::None) return;
    overlay_ = GameServicesOverlay{};
    Log::line("Game services screen closed");
}

std::vector<std::string> GameServices::achievementIds() const { return Settings::get().keysUnder(kAchievements); }
std::vector<std::string> GameServices::leaderboardIds() const { return Settings::get().keysUnder(kLeaderboards); }

bool GameServices::isUnlocked(const std::string& id) const {
    sync();
    return unlocked_.count(id) != 0;
}

long long GameServices::bestScore(const std::string& id) const {
    sync();
    const auto it = boards_.find(id);
    // An unknown board also gives 0, so the result alone cannot tell it from a best score of 0.
    return it == boards_.end() ? 0 : it->second.best;
}

std::vector<ScoreEntry> GameServices::history(const std::string& id) const {
    sync();
    const auto it = boards_.find(id);
    return it == boards_.end() ? std::vector<ScoreEntry>{} : it->second.history;
}

// Calls load() directly because sync() would skip reading while the folder is unchanged. Unsaved
// state is dropped, and the player has to log in again.
void GameServices::reload() {
    signedIn_ = false;
    overlay_ = GameServicesOverlay{};
    submissions_.clear();
    load();
}

}  // namespace kerb
