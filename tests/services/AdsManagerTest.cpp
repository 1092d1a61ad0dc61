/*
 * Checks which ad networks are asked, in what order, and what ends up on screen or is paid out for
 * each kind of request. Most tests get a running AdsManager from ads(), choose the loaded networks
 * with onlyLoaded(), clear the query log, make a request and compare asked() with showing(). The
 * mediation layer, notifications, rate prompt and saved keys are shared instances, so a step that
 * depends on a clean start has to close, hide or clear what the previous one left.
 */
#include "services/AdsManager.h"

#include <gtest/gtest.h>

#include "../platform/services/ServicesFixture.h"
#include "state/Keys.h"

namespace kerb::test {
namespace {

const std::string kAdsTwiceScene = std::string(KERB_SOURCE_DIR) + "/tests/fixtures/services/services_twice.json";

class AdsManagerTest : public ServicesTest {
protected:
    static AdMediation& layer() { return AdMediation::instance(); }
    // A running AdsManager that has begun, with every network loaded.
    AdsManager& ads() {
        if (!AdsManager::Instance.get()) {
            world().createObject("Ads")->addComponent<AdsManager>();
            frames(1);
        }
        return *AdsManager::Instance.get();
    }
    // Switches the kind off for every network before enabling the named ones, so an empty list
    // means nothing is loaded. Other ad kinds keep their state.
    static void onlyLoaded(AdKind kind, std::initializer_list<const char*> names) {
        for (const auto& n : layer().networkNames()) layer().setAvailable(n, kind, false);
        for (const char* n : names) layer().setAvailable(n, kind, true);
    }
    // Lists networks in the order they were asked since clearQueries(), including those that had
    // no ad.
    static std::vector<std::string> asked() {
        std::vector<std::string> out;
        for (const auto& q : layer().queries()) out.push_back(q.network);
        return out;
    }
    // Covers full-screen ads alone; a visible banner still gives "none".
    static std::string showing() { return layer().isShowing() ? layer().fullScreen().network : "none"; }
    static int count(const std::string& line) {
        return static_cast<int>(std::count(Log::captured().begin(), Log::captured().end(), line));
    }
};

TEST_F(AdsManagerTest, PairInterstitialAsksItsSecondNetworkOnlyWhenTheFirstHasNone) {
    struct Pair {
        void (AdsManager::*op)();
        const char* first;
        const char* second;
    } pairs[] = {
        {&AdsManager::ShowAdmob_EngineAds, "AdMob", "EngineAds"},
        {&AdsManager::ShowEngineAds_Admob, "EngineAds", "AdMob"},
        {&AdsManager::ShowIron_Applovin, "ironSource", "AppLovin"},
        {&AdsManager::ShowFacebook_Applovin, "Facebook", "AppLovin"},
        {&AdsManager::ShowApplovin_Admob, "AppLovin", "AdMob"},
    };
    AdsManager& m = ads();
    for (const auto& p : pairs) {
        struct Case {
            // An initializer_list only refers to its elements. Here their array lives as long as
            // cases, so the list must not be kept beyond this loop pass.
            std::initializer_list<const char*> loaded;
            std::vector<std::string> asked;
            std::string shown;
        } cases[] = {
            {{p.first, p.second}, {p.first}, p.first},
            {{p.second}, {p.first, p.second}, p.second},
            {{}, {p.first, p.second}, "none"},
        };
        // For AdMob/EngineAds: with both loaded only AdMob is asked; with just EngineAds loaded
        // both are asked and EngineAds shows; with none loaded both are asked and nothing shows.
        for (const auto& c : cases) {
            onlyLoaded(AdKind::Interstitial, c.loaded);
            layer().clearQueries();
            (m.*p.op)();
            EXPECT_EQ(asked(), c.asked) << p.first << "/" << p.second << " with " << c.loaded.size() << " loaded";
            EXPECT_EQ(showing(), c.shown) << p.first << "/" << p.second << " with " << c.loaded.size() << " loaded";
            // Without this, the ad from one case would still be on screen when the next reads
            // showing(), and the "none" case would fail.
            layer().closeFullScreen();
        }
    }
}

TEST_F(AdsManagerTest, SingleNetworkRequestsAskOnlyTheirPosition) {
    struct Case {
        void (AdsManager::*op)();
        const char* network;
        AdKind kind;
    } cases[] = {
        {&AdsManager::AdmobInterstitial, "AdMob", AdKind::Interstitial},
        {&AdsManager::EngineAdsInterstitial, "EngineAds", AdKind::Interstitial},
        {&AdsManager::IronSourceInterstitial, "ironSource", AdKind::Interstitial},
        {&AdsManager::FacebookInterstitial, "Facebook", AdKind::Interstitial},
        {&AdsManager::ApplovinInterstitial, "AppLovin", AdKind::Interstitial},
        {&AdsManager::ShowBannerAdmob, "AdMob", AdKind::Banner},
        {&AdsManager::ShowBannerApplovin, "AppLovin", AdKind::Banner},
        {&AdsManager::ShowBannerIronSource, "ironSource", AdKind::Banner},
    };
    AdsManager& m = ads();
    for (const auto& c : cases) {
        for (bool loaded : {false, true}) {
            // Both arms spell out the type because a bare braced list cannot be an operand of the
            // conditional operator.
            onlyLoaded(c.kind, loaded ? std::initializer_list<const char*>{c.network} : std::initializer_list<const char*>{});
            layer().clearQueries();
            (m.*c.op)();
            // The network is asked even when it has nothing loaded, and no other one is tried in
            // its place.
            EXPECT_EQ(asked(), std::vector<std::string>{c.network}) << c.network;
            // Banners and full-screen ads are tracked separately, so the kind decides which state
            // to read.
            const std::string shown = c.kind == AdKind::Banner ? (layer().banner().visible ? layer().banner().network : "none") : showing();
            EXPECT_EQ(shown, loaded ? c.network : "none") << c.network << " " << adKindName(c.kind);
            // Both clean-ups run for either kind, so each must also cope with having nothing to
            // close or hide.
            layer().closeFullScreen();
            m.HideBanner();
            EXPECT_FALSE(layer().banner().visible);
        }
    }
}

TEST_F(AdsManagerTest, RewardedPositionsAreAskedInOrderUntilOneIsReady) {
    AdsManager& m = ads();
    onlyLoaded(AdKind::Rewarded, {"Facebook", "AppLovin"});
    layer().clearQueries();
    m.ShowRewardedVideo();
    // Facebook is fourth in line and loaded, so the search stops there and AppLovin is never asked
    // although it is loaded too.
    EXPECT_EQ(asked(), (std::vector<std::string>{"AdMob", "EngineAds", "ironSource", "Facebook"}));
    EXPECT_EQ(showing(), "Facebook");
    EXPECT_EQ(layer().fullScreen().kind, AdKind::Rewarded);
    layer().closeFullScreen();

    onlyLoaded(AdKind::Rewarded, {});
    layer().clearQueries();
    m.ShowRewardedVideo();
    // With nothing loaded, the search ends after asking five positions and does not start over.
    EXPECT_EQ(asked().size(), 5u);
    EXPECT_EQ(showing(), "none");
}

TEST_F(AdsManagerTest, WatchedVideoPaysScoreAndCashSkippedPaysNothing) {
    AdsManager& m = ads();
    keys::TotalEarning.write(40);
    Time::setTimeScale(0.f);  // the showroom may be paused; the video still ends
    m.ShowRewardedVideo();
    // At 60 frames a second this is just over five seconds, enough for the video to finish by
    // itself.
    frames(5 * 60 + 2);
    EXPECT_FALSE(layer().isShowing());
    m.ShowRewardedVideo();
    layer().finishFullScreen();
    // Two finished videos pay 100 each into both keys: the score goes from 0 to 200 and the cash
    // from 40 to 240.
    EXPECT_EQ(keys::GameScore.read(), 200);
    EXPECT_EQ(keys::TotalEarning.read(), 240);

    m.ShowRewardedVideo();
    frames(60);
    // Closing after one second counts as skipping, unlike finishFullScreen(), so both totals stay
    // as they were.
    layer().closeFullScreen();
    EXPECT_EQ(keys::GameScore.read(), 200);
    EXPECT_EQ(keys::TotalEarning.read(), 240);

    // Another 100 would overflow the cash, so that reward is dropped whole, while the score is
    // still paid and reaches 300.
    keys::TotalEarning.write(std::numeric_limits<int>::max() - 10);
    m.ShowRewardedVideo();
    layer().finishFullScreen();
    EXPECT_EQ(keys::TotalEarning.read(), std::numeric_limits<int>::max() - 10) << "no overflow past the limit";
    EXPECT_EQ(keys::GameScore.read(), 300);
}

TEST_F(AdsManagerTest, ReenteringItsSceneLeavesOneInstanceAndNoReminder) {
    ASSERT_TRUE(SceneManager::get().loadFileNow(kAdsTwiceScene, "Services").ok());
    EXPECT_TRUE(Notifications::instance().all().empty()) << "scheduled when it begins, not when created";
    frames(2);
    ASSERT_EQ(world().findComponents<AdsManager>().size(), 1u);
    // This raw pointer is compared after later scene loads, which works because the object it
    // names outlives them.
    Object* kept = &AdsManager::Instance.get()->object();
    EXPECT_EQ(kept->name(), "Ads");
    const auto reminders = Notifications::instance().pending();
    ASSERT_EQ(reminders.size(), 1u) << "the copy never begins";
    EXPECT_EQ(reminders[0].title, "Kerbline");
    EXPECT_EQ(reminders[0].text, "Your cars are waiting");
    // The delay adds up to 23415 seconds.
    EXPECT_EQ(reminders[0].delaySeconds, 6 * 3600 + 30 * 60 + 15);
    EXPECT_EQ(reminders[0].smallIcon, "icon_0");
    EXPECT_EQ(reminders[0].largeIcon, "icon_1");

    for (int entry = 0; entry < 2; ++entry) {
        ASSERT_TRUE(SceneManager::get().loadFileNow(kAdsTwiceScene, "Services").ok());
        frames(2);
        ASSERT_EQ(world().findComponents<AdsManager>().size(), 1u);
        EXPECT_EQ(&AdsManager::Instance.get()->object(), kept) << "the first one survives";
        // The surviving manager has already begun and does not begin again, so nothing schedules a
        // new reminder after the cancellation.
        EXPECT_TRUE(Notifications::instance().all().empty()) << "the copies cancel the reminder";
    }
    // Three loads with two managers in each make six, discarded copies included.
    EXPECT_EQ(layer().initializeCount(), 6) << "every copy starts the layer again";
}

TEST_F(AdsManagerTest, CreationAsksTheRatePromptAndCustomEventsCountTowardIt) {
    // The conditions must be set before ads(), because creating the manager already asks the
    // prompt. At that point there are no custom events, so it stays hidden.
    Settings::get().setBool("services.ratePrompt.enabled", true);
    Settings::get().setNumber("services.ratePrompt.minLaunches", 1);
    Settings::get().setNumber("services.ratePrompt.minCustomEvents", 1);
    ads().IncreaseCustomEvents();
    EXPECT_EQ(RatePrompt::instance().customEvents(), 1);
    // Counting an event does not open the prompt by itself, even when the minimum is reached; the
    // next creation does.
    EXPECT_FALSE(RatePrompt::instance().isShowing());
    world().createObject("Ads again")->addComponent<AdsManager>();  // a copy asks again
    EXPECT_TRUE(RatePrompt::instance().isShowing());
    RatePrompt::instance().never();
}

TEST_F(AdsManagerTest, ClosedInterstitialIsLoggedOnlyWithTheDiagnosticFlag) {
    // The trailing space belongs to the message; both comparisons below are exact.
    const std::string line = "Interstitial closed from: Facebook -> Resume Game ";
    AdsManager& m = ads();
    m.FacebookInterstitial();
    // Just over three seconds, after which the interstitial has closed by itself.
    frames(3 * 60 + 1);
    EXPECT_FALSE(layer().isShowing());
    EXPECT_EQ(count(line), 0);

    layer().setDiagnostics(true);
    m.FacebookInterstitial();
    layer().closeFullScreen();
    EXPECT_EQ(count(line), 1);
    // Stops the test on an empty list, where back() would be undefined.
    ASSERT_FALSE(layer().diagnosticLines().empty());
    EXPECT_EQ(layer().diagnosticLines().back(), line);
}

TEST_F(AdsManagerTest, MediatedInterstitialPicksTheFirstLoadedNetwork) {
    AdsManager& m = ads();
    onlyLoaded(AdKind::Interstitial, {"ironSource", "AppLovin"});
    m.ShowInterstitial();
    // AppLovin is loaded as well, so this pins ironSource as the earlier choice.
    EXPECT_EQ(showing(), "ironSource");
}

TEST_F(AdsManagerTest, RequestsWithoutAnInstanceAreSkipped) {
    AdsManager::request(&AdsManager::ShowRewardedVideo);
    AdsManager::request(&AdsManager::ShowBannerAdmob);
    EXPECT_FALSE(layer().isShowing());
    EXPECT_FALSE(layer().banner().visible);
    // A skipped request is dropped, not queued: creating the manager later does not replay it.
    EXPECT_EQ(count("AdsManager is not running; ad request skipped"), 2);
    ads();
    AdsManager::request(&AdsManager::ShowBannerAdmob);
    EXPECT_TRUE(layer().banner().visible);
}

}  // namespace
}  // namespace kerb::test
