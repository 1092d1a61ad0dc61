/*
 * Routes ad requests to networks by their position in the mediation layer's lists, and pays out
 * when a rewarded video completes. Single and paired interstitials share one helper whose result
 * tells the pair whether to try its second position. Callbacks hold a Ref to the manager and
 * resolve it when they run, so a closed ad does nothing if the manager has gone. Creation settles
 * which instance stays and starts the services; the reminder is scheduled later, at begin.
 */
#include "services/AdsManager.h"

#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/services/AdMediation.h"
#include "platform/services/Notifications.h"
#include "platform/services/RatePrompt.h"
#include "state/Keys.h"

namespace kerb {

namespace {
// Position numbers of the interstitial and banner lists, as the operation names fix them.
enum Interstitial { AdMob = 0, EngineAds = 1, IronSource = 2, Facebook = 3, AppLovin = 4 };
// Banner positions are numbered separately from interstitial ones: AppLovin is 1 here but 4 above,
// so the two enums must not be mixed.
enum Banner { BannerAdMob = 0, BannerAppLovin = 1, BannerIronSource = 2 };

// A stored value near the int limit must not overflow; keep it at the limit instead.
void addToKey(const keys::IntKey& key, int amount) {
    // The amount must not be negative, or the limit test itself could overflow. Adding 100 works
    // up to a stored 2147483547; a larger value is left as it is, not topped up to the limit.
    const int now = key.read();
    if (now > std::numeric_limits<int>::max() - amount) {
        Log::line(std::string(key.name) + " is at its limit; reward not added");
        return;
    }
    key.write(now + amount);
}
}  // namespace

void AdsManager::describe(TypeBuilder<AdsManager>& t) {
    t.field("hours", &AdsManager::hours)
        .field("minutes", &AdsManager::minutes)
        .field("seconds", &AdsManager::seconds)
        .field("gameName", &AdsManager::gameName)
        .field("notificationBody", &AdsManager::notificationBody)
        .method("AdmobInterstitial", &AdsManager::AdmobInterstitial)
        .method("EngineAdsInterstitial", &AdsManager::EngineAdsInterstitial)
        .method("IronSourceInterstitial", &AdsManager::IronSourceInterstitial)
        .method("FacebookInterstitial", &AdsManager::FacebookInterstitial)
        .method("ApplovinInterstitial", &AdsManager::ApplovinInterstitial)
        .method("ShowAdmob_EngineAds", &AdsManager::ShowAdmob_EngineAds)
        .method("ShowEngineAds_Admob", &AdsManager::ShowEngineAds_Admob)
        .method("ShowIron_Applovin", &AdsManager::ShowIron_Applovin)
        .method("ShowFacebook_Applovin", &AdsManager::ShowFacebook_Applovin)
        .method("ShowApplovin_Admob", &AdsManager::ShowApplovin_Admob)
        .method("ShowInterstitial", &AdsManager::ShowInterstitial)
        .method("ShowBannerAdmob", &AdsManager::ShowBannerAdmob)
        .method("ShowBannerApplovin", &AdsManager::ShowBannerApplovin)
        .method("ShowBannerIronSource", &AdsManager::ShowBannerIronSource)
        .method("HideBanner", &AdsManager::HideBanner)
        .method("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
        .method("IncreaseCustomEvents", &AdsManager::IncreaseCustomEvents);
}

// Takes a member function pointer so that callers need no null check of their own; only operations
// without arguments and with no return value fit.
void AdsManager::request(void (AdsManager::*op)()) {
    if (AdsManager* ads = Instance.get()) {
        (ads->*op)();
        return;
    }
    Log::line("AdsManager is not running; ad request skipped");
}

void AdsManager::onCreate() {
    AdsManager* live = Instance.get();
    // Destroying the object does not leave this function, so the calls after the branch run for a
    // copy as well.
    if (live && live != this) {
        World::get().destroy(&object());
    } else {
        Instance = this;
        object().keepAcrossScenes();
    }
    // A copy goes on with the rest too: the layer is started again, the prompt asked again and
    // the notifications cancelled; it never begins, so it schedules no reminder.
    AdMediation::instance().initialize();
    Notifications::instance().initialize(true);
    RatePrompt::instance().showIfConditionsMet();
}

void AdsManager::onBegin() {
    // The long long factors keep large hour and minute settings from overflowing int. One hour, 30
    // minutes and 15 seconds give 5415 seconds.
    const long long delay = 3600LL * hours + 60LL * minutes + seconds;
    Notifications::instance().send(gameName, notificationBody, delay, "icon_0", "icon_1", kReminderData);
}

bool AdsManager::interstitialAt(int position) {
    AdNetwork* n = AdMediation::instance().interstitialAt(position);
    // False covers both an empty position and a network with no ad ready, and in either case
    // nothing has been shown, so the caller may try another position.
    if (!n || !n->isInterstitialAvailable()) return false;
    // The callback captures a Ref instead of a bare this, since the ad may close after the manager
    // is destroyed.
    n->showInterstitial([self = Ref<AdsManager>(this)](std::string who) {
        if (AdsManager* s = self.get()) s->InterstitialClosed(std::move(who));
    });
    return true;
}

void AdsManager::interstitialPair(int first, int second) {
    // The second position is tried only on false, so one request shows at most one ad. The second
    // result is dropped: if both have nothing, the request ends silently.
    if (!interstitialAt(first)) interstitialAt(second);
}

void AdsManager::bannerAt(int position) {
    AdNetwork* n = AdMediation::instance().bannerAt(position);
    // Unlike the paired interstitials, a banner has no fallback position, and an unavailable one
    // leaves no log line.
    if (n && n->isBannerAvailable()) n->showBanner(BannerPosition::Top, BannerSize::Standard);
}

void AdsManager::AdmobInterstitial() { interstitialAt(AdMob); }
void AdsManager::EngineAdsInterstitial() { interstitialAt(EngineAds); }
void AdsManager::IronSourceInterstitial() { interstitialAt(IronSource); }
void AdsManager::FacebookInterstitial() { interstitialAt(Facebook); }
void AdsManager::ApplovinInterstitial() { interstitialAt(AppLovin); }

void AdsManager::ShowAdmob_EngineAds() { interstitialPair(AdMob, EngineAds); }
void AdsManager::ShowEngineAds_Admob() { interstitialPair(EngineAds, AdMob); }
void AdsManager::ShowIron_Applovin() { interstitialPair(IronSource, AppLovin); }
void AdsManager::ShowFacebook_Applovin() { interstitialPair(Facebook, AppLovin); }
void AdsManager::ShowApplovin_Admob() { interstitialPair(AppLovin, AdMob); }

void AdsManager::ShowInterstitial() { AdMediation::instance().showInterstitial(); }

void AdsManager::ShowBannerAdmob() { bannerAt(BannerAdMob); }
void AdsManager::ShowBannerApplovin() { bannerAt(BannerAppLovin); }
void AdsManager::ShowBannerIronSource() { bannerAt(BannerIronSource); }
void AdsManager::HideBanner() { AdMediation::instance().hideBanner(); }

void AdsManager::ShowRewardedVideo() {
    AdMediation& layer = AdMediation::instance();
    // List order is priority order: the first network with a video ready is used and the return
    // stops the search, so later positions are not asked. If none is ready the loop simply runs
    // out and no reward follows.
    for (int i = 0; i < layer.listSize(AdKind::Rewarded); ++i) {
        AdNetwork* n = layer.rewardedAt(i);
        if (n && n->isRewardedVideoAvailable()) {
            n->showRewardedVideo([self = Ref<AdsManager>(this)](bool completed) {
                if (AdsManager* s = self.get()) s->CompleteMethod(completed);
            });
            return;
        }
    }
}

void AdsManager::IncreaseCustomEvents() { RatePrompt::instance().incrementCustomEvents(); }

void AdsManager::CompleteMethod(bool completed) {
    // A video closed early gives nothing; the reward depends on this flag and not on the video
    // having been opened.
    if (!completed) return;
    // The two keys are raised independently, so a score already at its limit does not hold back
    // the cash.
    addToKey(keys::GameScore, kVideoReward);
    // The showroom's free-cash panel promises cash for the video, and cash is "TotalEarning";
    // "GameScore" alone would leave the player with nothing.
    addToKey(keys::TotalEarning, kVideoReward);
}

void AdsManager::InterstitialClosed(std::string advertiser) {
    AdMediation& layer = AdMediation::instance();
    // Closing an interstitial has no effect beyond this diagnostic output, and with diagnostics
    // off it does nothing at all. The words about resuming are only text; no game state changes
    // here.
    if (!layer.diagnostics()) return;
    const std::string line = "Interstitial closed from: " + advertiser + " -> Resume Game ";
    Log::line(line);
    layer.writeDiagnostic(line);
}

}  // namespace kerb
