#pragma once
// UI events and their bindings. A widget event (a button's onClick, a slider's onValueChanged, an
// event-trigger entry) holds bindings written in scene files, each calling a registered method
// of a component by name, plus listeners added in code. Scene form, a list of:
//     {"target": "Canvas/Panel", "method": "MainMenu.Play"}
//     {"target": "../Label", "method": "Text.SetText", "arg": "Clicked"}
//     {"target": "Canvas/Dialog", "method": "Object.SetActive", "arg": false}
// "target" is an object path ("." the owner, the default); "method" is "Type.Method";
// "arg" is the method's one argument. A method that takes an argument may leave "arg" out on
// an event that carries a value (a toggle's isOn, a slider's value): that value is passed.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

/// What a pointer handler is told. Positions are screen points: pixels, origin bottom-left.
struct PointerEventData {
    int pointerId = 0;          // 0 the mouse, others touches
    vec2 position{0.f};         // where the pointer is now
    vec2 delta{0.f};            // movement since the previous event of this pointer
    vec2 pressPosition{0.f};    // where it went down
    ObjectRef pointerPress;     // the object that took the press
    ObjectRef pointerCurrent;   // the object under the pointer
    bool dragging = false;
};

struct UiBinding {
    ObjectRef target;
    std::string targetPath;  // as written, for messages
    std::string type;        // component type name, or "Object"
    std::string method;
    Variant arg;             // null: pass the event's own value
};

/// Calls one binding with the event's value (null when the event has none). False, with a log
/// line, when its target is gone or lost the component.
bool invokeBinding(const UiBinding& b, const Variant& eventValue);
/// Reads one binding from a scene value; an empty string on success.
std::string parseBinding(const Variant& v, const FieldContext& ctx, bool eventHasValue, UiBinding& out);
Variant bindingToVariant(const UiBinding& b);

namespace detail {
inline Variant eventValue() { return {}; }
inline Variant eventValue(bool b) { return Variant::boolean(b); }
inline Variant eventValue(float f) { return Variant::number(f); }
inline Variant eventValue(const PointerEventData&) { return {}; }
template <class... A>
constexpr bool eventHasValue() {
    if constexpr (sizeof...(A) == 1) return (std::is_same_v<std::remove_cvref_t<A>, bool> && ...) || (std::is_same_v<std::remove_cvref_t<A>, float> && ...);
    return false;
}
}  // namespace detail

template <class... A>
class UiEvent {
public:
    using Listener = std::function<void(A...)>;
    /// Bindings from the scene file, called first, in order.
    std::vector<UiBinding> bindings;

    void addListener(Listener f) { listeners_.push_back(std::move(f)); }
    void removeAllListeners() { listeners_.clear(); }
    size_t listenerCount() const { return listeners_.size(); }
    /// Calls every binding, then every listener. Handlers may add listeners or change the scene
    /// while it runs (even the event itself): it works on copies taken first.
    void invoke(A... args) const {
        if (bindings.empty() && listeners_.empty()) return;
        const auto bs = bindings;
        const auto ls = listeners_;
        if (!bs.empty()) {
            const Variant value = detail::eventValue(args...);
            for (const auto& b : bs) invokeBinding(b, value);
        }
        for (const auto& l : ls) l(args...);
    }

private:
    std::vector<Listener> listeners_;
};

template <class... A>
struct FieldTraits<UiEvent<A...>> {
    static constexpr bool isReference = true;  // targets are object paths
    static const char* name() { return "event"; }
    static std::string set(UiEvent<A...>& f, const Variant& v, const FieldContext& c) {
        if (v.kind == Variant::Kind::Null) {
            f.bindings.clear();
            return {};
        }
        if (v.kind != Variant::Kind::List) return std::string("expected a list of bindings, got ") + Variant::kindName(v.kind);
        std::vector<UiBinding> out(v.list.size());
        for (size_t i = 0; i < v.list.size(); ++i) {
            auto e = parseBinding(v.list[i], c, detail::eventHasValue<A...>(), out[i]);
            if (!e.empty()) return "binding " + std::to_string(i) + ": " + e;
        }
        f.bindings = std::move(out);
        return {};
    }
    static Variant get(const UiEvent<A...>& f) {
        std::vector<Variant> l;
        for (const auto& b : f.bindings) l.push_back(bindingToVariant(b));
        return Variant::ofList(std::move(l));
    }
};

using ButtonClickedEvent = UiEvent<>;
using ToggleEvent = UiEvent<bool>;
using SliderEvent = UiEvent<float>;
using PointerUiEvent = UiEvent<const PointerEventData&>;

}  // namespace kerb
