#pragma once
// Shared set-up for the service stand-ins and the service objects: a clean world, a save folder
// of the test's own, known settings under services.*, and every stand-in re-read from that folder.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../core/CoreFixture.h"
#include "platform/core/Settings.h"
#include "platform/services/AdMediation.h"
#include "platform/services/GameServices.h"
#include "platform/services/Notifications.h"
#include "platform/services/RatePrompt.h"
#include "platform/store/Store.h"

namespace kerb::test {

class ServicesTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        saveDir = std::filesystem::temp_directory_path() /
                  ("kerb-services-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(saveDir);
        Settings& s = Settings::get();
        for (const char* n : {"AdMob", "EngineAds", "ironSource", "Facebook", "AppLovin"})
            for (const char* k : {"interstitial", "banner", "rewarded"})
                s.setBool(std::string("services.ads.networks.") + n + "." + k, true);
        s.setBool("services.ads.diagnostics", false);
        s.setNumber("services.ads.interstitialSeconds", 3);
        s.setNumber("services.ads.rewardedSeconds", 5);
        s.setNumber("services.ads.interstitialCapSeconds", 0);  // the cap has tests of its own
        s.setBool("services.ratePrompt.enabled", false);
        s.setNumber("services.ratePrompt.minLaunches", 3);
        s.setNumber("services.ratePrompt.minHours", 0);
        s.setNumber("services.ratePrompt.minCustomEvents", 0);
        s.setBool("services.gameServices.signInAllowed", true);
        s.setString("services.gameServices.achievements.Level1", "test-level1");
        s.setString("services.gameServices.achievements.Level5", "test-level5");
        s.setString("services.gameServices.leaderboards.Score", "test-score");
        openStore();
        AdMediation::instance().reloadSettings();
    }
    void TearDown() override {
        CoreTest::TearDown();
        Store::instance().close();
        Time::setTimeScale(1.f);
        std::error_code ec;
        std::filesystem::remove_all(saveDir, ec);
    }
    // Opens the test's save folder and makes every stand-in read it afresh, as a new run would.
    void openStore() {
        Store::instance().open(saveDir);
        Notifications::instance().reload();
        GameServices::instance().reload();
        RatePrompt::instance().reload();
    }
    // A restart: the store is flushed and closed, the stand-ins forget their memory, and all
    // of it comes back from the folder.
    void restart() {
        Store::instance().close();
        openStore();
    }
    std::filesystem::path saveDir;
};

}  // namespace kerb::test
