/*
 * Runs a level's pause dialog through button handlers registered by name in describe. Pause and
 * resume switch a shared static flag and the global audio pause; restart and home clear the flag
 * and hand over to leaveWithProgress, which shows a panel and starts the load as a routine. The
 * steering choice is saved under a key, so onBegin can set the tick marks again when a level next
 * starts.
 */
#include "busdrive/PauseMenuScript.h"

#include "busdrive/BusObjects.h"
#include "menus/SceneNames.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/SceneManager.h"
#include "platform/core/Time.h"
#include "platform/ui/Slider.h"
#include "state/Keys.h"

namespace kerb {


void PauseMenuScript::describe(TypeBuilder<PauseMenuScript>& t) {
    t.field("loading", &PauseMenuScript::loading)
        .field("slider", &PauseMenuScript::slider)
        .field("PauseDialog", &PauseMenuScript::PauseDialog)
        .field("buttonsTick", &PauseMenuScript::buttonsTick)
        .field("steeringTick", &PauseMenuScript::steeringTick)
        .field("LeftButton", &PauseMenuScript::LeftButton)
        .field("RightButton", &PauseMenuScript::RightButton)
        .field("Steering", &PauseMenuScript::Steering)
        .method("PauseButtonClicked", &PauseMenuScript::PauseButtonClicked)
        .method("ResumeButtonClicked", &PauseMenuScript::ResumeButtonClicked)
        .method("RestartButtonClicked", &PauseMenuScript::RestartButtonClicked)
        .method("HomeButtonClicked", &PauseMenuScript::HomeButtonClicked)
        .method("ButtonsOptionClicked", &PauseMenuScript::ButtonsOptionClicked)
        .method("SteeringOptionClicked", &PauseMenuScript::SteeringOptionClicked);
}

void leaveWithProgress(Component& owner, const ObjectRef& panel, const Ref<Slider>& slider, std::string scene) {
    bus::show(panel);
    // The routine outlives this call, so the callback holds its own copy of the slider reference.
    // Progress is written as the raw slider value, so the slider's range has to match it.
    owner.startRoutine(loadWithProgress(std::move(scene), [slider](float p) {
        if (Slider* s = slider.get()) s->setValue(p, false);
    }));
}

void PauseMenuScript::onBegin() {
    AudioListener::setPause(false);
    // The flag is static and survives a scene change, so each start clears it.
    isGamePaused = false;
    // Only the tick marks follow the saved scheme here; a value that is neither scheme leaves both
    // as they are.
    const int scheme = keys::Controls.read();
    if (scheme == keys::ControlsKey::buttons) {
        bus::hide(steeringTick);
        bus::show(buttonsTick);
    } else if (scheme == keys::ControlsKey::steeringWheel) {
        bus::show(steeringTick);
        bus::hide(buttonsTick);
    }
}

void PauseMenuScript::ButtonsOptionClicked() {
    bus::playButtonClick();
    bus::hide(steeringTick);
    bus::show(buttonsTick);
    // Swaps the on-screen controls at once, so the choice applies in the running level and not
    // only after a restart.
    bus::hide(Steering);
    bus::show(LeftButton);
    bus::show(RightButton);
    keys::Controls.write(keys::ControlsKey::buttons);
}

void PauseMenuScript::SteeringOptionClicked() {
    bus::playButtonClick();
    bus::show(steeringTick);
    bus::hide(buttonsTick);
    bus::show(Steering);
    bus::hide(LeftButton);
    bus::hide(RightButton);
    keys::Controls.write(keys::ControlsKey::steeringWheel);
}

void PauseMenuScript::PauseButtonClicked() {
    bus::playButtonClick();
    isGamePaused = true;
    AudioListener::setPause(true);
    bus::show(PauseDialog);
}

void PauseMenuScript::ResumeButtonClicked() {
    bus::playButtonClick();
    isGamePaused = false;
    AudioListener::setPause(false);
    // Sets full speed outright; a different scale from before the pause is not remembered.
    Time::setTimeScale(1.f);
    bus::hide(PauseDialog);
}

void PauseMenuScript::RestartButtonClicked() {
    bus::playButtonClick();
    Time::setTimeScale(1.f);
    isGamePaused = false;
    leaveWithProgress(*this, loading, slider, "");
}

void PauseMenuScript::HomeButtonClicked() {
    bus::playButtonClick();
    isGamePaused = false;
    // Left at 0 on purpose: "MainMenu" sets the time scale again when it starts.
    Time::setTimeScale(0.f);
    AudioListener::setPause(false);
    leaveWithProgress(*this, loading, slider, std::string(scenes::SecondMainMenu));
}

}  // namespace kerb
