/*
 * Checks the ad layer from its lists of networks down to the ads it puts up, with simulated frames
 * standing in for the passing of time. Tests that change a setting write it first and call
 * reloadSettings(), then initialize(), because availability is false until the layer has started.
 * A show call goes through a network or the layer itself, frames() runs the ad's countdown, and
 * the outcome comes back through a callback. The layer is one shared instance, so full-screen
 * state, the cap and the banner belong to it and not to a single network.
 */
#include "platform/services/AdMediation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

#include "ServicesFixture.h"

namespace kerb::test {
namespace {

class AdMediationTest : public ServicesTest {
protected:
    static AdMediation& layer() { return AdMediation::instance(); }
};

TEST_F(AdMediationTest, ListsHoldTheNetworksAtTheirFixedPositions) {
    const char* interstitial[] = {"AdMob", "EngineAds", "ironSource", "Facebook", "AppLovin"};
    const char* banner[] = {"AdMob", "AppLovin", "ironSource"};
    ASSERT_EQ(layer().listSize(AdKind::Interstitial), 5);
    ASSERT_EQ(layer().listSize(AdKind::Banner), 3);
    ASSERT_EQ(layer().listSize(AdKind::Rewarded), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(layer().interstitialAt(i)->name(), interstitial[i]);
        // The rewarded list is held to the same names in the same order as the interstitial one.
        EXPECT_EQ(layer().rewardedAt(i)->name(), interstitial[i]);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(layer().bannerAt(i)->name(), banner[i]);
    // An index one past the end or below zero gives null, so a caller can walk a list until it
    // runs out.
    EXPECT_EQ(layer().interstitialAt(5), nullptr);
    EXPECT_EQ(layer().bannerAt(3), nullptr);
    EXPECT_EQ(layer().rewardedAt(-1), nullptr);
}

TEST_F(AdMediationTest, AvailabilityComesFromSettingsAndNeedsInitialize) {
    Settings::get().setBool("services.ads.networks.Facebook.interstitial", false);
    Settings::get().setBool("services.ads.networks.AdMob.banner", false);
    layer().reloadSettings();
    AdNetwork& admob = *layer().network("AdMob");
    AdNetwork& facebook = *layer().network("facebook");  // names are matched without case
    EXPECT_FALSE(admob.isInterstitialAvailable()) << "nothing is loaded before the layer starts";
    layer().initialize();
    // A second start is counted but leaves availability as the settings have it.
    layer().initialize();
    EXPECT_EQ(layer().initializeCount(), 2);
    EXPECT_TRUE(admob.isInterstitialAvailable());
    EXPECT_FALSE(admob.isBannerAvailable());
    EXPECT_TRUE(admob.isRewardedVideoAvailable());
    // Each kind has its own switch: Facebook loses interstitials here and keeps its banner.
    EXPECT_FALSE(facebook.isInterstitialAvailable());
    EXPECT_TRUE(facebook.isBannerAvailable());
}

TEST_F(AdMediationTest, ShippedSettingsEnableEveryKindOfEveryNetwork) {
    // Reads the settings file in the source tree directly, so values set by other tests play no
    // part.
    std::ifstream in(std::string(KERB_SOURCE_DIR) + "/config/settings.json");
    const auto doc = nlohmann::json::parse(in);
    const auto& nets = doc.at("services").at("ads").at("networks");
    for (const auto& name : layer().networkNames()) {
        // Must stop the test here: nets is const, and operator[] on a const json object is
        // undefined for a missing key.
        ASSERT_TRUE(nets.contains(name)) << name;
        for (const char* k : {"interstitial", "banner", "rewarded"}) EXPECT_EQ(nets[name].at(k), true) << name << " " << k;
        EXPECT_FALSE(nets[name].at("appId").get<std::string>().empty()) << name;
    }
    EXPECT_EQ(doc.at("services").at("ads").at("interstitialCapSeconds"), 90);
}

TEST_F(AdMediationTest, InterstitialsComeNoMoreOftenThanTheCap) {
    Settings::get().setNumber("services.ads.interstitialCapSeconds", 90);
    layer().reloadSettings();
    layer().initialize();
    AdNetwork* admob = layer().interstitialAt(0);
    ASSERT_TRUE(admob->isInterstitialAvailable()) << "the first one is not held back";
    layer().showInterstitial();
    ASSERT_TRUE(layer().isShowing());
    frames(60 * 4);  // it runs its 3 s and closes
    ASSERT_FALSE(layer().isShowing());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(layer().interstitialAt(i)->isInterstitialAvailable()) << "capped: none has one";
    // Emptied so that the count below covers just the two refused calls, which leave one line
    // between them.
    Log::clear();
    admob->showInterstitial({});
    layer().showInterstitial();
    EXPECT_FALSE(layer().isShowing());
    EXPECT_EQ(Log::captured().size(), 1u);
    // rfind with position 0 matches only at the start of the line.
    EXPECT_EQ(Log::captured().front().rfind("Interstitial capped", 0), 0u);
    EXPECT_TRUE(admob->isRewardedVideoAvailable()) << "a video the player asks for is not capped";
    frames(60 * 85);  // 89 s since it went up
    EXPECT_FALSE(admob->isInterstitialAvailable());
    // 4 + 85 + 2 = 91 s since the ad went up, past the 90 s cap, which runs from showing and not
    // from closing.
    frames(60 * 2);
    EXPECT_TRUE(admob->isInterstitialAvailable());
    layer().setInterstitialCap(0.f);
    layer().showInterstitial();
    frames(60 * 4);
    EXPECT_TRUE(admob->isInterstitialAvailable()) << "no cap: one after another";
}

TEST_F(AdMediationTest, InterstitialShowsForItsSecondsOfRealTimeEvenWhenPaused) {
    layer().initialize();
    std::vector<std::string> closed;
    layer().network("ironSource")->showInterstitial([&](std::string who) { closed.push_back(who); });
    ASSERT_TRUE(layer().isShowing());
    EXPECT_EQ(layer().fullScreen().network, "ironSource");
    EXPECT_EQ(layer().fullScreen().kind, AdKind::Interstitial);
    EXPECT_FALSE(layer().network("AdMob")->isInterstitialAvailable()) << "one full-screen ad at a time";

    // Stops game time; the ad's countdown must go on regardless.
    Time::setTimeScale(0.f);
    frames(120, 0.02f);  // 2.4 s
    EXPECT_TRUE(layer().isShowing());
    EXPECT_NEAR(layer().fullScreen().secondsLeft, 0.6f, 1e-3);
    // 151 frames of 0.02 s make 3.02 s; 150 would land right on 3 s, where rounding could decide.
    frames(31, 0.02f);
    EXPECT_FALSE(layer().isShowing());
    EXPECT_EQ(closed, std::vector<std::string>{"ironSource"});
    EXPECT_EQ(layer().network("ironSource")->shownCount(AdKind::Interstitial), 1);
}

TEST_F(AdMediationTest, RewardedVideoReportsWatchedOnlyWhenItRanToTheEnd) {
    layer().initialize();
    std::vector<bool> results;
    auto watch = [&](bool w) { results.push_back(w); };
    layer().network("AppLovin")->showRewardedVideo(watch);
    // 301 frames, just over 5 s, let the video end by itself, which reports true.
    frames(60 * 5 + 1);
    layer().network("AppLovin")->showRewardedVideo(watch);
    frames(60);
    layer().closeFullScreen();  // the player skips
    layer().network("AppLovin")->showRewardedVideo(watch);
    // Ends the video at once but counts it as watched, unlike closeFullScreen().
    layer().finishFullScreen();
    EXPECT_EQ(results, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(layer().isShowing());
}

TEST_F(AdMediationTest, BannerStripStaysUntilHiddenOrItsNetworkIsSwitchedOff) {
    layer().initialize();
    bool result = false;
    layer().network("AppLovin")->showBanner(BannerPosition::Top, BannerSize::Standard, [&](bool ok) { result = ok; });
    // No frame has run yet: the banner callback fires before showBanner() returns.
    EXPECT_TRUE(result);
    ASSERT_TRUE(layer().banner().visible);
    EXPECT_EQ(layer().banner().network, "AppLovin");
    EXPECT_EQ(layer().banner().position, BannerPosition::Top);
    frames(600);
    EXPECT_TRUE(layer().banner().visible);
    layer().hideBanner();
    EXPECT_FALSE(layer().banner().visible);

    layer().network("AdMob")->showBanner(BannerPosition::Top, BannerSize::Standard);
    layer().setAvailable("AdMob", AdKind::Banner, false);
    EXPECT_FALSE(layer().banner().visible);
    // result is still true from the first banner, so false can only come from this refused call's
    // callback.
    layer().network("AdMob")->showBanner(BannerPosition::Top, BannerSize::Standard, [&](bool ok) { result = ok; });
    EXPECT_FALSE(result);
}

TEST_F(AdMediationTest, OutOfRangeDurationIsBoundedWithOneLine) {
    Settings::get().setNumber("services.ads.interstitialSeconds", -4);
    layer().reloadSettings();
    layer().initialize();
    layer().network("AdMob")->showInterstitial({});
    // -4 is raised to the lower bound of 0.5 s, not swapped for the usual 3 s.
    EXPECT_FLOAT_EQ(layer().fullScreen().duration, 0.5f);
    // Counted after loading, starting and showing, so the warning must not repeat at each use.
    EXPECT_EQ(std::count_if(Log::captured().begin(), Log::captured().end(),
                            [](const std::string& l) { return l.find("interstitialSeconds is out of range; using 0.5 s") != std::string::npos; }),
              1);
}

}  // namespace
}  // namespace kerb::test
