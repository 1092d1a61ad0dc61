// The console's "ads" command: switching a network's ads and ending the ad on screen.
#include <gtest/gtest.h>

#include <sstream>

#include "ServicesFixture.h"
#include "TestEngine.h"
#include "platform/automation/Console.h"

namespace kerb::test {
namespace {

// Feeds script text to a real Console and compares its report, while layer() gives direct access
// to the state the commands change. The fixture leaves the ad layer uninitialized, so a test
// chooses whether it starts before or after the script.
class AdsConsoleTest : public ServicesTest {
protected:
    static AdMediation& layer() { return AdMediation::instance(); }
    // Runs console lines; returns the output (failures included).
    static std::string console(const std::string& lines) {
        Console c(test::consoleHost());
        std::ostringstream out;
        c.setOutput(out);
        std::istringstream in(lines);
        c.run(in, "test");
        return out.str();
    }
};

TEST_F(AdsConsoleTest, ConsoleSwitchesAvailabilityAndEndsTheShowingAd) {
    layer().initialize();
    AdNetwork& fb = *layer().network("Facebook");
    // The second line spells the network in lower case and must still find it.
    EXPECT_EQ(console("ads Facebook interstitial off\nads facebook rewarded off\n"), "2 passed, 0 failed\n");
    EXPECT_FALSE(fb.isInterstitialAvailable());
    EXPECT_FALSE(fb.isRewardedVideoAvailable());
    EXPECT_TRUE(fb.isBannerAvailable());
    EXPECT_EQ(console("ads Facebook interstitial on\n"), "1 passed, 0 failed\n");
    EXPECT_TRUE(fb.isInterstitialAvailable());

    bool watched = true;
    // The refused request must leave no ad behind, or the AdMob request below would not start from
    // an idle layer.
    fb.showRewardedVideo([&](bool w) { watched = w; });  // rewarded is off: nothing shows
    EXPECT_FALSE(layer().isShowing());
    layer().network("AdMob")->showRewardedVideo([&](bool w) { watched = w; });
    // Both endings run the callback before the console returns: skip reports false, finish reports
    // true.
    EXPECT_EQ(console("ads skip\n"), "1 passed, 0 failed\n");
    EXPECT_FALSE(watched);
    layer().network("AdMob")->showRewardedVideo([&](bool w) { watched = w; });
    EXPECT_EQ(console("ads finish\n"), "1 passed, 0 failed\n");
    EXPECT_TRUE(watched);

    // Each line fails for its own reason and the script still runs to the end. The fourth fails
    // because the finish above already ended the ad, the fifth because it lacks its kind and
    // switch.
    const std::string bad = console("ads Unity banner on\nads AdMob video on\nads AdMob banner maybe\nads finish\nads AdMob\n");
    EXPECT_NE(bad.find("unknown ad network 'Unity'"), std::string::npos) << bad;
    EXPECT_NE(bad.find("unknown ad kind 'video'"), std::string::npos) << bad;
    EXPECT_NE(bad.find("expected on or off, got 'maybe'"), std::string::npos) << bad;
    EXPECT_NE(bad.find("no ad is showing"), std::string::npos) << bad;
    EXPECT_NE(bad.find("0 passed, 5 failed"), std::string::npos) << bad;
}

TEST_F(AdsConsoleTest, ConsoleSwitchSurvivesTheLayerStartingLater) {
    EXPECT_EQ(console("ads EngineAds interstitial off\n"), "1 passed, 0 failed\n");
    layer().initialize();  // the first AdsManager of the run comes after the script's switch
    // Starting the layer must not undo a switch made while it was not yet running.
    EXPECT_FALSE(layer().network("EngineAds")->isInterstitialAvailable());
}

}  // namespace
}  // namespace kerb::test
