/*
 * Decides which of five named ad networks may show an ad, and keeps the state of what is on
 * screen. The networks hold their own loaded flags and counts, but ask one shared layer whether it
 * is initialized, whether the screen is free and whether interstitials are capped. Settings are
 * read on first use, yet no network reports an ad until initialize() has run. A full-screen ad
 * takes the single slot, is counted down by tick() or ended by hand, and leaves through one
 * function that runs its callback.
 */
#include "platform/services/AdMediation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"

namespace kerb {

namespace {
// These values index networks_, so their order must match the constructor's list.
enum NetworkIndex { AdMob, EngineAds, IronSource, Facebook, AppLovin };

constexpr size_t kMaxQueries = 256;
constexpr size_t kMaxDiagnosticLines = 8;
// A full-screen ad shorter than this could not be seen; longer would hold the game hostage.
constexpr float kMinSeconds = 0.5f, kMaxSeconds = 60.f;

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Out-of-range settings move to the nearer limit with a log line: 0.1 becomes 0.5 and 90 becomes
// 60. A NaN fails both comparisons and also becomes 60.
float boundedSeconds(const char* key, float def) {
    const double v = Settings::get().getNumber(key, def);
    if (v >= kMinSeconds && v <= kMaxSeconds) return static_cast<float>(v);
    const float kept = v < kMinSeconds ? kMinSeconds : kMaxSeconds;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", static_cast<double>(kept));
    Log::line(std::string("Setting ") + key + " is out of range; using " + shown + " s");
    return kept;
}

// Indexed by the value of AdKind, so the order must follow that enum.
const char* const kUnitKeys[3] = {"interstitialUnit", "bannerUnit", "rewardedUnit"};
}  // namespace

const char* adKindName(AdKind k) {
    switch (k) {
        case AdKind::Interstitial: return "interstitial";
        case AdKind::Banner: return "banner";
        case AdKind::Rewarded: return "rewarded";
    }
    return "?";
}

// Matches against adKindName(), ignoring case, so the two directions cannot drift apart.
std::optional<AdKind> adKindFromName(std::string_view name) {
    for (AdKind k : {AdKind::Interstitial, AdKind::Banner, AdKind::Rewarded})
        if (sameName(name, adKindName(k))) return k;
    return std::nullopt;
}

// ---- AdNetwork -----------------------------------------------------------------------------

bool AdNetwork::answer(AdKind kind, bool available) const {
    // Asking has a side effect: each question is added to the layer's query list, whatever the
    // answer.
    layer_->record(kind, *this, available);
    return available;
}

bool AdNetwork::isInterstitialAvailable() const {
    layer_->ensureConfigured();
    return answer(AdKind::Interstitial,
                  layer_->canShowFullScreen() && loaded(AdKind::Interstitial) && !layer_->interstitialCapped());
}

// The interstitial cap does not apply here, but a rewarded video still needs the one full-screen
// slot to be free.
bool AdNetwork::isRewardedVideoAvailable() const {
    layer_->ensureConfigured();
    return answer(AdKind::Rewarded, layer_->canShowFullScreen() && loaded(AdKind::Rewarded));
}

bool AdNetwork::isBannerAvailable() const {
    layer_->ensureConfigured();
    // A banner does not use the full-screen slot, so it can be available while a full-screen ad is
    // running.
    return answer(AdKind::Banner, layer_->initialized_ && loaded(AdKind::Banner));
}

// Tests the conditions again, since they may have changed after an earlier availability answer,
// and without recording a query. A refused call only logs; `closed` is not run.
void AdNetwork::showInterstitial(std::function<void(std::string)> closed) {
    layer_->ensureConfigured();
    if (!layer_->canShowFullScreen() || !loaded(AdKind::Interstitial)) {
        Log::line("Interstitial not available from " + name_);
        return;
    }
    if (layer_->interstitialCapped()) {
        Log::line(fmt::format("Interstitial capped: {:.0f} s since the last one", layer_->sinceInterstitial_));
        return;
    }
    std::string who = name_;
    // Adapts to the layer's bool callback: an interstitial has no watched result, so the flag is
    // ignored and the network's name passed on instead.
    layer_->startFullScreen(*this, AdKind::Interstitial, [closed = std::move(closed), who](bool) {
        if (closed) closed(who);
    });
}

void AdNetwork::showRewardedVideo(std::function<void(bool)> completed) {
    layer_->ensureConfigured();
    if (!layer_->canShowFullScreen() || !loaded(AdKind::Rewarded)) {
        Log::line("Rewarded video not available from " + name_);
        return;
    }
    layer_->startFullScreen(*this, AdKind::Rewarded, std::move(completed));
}

void AdNetwork::showBanner(BannerPosition position, BannerSize size, std::function<void(bool)> result) {
    layer_->ensureConfigured();
    const bool ok = layer_->initialized_ && loaded(AdKind::Banner);
    if (ok) {
        // There is one banner slot, so this replaces a banner already up, whichever network it
        // came from.
        layer_->banner_ = BannerAd{true, name_, position, size};
        ++shown_[static_cast<int>(AdKind::Banner)];
        Log::line("Banner shown from " + name_);
    } else {
        Log::line("Banner not available from " + name_);
    }
    // Unlike the full-screen calls, this reports a refusal too, and only after the banner state is
    // settled.
    if (result) result(ok);
}

// ---- AdMediation ---------------------------------------------------------------------------

AdMediation& AdMediation::instance() {
    static AdMediation layer;
    return layer;
}

// The networks only store the reference to the layer here, as it is still being built. The lists
// hold indexes into networks_: bannerAt(1) reads AppLovin, which is networks_[4].
AdMediation::AdMediation()
    : networks_{AdNetwork(*this, "AdMob"), AdNetwork(*this, "EngineAds"), AdNetwork(*this, "ironSource"),
                AdNetwork(*this, "Facebook"), AdNetwork(*this, "AppLovin")},
      // The game names networks by these positions (its operation names fix them).
      interstitialList_{AdMob, EngineAds, IronSource, Facebook, AppLovin},
      bannerList_{AdMob, AppLovin, IronSource},
      rewardedList_{AdMob, EngineAds, IronSource, Facebook, AppLovin} {}

void AdMediation::ensureConfigured() {
    if (!configured_) reloadSettings();
}

// Overwrites what setAvailable(), setInterstitialCap() and setDiagnostics() changed earlier. What
// is on screen stays, and a running ad keeps its duration.
void AdMediation::reloadSettings() {
    configured_ = true;
    const Settings& s = Settings::get();
    setInterstitialCap(static_cast<float>(s.getNumber("services.ads.interstitialCapSeconds", 90.0)));
    for (AdNetwork& n : networks_) {
        const std::string base = "services.ads.networks." + n.name_ + ".";
        for (AdKind k : {AdKind::Interstitial, AdKind::Banner, AdKind::Rewarded}) {
            const int i = static_cast<int>(k);
            // Keys look like "services.ads.networks.AdMob.banner". A kind with no setting counts
            // as loaded.
            n.loaded_[i] = s.getBool(base + adKindName(k), true);
            n.unit_[i] = s.getString(base + kUnitKeys[i]);
        }
        n.appId_ = s.getString(base + "appId");
    }
    diagnosticFlag_ = s.getBool("services.ads.diagnostics", false);
    interstitialSeconds_ = boundedSeconds("services.ads.interstitialSeconds", 3.f);
    rewardedSeconds_ = boundedSeconds("services.ads.rewardedSeconds", 5.f);
}

void AdMediation::initialize() {
    ensureConfigured();
    // Counted before the early return, so repeated calls show up in initializeCount().
    ++initializeCount_;
    if (initialized_) return;
    initialized_ = true;
    Log::line("Ad mediation initialized with " + std::to_string(networks_.size()) + " networks");
    if (diagnosticFlag_)
        for (const AdNetwork& n : networks_) writeDiagnostic(n.name_ + " app " + (n.appId_.empty() ? "(none)" : n.appId_));
}

// The pointer refers into the layer's own array, so it stays valid for the whole run.
AdNetwork* AdMediation::interstitialAt(int position) {
    if (position < 0 || position >= static_cast<int>(interstitialList_.size())) return nullptr;
    return &networks_[interstitialList_[position]];
}

AdNetwork* AdMediation::bannerAt(int position) {
    if (position < 0 || position >= static_cast<int>(bannerList_.size())) return nullptr;
    return &networks_[bannerList_[position]];
}

AdNetwork* AdMediation::rewardedAt(int position) {
    if (position < 0 || position >= static_cast<int>(rewardedList_.size())) return nullptr;
    return &networks_[rewardedList_[position]];
}

int AdMediation::listSize(AdKind kind) const {
    switch (kind) {
        case AdKind::Interstitial: return static_cast<int>(interstitialList_.size());
        case AdKind::Banner: return static_cast<int>(bannerList_.size());
        case AdKind::Rewarded: return static_cast<int>(rewardedList_.size());
    }
    return 0;
}

AdNetwork* AdMediation::network(std::string_view name) {
    for (AdNetwork& n : networks_)
        if (sameName(n.name_, name)) return &n;
    return nullptr;
}

std::vector<std::string> AdMediation::networkNames() const {
    std::vector<std::string> out;
    for (int i : interstitialList_) out.push_back(networks_[i].name_);
    return out;
}

bool AdMediation::setAvailable(std::string_view name, AdKind kind, bool on) {
    // Must come before the change: if the settings were first read later, they would overwrite
    // this switch.
    ensureConfigured();
    // `name` may differ in case from the stored one, so the banner is compared with the network's
    // own name_.
    AdNetwork* n = network(name);
    if (!n) return false;
    n->loaded_[static_cast<int>(kind)] = on;
    // A network that loses its banner takes it off the screen.
    if (!on && kind == AdKind::Banner && banner_.visible && banner_.network == n->name_) hideBanner();
    return true;
}

void AdMediation::hideBanner() {
    if (!banner_.visible) return;
    Log::line("Banner hidden from " + banner_.network);
    banner_ = BannerAd{};
}

// Takes the first available network in list order, and each one tried records a query. If none has
// an ad, nothing is shown and `closed` is not run.
void AdMediation::showInterstitial(std::function<void(std::string)> closed) {
    for (int i : interstitialList_) {
        AdNetwork& n = networks_[i];
        if (n.isInterstitialAvailable()) {
            n.showInterstitial(std::move(closed));
            return;
        }
    }
}

void AdMediation::record(AdKind kind, const AdNetwork& n, bool available) {
    // Drops the oldest entry first, so the list never exceeds 256.
    if (queries_.size() >= kMaxQueries) queries_.erase(queries_.begin());
    queries_.push_back({kind, n.name_, available});
}

// Callers must have checked canShowFullScreen(): this overwrites the slot and its callback without
// looking.
void AdMediation::startFullScreen(AdNetwork& n, AdKind kind, std::function<void(bool)> done) {
    const float seconds = kind == AdKind::Rewarded ? rewardedSeconds_ : interstitialSeconds_;
    fullScreen_ = FullScreenAd{true, kind, n.name_, seconds, seconds};
    fullScreenDone_ = std::move(done);
    // The cap counts from when the ad goes up, not from when it closes. With a cap of 90 s and a 3
    // s ad, the next can come 87 s after it ends.
    if (kind == AdKind::Interstitial) sinceInterstitial_ = 0.f;
    ++n.shown_[static_cast<int>(kind)];
    Log::line(std::string(kind == AdKind::Rewarded ? "Rewarded video" : "Interstitial") + " shown from " + n.name_);
}

// Every ad that is closed, finished or timed out ends here. A second call finds the slot inactive
// and returns, so the callback runs at most once per ad.
void AdMediation::endFullScreen(bool watched) {
    if (!fullScreen_.active) return;
    // State and callback are taken out and the slot cleared before the callback runs. Otherwise an
    // ad started from inside it would be refused, as the slot would still be active.
    const FullScreenAd ended = fullScreen_;
    auto done = std::move(fullScreenDone_);
    fullScreen_ = FullScreenAd{};
    fullScreenDone_ = nullptr;
    if (ended.kind == AdKind::Rewarded)
        Log::line("Rewarded video " + std::string(watched ? "watched to the end" : "closed early") + " from " + ended.network);
    else
        Log::line("Interstitial closed from " + ended.network);
    // Last: the callback may ask for the next ad.
    if (done) done(watched);
}

void AdMediation::closeFullScreen() { endFullScreen(false); }
// Ends the ad as watched but, unlike tick(), does not add to timedOut_.
void AdMediation::finishFullScreen() { endFullScreen(true); }

// Does not test the diagnostic flag itself; initialize() checks it before calling. Beyond eight
// lines the oldest goes.
void AdMediation::writeDiagnostic(std::string line) {
    if (diagnostics_.size() >= kMaxDiagnosticLines) diagnostics_.pop_front();
    diagnostics_.push_back(std::move(line));
}

void AdMediation::tick() {
    // Runs during an ad as well. At kNever, meaning none shown this run, the clock is left alone.
    if (sinceInterstitial_ < kNever) sinceInterstitial_ += Time::unscaledDelta();
    if (!fullScreen_.active) return;
    fullScreen_.secondsLeft -= Time::unscaledDelta();
    if (fullScreen_.secondsLeft <= 0.f) {
        fullScreen_.secondsLeft = 0.f;
        ++timedOut_;
        // An interstitial has nothing to finish; only a rewarded video that ran out was watched.
        endFullScreen(true);
    }
}

void AdMediation::reset() {
    // A new run: nothing on screen, networks started again from the settings.
    fullScreen_ = FullScreenAd{};
    // A pending callback is dropped without being called.
    fullScreenDone_ = nullptr;
    sinceInterstitial_ = kNever;
    banner_ = BannerAd{};
    diagnostics_.clear();
    queries_.clear();
    // The next use reads the settings again, which also undoes availability switched by
    // setAvailable(). No ad can show until initialize() is called once more.
    configured_ = initialized_ = false;
    initializeCount_ = 0;
    for (AdNetwork& n : networks_) n.shown_ = {0, 0, 0};
}

}  // namespace kerb
