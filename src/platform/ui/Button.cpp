/*
 * Runs a button's listeners; pointer clicks and calls through the registered "Click" method pass
 * the same check.
 */
#include "platform/ui/Button.h"

#include "platform/core/Object.h"

namespace kerb {

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onClick.invoke();
}

void Button::describe(TypeBuilder<Button>& t) {
    describeSelectable(t);
    t.field("onClick", &Button::onClick).method("Click", &Button::Click);
}

}  // namespace kerb
