#pragma once
// The level HUD of the bus family's parking and passenger levels. The level starts frozen (time
// scale 0) behind the first-time instructions or the objective panel; confirming the objective
// (ObjectiveDialogScript) starts a countdown from `LevelTime`, and the level fails when it runs
// out. The bays call ShowGameComplete when the goal is met: the reward (200 cash a level number)
// is paid, the next level unlocked, and the complete dialog counts the reward up on screen, one
// per frame. The HUD also shows "BusSpeed", the driving buttons of the chosen steering scheme,
// pause, nitro and a reset button.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Text;
class AudioSource;

class GameplayScript : public Component {
public:
    /// The on-screen driving buttons: 0 and 1 steer left and right, 2 is the steering wheel.
    std::vector<ObjectRef> GameButtons;
    Ref<Text> TimeText;
    Ref<Text> Gctimetext;
    Ref<Text> Gftimetext;
    Ref<Text> speed;
    float LevelTime = 120.f;   ///< seconds; the level's time limit
    float currentTime = 0.f;   ///< seconds left
    ObjectRef GameCompleteDialog;
    ObjectRef GameFailDialog;
    Ref<Text> RewardText;
    ObjectRef pausedialouge;
    ObjectRef nitrobutton;
    Ref<AudioSource> nitrobuttonsound;
    Ref<AudioSource> powersound;
    ObjectRef gpinfo;
    ObjectRef objective;
    /// One object per level, element 0 is level 1. A child "StartPoint" places the buses.
    std::vector<ObjectRef> levels;
    /// Time limits by level (element 0 is level 1); a level with an entry above 0 takes it as
    /// `LevelTime`, so one scene can hold levels of different lengths.
    std::vector<float> levelTimes;
    /// What each level asks for, shown on the objective panel's `objectiveText`.
    std::vector<std::string> objectives;
    Ref<Text> objectiveText;
    /// Puts the bus back upright on the road, at the start or the last stop it left (R does the
    /// same); hidden during a stunt's slow motion.
    ObjectRef resetbutton;
    float timer = 0.f;
    float CountInterval = 0.f;
    int speedvalue = 0;
    bool game_complete = false;
    int cash = 0;
    int counti = 0;
    int i = 0;

    static inline bool isGameStarted = false;
    static inline bool isGameComplete = false;

    /// Reward of a completed level, per level number.
    static constexpr int kRewardPerLevel = 200;

    void onBegin() override;
    void onFrame() override;

    void ShowGameComplete();
    void ShowGameOver();
    void ShowAdGameComplete();
    void ShowAdGamefail();
    void HideGameButtons();
    void ShowGameButtons();
    void gp();
    void pausebuttonclicked();
    void NitroButtonClickedDown();
    void NitroButtonClickedUp();
    void EnjoyableLink();
    void powerup();
    void ResetButtonClicked();

    /// The level played: "CurrentLevel" brought into 1..levels (one log line when it was not).
    int playedLevel() const { return playedLevel_; }

    /// "m : ss" of the whole seconds of `time`, the seconds without a leading zero above 9.
    static std::string ToMinuteSeconds(float time);
    /// `level` brought into 1..count, or 0 when there are no levels.
    static int boundedLevel(int level, int count);

    static void describe(TypeBuilder<GameplayScript>& t);

private:
    void placeBuses(Object& level);
    int playedLevel_ = 0;
};

}  // namespace kerb
