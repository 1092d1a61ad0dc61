#pragma once
// The daily-reward panel of the bus menus: one claim a calendar day, the coins growing with the
// streak of days in a row (day 1 again after a missed day, and after the last day). The claim
// goes to the family's cash, "UserCash". Claimed days show as taken; once today's claim is in,
// the button waits for tomorrow. A clock set back never pays twice: a claim dated after today
// counts as today's.
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Button;
class Text;

class DailyReward : public Component {
public:
    /// The day tiles in order, each with a "Day" and a "Coins" label.
    std::vector<ObjectRef> days;
    /// Coins of each day of the streak; element 0 is day 1.
    std::vector<int> rewards;
    Ref<Button> claimButton;
    Ref<Text> claimLabel;
    /// The line under the title: which day it is, or when to come back.
    Ref<Text> status;
    /// The menu's cash label, shown again after a claim.
    Ref<Text> cashLabel;

    void onEnable() override;

    // Buttons.
    void ClaimButtonClicked();

    /// The day of the streak today's claim is (1-based), and whether it is still to be taken.
    struct Today {
        int day = 1;
        bool claimable = true;
    };
    Today today() const;

    /// Days since 1970-01-01 in local time; tests put their own calendar here (empty: the clock).
    static std::function<int()> calendarForTests;
    static int dayNumber();

    static void describe(TypeBuilder<DailyReward>& t);

private:
    int streakLength() const;
    int coinsOf(int day) const;
    void refresh();
};

}  // namespace kerb
