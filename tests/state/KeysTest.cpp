/*
 * Checks the typed key objects against the store they read and write: default values, exact
 * spelling and value types. Tests write through a key and read back by literal name, or read an
 * empty store to see the default. Going through the literal name matters, because a misspelt key
 * would still agree with itself.
 */
#include "state/Keys.h"

#include <gtest/gtest.h>

namespace {
using kerb::Store;
namespace keys = kerb::keys;

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override { Store::instance().close(); }  // in memory and empty
    void TearDown() override { Store::instance().close(); }
};

TEST_F(KeysTest, AFreshStoreGivesEachReaderItsDefault) {
    // All values are read while this table is built, before the first expectation runs, so the
    // store must be empty by then.
    const struct {
        const char* reader;
        int value, expected;
    } cases[] = {
        {"Controls", keys::Controls.read(), 2},
        {"ShowRateDialog", keys::ShowRateDialog.read(), 1},
        {"totalLevels", keys::totalLevels.read(), 1},
        {"CurrentLevel on completion", keys::CurrentLevel.read(keys::CurrentLevel.onCompletion), 1},
        {"CurrentLevel for the complete dialog", keys::CurrentLevel.read(keys::CurrentLevel.forCompleteDialog), 1},
        {"SelectedBus", keys::SelectedBus.read(), 1},
        {"Vehicle for the vehicle manager", keys::Vehicle.read(keys::Vehicle.forManager), 1},
        // Readers of the same keys that owe 0 must not pick up a neighbour's default.
        {"Vehicle for free mode", keys::Vehicle.read(keys::Vehicle.forFreeMode), 0},
        {"Vehicle for the follow camera", keys::Vehicle.read(keys::Vehicle.forFollowCamera), 0},
        {"CurrentLevel at level start", keys::CurrentLevel.read(keys::CurrentLevel.atLevelStart), 0},
        {"CurrentLevel for bus selection", keys::CurrentLevel.read(keys::CurrentLevel.forBusSelection), 0},
        {"UserCash", keys::UserCash.read(), 0},
        {"UnlockedLevel", keys::UnlockedLevel.read(), 0},
        {"Vehicle1", keys::vehicleOwned(1).read(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, c.expected) << c.reader;
    // String and float keys do not fit the int table, so they are checked separately.
    EXPECT_EQ(keys::GameOver.read(), "");
    EXPECT_EQ(keys::BusSpeed.read(), 0.0f);
}

TEST_F(KeysTest, KeysDifferingOnlyInCaseOrOneLetterAreSeparate) {
    const struct {
        // Refers to the shared key objects; nothing is copied, so the defaults compared below are
        // the real ones.
        const keys::IntKey& written;
        const char* writtenName;
        const keys::IntKey& other;
        const char* otherName;
    } cases[] = {
        {keys::RateUs, "RateUs", keys::Rateus, "Rateus"},
        {keys::Rateus, "Rateus", keys::RateUs, "RateUs"},
        {keys::Control, "Control", keys::Controls, "Controls"},
        {keys::Controls, "Controls", keys::Control, "Control"},
    };
    for (const auto& c : cases) {
        // Without clearing, RateUs from the first case would still be stored in the second, where
        // its absence is expected.
        Store::instance().clearMemory();
        c.written.write(7);
        EXPECT_EQ(Store::instance().getInt(c.writtenName, 0), 7) << c.writtenName;
        EXPECT_FALSE(Store::instance().hasKey(c.otherName)) << c.writtenName << " also wrote " << c.otherName;
        // An absent neighbour falls back to its own default: after Control is written as 7,
        // Controls still reads 2.
        EXPECT_EQ(c.other.read(), c.other.def) << c.otherName;
    }
}

TEST_F(KeysTest, BuiltKeysSpellTheirNumberInDecimal) {
    const struct {
        // Held by value with a std::string name, since these names are put together at run time.
        keys::Key<int, std::string> key;
        const char* name;
    } cases[] = {
        {keys::vehicleOwned(1), "Vehicle1"},
        {keys::vehicleOwned(6), "Vehicle6"},
        {keys::busStatus(2), "Bus2Status"},
        {keys::busStatus(5), "Bus5Status"},
    };
    for (const auto& c : cases) {
        Store::instance().clearMemory();
        c.key.write(1);
        EXPECT_EQ(Store::instance().getInt(c.name, 0), 1) << c.name;
        // Exactly one entry proves nothing was stored under a second spelling.
        EXPECT_EQ(Store::instance().size(), 1u) << c.name;
    }
}

TEST_F(KeysTest, TypedKeysReachTheGamesStore) {
    keys::Level.write(3);
    keys::BusSpeed.write(-4.25f);
    keys::GameOver.write(keys::GameOver.levelComplete);
    EXPECT_EQ(Store::instance().getInt("Level", 0), 3);
    // -4.25 has an exact binary form, so plain equality holds for the float.
    EXPECT_EQ(Store::instance().getFloat("BusSpeed", 0.0f), -4.25f);
    EXPECT_EQ(Store::instance().getString("GameOver", ""), "LevelComplete");
    EXPECT_EQ(keys::Level.read(), 3);
}

}  // namespace
