#pragma once
// Pointer handlers on any UI object: a list of entries, each an event kind and what to call.
// Scene form: "triggers": [{"event": "PointerDown", "bindings": [{"target": ..., "method": ...}]}]
// with events PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag,
// EndDrag, Drop. Code appends entries and listens with callback.addListener(...).
// While a pointer holds it down (or one of `heldByKeys` is held, for a pedal the keyboard also
// works) its image is drawn tinted by `pressedColor`, so a pedal shows that it is pressed.
// An object with an event trigger takes every pointer event that reaches it, as in common
// engines, so events do not pass on to its parents.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/UiEvent.h"

namespace kerb {

enum class EventTriggerType { PointerEnter, PointerExit, PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag, Drop };

template <>
struct FieldTraits<EventTriggerType> {
    static constexpr bool isReference = false;
    static const char* name() { return "eventType"; }
    static std::string set(EventTriggerType& f, const Variant& v, const FieldContext& c);
    static Variant get(const EventTriggerType& f);
};

struct EventTriggerEntry {
    EventTriggerType eventID = EventTriggerType::PointerClick;
    PointerUiEvent callback;
};

template <>
struct FieldTraits<EventTriggerEntry> {
    static constexpr bool isReference = true;
    static const char* name() { return "triggerEntry"; }
    static std::string set(EventTriggerEntry& f, const Variant& v, const FieldContext& c);
    static Variant get(const EventTriggerEntry& f);
};

class EventTrigger : public Component {
public:
    std::vector<EventTriggerEntry> triggers;
    vec4 pressedColor{0.65f, 0.65f, 0.65f, 1.f};
    std::vector<std::string> heldByKeys;  ///< key names (Input) that show it pressed too

    /// Appends an entry that calls `f`.
    void add(EventTriggerType type, std::function<void(const PointerEventData&)> f);
    /// Runs every entry of `type`, in order (entries added meanwhile wait for the next event).
    void dispatch(EventTriggerType type, const PointerEventData& data);
    bool has(EventTriggerType type) const;
    /// Held down by a pointer, or by one of heldByKeys.
    bool isPressed() const;

    void onDisable() override { pointerHeld_ = false; }

    static void describe(TypeBuilder<EventTrigger>& t);

private:
    bool pointerHeld_ = false;
};

const char* eventTriggerTypeName(EventTriggerType t);

}  // namespace kerb
