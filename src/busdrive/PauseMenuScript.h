#pragma once
// The bus levels' pause dialog: resume, restart, home, and the steering scheme ("Controls":
// 1 the wheel, 2 the left and right buttons) with its tick marks. Pausing holds the level clock
// through `isGamePaused` and leaves the time scale alone; restart and home leave through a
// loading panel whose slider follows the asynchronous load.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Slider;

class PauseMenuScript : public Component {
public:
    ObjectRef loading;
    Ref<Slider> slider;
    ObjectRef PauseDialog;
    ObjectRef buttonsTick;
    ObjectRef steeringTick;
    ObjectRef LeftButton;
    ObjectRef RightButton;
    ObjectRef Steering;

    static inline bool isGamePaused = false;

    void onBegin() override;
    void PauseButtonClicked();
    void ResumeButtonClicked();
    void RestartButtonClicked();
    void HomeButtonClicked();
    void ButtonsOptionClicked();
    void SteeringOptionClicked();

    static void describe(TypeBuilder<PauseMenuScript>& t);
};

/// The loading panel of the bus family's dialogs: shows `panel`, then starts the asynchronous
/// load of `scene` (the running scene when empty) on `owner`, moving `slider` with its progress.
void leaveWithProgress(Component& owner, const ObjectRef& panel, const Ref<Slider>& slider, std::string scene);

}  // namespace kerb
