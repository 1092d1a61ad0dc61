#pragma once
// The objective panel of a bus level: its OK button starts the level (time scale 1, the clock
// running) and brings in the driving buttons 10.2 seconds later.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class ObjectiveDialogScript : public Component {
public:
    ObjectRef ObjectiveDialog;
    ObjectRef gameButtons;

    /// Scaled seconds from OK to the driving buttons.
    static constexpr double kButtonsDelay = 10.2;

    void ShowObjectiveDialog();
    void HideObjectiveDialog();
    void OkButtonClicked();
    void wait();

    static void describe(TypeBuilder<ObjectiveDialogScript>& t);
};

}  // namespace kerb
