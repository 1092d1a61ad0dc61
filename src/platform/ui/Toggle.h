#pragma once
// An on/off switch: a click flips isOn and runs onValueChanged with the new state. `graphic`
// (the check mark) is shown only while on. Scene fields: isOn, graphic, onValueChanged,
// interactable and the colours.
#include "platform/ui/Selectable.h"

namespace kerb {

class Toggle : public Selectable {
public:
    bool isOn = true;
    ObjectRef graphic;
    ToggleEvent onValueChanged;

    /// Sets the state; onValueChanged runs when it changed and `notify` is set.
    void setIsOn(bool on, bool notify = true);
    void SetIsOn(bool on) { setIsOn(on); }
    void pointerClick(const PointerEventData&) override;
    /// Shows or hides the check mark to match isOn (the UI calls it every frame).
    void syncGraphic() const;

    void onEnable() override { syncGraphic(); }
    static void describe(TypeBuilder<Toggle>& t);
};

}  // namespace kerb
