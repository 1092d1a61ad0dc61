// The bus showroom, run from its scene file: browsing, the locks and prices, buying, the reward
// dialog and the ways into the driving scene and back.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "../menus/MenuFixture.h"
#include "busmenus/BusSelectionScriptNew.h"
#include "platform/anim/Animator.h"

namespace kerb::test {
namespace {

const std::string kPrice = "Canvas/LockBadge/PricePlate/PriceLabel";
const std::string kCash = "Canvas/TopBar/CashBox/CashLabel";

// Fixture for the showroom tests. The shop pointer is null until openShowroom() has run and points
// into the scene opened by that call, so fetch it again after any scene change.
class BusSelectionTest : public MenuTest {
protected:
    // Stored cash, mode and ownership have to be written before this call, so that the showroom
    // starts with them. The single frame lets the scene start before the script is looked up. A
    // failed ASSERT here returns only from this helper, not from the calling test.
    void openShowroom() {
        open("BusSelection");
        frames(1);
        shop = world().findComponent<BusSelectionScriptNew>();
        ASSERT_TRUE(shop);
    }
    // Steps with the arrows, as a player would, until currentBus equals the argument. Pass only 1
    // to 5, because the loops have no other end condition.
    void browseTo(int bus) {
        while (shop->currentBus < bus) press("Canvas/RightArrow");
        while (shop->currentBus > bus) press("Canvas/LeftArrow");
    }
    static bool shown(int bus) { return active("Showroom/Bus" + std::to_string(bus)); }
    BusSelectionScriptNew* shop = nullptr;
};

TEST_F(BusSelectionTest, FreshInstallOwnsBusOneAndShowsTheOthersLockedWithTheirPrices) {
    openShowroom();
    EXPECT_TRUE(shown(1));
    EXPECT_TRUE(active("Canvas/BusInfo1"));
    EXPECT_FALSE(active("Canvas/LeftArrow"));
    EXPECT_TRUE(active("Canvas/RightArrow"));
    EXPECT_EQ(label(kCash), "0");

    const char* prices[] = {"500 coins", "1000 coins", "1500 coins", "2500 coins"};
    for (int bus = 2; bus <= 5; ++bus) {
        press("Canvas/RightArrow");
        EXPECT_EQ(shop->currentBus, bus);
        // Checks all five models and panels at each step, so one left on from the previous bus
        // fails the test.
        for (int other = 1; other <= 5; ++other) {
            EXPECT_EQ(shown(other), other == bus) << "bus " << bus << ", model " << other;
            EXPECT_EQ(active("Canvas/BusInfo" + std::to_string(other)), other == bus);
        }
        EXPECT_TRUE(active("Canvas/LockBadge"));
        EXPECT_TRUE(active("Canvas/BuyButton"));
        // The list starts at bus 2, since bus 1 is owned and has no price here: bus 2 reads entry
        // 0 and bus 5 reads entry 3.
        EXPECT_EQ(label(kPrice), prices[bus - 2]);
    }
    // The row does not wrap: the last bus hides the right arrow just as the first hides the left
    // one.
    EXPECT_FALSE(active("Canvas/RightArrow"));
    EXPECT_TRUE(active("Canvas/LeftArrow"));
    // Returning to the owned bus shows that the badge and price text are cleared and not carried
    // over from bus 2.
    browseTo(1);
    EXPECT_FALSE(active("Canvas/LockBadge"));
    EXPECT_EQ(label(kPrice), "");
}

TEST_F(BusSelectionTest, ExactCashBuysBusThreeAndLeavesNothing) {
    // Exactly the price of bus 3, so the purchase must accept cash equal to the price and leave
    // 1000 - 1000 = 0.
    Store::instance().setInt("UserCash", 1000);
    openShowroom();
    browseTo(3);
    press("Canvas/BuyButton");
    ASSERT_TRUE(active("Canvas/BuyDialog"));
    EXPECT_FALSE(active("Canvas/NotEnoughCashDialog"));
    press("Canvas/BuyDialog/Box/YesButton");
    EXPECT_FALSE(active("Canvas/BuyDialog"));
    // The fallback of -1 differs from the expected 0, so a missing key cannot pass for an empty
    // balance.
    EXPECT_EQ(pref("UserCash", -1), 0);
    EXPECT_EQ(pref("Bus3Status"), 1);
    EXPECT_EQ(label(kCash), "0");
    EXPECT_FALSE(active("Canvas/LockBadge"));
    EXPECT_FALSE(active("Canvas/BuyButton"));
    // Owned from now on: browsing back to it shows no lock.
    browseTo(2);
    browseTo(3);
    EXPECT_FALSE(active("Canvas/LockBadge"));
    EXPECT_EQ(label(kPrice), "");
}

TEST_F(BusSelectionTest, TooLittleCashOpensTheNotEnoughDialogAndWritesNothing) {
    // One coin under the price of 1000. Together with the exact-cash test this fixes where the
    // comparison flips.
    Store::instance().setInt("UserCash", 999);
    openShowroom();
    browseTo(3);
    press("Canvas/BuyButton");
    EXPECT_TRUE(active("Canvas/NotEnoughCashDialog"));
    EXPECT_FALSE(active("Canvas/BuyDialog"));
    press("Canvas/NotEnoughCashDialog/Box/OkButton");
    EXPECT_FALSE(active("Canvas/NotEnoughCashDialog"));
    EXPECT_TRUE(active("Canvas/BuyButton"));
    EXPECT_TRUE(active("Canvas/LockBadge"));
    EXPECT_EQ(pref("UserCash"), 999);
    // hasKey tells a status that was never written from one written as 0.
    EXPECT_FALSE(Store::instance().hasKey("Bus3Status"));
}

TEST_F(BusSelectionTest, TheRewardAddsAHundredEveryTime) {
    openShowroom();
    // Totals run 100, 200, 300, in both the store and the label, and the dialog has to open again
    // after each reward.
    for (int i = 1; i <= 3; ++i) {
        press("Canvas/TopBar/FreeCashButton");
        ASSERT_TRUE(active("Canvas/RewardDialog"));
        press("Canvas/RewardDialog/Box/TakeButton");
        EXPECT_FALSE(active("Canvas/RewardDialog"));
        EXPECT_EQ(pref("UserCash"), 100 * i);
        EXPECT_EQ(label(kCash), std::to_string(100 * i));
    }
}

TEST_F(BusSelectionTest, SelectingALockedBusOpensThePurchasePathAndWritesNothing) {
    // Cash well above the 1500 for bus 4 and a valid mode leave the lock as the one reason not to
    // drive.
    Store::instance().setInt("UserCash", 5000);
    Store::instance().setInt("SelectedMode", 1);
    openShowroom();
    browseTo(4);
    press("Canvas/SelectButton");
    EXPECT_TRUE(active("Canvas/BuyDialog"));
    EXPECT_FALSE(Store::instance().hasKey("SelectedBus"));
    // Waits before checking the scene, so that a delayed load would be noticed too.
    runFor(0.5);
    EXPECT_EQ(SceneManager::get().activeScene(), "BusSelection");
    press("Canvas/BuyDialog/Box/NoButton");
    EXPECT_EQ(pref("UserCash"), 5000);
}

// One row per stored state: mode and firsttime are written before the showroom opens, while drives
// and firsttimeAfter are what must hold after Select.
struct DriveCase {
    int mode;
    int firsttime;
    bool drives;
    int firsttimeAfter;
};

// Uses WithParamInterface because the base fixture already derives from the gtest Test class;
// TestWithParam would bring in a second one.
class DriveFromShowroom : public BusSelectionTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DriveFromShowroom, LoadsTheDrivingSceneByTheStoredMode) {
    const DriveCase& c = GetParam();
    Store::instance().setInt("SelectedMode", c.mode);
    Store::instance().setInt("firsttime", c.firsttime);
    // Marks bus 2 as owned, otherwise Select would lead to the purchase dialog instead of the
    // drive.
    Store::instance().setInt("Bus2Status", 1);
    openShowroom();
    browseTo(2);
    press("Canvas/SelectButton");
    EXPECT_EQ(pref("SelectedBus"), 2);
    // The panel is checked straight after the press, the scene only after a further second,
    // because the load does not finish within the click.
    EXPECT_EQ(active("Canvas/LoadingPanel"), c.drives);
    EXPECT_EQ(pref("firsttime"), c.firsttimeAfter);
    runFor(1.0);
    EXPECT_EQ(SceneManager::get().activeScene(), c.drives ? "GamePlay" : "BusSelection");
}

INSTANTIATE_TEST_SUITE_P(Modes, DriveFromShowroom,
                         ::testing::Values(DriveCase{1, 0, true, 0},    // the city drive leaves "firsttime" alone
                                           DriveCase{2, 0, true, 1},    // the first career drive marks it
                                           DriveCase{2, 1, true, 1},    // later ones load without the bar
                                           DriveCase{0, 0, false, 0},   // no mode chosen: nothing loads
                                           DriveCase{3, 0, false, 0}));

TEST_F(BusSelectionTest, BothWaysBack) {
    openShowroom();
    press("Canvas/TopBar/BackButton");
    EXPECT_TRUE(active("Canvas/LoadingPanel"));
    runFor(1.0);
    EXPECT_EQ(SceneManager::get().activeScene(), "LevelSelection");
    // Opens the showroom afresh, since the Back button has just left it for LevelSelection.
    openShowroom();
    press("Canvas/TopBar/HomeButton");
    runFor(1.0);
    EXPECT_EQ(SceneManager::get().activeScene(), "MainMenu");
}

TEST_F(BusSelectionTest, OutOfRangeBusNumbersNeverIndexPastTheFive) {
    openShowroom();
    shop->currentBus = 9;  // a public field: a designer or the console can write anything
    // Empties the log so that the message matched below comes from this click.
    Log::clear();
    shop->RightButtonClicked();
    // A bad number falls back to the first bus; 9 is not clamped to 5.
    EXPECT_EQ(shop->currentBus, 1);
    EXPECT_TRUE(shown(1));
    EXPECT_TRUE(logged("bus 9 is out of range 0..4: using the first"));

    shop->busPrices = {700};  // a price list shorter than the buses
    EXPECT_EQ(shop->priceOf(5), 700);
    // With one entry bus 5 still got a price, 700; with an empty list the price is 0.
    shop->busPrices.clear();
    EXPECT_EQ(shop->priceOf(2), 0);
}

TEST_F(BusSelectionTest, TheCameraIntroAnimationStopsAfterOneAndAHalfSeconds) {
    openShowroom();
    Object* cam = world().findWithTag("MainCamera");
    auto* anim = cam->addComponent<Animator>();
    runFor(1.4);
    EXPECT_TRUE(anim->enabled());
    // The two checks, at 1.4 s and 1.4 + 1.6 = 3.0 s, bracket the stop at 1.5 s.
    runFor(1.6);
    EXPECT_FALSE(anim->enabled());
}

// The depot shows the bus the level drives: the same body (size and paint) and the tyres where
// the level's wheels are.
TEST(BusDepotLook, EachDepotBusIsTheBusItsLevelDrives) {
    // Reads the prefab from the source tree. A missing or malformed file makes parse throw, which
    // fails the test.
    auto read = [](const std::string& name) {
        std::ifstream in(std::string(KERB_SOURCE_DIR) + "/scenes/prefabs/" + name + ".json");
        return nlohmann::json::parse(in);
    };
    // Looks through direct children only and returns a copy of the first match, or null JSON if no
    // name fits.
    auto child = [](const nlohmann::json& o, const std::string& name) {
        for (const auto& c : o.value("children", nlohmann::json::array()))
            if (c.value("name", "") == name) return c;
        return nlohmann::json();
    };
    auto part = [](const nlohmann::json& o, const std::string& type) {
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c.value("type", "") == type) return c;
        return nlohmann::json();
    };
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("bus " + std::to_string(n));
        const auto depot = read("bus_model_" + std::to_string(n));
        const auto level = read("bus_drive_" + std::to_string(n));
        // The two prefab families name their parts differently: Body against body, and TyreFL
        // against WheelFL in the loop below.
        const auto body = child(depot, "Body"), driven = child(level, "body");
        EXPECT_EQ(part(body, "MeshRenderer")["color"], part(driven, "MeshRenderer")["color"]);
        EXPECT_EQ(part(body, "MeshFilter")["size"], part(driven, "MeshFilter")["size"]);
        // JSON values are compared exactly, without a tolerance, so even a small shift of the body
        // in one prefab fails.
        EXPECT_EQ(body["position"], driven["position"]);
        for (const char* wheel : {"FL", "FR", "RL", "RR"})
            EXPECT_EQ(child(depot, std::string("Tyre") + wheel)["position"], child(level, std::string("Wheel") + wheel)["position"]) << wheel;
    }
}

}  // namespace
}  // namespace kerb::test
