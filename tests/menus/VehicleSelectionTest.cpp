/*
 * Opens the showroom from the main menu and works it through its buttons, then compares the
 * panel's objects and labels with the values in the store. Two numberings meet here: the showroom
 * index and the stored texture count from 0, while the stored Vehicle and the object names count
 * from 1. Stored values that decide how the showroom opens must be written before the scene is
 * opened. Buying takes two presses, SELECT or BUY and then the dialog's YES, and a further SELECT
 * confirms the vehicle.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menus/VehicleSelection.h"
#include "platform/ui/Image.h"

namespace kerb::test {
namespace {

const std::string kPanel = "Canvas/VehicleSelectionPanel";

class VehicleSelectionTest : public MenuTest {
protected:
    // The main menu scene with the showroom open.
    void openShowroom() {
        open("Main Menu");
        press("Canvas/MainMenuPanel/PlayButton");
    }
    // Looked up on each call because opening the scene again builds a new component, which would
    // leave a kept pointer stale. The main menu scene must be loaded, since the result is
    // dereferenced unchecked.
    static VehicleSelection& vs() { return *world().findComponent<VehicleSelection>(); }
    // The index is read again after each press, so the arrows themselves do the moving. Keep the
    // target within 0 to 5: the arrows are hidden at the ends, and a press on a hidden button
    // moves nothing.
    static void browseTo(int index) {
        while (vs().activeObjectIdx < index) press(kPanel + "/RightArrow");
        while (vs().activeObjectIdx > index) press(kPanel + "/LeftArrow");
    }
    // Plates are numbered from 1, so index 0 gives NamePlate1.
    static std::string plate(int index) { return kPanel + "/NamePlate" + std::to_string(index + 1); }
    static vec4 selectColor() { return world().findByPath(kPanel + "/SelectButton")->getComponent<Image>()->color; }
};

TEST_F(VehicleSelectionTest, FreshInstallOwnsOnlyTheFirstVehicle) {
    openShowroom();
    EXPECT_EQ(pref("Vehicle1"), 1);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(pref("texture", -1), 0);
    EXPECT_EQ(label(kPanel + "/TopBar/CashBox/CashLabel"), "0");
    EXPECT_FALSE(active(kPanel + "/LockBadge"));
    EXPECT_FALSE(active(kPanel + "/LeftArrow"));
    EXPECT_TRUE(active(kPanel + "/RightArrow"));
    const vec4 ownedColor = selectColor();
    EXPECT_NE(ownedColor, vs().selectLockedColor);
    // Indexed like the vehicles. The loop starts at 1, so the first entry only keeps the positions
    // aligned.
    const char* prices[] = {"0", "300", "600", "900", "1200", "1500"};
    for (int i = 1; i < 6; ++i) {
        press(kPanel + "/RightArrow");
        EXPECT_TRUE(active(kPanel + "/LockBadge")) << "vehicle " << i + 1;
        EXPECT_TRUE(active(kPanel + "/BuyButton")) << "vehicle " << i + 1;
        EXPECT_EQ(selectColor(), vs().selectLockedColor) << "SELECT looks usable on locked vehicle " << i + 1;
        EXPECT_EQ(label(kPanel + "/PricePlate/PriceLabel"), prices[i]);
        EXPECT_TRUE(active(plate(i)));
        EXPECT_FALSE(active(plate(i - 1)));
        EXPECT_TRUE(active("Showroom/Turntable/Vehicle" + std::to_string(i + 1)));
        // Object names are one ahead of the index, so the plain i names the vehicle just left: at
        // index 2, Vehicle3 shows and Vehicle2 is hidden.
        EXPECT_FALSE(active("Showroom/Turntable/Vehicle" + std::to_string(i)));
    }
    EXPECT_FALSE(active(kPanel + "/RightArrow"));  // at the last vehicle
    EXPECT_TRUE(active(kPanel + "/LeftArrow"));
    // Going back to an owned vehicle must also undo the locked colour, not just set it on the way
    // out.
    browseTo(0);
    EXPECT_EQ(selectColor(), ownedColor);
}

TEST_F(VehicleSelectionTest, CashEqualToThePriceIsEnoughToBuy) {
    struct Case {
        int cash;
        // The second vehicle costs 300, so the cases sit on both sides of that price: 299 is
        // refused, while 300 buys it and leaves 0.
        bool purchaseDialog;
    } cases[] = {{0, false}, {299, false}, {300, true}, {301, true}};
    for (const auto& c : cases) {
        // A purchase in the previous pass leaves Vehicle2 set to 1, and an owned vehicle would not
        // bring up the purchase dialog.
        Store::instance().clearMemory();
        Store::instance().setInt("TotalEarning", c.cash);
        openShowroom();
        browseTo(1);
        // On a locked vehicle SELECT leads to the purchase, or to the refusal when cash is short,
        // as BUY is not the only way in.
        press(kPanel + "/SelectButton");
        EXPECT_EQ(active(kPanel + "/UnlockDialog"), c.purchaseDialog) << "cash " << c.cash;
        EXPECT_EQ(active(kPanel + "/InsufficientCashDialog"), !c.purchaseDialog) << "cash " << c.cash;
        if (!c.purchaseDialog) {
            press(kPanel + "/InsufficientCashDialog/Box/OkButton");
            EXPECT_EQ(pref("TotalEarning"), c.cash);
            EXPECT_EQ(pref("Vehicle2"), 0);
            continue;
        }
        press(kPanel + "/UnlockDialog/Box/YesButton");
        EXPECT_FALSE(active(kPanel + "/UnlockDialog"));
        EXPECT_EQ(pref("TotalEarning"), c.cash - 300) << "cash " << c.cash;
        EXPECT_EQ(pref("Vehicle2"), 1);
        EXPECT_EQ(label(kPanel + "/TopBar/CashBox/CashLabel"), std::to_string(c.cash - 300));
        EXPECT_FALSE(active(kPanel + "/LockBadge"));
        EXPECT_FALSE(active(kPanel + "/BuyButton"));
    }
}

TEST_F(VehicleSelectionTest, ConfirmStoresTheVehicleAndOpensTheModePanel) {
    Store::instance().setInt("TotalEarning", 1000);
    openShowroom();
    browseTo(2);
    press(kPanel + "/BuyButton");
    press(kPanel + "/UnlockDialog/Box/YesButton");
    // Index 2 costs 600, so 1000 becomes 400. Buying alone does not choose the vehicle; the SELECT
    // that follows stores it.
    EXPECT_EQ(pref("TotalEarning"), 400);
    press(kPanel + "/SelectButton");
    // The same choice is stored in both numberings: index 2 is Vehicle 3 and texture 2.
    EXPECT_EQ(pref("Vehicle"), 3);
    EXPECT_EQ(pref("texture"), 2);
    EXPECT_TRUE(active("Canvas/ModePanel"));
    EXPECT_TRUE(active("LevelSelectionScript"));
    for (const char* hidden : {"Canvas/VehicleSelectionPanel", "VehicleSelectionScript", "Showroom", "ShowroomCamera"})
        EXPECT_FALSE(active(hidden)) << hidden;
}

TEST_F(VehicleSelectionTest, ConfirmingALockedVehicleKeepsThePreviousChoice) {
    Store::instance().setInt("Vehicle", 1);
    // More than the 1200 asked for index 4, so SELECT offers the purchase and it is the NO that
    // leaves the cash and the choice as they were.
    Store::instance().setInt("TotalEarning", 5000);
    openShowroom();
    browseTo(4);
    press(kPanel + "/SelectButton");
    EXPECT_TRUE(active(kPanel + "/UnlockDialog"));
    press(kPanel + "/UnlockDialog/Box/NoButton");
    EXPECT_EQ(pref("Vehicle"), 1);
    EXPECT_EQ(pref("TotalEarning"), 5000);
    EXPECT_TRUE(active(kPanel));

    // The cash dropped below the price while the dialog was open: nothing is bought.
    press(kPanel + "/SelectButton");
    // YES has to read the cash again instead of relying on the check that opened the dialog: 100
    // no longer covers 1200.
    Store::instance().setInt("TotalEarning", 100);
    press(kPanel + "/UnlockDialog/Box/YesButton");
    EXPECT_FALSE(active(kPanel + "/UnlockDialog"));
    EXPECT_EQ(pref("Vehicle5"), 0);
    EXPECT_EQ(pref("TotalEarning"), 100);
}

TEST_F(VehicleSelectionTest, ReturningKeepsTheVehicleLastViewed) {
    openShowroom();
    browseTo(3);
    press(kPanel + "/TopBar/BackButton");
    EXPECT_TRUE(active("Canvas/MainMenuPanel"));
    EXPECT_FALSE(active("Showroom"));
    press("Canvas/MainMenuPanel/PlayButton");
    // The scene is not loaded again between the two visits, so the index lives on in the
    // component, even though this vehicle is locked and was never confirmed.
    EXPECT_EQ(vs().activeObjectIdx, 3);
    EXPECT_EQ(pref("texture"), 3);
    EXPECT_TRUE(active("Showroom/Turntable/Vehicle4"));
    EXPECT_TRUE(active(kPanel + "/LockBadge"));
}

TEST_F(VehicleSelectionTest, OpensOnTheStoredVehicleOnlyWhenItIsInTheRoster) {
    struct Case {
        int stored;
        int index;
        bool logs;
    } cases[] = {{0, 0, false}, {1, 0, false}, {4, 3, false}, {6, 5, false}, {7, 0, true}, {-2, 0, true}};
    for (const auto& c : cases) {
        Store::instance().clearMemory();
        Store::instance().setInt("Vehicle", c.stored);
        // Cleared before opening because the message is written while the showroom opens, and a
        // line from an earlier case must not count for this one.
        Log::clear();
        openShowroom();
        EXPECT_EQ(vs().activeObjectIdx, c.index) << "stored " << c.stored;
        EXPECT_TRUE(active(plate(c.index))) << "stored " << c.stored;
        EXPECT_EQ(label(kPanel + "/PricePlate/PriceLabel"), std::to_string(vs().vehicleprice[c.index]));
        const bool wrote = logged("stored Vehicle " + std::to_string(c.stored) + " is outside the showroom's 6 vehicles: not used");
        EXPECT_EQ(wrote, c.logs) << "stored " << c.stored;
        EXPECT_EQ(pref("Vehicle"), c.stored);  // only a confirm writes it
    }
}

TEST_F(VehicleSelectionTest, AnIndexOutsideTheRosterIsBoundedBeforeUse) {
    openShowroom();
    vs().activeObjectIdx = 42;  // as a scene or the console might set it
    Log::clear();
    // The field was set directly, with no arrow press to correct it, so SELECT has to apply the
    // bound itself: 42 becomes 5, stored as Vehicle 6 and texture 5.
    press(kPanel + "/SelectButton");
    EXPECT_TRUE(logged("showroom index 42 is outside the 6 vehicles: using 5"));
    EXPECT_EQ(pref("Vehicle"), 6);
    EXPECT_EQ(pref("texture"), 5);
}

TEST_F(VehicleSelectionTest, FreeCashPanelAsksForARewardedVideo) {
    openShowroom();
    press(kPanel + "/TopBar/FreeCashButton");
    ASSERT_TRUE(active(kPanel + "/FreeCashPanel"));
    press(kPanel + "/FreeCashPanel/Box/WatchButton");
    // The panel closes even though no ad can be shown, and the cash checked at the end stays at 0.
    EXPECT_FALSE(active(kPanel + "/FreeCashPanel"));
    EXPECT_TRUE(logged("AdsManager is not running; ad request skipped"));  // this scene alone
    press(kPanel + "/TopBar/FreeCashButton");
    press(kPanel + "/FreeCashPanel/Box/CloseButton");
    EXPECT_FALSE(active(kPanel + "/FreeCashPanel"));
    EXPECT_EQ(pref("TotalEarning"), 0);
}

}  // namespace
}  // namespace kerb::test
