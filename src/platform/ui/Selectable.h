#pragma once
// The base of widgets the player presses: buttons, toggles, sliders. A widget that is not
// interactable still catches the pointer (it stays in front of what lies behind it) but does
// nothing. The object's Image is tinted by the widget's state.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/UiEvent.h"

namespace kerb {

class Selectable : public Component {
public:
    bool interactable = true;
    vec4 normalColor{1.f};
    vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void SetInteractable(bool on) { interactable = on; }
    /// Held down by a pointer that is still over it.
    bool isPressed() const { return pressed_; }
    /// The colour multiplied into the object's image for the current state.
    vec4 tint() const { return !interactable ? disabledColor : pressed_ ? pressedColor : normalColor; }

    // Called by the UI's event dispatch.
    virtual void pointerDown(const PointerEventData&) { pressed_ = interactable; }
    virtual void pointerUp(const PointerEventData&) { pressed_ = false; }
    virtual void pointerClick(const PointerEventData&) {}
    virtual bool handlesDrag() const { return false; }
    virtual void drag(const PointerEventData&) {}
    void setPressedVisual(bool p) { pressed_ = p; }

    void onDisable() override { pressed_ = false; }

protected:
    template <class T>
    static void describeSelectable(TypeBuilder<T>& t) {
        t.field("interactable", &T::interactable)
            .field("normalColor", &T::normalColor)
            .field("pressedColor", &T::pressedColor)
            .field("disabledColor", &T::disabledColor)
            .method("SetInteractable", &T::SetInteractable);
    }
    bool pressed_ = false;
};

}  // namespace kerb
