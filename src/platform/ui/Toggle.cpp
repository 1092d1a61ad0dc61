/*
 * Flips the switch on a click, shows or hides the check mark through the enabled flag of its
 * graphics, then reports the new state.
 */
#include "platform/ui/Toggle.h"

#include "platform/core/Object.h"
#include "platform/ui/Graphic.h"

namespace kerb {

void Toggle::setIsOn(bool on, bool notify) {
    // An unchanged state ends here, so a handler that sets the same value again cannot start an
    // endless loop.
    if (on == isOn) return;
    isOn = on;
    syncGraphic();
    if (notify) onValueChanged.invoke(isOn);
}

void Toggle::pointerClick(const PointerEventData&) {
    if (!interactable || !isActiveAndEnabled()) return;
    setIsOn(!isOn);
}

void Toggle::syncGraphic() const {
    Object* g = graphic.get();
    if (!g) return;
    for (Graphic* gr : g->getComponents<Graphic>())
        if (gr->enabled() != isOn) gr->setEnabled(isOn);
}

void Toggle::describe(TypeBuilder<Toggle>& t) {
    describeSelectable(t);
    t.field("isOn", &Toggle::isOn).field("graphic", &Toggle::graphic).field("onValueChanged", &Toggle::onValueChanged)
        .method("SetIsOn", &Toggle::SetIsOn);
}

}  // namespace kerb
