#pragma once
// The rate-the-app prompt: a popup asking the player to rate the game, shown at most once a run
// and only when its conditions hold (settings services.ratePrompt.*: launches, hours since the
// first launch, custom events). Its counts live in the store under keys of its own
// ("RatePrompt.*"), which the game never reads. The popup is state for the UI to draw; its three
// buttons are rateNow, remindLater and never.
#include <functional>
#include <string>

namespace kerb {

class RatePrompt {
public:
    static RatePrompt& instance();

    /// Shows the popup when the conditions hold; `closed` (optional) runs when it goes away.
    /// The first call of a run also counts the launch. Returns whether the popup is now up.
    bool showIfConditionsMet(std::function<void()> closed = {});
    /// Counts one custom event toward the conditions.
    void incrementCustomEvents();

    // ---- the popup, for the UI ----
    bool isShowing() const { return showing_; }
    /// Opens the game's store page (setting links.store) and never asks again.
    void rateNow();
    /// Closes the popup and starts the count of launches, time and events over.
    void remindLater();
    /// Closes the popup and never asks again.
    void never();

    int launches() const;
    int customEvents() const;
    /// 0 still asking, 1 rated, 2 declined for good.
    int answer() const;

    /// Forgets this run's state (launch counted, shown this run); the stored counts stay.
    void reload();

    static constexpr const char* kLaunchesKey = "RatePrompt.Launches";
    static constexpr const char* kEventsKey = "RatePrompt.CustomEvents";
    static constexpr const char* kFirstLaunchKey = "RatePrompt.FirstLaunch";  // Unix seconds, as text
    static constexpr const char* kAnswerKey = "RatePrompt.Answer";

private:
    RatePrompt() = default;
    void countLaunch();
    bool conditionsMet() const;
    void close(const char* how);

    bool launchCounted_ = false;
    bool shownThisRun_ = false;
    bool showing_ = false;
    std::function<void()> closed_;
};

}  // namespace kerb
