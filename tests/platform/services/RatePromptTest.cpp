/*
 * Checks when the rating prompt appears and what its three answers do. launch() stands for one run
 * of the game: it reloads the prompt from the store, which counts as a launch, and asks once.
 * Launches, custom events and the answer are carried over between runs by the store, so the order
 * of calls within a test is part of the test.
 */
#include "platform/services/RatePrompt.h"

#include <gtest/gtest.h>

#include "ServicesFixture.h"
#include "platform/core/Application.h"

namespace kerb::test {
namespace {

class RatePromptTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        Settings::get().setBool("services.ratePrompt.enabled", true);
        // The list of opened links is static, and a later test counts its entries.
        Application::clearOpenedLinks();
    }
    static RatePrompt& prompt() { return RatePrompt::instance(); }
    // A new run of the game, asked once at start-up.
    bool launch() {
        restart();
        return prompt().showIfConditionsMet();
    }
};

TEST_F(RatePromptTest, ShowsFromTheThirdLaunchOnceARunUntilAnswered) {
    EXPECT_FALSE(launch());
    EXPECT_FALSE(launch());
    // The fixture asks for three launches, so the first two calls only count.
    EXPECT_TRUE(launch());
    EXPECT_EQ(prompt().launches(), 3);
    prompt().never();
    EXPECT_FALSE(prompt().isShowing());
    EXPECT_FALSE(prompt().showIfConditionsMet()) << "once a run";
    EXPECT_FALSE(launch()) << "never means never";
}

TEST_F(RatePromptTest, RateNowOpensTheStorePageAndRemindLaterStartsTheCountOver) {
    Settings::get().setNumber("services.ratePrompt.minLaunches", 1);
    Settings::get().setString("links.store", "https://play.google.com/store/apps/details?id=com.kerbline.game");
    ASSERT_TRUE(launch());
    prompt().remindLater();
    EXPECT_EQ(prompt().launches(), 0);
    // remindLater() set the count to 0; this restart brings it to 1, which again meets the minimum
    // of 1.
    restart();
    bool closed = false;
    ASSERT_TRUE(prompt().showIfConditionsMet([&] { closed = true; }));
    prompt().rateNow();
    EXPECT_TRUE(closed);
    EXPECT_EQ(prompt().answer(), 1);
    ASSERT_EQ(Application::openedLinks().size(), 1u);
    EXPECT_FALSE(launch());
}

TEST_F(RatePromptTest, CustomEventsAndHoursAreConditionsToo) {
    Settings::get().setNumber("services.ratePrompt.minLaunches", 1);
    Settings::get().setNumber("services.ratePrompt.minCustomEvents", 2);
    EXPECT_FALSE(launch());
    // Two events meet the minimum of 2, so from here the hours alone decide.
    prompt().incrementCustomEvents();
    prompt().incrementCustomEvents();
    Settings::get().setNumber("services.ratePrompt.minHours", 1);
    EXPECT_FALSE(launch()) << "installed less than an hour ago";
    Settings::get().setNumber("services.ratePrompt.minHours", 0);
    EXPECT_TRUE(launch());
    EXPECT_EQ(prompt().customEvents(), 2) << "counts are kept in the store";
}

}  // namespace
}  // namespace kerb::test
