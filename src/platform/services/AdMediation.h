#pragma once
// The local ad mediation layer: five networks, each with an interstitial, a banner and a rewarded
// video that are "loaded" when its settings (services.ads.networks.NAME.KIND) or the console say
// so. Nothing is fetched or sent anywhere. A shown interstitial or rewarded video occupies the
// screen for a few seconds of real time, so a paused game still gets its ad closed; the state of
// what is on screen is exposed for the UI to draw (a full-screen panel and a banner strip at the
// top), and the layer itself never draws. As mediation layers are configured in practice, it
// caps how often interstitials come: none within services.ads.interstitialCapSeconds (default
// 90) of the last one shown; while capped every network answers that it has none.
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"

namespace kerb {

enum class AdKind { Interstitial, Banner, Rewarded };
enum class BannerPosition { Top, Bottom };
enum class BannerSize { Standard, Large };

/// "interstitial", "banner", "rewarded".
const char* adKindName(AdKind k);
std::optional<AdKind> adKindFromName(std::string_view name);

class AdMediation;

/// One ad network of the layer. Availability answers "is one loaded and can it be shown now".
class AdNetwork {
public:
    const std::string& name() const { return name_; }

    bool isInterstitialAvailable() const;
    /// Shows an interstitial; `closed` receives this network's name when it goes away.
    void showInterstitial(std::function<void(std::string)> closed);
    bool isBannerAvailable() const;
    /// Shows a banner; `result` (optional) learns whether it went up.
    void showBanner(BannerPosition position, BannerSize size, std::function<void(bool)> result = {});
    bool isRewardedVideoAvailable() const;
    /// Shows a rewarded video; `completed` receives true when it was watched to the end.
    void showRewardedVideo(std::function<void(bool)> completed);

    /// Whether this network has an ad of `kind` loaded (the setting or the console's switch).
    bool loaded(AdKind kind) const { return loaded_[static_cast<int>(kind)]; }
    /// App and ad unit ids from the settings; only shown in diagnostics.
    const std::string& appId() const { return appId_; }
    const std::string& unitId(AdKind kind) const { return unit_[static_cast<int>(kind)]; }
    /// Ads of `kind` this network has put on screen since the layer was reset.
    int shownCount(AdKind kind) const { return shown_[static_cast<int>(kind)]; }

private:
    friend class AdMediation;
    explicit AdNetwork(AdMediation& layer, std::string name) : layer_(&layer), name_(std::move(name)) {}
    bool answer(AdKind kind, bool available) const;

    AdMediation* layer_;
    std::string name_;
    std::string appId_;
    std::array<std::string, 3> unit_;
    std::array<bool, 3> loaded_{true, true, true};
    std::array<int, 3> shown_{0, 0, 0};
};

/// A full-screen ad on screen (interstitial or rewarded video).
struct FullScreenAd {
    bool active = false;
    AdKind kind = AdKind::Interstitial;
    std::string network;
    float duration = 0.f;     // real seconds it runs when not closed early
    float secondsLeft = 0.f;  // real seconds until it closes by itself
};

/// The banner strip, when one is up.
struct BannerAd {
    bool visible = false;
    std::string network;
    BannerPosition position = BannerPosition::Top;
    BannerSize size = BannerSize::Standard;
};

/// One availability question the game asked (kept for tests and diagnostics).
struct AdQuery {
    AdKind kind;
    std::string network;
    bool available;
};

class AdMediation {
public:
    /// The layer's one instance, valid for the whole run.
    static AdMediation& instance();

    /// Starts the networks. Safe to call any number of times: the first call of a run (or after
    /// a world reset) reads the settings, later ones only count.
    void initialize();
    bool initialized() const { return initialized_; }
    int initializeCount() const { return initializeCount_; }

    // The lists the game addresses by position: interstitial AdMob, EngineAds, ironSource,
    // Facebook, AppLovin; banner AdMob, AppLovin, ironSource; rewarded tried in the order AdMob,
    // EngineAds, ironSource, Facebook, AppLovin. nullptr for a position outside a list.
    AdNetwork* interstitialAt(int position);
    AdNetwork* bannerAt(int position);
    AdNetwork* rewardedAt(int position);
    int listSize(AdKind kind) const;
    /// A network by name (case-insensitive), nullptr when the layer has none of that name.
    AdNetwork* network(std::string_view name);
    /// The five network names, in interstitial order.
    std::vector<std::string> networkNames() const;

    /// Switches whether `network` has an ad of `kind` loaded (console, tests). False for an
    /// unknown network.
    bool setAvailable(std::string_view network, AdKind kind, bool on);
    /// Reads availability, ids, durations and the diagnostic flag from the settings again.
    void reloadSettings();

    /// Seconds that must pass after an interstitial is shown before the next one (0: no cap).
    float interstitialCap() const { return interstitialCap_; }
    void setInterstitialCap(float seconds) { interstitialCap_ = seconds > 0.f ? seconds : 0.f; }
    /// Whether the cap holds interstitials back now.
    bool interstitialCapped() const { return sinceInterstitial_ < interstitialCap_; }

    /// Removes whatever banner is up.
    void hideBanner();
    /// Picks an interstitial by the layer's own mediation (first loaded in list order) and shows
    /// it; `closed` is optional.
    void showInterstitial(std::function<void(std::string)> closed = {});

    // ---- what the UI draws ----
    const FullScreenAd& fullScreen() const { return fullScreen_; }
    bool isShowing() const { return fullScreen_.active; }
    /// How many full-screen ads have ended by running out of time.
    unsigned timedOut() const { return timedOut_; }
    const BannerAd& banner() const { return banner_; }
    /// The on-screen diagnostic lines (newest last), written only while the flag is on.
    const std::deque<std::string>& diagnosticLines() const { return diagnostics_; }

    /// Closes the full-screen ad now; a rewarded video closed early counts as not watched.
    void closeFullScreen();
    /// Runs the full-screen ad to its end now (as if its time had passed).
    void finishFullScreen();

    /// The layer's diagnostic flag (setting services.ads.diagnostics).
    bool diagnostics() const { return diagnosticFlag_; }
    void setDiagnostics(bool on) { diagnosticFlag_ = on; }
    /// The on-screen diagnostic writer: keeps the last few lines for the UI.
    void writeDiagnostic(std::string line);

    /// Availability questions asked since the last clear (the oldest are dropped past 256).
    const std::vector<AdQuery>& queries() const { return queries_; }
    void clearQueries() { queries_.clear(); }

    /// Runs the full-screen ad's timer on unscaled frame time (once a frame, from the engine).
    void tick();
    /// A new run: nothing on screen, networks started again from the settings.
    void reset();

private:
    friend class AdNetwork;
    AdMediation();
    void ensureConfigured();
    void record(AdKind kind, const AdNetwork& n, bool available);
    void startFullScreen(AdNetwork& n, AdKind kind, std::function<void(bool)> done);
    void endFullScreen(bool watched);
    bool canShowFullScreen() const { return initialized_ && !fullScreen_.active; }

    std::array<AdNetwork, 5> networks_;
    std::array<int, 5> interstitialList_{};
    std::array<int, 3> bannerList_{};
    std::array<int, 5> rewardedList_{};
    bool configured_ = false;
    bool initialized_ = false;
    int initializeCount_ = 0;
    bool diagnosticFlag_ = false;
    float interstitialSeconds_ = 3.f;
    float rewardedSeconds_ = 5.f;
    float interstitialCap_ = 90.f;
    unsigned timedOut_ = 0;
    float sinceInterstitial_ = kNever;  // real seconds since the last interstitial went up
    static constexpr float kNever = 1e30f;
    FullScreenAd fullScreen_;
    std::function<void(bool)> fullScreenDone_;  // told whether the ad ran to its end
    BannerAd banner_;
    std::deque<std::string> diagnostics_;
    std::vector<AdQuery> queries_;
};

}  // namespace kerb
