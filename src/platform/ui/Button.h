#pragma once
// A push button: onClick runs when a pointer goes down and comes up over the same button while
// it is interactable. Scene fields: interactable, onClick (a list of bindings, see UiEvent.h),
// normalColor, pressedColor, disabledColor. The lock overlay of a level button is, by the
// game's convention, the button's first child.
#include "platform/ui/Selectable.h"

namespace kerb {

class Button : public Selectable {
public:
    ButtonClickedEvent onClick;

    /// Runs onClick as a click would (nothing when not interactable or switched off).
    void Click();
    void pointerClick(const PointerEventData&) override { Click(); }

    static void describe(TypeBuilder<Button>& t);
};

}  // namespace kerb
