#pragma once
// The career level controller of "GamePlay". Reads from the store whether a career level
// ("modeSelect" 1) or free driving (2) was chosen, switches on the level's route, shows the
// first-time instructions, counts "2", "1", "GO!" on real time before handing over the on-screen
// controls, runs the count-up level timer, and offers pause, resume, restart and the way back to
// the menu. It also owns the two endings of a career level, completed and crashed: each writes
// the outcome to the store and loads "Game Over".
//
// The vehicle's checkpoint trigger and the finish and fail zones reach the running controller
// through `instance`.
#include <string>
#include <vector>

#include "career/LevelInfo.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Text;
class AudioSource;

class HudCameraScript : public Component {
public:
    ObjectRef pauseMenu;
    float mytime = 0.f;  ///< the level timer, seconds; counts up
    Ref<Text> timeRemaning;
    AudioClip click;
    AudioClip count_s;
    Ref<AudioSource> nitrobuttonsound;
    ObjectRef Loading;
    ObjectRef loaderspawnobj;
    int levelpref = 0;  ///< the career level read at level start, 1-based
    std::vector<LevelInfo> levels;  ///< element 0 is level 1
    ObjectRef controls;
    ObjectRef counter;
    Ref<Text> GoText;
    ObjectRef info;
    ObjectRef env2;
    ObjectRef nitrobutton;
    ObjectRef nitroGauge;    ///< shown only in free driving, where the nitro button is
    ObjectRef timerPanel;    ///< the clock's panel; free driving runs no clock
    ObjectRef finishBanner;  ///< "FINISH", shown from the finish line until the result screen

    /// The running controller: set when one is created, empty once it is gone.
    static inline Ref<HudCameraScript> instance;

    /// Prize of a completed career level.
    static constexpr int kLevelEarning = 150;
    /// Seconds each checkpoint adds to the timer.
    static constexpr float kCheckpointBonus = 30.f;

    void onCreate() override;
    void onFrame() override;

    void OnclickInfo();
    void pauseFunction();
    void resumeFunction();
    void restart();
    void Menu();
    void LevelComplete();
    void LevelFailed();
    void NitroButtonClickedDown();
    void NitroButtonClickedUp();
    void TimeCalcultion();
    /// Puts the player's vehicle back on the road at the last checkpoint passed (the reset
    /// button and the R key); the clock and the route go on as they were.
    void ResetVehicle();
    /// The vehicle crossed the finish: the controls go and the banner shows.
    void ShowFinish();

    /// The route of the level being played, or nullptr when "Level" names no entry of `levels`.
    const LevelInfo* currentLevel() const;
    /// The timer label: "42Sec" below a minute, "1:05" from a minute on.
    static std::string timerLabel(float seconds);

    static void describe(TypeBuilder<HudCameraScript>& t);

private:
    void LStart();
    void startFreeDriving();
    void playClickSound();
    void counting();
    void playOnce(const AudioClip& clip);
    Routine two();
    Routine three();
    Routine Go();
    Routine HideShow();
    Routine Wait();
    Routine menuWait();

    bool noRoute_ = false;  // "Level" named no route: the timer stays still, as without a level
};

}  // namespace kerb
