/*
 * Runs a bus level from its frozen start to the complete or fail dialog. onBegin stops time,
 * chooses and switches on the level, places the buses and opens the first panel. Once
 * isGameStarted is true, onFrame counts the time down and calls ShowGameOver when it runs out,
 * while ShowGameComplete pays the reward and unlocks the next level. isGameComplete marks the end
 * of the level, won or lost; game_complete is separate and drives only the reward's count-up.
 * Levels, their times and their objectives are parallel lists, read at the level number minus one.
 */
#include "busdrive/GameplayScript.h"

#include <fmt/format.h>

#include "busdrive/BusObjects.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "platform/vehicles/VehicleCameraController.h"
#include "platform/vehicles/VehicleController.h"
#include "platform/vehicles/VehicleManager.h"
#include "platform/vehicles/VehicleStandardInput.h"
#include "busdrive/PauseMenuScript.h"
#include "state/Keys.h"
#include "vehicle/VehicleNitro.h"

namespace kerb {


// The method strings matter beyond this list: ShowAdGameComplete and ShowAdGamefail start their
// delayed calls by the names "ShowGameComplete" and "ShowGameOver", so a renamed entry must be
// changed there too.
void GameplayScript::describe(TypeBuilder<GameplayScript>& t) {
    t.field("GameButtons", &GameplayScript::GameButtons)
        .field("TimeText", &GameplayScript::TimeText)
        .field("Gctimetext", &GameplayScript::Gctimetext)
        .field("Gftimetext", &GameplayScript::Gftimetext)
        .field("speed", &GameplayScript::speed)
        .field("LevelTime", &GameplayScript::LevelTime)
        .field("currentTime", &GameplayScript::currentTime)
        .field("GameCompleteDialog", &GameplayScript::GameCompleteDialog)
        .field("GameFailDialog", &GameplayScript::GameFailDialog)
        .field("RewardText", &GameplayScript::RewardText)
        .field("pausedialouge", &GameplayScript::pausedialouge)
        .field("nitrobutton", &GameplayScript::nitrobutton)
        .field("nitrobuttonsound", &GameplayScript::nitrobuttonsound)
        .field("powersound", &GameplayScript::powersound)
        .field("gpinfo", &GameplayScript::gpinfo)
        .field("objective", &GameplayScript::objective)
        .field("levels", &GameplayScript::levels)
        .field("levelTimes", &GameplayScript::levelTimes)
        .field("objectives", &GameplayScript::objectives)
        .field("objectiveText", &GameplayScript::objectiveText)
        .field("resetbutton", &GameplayScript::resetbutton)
        .field("timer", &GameplayScript::timer)
        .field("CountInterval", &GameplayScript::CountInterval)
        .field("speedvalue", &GameplayScript::speedvalue)
        .field("game_complete", &GameplayScript::game_complete)
        .field("cash", &GameplayScript::cash)
        .field("counti", &GameplayScript::counti)
        .field("i", &GameplayScript::i)
        .method("ShowGameComplete", &GameplayScript::ShowGameComplete)
        .method("ShowGameOver", &GameplayScript::ShowGameOver)
        .method("ShowAdGameComplete", &GameplayScript::ShowAdGameComplete)
        .method("ShowAdGamefail", &GameplayScript::ShowAdGamefail)
        .method("HideGameButtons", &GameplayScript::HideGameButtons)
        .method("ShowGameButtons", &GameplayScript::ShowGameButtons)
        .method("gp", &GameplayScript::gp)
        .method("pausebuttonclicked", &GameplayScript::pausebuttonclicked)
        .method("NitroButtonClickedDown", &GameplayScript::NitroButtonClickedDown)
        .method("NitroButtonClickedUp", &GameplayScript::NitroButtonClickedUp)
        .method("EnjoyableLink", &GameplayScript::EnjoyableLink)
        .method("powerup", &GameplayScript::powerup)
        .method("ResetButtonClicked", &GameplayScript::ResetButtonClicked);
}

namespace {
void setText(const Ref<Text>& label, std::string s) {
    if (Text* t = label.get()) t->text = std::move(s);
}
}  // namespace

// The fraction is cut off, so 125.9 becomes 125 and reads "2 : 05", and the last part of a second
// already reads "0 : 00". A value slightly below zero, left by the final countdown step, also cuts
// to 0.
std::string GameplayScript::ToMinuteSeconds(float time) {
    const int t = static_cast<int>(time);
    const int m = t / 60, s = t % 60;
    return fmt::format("{}{}{}", m, s > 9 ? " : " : " : 0", s);
}

// Clamps to 1..count: with 10 levels, 11 gives 10 and 0 gives 1. An empty list gives 0, which
// means no level, so callers must test for it before subtracting one for an index.
int GameplayScript::boundedLevel(int level, int count) {
    if (count <= 0) return 0;
    return level < 1 ? 1 : (level > count ? count : level);
}

void GameplayScript::onBegin() {
    keys::SelectedMode.write(keys::SelectedModeKey::stunt);
    // Replaces whatever value the field was given. It is far shorter than a usual frame, so the
    // reward counter in onFrame moves by one on each running frame.
    CountInterval = 0.000009f;
    Time::setTimeScale(0.f);
    const int stored = keys::CurrentLevel.read(keys::CurrentLevel.atLevelStart);
    const int count = static_cast<int>(levels.size());
    // Past the last level (the complete dialog writes 11 after level 10) the last one is played,
    // below the first the first: the level list must never be read outside its bounds.
    playedLevel_ = boundedLevel(stored, count);
    if (playedLevel_ != stored)
        Log::line(fmt::format("CurrentLevel {} is outside 1..{}: playing level {}", stored, count, playedLevel_));
    // An empty slot in the list is passed over: no level is switched on and the buses stay where
    // they are.
    if (playedLevel_ > 0)
        if (Object* level = levels[static_cast<size_t>(playedLevel_ - 1)].get()) {
            level->setActive(true);
            placeBuses(*level);
        }
    if (playedLevel_ > 0) {
        const auto k = static_cast<size_t>(playedLevel_ - 1);
        // A level without an entry, or with a time of zero or less, keeps the LevelTime already in
        // the field. This has to come before currentTime is filled from LevelTime below.
        if (k < levelTimes.size() && levelTimes[k] > 0.f) LevelTime = levelTimes[k];
        if (k < objectives.size()) setText(objectiveText, objectives[k]);
    }
    bus::hide(nitrobutton);
    isGameStarted = false;
    isGameComplete = false;
    currentTime = LevelTime;
    setText(TimeText, ToMinuteSeconds(currentTime));
    // The first start shows the info panel and records that in the key, so later starts open with
    // the objective. From the info panel, gp() makes the same step.
    if (keys::info.read() != 0) {
        bus::hide(gpinfo);
        bus::show(objective);
    } else {
        bus::show(gpinfo);
        keys::info.write(1);
    }
}

// Puts the buses at the level's "StartPoint" and makes that the reset point too. Without a start
// point or an active "Cars" nothing is moved.
void GameplayScript::placeBuses(Object& level) {
    Object* start = level.findChild("StartPoint");
    Object* cars = bus::carsParent();
    if (!start || !cars) return;
    bus::setResetPoint(start->position(), start->rotation());
    // The level waits frozen behind its panels, where the chase camera cannot swing round: set
    // it facing the way the bus starts, so the first view is from behind the bus.
    const float heading = eulerDegFromQuat(start->rotation()).y;
    for (VehicleCameraController* cam : world().findComponents<VehicleCameraController>())
        cam->object().setEulerAngles({0.f, heading, 0.f});
    // Each bus goes to the same spot, not just the chosen one, so this need not know which will be
    // driven.
    for (size_t k = 0; k < cars->childCount(); ++k) {
        Object* car = cars->child(k);
        car->setPosition(start->position());
        car->setRotation(start->rotation());
        if (Rigidbody* rb = car->getComponent<Rigidbody>()) {
            // Clears any motion from before the move, which would otherwise carry the bus away
            // from its new place.
            rb->setVelocity(vec3(0.f));
            rb->setAngularVelocity(vec3(0.f));
        }
    }
}

void GameplayScript::onFrame() {
    const bool paused = PauseMenuScript::isGamePaused;
    if (isGameStarted) {
        // The step that crosses zero only updates the clock: 0.010 left minus a frame of 0.016
        // gives -0.006, and the next frame takes the other branch and fails the level.
        // ShowGameOver sets isGameComplete, so this happens once, and a clock that runs out after
        // a win does not open the fail dialog.
        if (currentTime > 0.f && !paused) {
            currentTime -= Time::delta();
            setText(TimeText, ToMinuteSeconds(currentTime));
        } else if (!isGameComplete && currentTime <= 0.f && !paused) {
            ShowGameOver();
        }
    }
    // R does what the RESET button does, while the level runs and the button is on screen (a
    // stunt's slow motion hides it).
    const Object* reset = resetbutton.get();
    if (Input::keyDown("r") && isGameStarted && !isGameComplete && !paused && Time::timeScale() > 0.f && reset &&
        reset->activeInHierarchy())
        ResetButtonClicked();
    // The cast cuts toward zero, and a negative speed is shown as 0 while speedvalue keeps its
    // sign.
    speedvalue = static_cast<int>(keys::BusSpeed.read());
    setText(speed, speedvalue < 0 ? std::string("0") : std::to_string(speedvalue));
    // Counts the shown reward up to the sum ShowGameComplete has already paid, so this is display
    // only and does not touch the player's cash. Reaching the target clears game_complete and ends
    // the count.
    if (game_complete) {
        counti = keys::CurrentLevel.read(keys::CurrentLevel.onCompletion) * kRewardPerLevel;
        timer += Time::delta();
        powerup();
        // Each step needs CountInterval to have passed and then starts the timer again, so a long
        // frame still adds only one. A reward of 500 therefore takes about 500 frames.
        if (i > counti || timer < CountInterval) return;
        ++i;
        setText(RewardText, std::to_string(i));
        timer = 0.f;
        if (i == counti) game_complete = false;
    }
}

// Pays the level number times kRewardPerLevel on top of the stored cash, so level 3 earns three
// times the unit.
void GameplayScript::ShowGameComplete() {
    const int total = keys::totalLevels.read();
    const int level = keys::CurrentLevel.read(keys::CurrentLevel.onCompletion);
    const int userCash = keys::UserCash.read();
    cash = userCash + level * kRewardPerLevel;
    // Copies the clock's text as it stands, so the dialog keeps the finishing time whatever the
    // clock shows later.
    if (Text* t = TimeText.get()) setText(Gctimetext, t->text);
    keys::UserCash.write(cash);
    // Only finishing the newest open level opens another: with totalLevels at 4, level 4 makes it
    // 5, while replaying level 2 leaves it at 4.
    if (total == level) keys::totalLevels.write(total + 1);
    // From here on onFrame neither fails the level nor accepts the R key.
    isGameComplete = true;
    HideGameButtons();
    bus::show(GameCompleteDialog);
    game_complete = true;
    bus::stopSound("GPSound");
    bus::playSound("LevelCompleteSound");
}

// isGameComplete is set on a loss too, since it stands for the end of the level; without it
// onFrame would call this again on each frame. Cash and unlocked levels stay as they were.
void GameplayScript::ShowGameOver() {
    isGameComplete = true;
    HideGameButtons();
    bus::show(GameFailDialog);
    if (Text* t = TimeText.get()) setText(Gftimetext, t->text);
    bus::stopSound("GPSound");
    bus::playSound("LevelFailsound");
}

void GameplayScript::ShowAdGameComplete() { invoke("ShowGameComplete", 2.0); }
void GameplayScript::ShowAdGamefail() { invoke("ShowGameOver", 2.0); }

void GameplayScript::HideGameButtons() {
    for (const ObjectRef& b : GameButtons) bus::hide(b);
}

// Shows the whole list first and then hides what the chosen control scheme does not use, so the
// order matters. The button scheme loses entry 2, the steering wheel entries 0 and 1, and another
// scheme keeps them all.
void GameplayScript::ShowGameButtons() {
    for (const ObjectRef& b : GameButtons) bus::show(b);
    // A list shorter than expected yields an empty reference, which bus::hide ignores.
    auto element = [&](size_t k) { return k < GameButtons.size() ? GameButtons[k] : ObjectRef{}; };
    const int scheme = keys::Controls.read();
    if (scheme == keys::ControlsKey::buttons) {
        bus::hide(element(2));
    } else if (scheme == keys::ControlsKey::steeringWheel) {
        bus::hide(element(0));
        bus::hide(element(1));
    }
}

void GameplayScript::gp() {
    bus::hide(gpinfo);
    bus::show(objective);
}

void GameplayScript::pausebuttonclicked() {
    // onFrame also tests the time scale, so the R key does nothing while time is stopped.
    Time::setTimeScale(0.f);
    AudioListener::setPause(true);
    bus::show(pausedialouge);
}

// Pairs with NitroButtonClickedUp, which stops the sound started here. The nitro component is
// looked up on each press, and without one only the sound plays.
void GameplayScript::NitroButtonClickedDown() {
    if (auto* n = world().findComponent<VehicleNitro>()) n->NitroButtonClickedDown1();
    if (AudioSource* s = nitrobuttonsound.get()) s->play();
}

void GameplayScript::NitroButtonClickedUp() {
    if (auto* n = world().findComponent<VehicleNitro>()) n->NitroButtonClickedUp1();
    if (AudioSource* s = nitrobuttonsound.get()) s->stop();
}

void GameplayScript::EnjoyableLink() { Application::openLink("links.store"); }

void GameplayScript::powerup() {
    if (AudioSource* s = powersound.get()) {
        // Stopped first, so a call during playback starts the sound over; the reward count calls
        // this on each frame.
        s->stop();
        s->play();
    }
}

// Goes through the enabled managers and resets the first current vehicle that has a
// VehicleStandardInput, then stops. A vehicle without one passes the search to the next manager,
// but a frozen one ends it at once. The click sounds in each case.
void GameplayScript::ResetButtonClicked() {
    bus::playButtonClick();
    for (VehicleManager* m : world().findComponents<VehicleManager>())
        if (m->isActiveAndEnabled() && m->currentVehicle()) {
            Object& car = m->currentVehicle()->object();
            // A bus parked in a bay stays there: the bay holds it until its passenger is off.
            if (bus::isFrozen(&car)) return;
            if (auto* in = car.getComponent<VehicleStandardInput>()) {
                in->ResetCar();
                return;
            }
        }
}

}  // namespace kerb
