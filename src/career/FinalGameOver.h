#pragma once
// The result screen, scene "Game Over". When it begins it credits the last earning to the
// player's cash, shows the level's time and earning and the panel for the stored outcome. A
// completed level also unlocks the next one, reports to the game services and, on every third
// level, offers to rate the game. Restart, next and menu each show the loading panel, request an
// interstitial and change scene 2 seconds later.
//
// A free-roam run ("PlayedScene" "FreeMode") is no career level: it shows no time (free roam
// runs no clock, and "Time" still holds a career level's), unlocks, rates and reports no level,
// and RESTART and NEXT both start another free-roam run.
#include <string>
#include <string_view>
#include <utility>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Text;

class FinalGameOver : public Component {
public:
    ObjectRef crash;          ///< panel for "Crash"
    ObjectRef levelComplete;  ///< panel for "LevelComplete"
    ObjectRef loading;
    ObjectRef earningTxt;     ///< carries the earning label
    ObjectRef timeTxt;        ///< carries the time label
    ObjectRef timeRow;        ///< the time label's row, hidden after a free-roam run
    ObjectRef earningRow;     ///< the earning label's row, moved up into the gap then
    Ref<Text> completeTitle;  ///< the complete panel's title
    ObjectRef dialog;         ///< the rate dialog (rateusnow / rateuslater)
    AudioClip levelCompleteClip;
    AudioClip CrashClip;
    AudioClip click;
    ObjectRef next;           ///< the next-level button
    Ref<Text> crashTitle;     ///< the crash panel's title, set from "CrashReason"
    Ref<Text> crashReason;    ///< the line under it that says what happened

    /// Title and line of the crash panel for a stored reason ("" or unknown: a plain crash).
    static std::pair<std::string, std::string> crashTexts(std::string_view reason);

    /// The career's last level: there is no next one after it.
    static constexpr int kLastLevel = 10;

    /// The stored outcome came from a free-roam run, not from a career level.
    static bool fromFreeRoam();

    void onCreate() override;
    void onBegin() override;

    void Restart();
    void Next();
    void mainMenu();
    void rateusnow();
    void rateuslater();

    static void describe(TypeBuilder<FinalGameOver>& t);

private:
    void playclickSound();
    void playCrashSound();
    void playCompleteSound();
    void playOnce(const AudioClip& clip);
    void centreEarningRow();
    Routine Wait();
    Routine Wait1();
    Routine Wait2();
    /// Where RESTART and NEXT lead: "FreeMode" after a free-roam run, else "GamePlay".
    std::string_view replayScene() const;

    bool freeRoam_ = false;  // read once at creation: the buttons act on the run that ended
};

}  // namespace kerb
