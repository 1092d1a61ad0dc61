/*
 * Runs scripted text commands against the game and reports whether each one passed. A line is
 * split into words, looked up in one shared command table and handed to a handler, which returns
 * success or a reason; the result goes to the output as text, and the pass and fail counts decide
 * the exit code of a script. Commands that read, write or call a component share one path: a
 * selector is split into target and members, the target is resolved to a live component, and its
 * type information supplies the field or method. Commands that let time pass advance the game
 * through a single frame step, which also notices when the game asks to quit. Once that has
 * happened the rest of the script is no longer run, only counted, so an early exit shows up as a
 * failure.
 */
#include "platform/automation/Console.h"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SceneManager.h"
#include "platform/core/JsonVariant.h"
#include "platform/core/Time.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/World.h"
#include "platform/store/Store.h"

namespace kerb {

namespace {

using Args = std::vector<std::string>;

// ---- Words and values ----

bool parseNumber(std::string_view s, double& out) {
    // std::from_chars takes a leading minus but no plus, so the plus is dropped here.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole word must be used up, so "12abc" fails although 12 parses. from_chars also reads
    // "inf" and "nan"; isfinite refuses those, and callers can rely on a finite number.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool parseInt(std::string_view s, int& out) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    long long v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Reading into a long long first makes the range check possible: 3000000000 parses, then fails
    // against INT_MAX. "1.5" fails because parsing stops at the dot. `out` is written only on
    // success.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// Only the exact lower-case words count. On failure `out` keeps its value, which `call` relies on
// when it also accepts 1 and 0.
bool parseBool(std::string_view s, bool& out) {
    if (s == "true") return out = true, true;
    if (s == "false") return out = false, true;
    return false;
}

// "1 2 3", "1,2,3" or "[1, 2, 3]".
bool parseNumberList(const std::string& s, std::vector<double>& out) {
    std::string t = s;
    // Turning brackets and commas into spaces lets one splitter read all three forms: "[1, 2]"
    // becomes " 1  2 ". The brackets are therefore not checked for balance or place.
    for (char& c : t)
        if (c == '[' || c == ']' || c == ',') c = ' ';
    out.clear();
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
        size_t j = i;
        while (j < t.size() && !std::isspace(static_cast<unsigned char>(t[j]))) ++j;
        // j equals i only when trailing spaces have run to the end of the text, where there is no
        // word left to parse.
        if (j > i) {
            double d = 0;
            if (!parseNumber(std::string_view(t).substr(i, j - i), d)) return false;
            out.push_back(d);
        }
        i = j;
    }
    // A text without numbers, such as "[]", counts as a failure. When a bad word ends the loop
    // early, `out` still holds the numbers before it, so callers must look at the result first.
    return !out.empty();
}

// Equal up to float rounding: stored fields are mostly 32-bit floats.
bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// Escapes just the quote and the backslash, the same two characters that Console::split unescapes,
// so a quoted word can be pasted back into a script.
std::string quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Numbers print as the float they most likely are ("0.1", not "0.10000000149011612").
std::string formatNumber(double n) {
    const float f = static_cast<float>(n);
    // A double that survives the trip through float is printed as a float, whose shortest form is
    // the short one. Any other value, such as a true double 0.1, prints with double precision.
    if (std::isfinite(n) && static_cast<double>(f) == n) return fmt::format("{}", f);
    return fmt::format("{}", n);
}

// A float as the double that prints like it (JSON writers print doubles in full).
double shortest(float f) { return std::isfinite(f) ? std::strtod(fmt::format("{}", f).c_str(), nullptr) : 0.0; }

std::string formatValue(const Variant& v) {
    switch (v.kind) {
        case Variant::Kind::Null: return "null";
        case Variant::Kind::Bool: return v.b ? "true" : "false";
        case Variant::Kind::Number: return formatNumber(v.n);
        case Variant::Kind::String: return quote(v.s);
        case Variant::Kind::List: {
            std::string out = "[";
            for (size_t i = 0; i < v.list.size(); ++i) out += (i ? ", " : "") + formatValue(v.list[i]);
            return out + "]";
        }
        case Variant::Kind::Map: {
            std::string out = "{";
            for (size_t i = 0; i < v.map.size(); ++i)
                out += (i ? ", " : "") + quote(v.map[i].first) + ": " + formatValue(v.map[i].second);
            return out + "}";
        }
    }
    return "?";
}

// Words of a command, re-quoted where needed, for FAIL lines.
std::string joinWords(const Args& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        // An empty word has to be shown as "" or it would vanish from the line. The hash is in the
        // list because at the start of an unquoted word it begins a comment.
        const bool plain = !w.empty() && w.find_first_of(" \t\"#\\") == std::string::npos;
        out += plain ? w : quote(w);
    }
    return out;
}

// ---- Reading fields and properties ----

// A value read from a target. References print as their object's path, not as a string.
struct Probe {
    Variant value;
    // Set from the field's type information, not from the value: a reference arrives as a string
    // too, and only this flag keeps its path from being printed in quotes.
    bool reference = false;
};

std::string formatProbe(const Probe& p) {
    if (p.reference) return p.value.kind == Variant::Kind::String ? p.value.s : "null";
    return formatValue(p.value);
}

// Field getters and setters take an untyped pointer, so it must be the one they expect. A type
// that supplies its own conversion is asked for it; otherwise the component's address is used as
// it is.
void* selfOf(Component* c) { return c->type().self ? c->type().self(c) : static_cast<void*>(c); }

Probe readField(const FieldInfo& fi, Component* c) {
    Probe p;
    p.value = fi.get(selfOf(c));
    // A field counts as a reference when its type information has a getter for the object it
    // refers to.
    p.reference = static_cast<bool>(fi.object);
    return p;
}

// These are the names readProperty understands. readMember asks first, so that an unknown member
// gets a message listing the type's fields instead of one about properties.
bool isProperty(const std::string& s) {
    return s == "active" || s == "enabled" || s == "text" || s == "fill" || s == "value";
}

std::string fieldList(const TypeInfo& ti) {
    std::string out;
    for (const auto& f : ti.fields) out += (out.empty() ? "" : ", ") + f.name;
    return out.empty() ? "it has none" : "fields: " + out;
}

// A property of an object or component: .active, .enabled, or the field .text/.fill/.value of
// the first component of the object that has one. `what` names the thing in messages.
bool readProperty(const std::string& prop, Object* obj, Component* comp, const std::string& what, Probe& out,
                  std::string& error) {
    if (prop == "active") {
        if (!obj) return error = what + " refers to no object", false;
        out = {Variant::boolean(obj->activeInHierarchy()), false};
        return true;
    }
    if (prop == "enabled") {
        if (!comp) return error = what + " refers to no component (.enabled needs a component)", false;
        out = {Variant::boolean(comp->enabled()), false};
        return true;
    }
    if (prop == "text" || prop == "fill" || prop == "value") {
        if (!obj) return error = what + " refers to no object", false;
        // The components are tried in order and the first with such a field wins. `comp` plays no
        // part, so .text on a reference to one component may be answered by another on the same
        // object.
        for (const auto& c : obj->components())
            if (const FieldInfo* fi = c->type().field(prop)) {
                out = readField(*fi, c.get());
                return true;
            }
        error = "no component of " + obj->path() + " has a field '" + prop + "'";
        return false;
    }
    error = "unknown property '." + prop + "' (use .active, .enabled, .text, .fill or .value)";
    return false;
}

// "TARGET.FIELD[.PROP]": the type name is the part after the last '/', up to its first '.'.
bool splitMember(const std::string& sel, std::string& target, Args& members, std::string& error) {
    // Searching after the last slash keeps dots in object names intact: "UI/Panel.2/Label.text"
    // gives the target "UI/Panel.2/Label" and the member "text". Without a slash the first dot in
    // the whole selector divides it.
    const size_t slash = sel.rfind('/');
    const size_t dot = sel.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos || dot == 0) {
        error = "expected TARGET.MEMBER, got '" + sel + "'";
        return false;
    }
    target = sel.substr(0, dot);
    members.clear();
    size_t i = dot + 1;
    while (true) {
        const size_t next = sel.find('.', i);
        members.push_back(sel.substr(i, next == std::string::npos ? std::string::npos : next - i));
        // Catches both "Type." and "Type.a..b". In either case the piece between two dots, or
        // after the last one, is empty.
        if (members.back().empty()) {
            error = "empty member name in '" + sel + "'";
            return false;
        }
        if (next == std::string::npos) break;
        i = next + 1;
    }
    // Past this check there are one or two members and none is empty, so callers index members[0]
    // freely and need only test the size before using members[1].
    if (members.size() > 2) {
        error = "too many members in '" + sel + "' (at most FIELD.PROPERTY)";
        return false;
    }
    return true;
}

bool readMember(const std::string& sel, Probe& out, std::string& error) {
    std::string target;
    Args members;
    if (!splitMember(sel, target, members, error)) return false;
    Component* comp = Console::findTarget(target, error);
    if (!comp) return false;
    const TypeInfo& ti = comp->type();
    // Real fields come before properties, so a component with a field of its own called "enabled"
    // or "value" has that field read.
    if (const FieldInfo* fi = ti.field(members[0])) {
        if (members.size() == 1) {
            out = readField(*fi, comp);
            return true;
        }
        const std::string what = ti.name + "." + fi->name;
        // A second member is looked up on what the field refers to, which makes sense only for
        // references.
        if (!fi->object) return error = what + " is not a reference, so it has no ." + members[1], false;
        void* self = selfOf(comp);
        Object* obj = fi->object(self);
        // References to plain objects have no component getter, so `ref` stays null for them.
        Component* ref = fi->component ? fi->component(self) : nullptr;
        // An empty reference is an error only when something is asked of it. Reading the reference
        // itself has already returned above.
        if (!obj) return error = what + " is empty", false;
        // Tested here rather than left to readProperty, which sees just a null component and could
        // not say that the field refers to an object by design.
        if (members[1] == "enabled" && !fi->component)
            return error = what + " refers to an object, not a component (.enabled needs a component)", false;
        return readProperty(members[1], obj, ref, what, out, error);
    }
    // The component has no field of this name, so for .text, .fill and .value readProperty goes on
    // to search the other components of its object.
    if (members.size() == 1 && isProperty(members[0]))
        return readProperty(members[0], &comp->object(), comp, target, out, error);
    // Selectors with two members whose first is not a field end here as well, even when that first
    // member is a property name.
    error = ti.name + " has no field '" + members[0] + "' (" + fieldList(ti) + ")";
    return false;
}

// The value text of `set`, shaped for the field: strings stay as written, vectors may be
// written "1 2 3", lists and records as JSON.
bool valueForField(const FieldInfo& fi, const std::string& text, Variant& out, std::string& error) {
    const std::string& t = fi.typeName;
    if (t == "string") return out = Variant::string(text), true;
    if (t == "bool") {
        bool b = false;
        if (!parseBool(text, b)) return error = fi.name + " is a bool: expected true or false, got '" + text + "'", false;
        return out = Variant::boolean(b), true;
    }
    if (t == "object" || t == "component") {
        // An empty word or null becomes a Null value. Other text is passed to the setter as a
        // string, without checking here that it names anything.
        out = text.empty() || text == "null" ? Variant() : Variant::string(text);
        return true;
    }
    if (t == "vec2" || t == "vec3" || t == "vec4") {
        std::vector<double> nums;
        if (!parseNumberList(text, nums)) return error = fi.name + " is a " + t + ": expected numbers, got '" + text + "'", false;
        std::vector<Variant> l;
        for (double d : nums) l.push_back(Variant::number(d));
        return out = Variant::ofList(std::move(l)), true;
    }
    if (t == "int" || t == "float") return out = Variant::string(text), true;  // the lenient setter parses it
    // With exceptions switched off, bad text yields a discarded value, which the next line turns
    // into a message that names the field.
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return error = fi.name + " is a " + t + ": expected a JSON value, got '" + text + "'", false;
    out = variantFromJson(j);
    return true;
}

// Differ means the values could be compared and are not the same; the caller then writes the
// message. Bad means the comparison itself makes no sense, and compare has already filled in the
// error.
enum class Match { Equal, Differ, Bad };

// Compares a read value with the text of an expectation. `tolerance` < 0 means "=".
Match compare(const Probe& found, const std::string& want, double tolerance, std::string& error) {
    const Variant& v = found.value;
    // Even "=" allows for float rounding: around 200 the slack is 1e-5 * 200 = 0.002. With a
    // tolerance the limit is inclusive, so 10.5 is within 0.5 of 10.
    auto near = [&](double a, double b) { return tolerance < 0 ? nearlyEqual(a, b) : std::fabs(a - b) <= tolerance; };
    if (found.reference) {
        if (tolerance >= 0) return error = "~ compares numbers, not references", Match::Bad;
        const std::string path = v.kind == Variant::Kind::String ? v.s : "";
        // An empty reference matches both "null" and an empty word; any other must match its path
        // exactly.
        return path == want || (path.empty() && want == "null") ? Match::Equal : Match::Differ;
    }
    switch (v.kind) {
        case Variant::Kind::Number: {
            double d = 0;
            if (!parseNumber(want, d)) return error = "the value is a number; '" + want + "' is not", Match::Bad;
            return near(v.n, d) ? Match::Equal : Match::Differ;
        }
        case Variant::Kind::List: {
            // An empty list does not count as numeric, since parseNumberList would refuse "[]". It
            // falls through to the text comparison at the end, where "[]" does match.
            bool numeric = !v.list.empty();
            for (const auto& x : v.list) numeric = numeric && x.kind == Variant::Kind::Number;
            if (numeric) {
                std::vector<double> nums;
                if (!parseNumberList(want, nums)) return error = "the value is a list of numbers; '" + want + "' is not", Match::Bad;
                // A different length is an ordinary mismatch, so the FAIL line shows both lists.
                if (nums.size() != v.list.size()) return Match::Differ;
                for (size_t i = 0; i < nums.size(); ++i)
                    if (!near(v.list[i].n, nums[i])) return Match::Differ;
                return Match::Equal;
            }
            break;
        }
        default: break;
    }
    // Numbers and lists of numbers have returned by now; for whatever is left a tolerance has no
    // meaning.
    if (tolerance >= 0) return error = "~ compares numbers; the value is " + formatValue(v), Match::Bad;
    if (v.kind == Variant::Kind::String) return v.s == want ? Match::Equal : Match::Differ;
    if (v.kind == Variant::Kind::Bool) {
        bool b = false;
        if (!parseBool(want, b)) return error = "the value is true or false; '" + want + "' is neither", Match::Bad;
        return b == v.b ? Match::Equal : Match::Differ;
    }
    // Null, maps and the remaining lists are compared as printed by formatValue, so spacing and
    // quotes must match, as in ["a", "b"] with one space after the comma.
    return formatValue(v) == want ? Match::Equal : Match::Differ;
}

// Quotes the wanted text exactly when formatProbe quotes the found one, so the two halves of a
// message look alike.
std::string describeWanted(const Probe& found, const std::string& want) {
    if (!found.reference && found.value.kind == Variant::Kind::String) return quote(want);
    return want;
}

// ---- Objects ----

bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// First object in scene order that matches, preferring active ones; inactive only when asked.
Object* findAny(const std::function<bool(Object&)>& match, bool includeInactive) {
    Object* active = nullptr;
    Object* any = nullptr;
    World::get().forEachObject([&](Object& o) {
        // After the first active match the callback returns at once for whatever objects remain.
        // Objects marked for destruction are passed over as if already gone.
        if (o.markedForDestroy() || active || !match(o)) return;
        if (o.activeInHierarchy()) active = &o;
        else if (!any) any = &o;
    });
    // An inactive match is returned only on request, and only when no active object matched.
    return active ? active : includeInactive ? any : nullptr;
}

// Resolves the selector forms tag:, type:, a path with a slash and a bare name. Whenever it
// returns null, `error` says why.
Object* locate(const std::string& sel, bool includeInactive, std::string& error) {
    World& w = World::get();
    if (sel.empty()) return error = "empty object selector", nullptr;
    if (startsWith(sel, "tag:")) {
        const std::string tag = sel.substr(4);
        if (Object* o = w.findWithTag(tag)) return o;
        // Inactive objects are searched even when the caller does not want them, so the message
        // can tell "there but inactive" from "not there at all".
        Object* o = findAny([&](Object& x) { return x.tag() == tag; }, true);
        if (o && includeInactive) return o;
        error = o ? "no active object with tag '" + tag + "' (" + o->path() + " is inactive)" : "no object with tag '" + tag + "'";
        return nullptr;
    }
    if (startsWith(sel, "type:")) {
        const std::string type = sel.substr(5);
        // Checked before the search, so a misspelt type is reported as unknown and not as missing
        // from the scene.
        if (!TypeRegistry::instance().find(type)) return error = "unknown component type '" + type + "'", nullptr;
        if (Component* c = w.findComponentByType(type)) return &c->object();
        Object* o = findAny([&](Object& x) { return x.getComponent(type) != nullptr; }, true);
        if (o && includeInactive) return o;
        error = o ? "no active object with a " + type + " (" + o->path() + " is inactive)" : "no object with a " + type;
        return nullptr;
    }
    Object* o = nullptr;
    if (sel.find('/') != std::string::npos) {
        // Objects of a deferred entry are built when named, so a path finds what it always did.
        o = findByPathBuilding(sel);
        // The path lookup can return an object that is on its way out. It is dropped here, as
        // findAny does for names.
        if (o && o->markedForDestroy()) o = nullptr;
    } else {
        o = findAny([&](Object& x) { return x.name() == sel; }, true);
    }
    if (o && (includeInactive || o->activeInHierarchy())) return o;
    error = o ? "object '" + o->path() + "' is inactive" : "no object '" + sel + "'";
    return nullptr;
}

// ---- The command table ----

struct Command {
    std::string name;
    std::string usage;  // shown on bad arguments
    // Both limits are checked in Console::execute, and this one only when maxArgs is 0 or more.
    int minArgs = 0;
    int maxArgs = -1;  // -1: the handler checks its own arguments
    Console::Handler handler;
    // Affects nothing but the log text when something tries to register the same name again.
    bool builtIn = false;
};

// Declared early because lookup needs it. The definition has to follow ConsoleCommands, whose
// handlers fill the table.
std::vector<Command>& table();

// The pointer leads into the table's vector, so it holds only until another command is added.
Command* lookup(const std::string& name) {
    for (auto& c : table())
        if (c.name == name) return &c;
    return nullptr;
}

}  // namespace

// Built-in commands. A friend of Console, so handlers can reach its state.
struct ConsoleCommands {
    // The contract for handlers: return true with `msg` as output to print (empty for none), or
    // false with `msg` as the reason for the FAIL line. Built-ins may index arguments up to the
    // minimum in their table row, because Console::execute checks the count first.
    static bool frames(Console& c, const Args& a, std::string& msg) {
        int n = 0;
        if (!parseInt(a[0], n) || n < 0) return msg = "expected a whole number of frames, 0 or more, got '" + a[0] + "'", false;
        // The loop ends early once the console has stopped, and the command still passes;
        // Console::run reports the commands that could not follow.
        for (int i = 0; i < n && !c.stopped(); ++i) c.frame();
        return true;
    }

    static long long framesFor(const Console& c, double seconds) {
        // A host without a positive frame time is counted as running at 60 frames per second,
        // which also keeps the division below from dividing by zero.
        const double dt = c.host().frameDt > 0.f ? c.host().frameDt : 1.0 / 60.0;
        // Bounded before the cast: a huge S means "a very long time", not an overflow.
        return static_cast<long long>(std::ceil(std::min(seconds / dt, 1e15) - 1e-6));
    }

    // Seconds are the game's unscaled clock, so a window's varying frame times still add up to S.
    static bool elapsed(double since, double s) { return Time::realtime() - since + 1e-6 >= s; }
    // A clock that stops (a zero frame delta) must not hang the script.
    static long long frameGuard(const Console& c, double s) { return std::min<long long>(framesFor(c, s), 1LL << 40) * 8 + 64; }

    // The longest wait a line may ask for: a longer one is a typo that would never return.
    static constexpr double kMaxSeconds = 3600.0;

    static bool run(Console& c, const Args& a, std::string& msg) {
        double s = 0;
        if (!parseNumber(a[0], s) || s < 0 || s > kMaxSeconds)
            return msg = "expected seconds, 0 to 3600, got '" + a[0] + "'", false;
        const double start = Time::realtime();
        // The clock decides when to stop and the guard is only a ceiling. For `run 2` at 60 frames
        // per second it is 120 * 8 + 64 = 1024 frames, which leaves room for frames much shorter
        // than the nominal one.
        for (long long i = 0, guard = frameGuard(c, s); !elapsed(start, s) && i < guard && !c.stopped(); ++i) c.frame();
        return true;
    }

    static bool untilScene(Console& c, const Args& a, std::string& msg) {
        double s = 30.0;
        if (a.size() > 1 && (!parseNumber(a[1], s) || s < 0 || s > kMaxSeconds))
            return msg = "expected a time-out in seconds, 0 to 3600, got '" + a[1] + "'", false;
        const double start = Time::realtime();
        const long long guard = frameGuard(c, s);
        auto& sm = SceneManager::get();
        // The scene is checked before any frame runs, so waiting for the scene that is already
        // active passes without moving the game. With a time-out of 0 this check is the only
        // chance to pass.
        for (long long i = 0; sm.activeScene() != a[0]; ++i) {
            // Unlike `run`, a quit here is a failure, because the awaited scene was not reached.
            // It is tested after the scene name, so a scene that became active in the last frame
            // still passes.
            if (c.stopped()) return msg = "the game quit while waiting; scene " + quote(sm.activeScene()), false;
            if (elapsed(start, s) || i >= guard)
                return msg = fmt::format("expected scene {} within {} s, found {}", quote(a[0]), formatNumber(s), quote(sm.activeScene())), false;
            c.frame();
        }
        return true;
    }

    static bool scene(Console&, const Args& a, std::string& msg) {
        const std::string& name = a[0];
        auto& sm = SceneManager::get();
        // Names ending in .json are files below the data directory, and the scene is called after
        // the file's stem: "levels/a.json" loads as "a". Other names go to the scene manager
        // unchanged.
        if (name.size() > 5 && name.ends_with(".json")) {
            const std::filesystem::path file = Paths::dataDir() / name;
            std::error_code ec;
            // The error_code overload makes a failed file query count as "no such file" instead of
            // throwing.
            if (!std::filesystem::is_regular_file(file, ec)) return msg = "no scene file " + file.string(), false;
            const Status loaded = sm.loadFileNow(file, file.stem().string());
            msg = loaded.error();
            return loaded.ok();
        }
        const Status loaded = sm.loadNow(name);
        msg = loaded.error();
        return loaded.ok();
    }

    // The value stored under a key when it holds `type`: reading with two defaults tells a
    // stored value from a missing (or differently typed) one.
    static std::optional<Store::Value> stored(const std::string& key, const std::string& type) {
        const Store& st = Store::instance();
        if (type == "int") {
            // With nothing stored the two reads give 0 and 1 and disagree. A stored 0 gives 0 both
            // times and is recognised as a real value.
            const int a = st.getInt(key, 0);
            if (a == st.getInt(key, 1)) return a;
        } else if (type == "float") {
            const float a = st.getFloat(key, 0.f);
            if (a == st.getFloat(key, 1.f)) return a;
        } else {
            std::string a = st.getString(key, "");
            if (a == st.getString(key, "x")) return a;
        }
        return std::nullopt;
    }

    static std::string formatStored(const Store::Value& v) {
        if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
        if (auto* f = std::get_if<float>(&v)) return fmt::format("{}", *f);
        return quote(std::get<std::string>(v));
    }

    // Must run before prefValue and stored, since both treat every type other than int and float
    // as string.
    static bool checkPrefType(const std::string& type, std::string& msg) {
        if (type == "int" || type == "float" || type == "string") return true;
        msg = "expected int, float or string, got '" + type + "'";
        return false;
    }

    // Parses VALUE as `type`.
    static bool prefValue(const std::string& type, const std::string& text, Store::Value& out, std::string& msg) {
        if (type == "int") {
            int i = 0;
            if (!parseInt(text, i)) return msg = "expected a whole number, got '" + text + "'", false;
            out = i;
        } else if (type == "float") {
            double d = 0;
            // The limit lies just below the largest float, about 3.4028e38, so the cast below
            // cannot overflow.
            if (!parseNumber(text, d) || std::fabs(d) > 3.4e38) return msg = "expected a number, got '" + text + "'", false;
            out = static_cast<float>(d);
        } else {
            out = text;
        }
        return true;
    }

    static bool prefSet(Console&, const Args& a, std::string& msg) {
        if (!checkPrefType(a[1], msg)) return false;
        Store::Value v;
        if (!prefValue(a[1], a[2], v, msg)) return false;
        auto& st = Store::instance();
        if (auto* i = std::get_if<int>(&v)) st.setInt(a[0], *i);
        else if (auto* f = std::get_if<float>(&v)) st.setFloat(a[0], *f);
        else st.setString(a[0], std::get<std::string>(v));
        return true;
    }

    static bool pref(Console&, const Args& a, std::string& msg) {
        if (!checkPrefType(a[1], msg)) return false;
        Store::Value def = a[1] == "int" ? Store::Value(0) : a[1] == "float" ? Store::Value(0.f) : Store::Value(std::string());
        // DEFAULT is parsed before the store is read, so a malformed one fails even when the key
        // has a value.
        if (a.size() > 2 && !prefValue(a[1], a[2], def, msg)) return false;
        const auto v = stored(a[0], a[1]);
        // A key that is missing or holds another type shows the default; expect-pref is the
        // command that tells these cases apart.
        msg = a[0] + " = " + formatStored(v ? *v : def);
        return true;
    }

    static bool expectPref(Console&, const Args& a, std::string& msg) {
        if (!checkPrefType(a[1], msg)) return false;
        Store::Value want;
        if (!prefValue(a[1], a[2], want, msg)) return false;
        const auto v = stored(a[0], a[1]);
        // No default steps in here: an expected 0 does not match a key that was never stored.
        if (!v) {
            msg = "expected " + formatStored(want) + ", found " +
                  (Store::instance().hasKey(a[0]) ? "a value of another type" : "no stored value");
            return false;
        }
        bool same = *v == want;
        // Floats are compared again with room for rounding, which replaces the exact result above.
        // `stored` and prefValue both worked from the same type word, so `want` holds a float
        // whenever *v does.
        if (auto* f = std::get_if<float>(&*v)) same = nearlyEqual(*f, std::get<float>(want));
        if (!same) msg = "expected " + formatStored(want) + ", found " + formatStored(*v);
        return same;
    }

    static bool call(Console&, const Args& a, std::string& msg) {
        std::string target;
        Args members;
        if (!splitMember(a[0], target, members, msg)) return false;
        if (members.size() != 1) return msg = "expected TARGET.METHOD, got '" + a[0] + "'", false;
        Component* comp = Console::findTarget(target, msg);
        if (!comp) return false;
        const TypeInfo& ti = comp->type();
        // Arguments are checked against the method's declared kind before anything is called, so a
        // bad argument leaves the game untouched.
        const MethodInfo* m = ti.method(members[0]);
        if (!m) {
            std::string names;
            for (const auto& x : ti.methods) names += (names.empty() ? "" : ", ") + x.name;
            return msg = ti.name + " has no method '" + members[0] + "' (" + (names.empty() ? "it has none" : "methods: " + names) + ")", false;
        }
        const std::string sig = ti.name + "." + m->name;
        Variant arg;
        if (m->arg == ArgKind::None) {
            if (a.size() > 1) return msg = sig + " takes no argument", false;
        } else if (a.size() < 2) {
            return msg = sig + " needs a" + (m->arg == ArgKind::Int ? "n " : " ") + describeArgKind(m->arg) + " argument", false;
        } else {
            const std::string& t = a[1];
            bool ok = true;
            if (m->arg == ArgKind::Int) {
                int i = 0;
                ok = parseInt(t, i);
                arg = Variant::number(i);
            } else if (m->arg == ArgKind::Float) {
                double d = 0;
                ok = parseNumber(t, d);
                arg = Variant::number(d);
            } else if (m->arg == ArgKind::Bool) {
                // parseBool leaves `b` alone when it fails, so the starting value carries the
                // numeric forms: "1" stays true and "0" stays false, and the next line accepts
                // both.
                bool b = t == "1";
                ok = parseBool(t, b) || t == "1" || t == "0";
                arg = Variant::boolean(b);
            } else if (m->arg == ArgKind::Vec4) {
                // "x,y,z,w", "[x, y, z, w]" or, quoted, "x y z w".
                std::vector<double> nums;
                // Exactly four numbers are needed. The list is built even on failure, but the
                // method is not called with it.
                ok = parseNumberList(t, nums) && nums.size() == 4;
                std::vector<Variant> list;
                for (double d : nums) list.push_back(Variant::number(d));
                arg = Variant::ofList(std::move(list));
                if (!ok) return msg = sig + " takes four numbers, got '" + t + "'", false;
            } else {
                // The remaining kinds receive the word as written, with no check.
                arg = Variant::string(t);
            }
            if (!ok) return msg = sig + " takes " + describeArgKind(m->arg) + ", got '" + t + "'", false;
        }
        // A method that throws does not end the script: Console::execute catches the exception and
        // reports this line as failed.
        m->call(*comp, arg);
        return true;
    }

    static bool get(Console&, const Args& a, std::string& msg) {
        Probe p;
        if (!readMember(a[0], p, msg)) return false;
        msg = a[0] + " = " + formatProbe(p);
        return true;
    }

    static bool set(Console&, const Args& a, std::string& msg) {
        std::string target;
        Args members;
        if (!splitMember(a[0], target, members, msg)) return false;
        // Writing through a reference, as in TARGET.FIELD.enabled, is not supported; `get` and
        // `expect` alone accept the second member.
        if (members.size() != 1) return msg = "set writes a field: expected TARGET.FIELD, got '" + a[0] + "'", false;
        Component* comp = Console::findTarget(target, msg);
        if (!comp) return false;
        const FieldInfo* fi = comp->type().field(members[0]);
        if (!fi) return msg = comp->type().name + " has no field '" + members[0] + "' (" + fieldList(comp->type()) + ")", false;
        Variant v;
        if (!valueForField(*fi, a[1], v, msg)) return false;
        FieldContext ctx;
        ctx.owner = &comp->object();
        // Needed for int and float fields, which valueForField passes on as plain text for the
        // setter to parse.
        ctx.lenient = true;
        // The setter reports by text: an empty string means the value was accepted, anything else
        // becomes the failure message.
        msg = fi->set(selfOf(comp), v, ctx);
        if (!msg.empty()) msg = comp->type().name + "." + fi->name + ": " + msg;
        return msg.empty();
    }

    static bool expect(Console&, const Args& a, std::string& msg) {
        const bool approx = a[1] == "~";
        // The table can only ask for 3 to 4 arguments, so the operator is matched with its own
        // count here: three with "=", four with "~".
        if (!(a[1] == "=" && a.size() == 3) && !(approx && a.size() == 4))
            return msg = "usage: expect TARGET.FIELD[.PROPERTY] = VALUE | ~ VALUE TOLERANCE", false;
        // Stays at -1 for "=", which compare takes as the sign to use its own rounding slack
        // instead of a tolerance.
        double tol = -1;
        if (approx && (!parseNumber(a[3], tol) || tol < 0)) return msg = "expected a tolerance, 0 or more, got '" + a[3] + "'", false;
        Probe p;
        if (!readMember(a[0], p, msg)) return false;
        switch (compare(p, a[2], tol, msg)) {
            case Match::Equal: return true;
            case Match::Bad: return false;
            case Match::Differ:
                msg = "expected " + describeWanted(p, a[2]) + (approx ? " within " + a[3] : "") + ", found " + formatProbe(p);
                return false;
        }
        return false;
    }

    static bool expectActive(Console&, const Args& a, std::string& msg) {
        bool want = false;
        if (!parseBool(a[1], want)) return msg = "expected true or false, got '" + a[1] + "'", false;
        // Inactive objects must be found too, or `expect-active X false` could never pass.
        Object* o = locate(a[0], true, msg);
        if (!o) return false;
        if (o->activeInHierarchy() == want) return true;
        msg = fmt::format("expected {}, found {}", want, !want);
        return false;
    }

    static bool expectScene(Console&, const Args& a, std::string& msg) {
        const std::string& active = SceneManager::get().activeScene();
        if (active == a[0]) return true;
        msg = "expected " + quote(a[0]) + ", found " + quote(active);
        return false;
    }

    static bool expectLog(Console& c, const Args& a, std::string& msg) {
        const auto& lines = Log::captured();
        const size_t total = Log::total();
        // Counts the lines logged since the mark, but no more than are still held: with a total of
        // 120, a mark of 100 and 12 lines held, it is 12 and not 20. Should the total have fallen
        // below the mark, the inner min gives 0 instead of wrapping around.
        const size_t fresh = std::min(total - std::min(c.logMark_, total), lines.size());
        // The mark moves on whether or not the text is found, past the lines after a match as
        // well. A second expect-log with no new output between them has nothing to search.
        c.logMark_ = total;
        for (size_t i = lines.size() - fresh; i < lines.size(); ++i)
            if (lines[i] == a[0]) return true;
        msg = fmt::format("expected a log line {} since the previous expect-log, found {} new line{}", quote(a[0]), fresh,
                          fresh == 1 ? "" : "s");
        // The message quotes at most the five newest lines. With 8 fresh lines it says "the last:"
        // to show that some are left out.
        const size_t shown = std::min<size_t>(fresh, 5);
        for (size_t i = lines.size() - shown; i < lines.size(); ++i)
            msg += (i == lines.size() - shown ? (shown < fresh ? "; the last: " : ": ") : ", ") + quote(lines[i]);
        return false;
    }

    static bool expectTimescale(Console&, const Args& a, std::string& msg) {
        double want = 0;
        if (!parseNumber(a[0], want)) return msg = "expected a number, got '" + a[0] + "'", false;
        if (nearlyEqual(Time::timeScale(), want)) return true;
        msg = "expected " + a[0] + ", found " + formatNumber(Time::timeScale());
        return false;
    }

    static bool dump(Console&, const Args& a, std::string& msg) {
        using json = nlohmann::ordered_json;
        // ordered_json keeps keys in the order they were added, so dumps have a steady layout and
        // compare well as text.
        json j;
        j["scene"] = SceneManager::get().activeScene();
        // Goes through `shortest` because JSON numbers are written as doubles; a float 0.1 would
        // otherwise print with its rounding digits.
        j["timeScale"] = shortest(Time::timeScale());
        j["time"] = Time::time();
        j["frame"] = Time::frameCount();
        json prefs = json::object();
        Store::instance().forEach([&](std::string_view key, const Store::Value& v) {
            if (auto* f = std::get_if<float>(&v)) prefs[std::string(key)] = shortest(*f);
            else if (auto* i = std::get_if<int>(&v)) prefs[std::string(key)] = *i;
            else prefs[std::string(key)] = std::get<std::string>(v);
        });
        j["prefs"] = std::move(prefs);
        json objects = json::array();
        World::get().forEachObject([&](Object& o) {
            if (o.markedForDestroy()) return;
            json comps = json::array();
            for (const auto& c : o.components()) comps.push_back(c->typeName());
            objects.push_back({{"path", o.path()}, {"tag", o.tag()}, {"active", o.activeInHierarchy()}, {"components", comps}});
        });
        j["objects"] = std::move(objects);
        if (a.empty()) {
            // Without a file the dump is the command's message, so it is written compactly on one
            // line. The replace handler swaps invalid UTF-8 for a substitute character, where the
            // default would throw.
            msg = j.dump(-1, ' ', false, json::error_handler_t::replace);
            return true;
        }
        std::ofstream f(a[0], std::ios::binary | std::ios::trunc);
        f << j.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
        // Closing first flushes the buffer, so the test below also catches a write that fails only
        // at the end, such as on a full disk.
        f.close();
        if (!f) return msg = "cannot write " + a[0], false;
        return true;
    }

    static bool quit(Console& c, const Args&, std::string&) {
        // Only sets a flag. Console::run looks at it before the next line and stops there, and the
        // lines left over do not count as a failure, unlike those after the game itself quits.
        c.quit_ = true;
        return true;
    }
};

namespace {

std::vector<Command>& table() {
    // Built on first use, so other modules can register commands without regard to the order of
    // start-up.
    static std::vector<Command> t = [] {
        using C = ConsoleCommands;
        // Each row holds the name, usage, least and most arguments, handler and built-in flag. The
        // least count must cover every argument the handler reads without testing the size.
        std::vector<Command> v = {
            {"frames", "frames N", 1, 1, C::frames, true},
            {"run", "run S", 1, 1, C::run, true},
            {"until-scene", "until-scene NAME [S]", 1, 2, C::untilScene, true},
            {"scene", "scene NAME", 1, 1, C::scene, true},
            {"pref-set", "pref-set KEY int|float|string VALUE", 3, 3, C::prefSet, true},
            {"pref", "pref KEY int|float|string [DEFAULT]", 2, 3, C::pref, true},
            {"expect-pref", "expect-pref KEY int|float|string VALUE", 3, 3, C::expectPref, true},
            {"call", "call TARGET.METHOD [ARG]", 1, 2, C::call, true},
            {"get", "get TARGET.FIELD[.PROPERTY]", 1, 1, C::get, true},
            {"set", "set TARGET.FIELD VALUE", 2, 2, C::set, true},
            {"expect", "expect TARGET.FIELD[.PROPERTY] = VALUE | ~ VALUE TOLERANCE", 3, 4, C::expect, true},
            {"expect-active", "expect-active OBJECT true|false", 2, 2, C::expectActive, true},
            {"expect-scene", "expect-scene NAME", 1, 1, C::expectScene, true},
            {"expect-log", "expect-log TEXT", 1, 1, C::expectLog, true},
            {"expect-timescale", "expect-timescale VALUE", 1, 1, C::expectTimescale, true},
            {"dump", "dump [FILE]", 0, 1, C::dump, true},
            {"quit", "quit", 0, 0, C::quit, true},
        };
        return v;
    }();
    return t;
}

}  // namespace

Console::Console(ConsoleHost host) : host_(std::move(host)), out_(&std::cout) {}

void Console::frame() {
    if (host_.frame) host_.frame();
    else Log::error("console: no frame function; the frame was not run");
    // Remembers only the first frame in which the quit shows, with the line being executed then;
    // Console::run names that line in its final failure.
    if (Application::quitRequested() && !gameQuit_) {
        gameQuit_ = true;
        gameQuitLine_ = lineNo_;
    }
}

bool Console::execute(const std::string& line, int lineNo) {
    // Kept in the console because frame() runs deep inside a handler and needs the number if the
    // game quits there.
    lineNo_ = lineNo;
    Args words;
    std::string error;
    // Counts and prints the failure, then returns false so that each exit can simply return its
    // result.
    auto fail = [&](const std::string& what, const std::string& why) {
        ++failed_;
        *out_ << "FAIL line " << lineNo << ": " << what << ": " << why << std::endl;
        return false;
    };
    if (!split(line, words, error)) {
        // Splitting failed, so there are no words to print; the raw line is shown with the space
        // around it trimmed.
        std::string text = line;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        text.erase(0, text.find_first_not_of(" \t"));
        return fail(text, error);
    }
    // Blank lines and lines with just a comment succeed without adding to either count.
    if (words.empty()) return true;
    const std::string shown = joinWords(words);
    const Command* cmd = lookup(words[0]);
    if (!cmd) return fail(shown, "unknown command '" + words[0] + "'");
    const Args args(words.begin() + 1, words.end());
    const int n = static_cast<int>(args.size());
    // Commands added through CommandTable carry a maximum of -1 and skip this check, so their
    // handlers must test the count themselves.
    if (cmd->maxArgs >= 0 && (n < cmd->minArgs || n > cmd->maxArgs)) return fail(shown, "usage: " + cmd->usage);
    std::string message;
    bool ok = false;
    // Whatever a handler throws fails its own line only, and the script goes on with the next.
    try {
        ok = cmd->handler(*this, args, message);
    } catch (const std::exception& e) {
        message = std::string("error: ") + e.what();
    } catch (...) {
        message = "unknown error";
    }
    if (!ok) return fail(shown, message.empty() ? "failed" : message);
    ++passed_;
    if (!message.empty()) *out_ << message << std::endl;
    return true;
}

// Runs a script to its end, past failed lines, and returns 1 if anything failed, else 0. The
// counts belong to the console, so lines executed earlier are included in the totals.
int Console::run(std::istream& in, const std::string& label) {
    std::string line;
    int lineNo = 0;
    int notRun = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Drops a UTF-8 byte order mark, which would otherwise stick to the first word and make it
        // an unknown command.
        if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        if (quit_) break;
        if (gameQuit_) {
            // Lines the game never reached must not pass for a successful run.
            Args words;
            std::string error;
            // Only lines that would have done something count, so trailing blanks and comments
            // after a quit are harmless. A line with an unterminated quote counts as a command.
            if (!split(line, words, error) || !words.empty()) ++notRun;
            continue;
        }
        execute(line, lineNo);
    }
    // A game that quits during the last command is fine. With commands still waiting, one extra
    // failure is added, however many there are, which makes the exit code 1.
    if (gameQuit_ && notRun > 0) {
        ++failed_;
        *out_ << "FAIL line " << gameQuitLine_ << ": the game quit; " << notRun << " later command line"
              << (notRun == 1 ? " was" : "s were") << " not run (" << label << ")" << std::endl;
    }
    *out_ << passed_ << " passed, " << failed_ << " failed" << std::endl;
    return failed_ > 0 ? 1 : 0;
}

CommandTable& Console::commands() {
    // The object holds no commands that matter here: `add` writes to the one table that lookup
    // searches.
    static CommandTable t;
    return t;
}

void CommandTable::add(std::string name, Console::Handler h) {
    // The first registration of a name wins, so neither a built-in nor an earlier command can be
    // replaced.
    if (Command* c = lookup(name)) {
        Log::line((c->builtIn ? "console command is built in, not replaced: " : "console command registered twice: ") + name);
        return;
    }
    // An empty usage and a maximum of -1 leave argument checks and usage text to the handler, as
    // autopilotCommand does with its own size test.
    table().push_back({std::move(name), "", 0, -1, std::move(h), false});
}

// Finds active objects only; an inactive match gives null with a message that says so.
Object* Console::findObject(const std::string& selector, std::string& error) { return locate(selector, false, error); }

Component* Console::findTarget(const std::string& selector, std::string& error) {
    // The last slash separates object and type: "UI/Panel/Label" means the Label on "UI/Panel",
    // and "tag:Player/Label" the one on the object with that tag. A bare type means a component
    // found anywhere in the scene.
    const size_t slash = selector.rfind('/');
    const std::string type = slash == std::string::npos ? selector : selector.substr(slash + 1);
    // Without this, "tag:Player" would be taken for a type name and reported as an unknown
    // component type.
    if (slash == std::string::npos && (startsWith(selector, "tag:") || startsWith(selector, "type:"))) {
        error = "'" + selector + "' names an object; a target is Type or OBJECT/Type";
        return nullptr;
    }
    if (type.empty()) return error = "no component type in '" + selector + "'", nullptr;
    if (!TypeRegistry::instance().find(type)) return error = "unknown component type '" + type + "'", nullptr;
    if (slash == std::string::npos) {
        if (Component* c = World::get().findComponentByType(type)) return c;
        error = "no active " + type + " in the scene";
        return nullptr;
    }
    Object* o = findObject(selector.substr(0, slash), error);
    if (!o) return nullptr;
    if (Component* c = o->getComponent(type)) return c;
    error = o->path() + " has no " + type;
    return nullptr;
}

bool Console::split(const std::string& line, std::vector<std::string>& out, std::string& error) {
    out.clear();
    std::string word;
    // Kept apart from `word` being empty, so that "" still produces an empty word, as needed to
    // store or expect an empty string.
    bool inWord = false;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            // A backslash escapes only a quote or another backslash. Before any other character it
            // stays as written, so "C:\dir" needs no doubling.
            if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                word += line[++i];
            } else if (c == '"') {
                // The closing quote ends the quoting but not the word: a"b c"d is the single word
                // "ab cd".
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        // Treating the carriage return as a space lets scripts with Windows line ends work, since
        // getline leaves it on the line.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (inWord) out.push_back(std::move(word));
            // A moved-from string may hold anything, so it is cleared before the next word is
            // gathered.
            word.clear();
            inWord = false;
            continue;
        }
        // The hash starts a comment only where a word could begin, so a#b is an ordinary word.
        if (c == '#' && !inWord) break;
        inWord = true;
        if (c == '"') {
            quoted = true;
        } else if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (quoted) {
        error = "unterminated quote";
        // Drops the words gathered so far, so a caller cannot act on half a command.
        out.clear();
        return false;
    }
    // A word that runs up to the end of the line, or up to end of input without a trailing space,
    // has not been stored yet.
    if (inWord) out.push_back(std::move(word));
    return true;
}

}  // namespace kerb
