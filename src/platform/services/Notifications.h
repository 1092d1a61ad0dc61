#pragma once
// The local notification service: scheduled notifications with a title, a text, a fire time,
// two icon names and a custom-data text. They are kept in notifications.json in the save folder
// (in memory only while no save folder is open), so a reminder outlives the run that set it.
#include <filesystem>
#include <string>
#include <vector>

namespace kerb {

struct LocalNotification {
    int id = 0;
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    std::string data;
    long long delaySeconds = 0;  // as asked when it was sent
    long long fireAtUnix = 0;    // wall-clock seconds since the Unix epoch
};

class Notifications {
public:
    static Notifications& instance();

    /// Starts the service; with cancelPending every scheduled and delivered notification of the
    /// game is cancelled.
    void initialize(bool cancelPending);
    bool initialized() const { return initialized_; }
    int initializeCount() const { return initializeCount_; }

    /// Schedules a notification `delaySeconds` from now (a negative delay means now); returns
    /// its id.
    int send(const std::string& title, const std::string& text, long long delaySeconds, const std::string& smallIcon,
             const std::string& largeIcon, const std::string& data);
    /// Cancels everything scheduled or delivered.
    void cancelAll();

    /// Notifications whose time has not come yet, soonest first.
    std::vector<LocalNotification> pending() const;
    /// Notifications whose time has come (they sit in the system tray until cancelled).
    std::vector<LocalNotification> delivered() const;
    /// Every notification, pending and delivered, in the order they were sent.
    const std::vector<LocalNotification>& all() const;

    /// Forgets what is in memory and reads the save folder's file again (tests, a new run).
    void reload();
    /// The file in the open save folder; empty while none is open.
    std::filesystem::path filePath() const;
    static constexpr const char* kFileName = "notifications.json";

private:
    Notifications() = default;
    void sync() const;
    void load() const;
    void save() const;

    // Mutable: reads follow the store's save folder and may load its file first.
    mutable std::vector<LocalNotification> items_;
    mutable int nextId_ = 1;
    mutable bool loaded_ = false;
    mutable std::filesystem::path loadedFrom_;
    bool initialized_ = false;
    int initializeCount_ = 0;
};

}  // namespace kerb
