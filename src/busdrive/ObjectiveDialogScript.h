#pragma once
// The objective panel of a bus level: its OK button starts the level (time scale 1, the clock
// running) and brings in the driving buttons 10.2 seconds later. Until they come, a notice says
// that the keys drive already and counts down to the buttons.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class Text;

class ObjectiveDialogScript : public Component {
public:
    ObjectRef ObjectiveDialog;
    ObjectRef gameButtons;
    /// The notice shown from OK until the driving buttons appear (optional).
    Ref<Text> readyText;

    /// Scaled seconds from OK to the driving buttons.
    static constexpr double kButtonsDelay = 10.2;

    void ShowObjectiveDialog();
    void HideObjectiveDialog();
    void OkButtonClicked();
    void wait();
    void onFrame() override;

    /// The notice for `secondsLeft` scaled seconds before the buttons appear.
    static std::string readyNotice(double secondsLeft);

    static void describe(TypeBuilder<ObjectiveDialogScript>& t);

private:
    double readyLeft_ = 0.0;  // scaled seconds until the buttons; 0 once they are shown
};

}  // namespace kerb
