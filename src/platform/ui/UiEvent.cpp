/*
 * Reads event bindings from scene values, writes them back, and calls them when a widget event
 * fires. Parsing resolves the target and checks the method and argument against the type registry,
 * so mistakes are reported at load with a message. A call looks the component up by type name
 * again each time, because the target may have been destroyed or changed since then.
 */
#include "platform/ui/UiEvent.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace kerb {

namespace {
bool argFits(ArgKind k, const Variant& v) {
    switch (k) {
        case ArgKind::None: return v.isNull();
        // Scene numbers are doubles, so an int argument must survive the round trip through an
        // integer: 3.0 fits, 3.5 does not.
        case ArgKind::Int: return v.kind == Variant::Kind::Number && v.n == static_cast<double>(static_cast<long long>(v.n));
        case ArgKind::Float: return v.kind == Variant::Kind::Number;
        case ArgKind::Bool: return v.kind == Variant::Kind::Bool;
        case ArgKind::String: return v.kind == Variant::Kind::String;
        case ArgKind::Vec4:
            return v.kind == Variant::Kind::List && v.list.size() == 4 &&
                   std::all_of(v.list.begin(), v.list.end(), [](const Variant& x) { return x.kind == Variant::Kind::Number; });
    }
    return false;
}
std::string anArgument(ArgKind k) {
    const std::string n = describeArgKind(k);
    return (n == "int" ? "an " : "a ") + n + " argument";
}
}  // namespace

std::string parseBinding(const Variant& v, const FieldContext& ctx, bool eventHasValue, UiBinding& out) {
    if (v.kind != Variant::Kind::Map) return std::string("expected {\"target\", \"method\", \"arg\"}, got ") + Variant::kindName(v.kind);
    // Cleared first so nothing from an earlier use remains. After an error it may be half filled;
    // the event's field setter therefore parses into a temporary list and keeps its old bindings
    // on failure.
    out = UiBinding{};
    std::string method;
    bool hasArg = false;
    Variant targetV = Variant::string(".");
    for (const auto& [k, val] : v.map) {
        if (k == "target") targetV = val;
        else if (k == "method") {
            if (val.kind != Variant::Kind::String) return "method: expected \"Type.Method\"";
            method = val.s;
        } else if (k == "arg") {
            out.arg = val;
            hasArg = true;
        } else return "unknown key '" + k + "' (use target, method, arg)";
    }
    // Splits at the first dot: "Text.SetText" gives "Text" and "SetText". A missing method key
    // leaves the string empty, and it is refused here together with "Text", ".SetText" and
    // "Text.".
    const size_t dot = method.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == method.size()) return "method: expected \"Type.Method\", got \"" + method + "\"";
    out.type = method.substr(0, dot);
    out.method = method.substr(dot + 1);

    Object* target = nullptr;
    auto e = detail::resolveObject(targetV, ctx, target);
    if (!e.empty()) return "target: " + e;
    if (!target) return "target: no object given";
    out.target = ObjectRef(target);
    out.targetPath = targetV.s;

    ArgKind want = ArgKind::None;
    // "Object" is not looked up in the registry: it stands for the target object itself, with
    // SetActive as its one method.
    if (out.type == "Object") {
        if (out.method != "SetActive") return "method: Object offers only SetActive";
        want = ArgKind::Bool;
    } else {
        const TypeInfo* ti = TypeRegistry::instance().find(out.type);
        if (!ti) return "method: unknown component type '" + out.type + "'";
        const MethodInfo* mi = ti->method(out.method);
        if (!mi) return "method: " + out.type + " has no method '" + out.method + "'";
        // A target not built yet (a deferred entry) gets its components later.
        const bool later = target->awaitingBuild() && ctx.refs && ctx.refs->awaits(targetV.s, ctx.owner);
        if (!later && !target->getComponent(out.type)) return "target: object '" + target->path() + "' has no " + out.type;
        want = mi->arg;
    }
    // Without "arg", the method must take nothing or the event must supply a value. An explicit
    // null counts as given, so it passes only for a method without an argument.
    if (!hasArg) {
        if (want != ArgKind::None && !eventHasValue) return "arg: " + method + " takes " + anArgument(want);
        return {};
    }
    if (!argFits(want, out.arg)) {
        if (want == ArgKind::None) return "arg: " + method + " takes no argument";
        return "arg: " + method + " takes " + anArgument(want) + ", got " + out.arg.describe();
    }
    return {};
}

Variant bindingToVariant(const UiBinding& b) {
    std::vector<std::pair<std::string, Variant>> m;
    Object* o = b.target.get();
    // A living target is written with its current path, a lost one with the path it was read from.
    m.emplace_back("target", o ? Variant::string(o->path()) : Variant::string(b.targetPath));
    m.emplace_back("method", Variant::string(b.type + "." + b.method));
    if (!b.arg.isNull()) m.emplace_back("arg", b.arg);
    return Variant::ofMap(std::move(m));
}

bool invokeBinding(const UiBinding& b, const Variant& eventValue) {
    Object* o = b.target.get();
    if (!o || o->markedForDestroy()) {
        Log::line("UI binding " + b.type + "." + b.method + ": target " + b.targetPath + " is gone");
        return false;
    }
    // A null argument means the event's own value: a slider moved to 0.4 passes 0.4, while a
    // binding with "arg": 1 passes 1 whatever the slider says.
    const Variant& arg = b.arg.isNull() ? eventValue : b.arg;
    if (b.type == "Object") {
        // A number also works as the switch: zero deactivates the object, anything else activates
        // it.
        o->setActive(arg.kind == Variant::Kind::Bool ? arg.b : arg.n != 0.0);
        return true;
    }
    Component* c = o->getComponent(b.type);
    if (!c && o->awaitingBuild()) return false;  // not built, so nothing there to call: as on any inactive object
    if (!c || !c->callMethod(b.method, arg)) {
        Log::line("UI binding " + b.type + "." + b.method + ": " + o->path() + " has no " + b.type);
        return false;
    }
    return true;
}

}  // namespace kerb
