// The headless demo with a save folder plays a level to the result screen, which credits it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/store/Store.h"

namespace kerb {
namespace {

TEST(HeadlessDemo, EndsOnceTheResultScreenHasCreditedTheLevel) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kerb-demo-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const std::string cmd = std::string(KERB_BIN_DIR) + "/kerbline --headless --level 1 --save-dir " + dir.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Store s;
    s.open(dir);
    EXPECT_EQ(s.getString("GameOver", ""), "LevelComplete");
    EXPECT_EQ(s.getInt("TotalEarning", 0), 150);
    EXPECT_EQ(s.getInt("UnlockedLevel", 0), 2);
    s.close();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kerb
