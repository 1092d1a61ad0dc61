#pragma once
// Every progress key the game reads or writes, with its type and the defaults its readers pass.
// Game code goes through these instead of spelling key strings, so a typo cannot quietly start a
// new key and a reader cannot forget which default it owes a fresh install.
//
//   keys::Level.write(3);
//   int level = keys::Level.read();
//   int vehicle = keys::Vehicle.read(keys::Vehicle.forManager);
//   keys::vehicleOwned(2).write(1);
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/store/Store.h"

namespace kerb::keys {

/// A typed key of the game's store. T is int, float or std::string_view (strings read back as
/// std::string). Name is std::string_view for the fixed keys and std::string for built ones.
template <class T, class Name = std::string_view>
struct Key {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, std::string_view>);

    constexpr Key(Name keyName, T readDefault = T{}) : name(std::move(keyName)), def(readDefault) {}

    Name name;
    T def;  // the default of every reader that does not name its own below

    auto read() const { return read(def); }
    /// Reads with the default of one particular reader (one of the named members of the key).
    auto read(T readerDefault) const {
        const Store& store = Store::instance();
        if constexpr (std::is_same_v<T, int>) return store.getInt(name, readerDefault);
        else if constexpr (std::is_same_v<T, float>) return store.getFloat(name, readerDefault);
        else return store.getString(name, readerDefault);
    }
    void write(T value) const {
        Store& store = Store::instance();
        if constexpr (std::is_same_v<T, int>) store.setInt(name, value);
        else if constexpr (std::is_same_v<T, float>) store.setFloat(name, value);
        else store.setString(name, value);
    }
};

using IntKey = Key<int>;
using FloatKey = Key<float>;
using StringKey = Key<std::string_view>;

// ---- career levels --------------------------------------------------------------------------

struct ModeSelectKey : IntKey {
    using IntKey::IntKey;
    static constexpr int nothingChosen = 0, career = 1, freeDriving = 2;
};
/// How "GamePlay" starts.
inline constexpr ModeSelectKey modeSelect{"modeSelect"};
/// The career level being played, 1 to 10.
inline constexpr IntKey Level{"Level"};
/// Highest playable career level; 0 until level selection first sets it, 11 after level 10.
inline constexpr IntKey UnlockedLevel{"UnlockedLevel"};

struct FirstUnlockKey : StringKey {
    using StringKey::StringKey;
    static constexpr std::string_view value = "1 0";  // the one value ever written
};
/// Written once together with the first "UnlockedLevel"; nothing reads it.
inline constexpr FirstUnlockKey FirstUnlock{"1"};

/// 1 once the first-time instructions have been shown (career controller and level HUD share it).
inline constexpr IntKey info{"info"};

struct GameOverKey : StringKey {
    using StringKey::StringKey;
    static constexpr std::string_view levelComplete = "LevelComplete", crash = "Crash",
                                      levelSkipped = "LevelSkipped";
};
/// Outcome of the last level that ended.
inline constexpr GameOverKey GameOver{"GameOver"};
struct CrashReasonKey : StringKey {
    using StringKey::StringKey;
    static constexpr std::string_view crashed = "Crashed", fellOff = "FellOff";
};
/// Why the last level ended in "Crash"; "" when nothing said (the result screen's panel reads it).
inline constexpr CrashReasonKey CrashReason{"CrashReason"};
/// The driving scene the last ending came from, "GamePlay" or "FreeMode", written with
/// "GameOver": where the result screen's RESTART and NEXT lead. Empty (older saves): "GamePlay".
inline constexpr StringKey PlayedScene{"PlayedScene"};
/// Cash earned by the last level that ended.
inline constexpr IntKey Earning{"Earning"};
/// Seconds shown on the result screen.
inline constexpr IntKey Time{"Time"};
/// The career cash, spent on vehicles.
inline constexpr IntKey TotalEarning{"TotalEarning"};
/// 1 once the player took the result screen's offer to rate the game.
inline constexpr IntKey RateUs{"RateUs"};
/// Written 1 whenever the result screen shows its rate dialog; a different key from "RateUs".
inline constexpr IntKey Rateus{"Rateus"};

// ---- vehicles -------------------------------------------------------------------------------

struct VehicleKey : IntKey {
    using IntKey::IntKey;
    int forFreeMode = 0;
    int forFollowCamera = 0;
    int forManager = 1;  // the vehicle kit's manager drives vehicle 1 on a fresh install
};
/// The confirmed vehicle, 1-based.
inline constexpr VehicleKey Vehicle{"Vehicle"};
/// "Vehicle<n>": 1 when vehicle n (1-based, 1 to 6) is owned.
inline Key<int, std::string> vehicleOwned(int n) { return {"Vehicle" + std::to_string(n)}; }
/// Index, 0-based, of the vehicle in view in the showroom; nothing reads it.
inline constexpr IntKey texture{"texture"};

// ---- levels of the second menu family -------------------------------------------------------

struct SelectedModeKey : IntKey {
    using IntKey::IntKey;
    static constexpr int cityStunt = 1, stunt = 2;
};
inline constexpr SelectedModeKey SelectedMode{"SelectedMode"};

struct CurrentLevelKey : IntKey {
    using IntKey::IntKey;
    int atLevelStart = 0;       // the level HUD when it starts
    int onCompletion = 1;       // the level HUD on completion and while counting the reward
    int forCompleteDialog = 1;  // the complete dialog's next button
    int forBusSelection = 0;
};
/// The second-family level being played, 1 to 10.
inline constexpr CurrentLevelKey CurrentLevel{"CurrentLevel"};
/// Highest unlocked second-family level.
inline constexpr IntKey totalLevels{"totalLevels", 1};

/// The second family's cash, spent on buses. Every reader shows the balance as it is: 0 on a
/// fresh install.
inline constexpr IntKey UserCash{"UserCash"};
/// The confirmed bus, 1-based.
inline constexpr IntKey SelectedBus{"SelectedBus", 1};
/// "Bus<n>Status": 1 when bus n (2 to 5; bus 1 is always owned) is owned.
inline Key<int, std::string> busStatus(int n) { return {"Bus" + std::to_string(n) + "Status"}; }
/// 0 until the first level start from bus selection.
inline constexpr IntKey firsttime{"firsttime"};
/// The daily-reward streak: the day of the streak claimed last (0: none yet) and the date of
/// that claim, in days since 1970 (local time).
inline constexpr IntKey DailyRewardDay{"DailyRewardDay"};
inline constexpr IntKey DailyRewardDate{"DailyRewardDate"};

struct ControlsKey : IntKey {
    using IntKey::IntKey;
    static constexpr int steeringWheel = 1, buttons = 2;
};
/// Steering scheme of the level HUD; a different key from "Control".
inline constexpr ControlsKey Controls{"Controls", ControlsKey::buttons};
/// Count of waypoints passed, never reset.
inline constexpr IntKey NextTarget{"NextTarget"};

// ---- menus, free driving and services -------------------------------------------------------

/// Count of main-menu openings, shared by both main menus.
inline constexpr IntKey ShowRateDialog{"ShowRateDialog", 1};
/// 1 once the player opened the store page from a rate or like button.
inline constexpr IntKey AlreadyRated{"AlreadyRated"};
/// The free-mode settings toggle, 1 on; nothing reads it.
inline constexpr IntKey Control{"Control"};
/// Cumulative leaderboard score.
inline constexpr IntKey Score{"Score"};
/// Completed rewarded videos, in steps of 100.
inline constexpr IntKey GameScore{"GameScore"};
/// Forward speed of the player's vehicle (world units per second, negative reversing); every step.
inline constexpr FloatKey BusSpeed{"BusSpeed"};
/// Axes of the on-screen joystick; rewritten every frame.
inline constexpr FloatKey JoyStickValX{"JoyStickValX"};
inline constexpr FloatKey JoyStickValY{"JoyStickValY"};

// ---- free roam -------------------------------------------------------------------------------

/// 1 once the tutorial drive has been finished or skipped; the first free roam starts with it.
inline constexpr IntKey TutorialDone{"TutorialDone"};

}  // namespace kerb::keys
