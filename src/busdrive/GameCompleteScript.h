#pragma once
// The complete dialog of a bus level: the next level ("MainMenu" after the last one) or home,
// through the loading panel with its progress slider.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Slider;

class GameCompleteScript : public Component {
public:
    ObjectRef loading;
    Ref<Slider> slider;
    int currentLevel = 0;  ///< the level number after NextButtonClicked

    /// The family's last level: past it the next button goes home.
    static constexpr int kLastLevel = 10;

    void NextButtonClicked();
    void HomeButtonClicked();

    static void describe(TypeBuilder<GameCompleteScript>& t);
};

/// The fail dialog of a bus level: restart or home, through the loading panel.
class GameFailScript : public Component {
public:
    ObjectRef loading;
    Ref<Slider> slider;

    void RestartButtonClicked();
    void HomeButtonClicked();

    static void describe(TypeBuilder<GameFailScript>& t);
};

}  // namespace kerb
