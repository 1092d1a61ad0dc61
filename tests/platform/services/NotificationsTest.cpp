/*
 * Checks that local notifications are scheduled, ordered, delivered and kept in a file in the
 * store's save folder. Tests either send through the service and restart it, or write the file by
 * hand while the store is closed and let openStore() read it back. The service follows the store's
 * folder, so opening and closing the store decides whether the list is on disk or in memory.
 */
#include "platform/services/Notifications.h"

#include <gtest/gtest.h>

#include <fstream>

#include "ServicesFixture.h"
#include "platform/services/ServiceFile.h"

namespace kerb::test {
namespace {

using NotificationsTest = ServicesTest;

Notifications& service() { return Notifications::instance(); }

TEST_F(NotificationsTest, ScheduledNotificationsSurviveARestartUntilCancelled) {
    service().initialize(false);
    // Taken before sending, so that the fire time can be bracketed between two clock readings
    // instead of compared with an exact second.
    const long long before = services::unixNow();
    const int a = service().send("Kerbline", "Come back", 3600, "icon_0", "icon_1", "reminder");
    const int b = service().send("Soon", "first", 60, "s", "l", "");
    EXPECT_NE(a, b);
    restart();
    const auto pending = service().pending();
    ASSERT_EQ(pending.size(), 2u);
    // Sent second but due after 60 s rather than 3600 s, so it moves to the front.
    EXPECT_EQ(pending[0].title, "Soon") << "soonest first";
    const LocalNotification& n = pending[1];
    EXPECT_EQ(n.id, a);
    EXPECT_EQ(n.text, "Come back");
    EXPECT_EQ(n.smallIcon, "icon_0");
    EXPECT_EQ(n.largeIcon, "icon_1");
    EXPECT_EQ(n.data, "reminder");
    EXPECT_EQ(n.delaySeconds, 3600);
    EXPECT_GE(n.fireAtUnix, before + 3600);
    EXPECT_LE(n.fireAtUnix, services::unixNow() + 3600);

    service().initialize(false);
    EXPECT_EQ(service().pending().size(), 2u) << "initialize without the flag keeps them";
    service().initialize(true);
    EXPECT_TRUE(service().all().empty());
    restart();
    EXPECT_TRUE(service().all().empty()) << "the cancel reached the file";
}

TEST_F(NotificationsTest, FollowsTheStoresSaveFolder) {
    service().send("Kerbline", "x", 100, "a", "b", "");
    Store::instance().close();
    EXPECT_TRUE(service().all().empty()) << "no folder: memory only";
    // Opens the store directly, not through openStore(), so no reload() is called and the service
    // has to notice the folder by itself.
    Store::instance().open(saveDir);
    EXPECT_EQ(service().all().size(), 1u);
}

TEST_F(NotificationsTest, ANegativeDelayMeansNowAndIsDeliveredAtOnce) {
    service().send("Now", "x", -30, "a", "b", "");
    EXPECT_TRUE(service().pending().empty());
    ASSERT_EQ(service().delivered().size(), 1u);
    // The delay of -30 is stored as 0, which makes the notification due at once.
    EXPECT_EQ(service().delivered()[0].delaySeconds, 0);
}

TEST_F(NotificationsTest, AStoredIdAtTheLimitGivesTheNextOneAFreeId) {
    // The next id is normally the highest stored one plus 1, so 2147483646 gives 2147483647. After
    // 2147483647 an int would overflow, so numbering starts again at 1 and skips ids in use: with
    // 1 and 2 taken it gives 3.
    const std::pair<const char*, int> cases[] = {
        {R"({"version": 1, "notifications": [{"id": 2147483647}]})", 1},
        {R"({"version": 1, "notifications": [{"id": 2147483647}, {"id": 1}, {"id": 2}]})", 3},
        {R"({"version": 1, "notifications": [{"id": 2147483646}]})", 2147483647},
    };
    for (const auto& [text, next] : cases) {
        Store::instance().close();
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before openStore() reads it.
        std::ofstream(saveDir / Notifications::kFileName) << text;
        openStore();
        EXPECT_EQ(service().send("t", "x", 10, "a", "b", ""), next) << text;
    }
}

TEST_F(NotificationsTest, UnreadableFileIsSetAsideAndTheServiceStartsEmpty) {
    // Broken JSON, valid JSON with the wrong top level, and a valid file with bad entries: an id
    // that is a string, an entry that is no object, and a numeric title.
    for (const char* text : {"{not json", "[1, 2]", "{\"version\": 1, \"notifications\": [{\"id\": \"x\"}, 7, {\"id\": 4, \"title\": 3}]}"}) {
        Store::instance().close();
        {
            std::ofstream(saveDir / Notifications::kFileName) << text;
        }
        openStore();
        const auto& all = service().all();
        if (std::string(text).starts_with("{\"version\"")) {
            // A well-formed file with bad entries keeps what it can: the entry with a valid id.
            ASSERT_EQ(all.size(), 1u) << text;
            EXPECT_EQ(all[0].id, 4);
            EXPECT_EQ(all[0].title, "");
            // Numbering goes on from the one entry that was kept, id 4.
            EXPECT_EQ(service().send("t", "x", 10, "a", "b", ""), 5);
        } else {
            EXPECT_TRUE(all.empty()) << text;
            EXPECT_TRUE(std::filesystem::exists(saveDir / "notifications.json.corrupt")) << text;
            ASSERT_FALSE(Log::captured().empty());
            EXPECT_NE(Log::captured().back().find("was set aside"), std::string::npos) << Log::captured().back();
        }
    }
}

}  // namespace
}  // namespace kerb::test
