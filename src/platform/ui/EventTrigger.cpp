/*
 * Reads and writes trigger entries as scene data and runs the matching ones when a pointer event
 * arrives. The setters return an empty string on success and otherwise a message, to which the
 * entry setter adds the key it was reading. At run time dispatch both calls the listeners and
 * keeps the held flag that isPressed combines with the keyboard.
 */
#include "platform/ui/EventTrigger.h"

#include "platform/input/Input.h"

namespace kerb {

namespace {
// Indexed by the enum's numeric value, so the order here must match EventTriggerType, and kCount
// must grow with both.
const char* const kNames[] = {"PointerEnter", "PointerExit", "PointerDown", "PointerUp", "PointerClick",
                              "BeginDrag",    "Drag",        "EndDrag",     "Drop"};
constexpr int kCount = 9;
}  // namespace

const char* eventTriggerTypeName(EventTriggerType t) {
    const int i = static_cast<int>(t);
    return i >= 0 && i < kCount ? kNames[i] : "?";
}

std::string FieldTraits<EventTriggerType>::set(EventTriggerType& f, const Variant& v, const FieldContext&) {
    if (v.kind == Variant::Kind::String)
        for (int i = 0; i < kCount; ++i)
            if (v.s == kNames[i]) {
                f = static_cast<EventTriggerType>(i);
                return {};
            }
    return "expected an event such as \"PointerDown\", \"Drag\" or \"PointerUp\", got " + v.describe();
}

Variant FieldTraits<EventTriggerType>::get(const EventTriggerType& f) { return Variant::string(eventTriggerTypeName(f)); }

std::string FieldTraits<EventTriggerEntry>::set(EventTriggerEntry& f, const Variant& v, const FieldContext& c) {
    if (v.kind != Variant::Kind::Map) return std::string("expected {\"event\", \"bindings\"}, got ") + Variant::kindName(v.kind);
    // Keys may come in either order, so a missing event is only known after the loop. Keys read
    // before a failure have already been stored in f.
    bool hasEvent = false;
    for (const auto& [k, val] : v.map) {
        std::string e;
        if (k == "event") {
            e = FieldTraits<EventTriggerType>::set(f.eventID, val, c);
            hasEvent = true;
        } else if (k == "bindings") {
            e = FieldTraits<PointerUiEvent>::set(f.callback, val, c);
        } else {
            return "unknown key '" + k + "' (use event, bindings)";
        }
        if (!e.empty()) return k + ": " + e;
    }
    if (!hasEvent) return "entry without an \"event\"";
    return {};
}

Variant FieldTraits<EventTriggerEntry>::get(const EventTriggerEntry& f) {
    return Variant::ofMap({{"event", FieldTraits<EventTriggerType>::get(f.eventID)}, {"bindings", FieldTraits<PointerUiEvent>::get(f.callback)}});
}

void EventTrigger::add(EventTriggerType type, std::function<void(const PointerEventData&)> f) {
    EventTriggerEntry e;
    e.eventID = type;
    e.callback.addListener(std::move(f));
    triggers.push_back(std::move(e));
}

void EventTrigger::dispatch(EventTriggerType type, const PointerEventData& data) {
    // The held flag changes before any listener runs and even when no entry matches, so a listener
    // calling isPressed sees the new state.
    if (type == EventTriggerType::PointerDown) pointerHeld_ = true;
    if (type == EventTriggerType::PointerUp) pointerHeld_ = false;
    // n fixes the count at the start, so entries appended by a listener wait; the second test
    // stops the loop if a listener shortens the list.
    for (size_t i = 0, n = triggers.size(); i < n && i < triggers.size(); ++i) {
        if (triggers[i].eventID != type) continue;
        const PointerUiEvent callback = triggers[i].callback;  // the list may grow while it runs
        callback.invoke(data);
    }
}

bool EventTrigger::has(EventTriggerType type) const {
    for (const auto& e : triggers)
        if (e.eventID == type) return true;
    return false;
}

bool EventTrigger::isPressed() const {
    // The pointer flag wins without polling keys; otherwise one held key is enough, and an empty
    // key list gives false.
    if (pointerHeld_) return true;
    for (const auto& k : heldByKeys)
        if (Input::key(k)) return true;
    return false;
}

void EventTrigger::describe(TypeBuilder<EventTrigger>& t) {
    t.field("triggers", &EventTrigger::triggers)
        .field("pressedColor", &EventTrigger::pressedColor)
        .field("heldByKeys", &EventTrigger::heldByKeys);
}

}  // namespace kerb
