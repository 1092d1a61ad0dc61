/*
 * Decides when to ask the player for a rating and records the reply. Counters, the first launch
 * time and the answer are kept in the store, while flags in the object limit a run to one counted
 * launch and one popup. showIfConditionsMet counts the launch, tests the conditions and raises the
 * popup; a button then stores its outcome and goes through close, which runs the callback. The
 * button methods do nothing unless the popup is showing.
 */
#include "platform/services/RatePrompt.h"

#include <charconv>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/services/ServiceFile.h"
#include "platform/store/Store.h"

namespace kerb {

namespace {
enum Answer { Asking = 0, Rated = 1, Declined = 2 };

// Restarts the three measures conditionsMet tests, but leaves launchCounted_ set, so the current
// run is not counted again and launches begin at 0.
void restartCounts() {
    Store& s = Store::instance();
    s.setInt(RatePrompt::kLaunchesKey, 0);
    s.setInt(RatePrompt::kEventsKey, 0);
    s.setString(RatePrompt::kFirstLaunchKey, std::to_string(services::unixNow()));
}

// The first launch time; a missing, garbled or future value starts the clock now.
long long firstLaunch() {
    const std::string text = Store::instance().getString(RatePrompt::kFirstLaunchKey, "");
    long long t = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), t);
    const long long now = services::unixNow();
    // The end check refuses trailing text: 120x parses as 120 but stops before the x. A future
    // time would give negative hours.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || t > now) {
        if (!text.empty()) Log::line("Rate prompt: stored first launch time is not valid; counting from now");
        Store::instance().setString(RatePrompt::kFirstLaunchKey, std::to_string(now));
        return now;
    }
    return t;
}
}  // namespace

RatePrompt& RatePrompt::instance() {
    static RatePrompt p;
    return p;
}

int RatePrompt::launches() const { return Store::instance().getInt(kLaunchesKey, 0); }
int RatePrompt::customEvents() const { return Store::instance().getInt(kEventsKey, 0); }
int RatePrompt::answer() const { return Store::instance().getInt(kAnswerKey, Asking); }

void RatePrompt::countLaunch() {
    if (launchCounted_) return;
    launchCounted_ = true;
    // Called for its side effect: it stores the start time when none is held yet.
    firstLaunch();
    const int n = launches();
    // Stops at a million, so the count cannot overflow; a negative stored value restarts at 1.
    if (n < 1'000'000) Store::instance().setInt(kLaunchesKey, n < 0 ? 1 : n + 1);
}

void RatePrompt::incrementCustomEvents() {
    const int n = customEvents();
    if (n < 1'000'000) Store::instance().setInt(kEventsKey, n < 0 ? 1 : n + 1);
}

bool RatePrompt::conditionsMet() const {
    const Settings& s = Settings::get();
    if (!s.getBool("services.ratePrompt.enabled", true) || answer() != Asking) return false;
    const double hours = static_cast<double>(services::unixNow() - firstLaunch()) / 3600.0;
    return launches() >= s.getInt("services.ratePrompt.minLaunches", 3) &&
           hours >= s.getNumber("services.ratePrompt.minHours", 0.0) &&
           customEvents() >= s.getInt("services.ratePrompt.minCustomEvents", 0);
}

bool RatePrompt::showIfConditionsMet(std::function<void()> closed) {
    countLaunch();
    if (showing_) return true;
    if (shownThisRun_ || !conditionsMet()) return false;
    showing_ = shownThisRun_ = true;
    closed_ = std::move(closed);
    Log::line("Rate prompt shown");
    return true;
}

void RatePrompt::close(const char* how) {
    showing_ = false;
    Log::line(std::string("Rate prompt closed: ") + how);
    // Moved out and the state cleared before the call, so a callback that calls back into this
    // class finds the popup closed.
    auto done = std::move(closed_);
    closed_ = nullptr;
    if (done) done();
}

void RatePrompt::rateNow() {
    if (!showing_) return;
    Store::instance().setInt(kAnswerKey, Rated);
    Application::openLink("links.store");
    close("rate now");
}

void RatePrompt::remindLater() {
    if (!showing_) return;
    restartCounts();
    close("remind later");
}

void RatePrompt::never() {
    if (!showing_) return;
    Store::instance().setInt(kAnswerKey, Declined);
    close("never");
}

void RatePrompt::reload() {
    launchCounted_ = shownThisRun_ = showing_ = false;
    closed_ = nullptr;
}

}  // namespace kerb
