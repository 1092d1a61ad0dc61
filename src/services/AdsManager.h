#pragma once
// The game's one service object for advertising, the reminder notification and the rate prompt.
// It lives for the whole run: the first one created becomes Instance and survives scene changes;
// a later copy destroys itself at creation (and never begins). Every request is fire-and-forget:
// an ad that is not loaded is simply not shown.
//
// Other components reach it through Instance, and skip quietly when a scene runs alone without it:
//     AdsManager::request(&AdsManager::ShowAdmob_EngineAds);
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace kerb {

class AdsManager : public Component {
public:
    // Set per scene: the reminder notification.
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    std::string gameName;
    std::string notificationBody;

    /// The one live AdsManager; resolves to nullptr when there is none.
    static inline Ref<AdsManager> Instance;

    /// Calls `op` on Instance; with no instance it logs one line and does nothing.
    static void request(void (AdsManager::*op)());

    void onCreate() override;
    void onBegin() override;

    // Interstitial from one position of the interstitial list.
    void AdmobInterstitial();
    void EngineAdsInterstitial();
    void IronSourceInterstitial();
    void FacebookInterstitial();
    void ApplovinInterstitial();
    // The first available of a pair of positions; the second is asked only when the first has none.
    void ShowAdmob_EngineAds();
    void ShowEngineAds_Admob();
    void ShowIron_Applovin();
    void ShowFacebook_Applovin();
    void ShowApplovin_Admob();
    /// The mediation layer picks the network.
    void ShowInterstitial();
    // Banner at the top from one position of the banner list.
    void ShowBannerAdmob();
    void ShowBannerApplovin();
    void ShowBannerIronSource();
    void HideBanner();
    /// A rewarded video from the first rewarded position, 0 to 4, that has one ready.
    void ShowRewardedVideo();
    /// Counts one custom event toward the rate prompt's conditions.
    void IncreaseCustomEvents();

    /// Custom data of the reminder; nothing reads it back.
    static constexpr const char* kReminderData = "reminder";
    /// Cash and score a video watched to the end gives.
    static constexpr int kVideoReward = 100;

    static void describe(TypeBuilder<AdsManager>& t);

private:
    bool interstitialAt(int position);  // false when that network had none
    void interstitialPair(int first, int second);
    void bannerAt(int position);
    void CompleteMethod(bool completed);
    void InterstitialClosed(std::string advertiser);
};

}  // namespace kerb
