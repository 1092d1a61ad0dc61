/*
 * Checks that callers of Settings get their own default when a number does not fit an int or a
 * file is too large, and that each of these leaves one log line.
 */
#include "platform/core/Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Log.h"

namespace kerb {
namespace {

// Both limits of int are still accepted and one step beyond either is not. 2.9 is cut to 2, and a
// number written as text gives the default without a log line.
TEST(Settings, IntegersOutsideTheRangeOfIntGiveTheDefault) {
    const struct {
        const char* json;
        int expected;
        bool logged;
    } cases[] = {
        {"1e300", 7, true},
        {"-1e300", 7, true},
        {"2147483648", 7, true},
        {"-2147483649", 7, true},
        {"2147483647", 2147483647, false},
        {"-2147483648", -2147483648, false},
        {"2.9", 2, false},
        {"\"3\"", 7, false},
    };
    Log::setEcho(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Log::clear();
        ASSERT_TRUE(Settings::get().loadText(std::string("{\"a\": {\"n\": ") + c.json + "}}"));
        EXPECT_EQ(Settings::get().getInt("a.n", 7), c.expected);
        EXPECT_EQ(Log::captured().size(), c.logged ? 1u : 0u);
    }
    Log::setEcho(true);
}

TEST(Settings, AFileFarLargerThanSettingsIsNotRead) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("kerb-settings-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream out(file);
        // Valid JSON padded to eight characters over the limit, so only its size can stop it.
        out << "{\"n\": 5" << std::string(Settings::kMaxFileBytes, ' ') << "}";
    }
    Log::setEcho(false);
    Log::clear();
    EXPECT_FALSE(Settings::get().load(file));
    // Getting 1 and not 5 shows that nothing was taken from the file.
    EXPECT_EQ(Settings::get().getInt("n", 1), 1);
    ASSERT_EQ(Log::captured().size(), 1u);
    EXPECT_NE(Log::captured()[0].find("larger than 1 MB"), std::string::npos) << Log::captured()[0];
    Log::setEcho(true);
    fs::remove(file);
}

}  // namespace
}  // namespace kerb
