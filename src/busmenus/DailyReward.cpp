/*
 * Hands out one reward a day along a streak of consecutive days. It all rests on two stored
 * numbers, the streak day last claimed and the calendar day of that claim; today() turns them into
 * the day on offer and whether it can be claimed. ClaimButtonClicked and refresh both ask today(),
 * so payout and display follow one rule, and a claim writes the keys before it refreshes the
 * tiles.
 */
#include "busmenus/DailyReward.h"

#include <ctime>

#include "busmenus/BusMenuKit.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/Keys.h"

namespace kerb {

std::function<int()> DailyReward::calendarForTests;

void DailyReward::describe(TypeBuilder<DailyReward>& t) {
    t.field("days", &DailyReward::days)
        .field("rewards", &DailyReward::rewards)
        .field("claimButton", &DailyReward::claimButton)
        .field("claimLabel", &DailyReward::claimLabel)
        .field("status", &DailyReward::status)
        .field("cashLabel", &DailyReward::cashLabel)
        .method("ClaimButtonClicked", &DailyReward::ClaimButtonClicked);
}

int DailyReward::dayNumber() {
    if (calendarForTests) return calendarForTests();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The local date read as a UTC midnight: whole days, whatever the time zone.
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Midnight is an exact multiple of 86400, so the division leaves no remainder and the number
    // rises by 1 with each local date.
    return static_cast<int>(timegm(&local) / 86400);
}

// At least 1, because refresh divides by the result and boundIndex needs a count above 0.
int DailyReward::streakLength() const { return std::max(static_cast<int>(rewards.size()), 1); }

int DailyReward::coinsOf(int day) const {
    return rewards.empty() ? 0 : rewards[static_cast<size_t>(busmenu::boundIndex(day - 1, streakLength(), "reward day"))];
}

DailyReward::Today DailyReward::today() const {
    const int now = dayNumber();
    const int last = keys::DailyRewardDate.read();
    int day = keys::DailyRewardDay.read();
    if (day < 0 || day > streakLength()) {
        logLine("DailyRewardDay " + std::to_string(day) + " is outside 0.." + std::to_string(streakLength()) +
                ": the streak starts again");
        day = 0;
    }
    // A stored day equal to today means already claimed; a later one, as after the clock was set
    // back, blocks the claim too.
    if (day > 0 && last >= now) return {day, false};
    // With seven rewards, day 3 claimed yesterday offers day 4; day 3 claimed two days ago, or day
    // 7 claimed yesterday, offers day 1.
    const bool inARow = day > 0 && last == now - 1 && day < streakLength();
    return {inARow ? day + 1 : 1, true};
}

void DailyReward::onEnable() { refresh(); }

void DailyReward::ClaimButtonClicked() {
    const Today t = today();
    // Judged anew from the keys, so a second press on the same day pays nothing, whatever the
    // button shows.
    if (!t.claimable) return;
    busmenu::click();
    const int cash = addSaturated(keys::UserCash.read(), coinsOf(t.day));
    keys::UserCash.write(cash);
    keys::DailyRewardDay.write(t.day);
    keys::DailyRewardDate.write(dayNumber());
    if (Text* l = cashLabel.get()) l->text = std::to_string(cash);
    refresh();
}

namespace {
const vec4 kToday(1.f, 0.8f, 0.2f, 1.f), kTaken(0.22f, 0.68f, 0.36f, 1.f), kAhead(0.17f, 0.21f, 0.31f, 1.f);
const vec4 kDarkText(0.1f, 0.1f, 0.1f, 1.f), kLightText(0.78f, 0.82f, 0.9f, 1.f);

void setText(Object* o, const char* child, const std::string& text, vec4 color) {
    Object* c = o ? o->findChild(child) : nullptr;
    Text* t = c ? c->getComponent<Text>() : nullptr;
    if (!t) return;
    t->text = text;
    t->color = color;
}
}  // namespace

void DailyReward::refresh() {
    const Today t = today();
    // Days before today's in the streak are taken; today's too once claimed.
    const int taken = t.claimable ? t.day - 1 : t.day;
    for (size_t i = 0; i < days.size(); ++i) {
        Object* tile = days[i].get();
        if (!tile) continue;
        const int day = static_cast<int>(i) + 1;
        const bool isToday = day == t.day;
        // With day 3 on offer, tiles 1 and 2 are taken, 3 is today's and the rest lie ahead. The
        // taken test comes first, so tile 3 changes to taken after the claim.
        const vec4 back = day <= taken ? kTaken : isToday ? kToday : kAhead;
        if (Image* img = tile->getComponent<Image>()) img->color = back;
        const vec4 ink = back == kAhead ? kLightText : kDarkText;
        setText(tile, "Day", day <= taken ? "TAKEN" : "DAY " + std::to_string(day), ink);
        setText(tile, "Coins", i < rewards.size() ? std::to_string(rewards[i]) : "", back == kAhead ? vec4(1.f) : kDarkText);
    }
    const int coins = coinsOf(t.day);
    if (Button* b = claimButton.get()) b->interactable = t.claimable;
    if (Text* l = claimLabel.get()) l->text = t.claimable ? "CLAIM " + std::to_string(coins) : "CLAIMED";
    // The next day wraps at the end of the streak: with seven rewards, 3 % 7 + 1 is 4 and 7 % 7 +
    // 1 is 1.
    if (Text* s = status.get())
        s->text = t.claimable ? "Day " + std::to_string(t.day) + ": claim " + std::to_string(coins) + " coins."
                              : "Come back tomorrow for day " + std::to_string(t.day % streakLength() + 1) + ".";
}

}  // namespace kerb
