/*
 * Keeps a small list of timed notifications and mirrors it to a JSON file in the save folder.
 * Apart from reload, calls that query or change the list begin with sync, which loads again when
 * the store's folder differs from the one last loaded, so the data follows the open save. Nothing
 * here fires at a set time: pending and delivered split the same list by comparing each fire time
 * with the wall clock at the moment of the call. Changes are written out at once through the
 * service file helpers.
 */
#include "platform/services/Notifications.h"

#include <algorithm>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/services/ServiceFile.h"

namespace kerb {
using nlohmann::json;

namespace {
// Written into the file and compared on load. Raising it makes load treat existing files as empty
// unless load also learns to read the older number.
constexpr int kNotificationsVersion = 1;
// A reminder needs a handful; past this the oldest go, so the file cannot grow without end.
constexpr size_t kMaxNotifications = 64;
// Ten years: anything later is a mistaken delay, not a reminder.
constexpr long long kMaxDelaySeconds = 10LL * 365 * 24 * 3600;

std::string str(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// A missing key, a text or a fraction such as 2.5 yields 0, so a damaged field cannot throw. load
// then refuses that 0 as a version or an id.
long long num(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<long long>() : 0;
}
}  // namespace

Notifications& Notifications::instance() {
    static Notifications n;
    return n;
}

std::filesystem::path Notifications::filePath() const {
    const auto dir = services::saveFolder();
    return dir.empty() ? std::filesystem::path() : dir / kFileName;
}

// Follows the store's save folder: a newly opened folder brings its own notifications.
void Notifications::sync() const {
    if (loaded_ && loadedFrom_ == services::saveFolder()) return;
    load();
}

void Notifications::load() const {
    items_.clear();
    nextId_ = 1;
    // Set before the early returns, so a missing or unusable file counts as loaded and sync does
    // not read it again on each call.
    loaded_ = true;
    loadedFrom_ = services::saveFolder();
    auto doc = services::readStateFile(filePath());
    if (!doc) return;
    if (num(*doc, "version") != kNotificationsVersion) {
        Log::line("Notification file " + filePath().string() + " has an unknown version; starting empty");
        return;
    }
    const auto list = doc->find("notifications");
    if (list == doc->end() || !list->is_array()) return;
    for (const json& e : *list) {
        if (!e.is_object()) continue;
        LocalNotification n;
        // Clamped before the cast because the file can hold more than an int: 3000000000 becomes
        // 2147483647, and -5 becomes 0, which the check below skips.
        n.id = static_cast<int>(std::clamp<long long>(num(e, "id"), 0, std::numeric_limits<int>::max()));
        n.title = str(e, "title");
        n.text = str(e, "text");
        n.smallIcon = str(e, "smallIcon");
        n.largeIcon = str(e, "largeIcon");
        n.data = str(e, "data");
        n.delaySeconds = num(e, "delaySeconds");
        n.fireAtUnix = num(e, "fireAt");
        if (n.id <= 0) continue;
        items_.push_back(std::move(n));
        if (items_.size() == kMaxNotifications) break;
    }
    for (const auto& n : items_) nextId_ = std::max(nextId_, addSaturated(n.id, 1));
    // Past the last id: start again at 1; ids only need to differ from the few kept.
    const auto taken = [&](int id) {
        return std::any_of(items_.begin(), items_.end(), [id](const LocalNotification& n) { return n.id == id; });
    };
    // With ids 1, 2 and 2147483647 kept, the search restarts at 1 and settles on 3. It ends
    // because at most 64 ids are held.
    if (taken(nextId_)) nextId_ = 1;
    while (taken(nextId_)) ++nextId_;
}

void Notifications::save() const {
    const auto file = filePath();
    if (file.empty()) return;
    json list = json::array();
    for (const auto& n : items_)
        list.push_back({{"id", n.id},
                        {"title", n.title},
                        {"text", n.text},
                        {"smallIcon", n.smallIcon},
                        {"largeIcon", n.largeIcon},
                        {"data", n.data},
                        {"delaySeconds", n.delaySeconds},
                        {"fireAt", n.fireAtUnix}});
    services::writeStateFile(file, json{{"version", kNotificationsVersion}, {"notifications", std::move(list)}});
}

void Notifications::initialize(bool cancelPending) {
    sync();
    initialized_ = true;
    ++initializeCount_;
    if (cancelPending) cancelAll();
}

int Notifications::send(const std::string& title, const std::string& text, long long delaySeconds,
                        const std::string& smallIcon, const std::string& largeIcon, const std::string& data) {
    sync();
    // Bounding the delay also keeps the sum with the current time from overflowing. A delay of -30
    // becomes 0, so the notification counts as delivered at once.
    const long long delay = std::clamp<long long>(delaySeconds, 0, kMaxDelaySeconds);
    if (delay != delaySeconds) Log::line("Notification delay " + std::to_string(delaySeconds) + " s is out of range; using " + std::to_string(delay) + " s");
    LocalNotification n{nextId_, title, text, smallIcon, largeIcon, data, delay, services::unixNow() + delay};
    nextId_ = nextId_ == std::numeric_limits<int>::max() ? 1 : nextId_ + 1;
    // Makes room by dropping the entry sent earliest, even if it is still pending.
    if (items_.size() >= kMaxNotifications) items_.erase(items_.begin());
    items_.push_back(std::move(n));
    save();
    Log::line("Notification scheduled: \"" + title + "\" in " + std::to_string(delay) + " s");
    // Read from the list because n was moved into it.
    return items_.back().id;
}

void Notifications::cancelAll() {
    sync();
    if (items_.empty()) return;
    Log::line("Notifications cancelled: " + std::to_string(items_.size()));
    items_.clear();
    save();
}

std::vector<LocalNotification> Notifications::pending() const {
    sync();
    const long long now = services::unixNow();
    std::vector<LocalNotification> out;
    for (const auto& n : items_)
        if (n.fireAtUnix > now) out.push_back(n);
    // Stable, so notifications due in the same second keep the order they were sent in.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.fireAtUnix < b.fireAtUnix; });
    return out;
}

std::vector<LocalNotification> Notifications::delivered() const {
    sync();
    const long long now = services::unixNow();
    std::vector<LocalNotification> out;
    for (const auto& n : items_)
        if (n.fireAtUnix <= now) out.push_back(n);
    return out;
}

const std::vector<LocalNotification>& Notifications::all() const {
    sync();
    return items_;
}

void Notifications::reload() {
    initialized_ = false;
    initializeCount_ = 0;
    // Calls load directly, since sync would skip the read while the folder is unchanged.
    load();
}

}  // namespace kerb
