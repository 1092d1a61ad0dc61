#pragma once
// A slider (also the game's loading bars): value between minValue and maxValue, set by pressing
// or dragging along it, or from code. `fillRect` (stretched from the start to the value) and
// `handleRect` (placed at the value) are child objects with RectTransforms. Scene fields:
// minValue, maxValue, value, wholeNumbers, direction (0 left to right, 1 right to left,
// 2 bottom to top, 3 top to bottom), fillRect, handleRect, onValueChanged, interactable.
#include "platform/ui/Selectable.h"

namespace kerb {

class Slider : public Selectable {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    int direction = 0;
    ObjectRef fillRect;
    ObjectRef handleRect;
    SliderEvent onValueChanged;

    /// The value, held within minValue..maxValue.
    float value() const;
    /// Sets the value (clamped, rounded with wholeNumbers); onValueChanged runs when it changed.
    void setValue(float v, bool notify = true);
    void SetValue(float v) { setValue(v); }
    /// 0..1 along the slider.
    float normalizedValue() const;
    void setNormalizedValue(float t) { setValue(minValue + (maxValue - minValue) * t); }

    void pointerDown(const PointerEventData& e) override;
    bool handlesDrag() const override { return true; }
    void drag(const PointerEventData& e) override;
    /// Bounds the stored value and places the fill and handle (the UI calls it every frame).
    void syncVisuals();

    static void describe(TypeBuilder<Slider>& t);

private:
    void setFromPointer(vec2 screenPoint);
    float value_ = 0.f;
};

}  // namespace kerb
