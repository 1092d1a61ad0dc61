/*
 * Turns JSON scene and prefab text into staged World objects over several step() calls, then hands
 * them over in commit(). The first step parses and checks the document, later ones build the root
 * entries, and once those run out the reference fields collected on the way are set, since a
 * target may stand further down the file. An entry marked deferred becomes a placeholder that
 * keeps its JSON; buildDeferred() later builds it through the same Impl and sets again the fields
 * that waited for it. A failed build discards its staged roots, and commit() acts only after stage
 * 2.
 */
#include "platform/core/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/JsonVariant.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/Result.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace kerb {

using nlohmann::json;

// What a deferred entry builds once it is wanted, and the fields elsewhere that point into it.
struct DeferredContent {
    // A copy, because the parsed document is let go at the end of the load, before this entry is
    // built.
    json entry;
    std::string label;  // the file the entry came from
    // Handed back to build() later, so that the nesting limits go on counting from where the
    // placeholder stood instead of from zero.
    int depth = 0;      // prefab nesting and children nesting where it stands
    int level = 1;
    // One field to set again once this object is built. The component is kept as a handle and the
    // field as a name; buildDeferred() looks both up again and skips the wait if either is gone.
    struct Waiting {
        Handle comp;
        std::string field;
        long item = -1;  // the list item that points here; -1 for the whole field
        Variant value;
        std::string where;
    };
    std::vector<Waiting> waiting;
};

// Access to Object::deferred_ goes through here. take() moves the content out and leaves the
// object without any, so a second buildDeferred() on the same object returns at once.
struct DeferredAccess {
    static DeferredContent* get(const Object& o) { return o.deferred_.get(); }
    static void set(Object& o, std::shared_ptr<DeferredContent> c) { o.deferred_ = std::move(c); }
    static std::shared_ptr<DeferredContent> take(Object& o) { return std::move(o.deferred_); }
};

namespace {

// Every deferred object made, for finding the ones a field waits on; dead handles are dropped
// as they are met.
std::vector<Handle>& deferredObjects() {
    static std::vector<Handle> all;
    return all;
}

// This is also what ends a prefab that contains itself: each instance passes depth + 1 to build(),
// which refuses depth 17.
constexpr int kMaxPrefabDepth = 16;
// Limits that keep a hostile or broken file from exhausting the stack or memory; the shipped
// scenes stay far below them.
constexpr int kMaxNesting = 256;           // levels of "children"
constexpr int kMaxValueNesting = 64;       // levels of lists and objects inside a field value
constexpr size_t kMaxObjects = 100000;     // objects of one load, prefabs expanded

// A "deferred" value that is not a boolean counts as false here; build() is where it gets
// reported.
bool isDeferredEntry(const json& e) {
    auto d = e.find("deferred");
    return d != e.end() && d->is_boolean() && d->get<bool>();
}

// Objects of one entry and its children, walked without recursion; 0 when nested too deep.
size_t countObjects(const json& e) {
    size_t n = 0;
    std::vector<std::pair<const json*, int>> todo{{&e, 1}};
    while (!todo.empty()) {
        auto [j, level] = todo.back();
        todo.pop_back();
        // An entry counts itself, so 0 is free to mean "too deep". The root is level 1: 256 levels
        // pass and a 257th does not, the same bound that build() applies.
        if (level > kMaxNesting) return 0;
        ++n;
        // A deferred entry counts as 1 without its children, because the load only makes a
        // placeholder for it. Prefabs are not opened here either, so the count is an estimate for
        // the progress display.
        if (j->is_object() && !isDeferredEntry(*j))
            if (auto it = j->find("children"); it != j->end() && it->is_array())
                for (const auto& c : *it) todo.emplace_back(&c, level + 1);
    }
    return n;
}

// `levels` is the number of nested containers still allowed. With 1, [1, 2] passes because its
// numbers are not structured, while in [[1]] the inner list arrives with 0 left and gives true.
// The recursion stops at the limit, however deep the value goes.
bool deeperThan(const json& j, int levels) {
    if (!j.is_structured()) return false;
    if (levels <= 0) return true;
    for (const auto& x : j)
        if (deeperThan(x, levels - 1)) return true;
    return false;
}

// A whole file of at most kMaxSceneFileBytes.
Result<std::string> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return fail("cannot read the file");
    std::string out;
    char buf[65536];
    // The last chunk is usually short and puts the stream in a failed state, so gcount() is what
    // keeps its bytes: 70000 bytes arrive as 65536 and then 4464. The next read gets nothing and
    // ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        out.append(buf, static_cast<size_t>(in.gcount()));
        // Checked after each chunk, so an oversized file is given up at most one chunk past the
        // limit instead of being read whole.
        if (out.size() > kMaxSceneFileBytes)
            return fail("larger than " + std::to_string(kMaxSceneFileBytes >> 20) + " MB, not read");
    }
    return out;
}

// Prefab names are paths below the prefab folder: no absolute names, no "." or ".." parts.
bool validPrefabName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    // Checks the name part by part between slashes. "cars/red" passes; "cars//red" and "cars/"
    // each contain an empty part and are refused.
    size_t start = 0;
    while (true) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// Resolves paths among the objects of one build, then among the world's objects.
class BuildResolver : public RefResolver {
public:
    // Holds a reference to `roots`, so that vector must outlive the resolver. With survivorsOnly
    // set, an object already in the world counts as a target only if its root is kept across
    // scenes.
    BuildResolver(const std::vector<Object*>& roots, bool survivorsOnly) : roots_(roots), survivorsOnly_(survivorsOnly) {}
    Object* resolve(std::string_view path, Object* owner) const override {
        if (path == ".") return owner;
        if (path.starts_with("./")) return owner ? owner->findChild(path.substr(2)) : nullptr;
        // The first "../" means the owner's parent and each further one goes up another level:
        // from A/B/C, "../../X" looks for X below A. Climbing past the root leaves no base, and
        // the remainder is then looked up from the root names, so "../X" on a root can find
        // another root called X.
        if (path.starts_with("../")) {
            Object* base = owner ? owner->parent() : nullptr;
            path.remove_prefix(3);
            while (path.starts_with("../")) {
                base = base ? base->parent() : nullptr;
                path.remove_prefix(3);
            }
            if (base) return path.empty() ? base : base->findChild(path);
            return absolute(path);
        }
        return absolute(path);
    }

    // Stops at the first object along the path that is not built yet; records it.
    bool awaits(std::string_view path, Object* owner) const override {
        // Starts from the same object as resolve() but stops at a placeholder, whose children
        // cannot be looked up yet.
        Object* o = deepestAlong(path, owner);
        if (!o || !o->awaitingBuild()) return false;
        if (std::find(awaited.begin(), awaited.end(), o) == awaited.end()) awaited.push_back(o);
        return true;
    }
    /// The furthest object reached along `path` (the target itself when it exists).
    Object* deepestAlong(std::string_view path, Object* owner) const {
        Object* base = nullptr;
        if (path == ".") return owner;
        if (path.starts_with("./")) {
            base = owner;
            path.remove_prefix(2);
        } else if (path.starts_with("../")) {
            base = owner ? owner->parent() : nullptr;
            path.remove_prefix(3);
            while (path.starts_with("../")) {
                base = base ? base->parent() : nullptr;
                path.remove_prefix(3);
            }
            if (!base) return deepestFromRoots(path);
        } else {
            return deepestFromRoots(path);
        }
        return base ? walk(base, path) : nullptr;
    }
    // Filled by awaits() while one field is being set. resolvePending() clears it before each
    // field and afterwards turns what it finds into waits. It is mutable because awaits() is
    // const.
    mutable std::vector<Object*> awaited;

private:
    static Object* walk(Object* o, std::string_view rest) {
        // Ends at a placeholder, at the last object found when a name is missing, or at the
        // target. For "A/B/C" with B deferred the result is B, the object the field has to wait
        // for.
        while (!rest.empty() && o && !o->awaitingBuild()) {
            const size_t slash = rest.find('/');
            Object* next = o->findChild(rest.substr(0, slash));
            if (!next) return o;
            o = next;
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        return o;
    }
    Object* deepestFromRoots(std::string_view path) const {
        if (path.starts_with("/")) path.remove_prefix(1);
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        Object* best = nullptr;
        // The first root with the right name wins, and the build's own roots are offered before
        // the world's. A new root therefore hides a world root of the same name.
        auto consider = [&](Object* r) {
            if (r->name() != first || best) return;
            best = walk(r, rest);
        };
        for (Object* r : roots_) consider(r);
        for (Object* r : World::get().roots())
            if (!survivorsOnly_ || r->keptAcrossScenes()) consider(r);
        return best;
    }

    Object* absolute(std::string_view path) const {
        if (path.starts_with("/")) path.remove_prefix(1);
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        // A root whose name fits but which lacks the child does not end the search: the next root
        // of that name is tried, and after them the world.
        for (Object* r : roots_)
            if (r->name() == first) {
                Object* o = slash == std::string_view::npos ? r : r->findChild(path.substr(slash + 1));
                if (o) return o;
            }
        Object* o = World::get().findByPath(path);
        if (o && survivorsOnly_) {
            // Being kept across scenes is judged by the topmost ancestor, so a child of a kept
            // root is a valid target.
            const Object* root = o;
            while (root->parent()) root = root->parent();
            if (!root->keptAcrossScenes()) return nullptr;
        }
        return o;
    }
    const std::vector<Object*>& roots_;
    bool survivorsOnly_;
};

}  // namespace

// Working state of one load, or of one deferred build. The methods record a failure through fail()
// and return false or null, which each caller passes straight up; the staged objects are discarded
// by whoever owns the Impl, not by the methods.
struct SceneBuild::Impl {
    std::filesystem::path file;
    std::string label;
    std::string text;
    bool haveText = false;
    bool survivorsOnly = true;
    Object* parent = nullptr;  // for prefab instances
    json doc;
    // Points into `doc`, so `doc` must not change while entries are still being built.
    const json* entries = nullptr;
    json single;  // a prefab file is one object
    size_t next = 0;
    size_t total = 1;
    size_t built = 0;
    // 0 means nothing parsed yet, 1 that entries are being built, 2 that the references are set
    // and commit() may run. A failure does not change the stage.
    int stage = 0;
    // Parsed prefab files by name, so a prefab placed many times is read once. build() holds
    // pointers into this map while nested prefabs are added to it, which works because std::map
    // does not move its elements on insertion.
    std::map<std::string, json> prefabs;
    // A reference field held back until the other objects of the build exist. The pointers are
    // raw, so the list has to be worked off while the components are alive.
    struct Pending {
        Component* comp;
        const FieldInfo* field;
        Variant value;
        std::string where;
    };
    std::vector<Pending> pending;
    std::vector<Handle> staged;  // every root built, finished or not, for discarding
    std::string error;
    const json* expand = nullptr;  // the deferred entry being built now (not deferred again)

    bool fail(std::string msg) {
        // Keeps the first message, the one nearest the cause, should a caller further up report
        // again. The false result lets a check end in "return fail(...)".
        if (error.empty()) error = std::move(msg);
        return false;
    }
    std::string where(const std::string& fileLabel, Object* o) const { return fileLabel + ": " + (o ? o->path() : "(root)"); }

    const json* prefab(const std::string& name, std::string& labelOut) {
        // Set before any return, because a prefab found in the map needs its label as much as a
        // newly read one.
        labelOut = "scenes/prefabs/" + name + ".json";
        auto it = prefabs.find(name);
        if (it != prefabs.end()) return &it->second;
        if (!validPrefabName(name)) return nullptr;
        auto txt = readFile(Paths::scenesDir() / "prefabs" / (name + ".json"));
        if (!txt) return nullptr;
        // With exceptions turned off, malformed text gives a discarded value, so it ends in the
        // same null as a missing file.
        json j = json::parse(txt.value(), nullptr, false);
        if (j.is_discarded() || !j.is_object()) return nullptr;
        return &prefabs.emplace(name, std::move(j)).first->second;
    }

    bool setField(Component* comp, const TypeInfo& ti, const std::string& key, const json& value, const std::string& fileLabel) {
        const FieldInfo* fi = ti.field(key);
        const std::string at = where(fileLabel, &comp->object()) + ": " + ti.name + "." + key;
        if (!fi) return fail(at + ": unknown field");
        if (deeperThan(value, kMaxValueNesting))
            return fail(at + ": value nested deeper than " + std::to_string(kMaxValueNesting) + " levels");
        Variant v = variantFromJson(value);
        // The path may name an object that is not built yet, so the value waits in `pending` with
        // its location text. A bad reference therefore shows up in resolvePending(), not here,
        // while plain values are set and checked at once.
        if (fi->isReference) {
            pending.push_back({comp, fi, std::move(v), at});
            return true;
        }
        FieldContext ctx{nullptr, &comp->object(), false};
        auto e = fi->set(ti.self(comp), v, ctx);
        if (!e.empty()) return fail(at + ": " + e);
        return true;
    }

    bool addComponents(Object* o, const json& list, const std::string& fileLabel) {
        if (!list.is_array()) return fail(where(fileLabel, o) + ": components: expected a list");
        for (const auto& c : list) {
            if (!c.is_object()) return fail(where(fileLabel, o) + ": components: each entry must be an object");
            auto t = c.find("type");
            if (t == c.end() || !t->is_string()) return fail(where(fileLabel, o) + ": component without a \"type\"");
            const std::string typeName = t->get<std::string>();
            const TypeInfo* ti = TypeRegistry::instance().find(typeName);
            if (!ti || !ti->create) return fail(where(fileLabel, o) + ": unknown component '" + typeName + "'");
            Component* comp = o->addComponent(typeName);
            for (auto it = c.begin(); it != c.end(); ++it) {
                // "type" has already chosen the component and "enabled" is common to all
                // components, so neither is looked up as a field.
                if (it.key() == "type") continue;
                if (it.key() == "enabled") {
                    if (!it->is_boolean()) return fail(where(fileLabel, o) + ": " + typeName + ".enabled: expected true or false");
                    comp->setEnabled(it->get<bool>());
                    continue;
                }
                if (!setField(comp, *ti, it.key(), it.value(), fileLabel)) return false;
            }
        }
        return true;
    }

    bool applyVec(Object* o, const json& v, const char* key, const std::string& fileLabel, vec3& out) {
        // Only scale has this short form, one number for all axes; position and rotation need
        // three.
        if (std::string(key) == "scale" && v.is_number()) {
            out = vec3(v.get<float>());
            return true;
        }
        if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
            return fail(where(fileLabel, o) + ": " + key + ": expected a list of 3 numbers");
        out = vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
        return true;
    }

    // Keys that an object entry, a prefab instance and an override share.
    bool applyBasics(Object* o, const std::string& key, const json& v, const std::string& fileLabel, bool& handled) {
        // There are two results: a false return means the value was bad and the error is set,
        // while true with `handled` false means the key is not one of the basics and the caller
        // must deal with it.
        handled = true;
        if (key == "name") {
            if (!v.is_string()) return fail(where(fileLabel, o) + ": name: expected a string");
            o->setName(v.get<std::string>());
        } else if (key == "tag") {
            if (!v.is_string()) return fail(where(fileLabel, o) + ": tag: expected a string");
            o->setTag(v.get<std::string>());
        } else if (key == "active") {
            if (!v.is_boolean()) return fail(where(fileLabel, o) + ": active: expected true or false");
            o->setActive(v.get<bool>());
        } else if (key == "position" || key == "rotation" || key == "scale") {
            vec3 x;
            if (!applyVec(o, v, key.c_str(), fileLabel, x)) return false;
            if (key == "position") o->setLocalPosition(x);
            if (key == "rotation") o->setLocalEulerAngles(x);
            if (key == "scale") o->setLocalScale(x);
        } else if (key == "keepAcrossScenes") {
            if (!v.is_boolean()) return fail(where(fileLabel, o) + ": keepAcrossScenes: expected true or false");
            // False makes no call, so an override can switch this on but does not undo it for an
            // object whose prefab has set it.
            if (v.get<bool>()) o->keepAcrossScenes();
        } else {
            handled = false;
        }
        return true;
    }

    bool applyOverrides(Object* root, const json& ov, const std::string& fileLabel) {
        if (!ov.is_object()) return fail(where(fileLabel, root) + ": overrides: expected an object");
        for (auto it = ov.begin(); it != ov.end(); ++it) {
            // A key is a child path from the instance's root, and the empty key is the root
            // itself. For example {"Body": {"active": false, "Light": {"range": 5}}} switches off
            // the child Body and sets `range` on its Light component. The children are looked up
            // now, so they must already be built.
            Object* target = it.key().empty() ? root : root->findChild(it.key());
            if (!target) return fail(where(fileLabel, root) + ": overrides: no child '" + it.key() + "'");
            if (!it->is_object()) return fail(where(fileLabel, target) + ": overrides: expected an object");
            for (auto f = it->begin(); f != it->end(); ++f) {
                bool handled = false;
                if (!applyBasics(target, f.key(), f.value(), fileLabel, handled)) return false;
                if (handled) continue;
                Component* comp = target->getComponent(f.key());
                if (!comp) return fail(where(fileLabel, target) + ": overrides: no component '" + f.key() + "'");
                if (!f->is_object()) return fail(where(fileLabel, target) + ": " + f.key() + ": expected an object of fields");
                for (auto fv = f->begin(); fv != f->end(); ++fv) {
                    if (fv.key() == "enabled" && fv->is_boolean()) {
                        comp->setEnabled(fv->get<bool>());
                        continue;
                    }
                    if (!setField(comp, comp->type(), fv.key(), fv.value(), fileLabel)) return false;
                }
            }
        }
        return true;
    }

    // A deferred entry: the object itself (name, tag, active flag, pose) now, its prefab,
    // components and children when it is first activated. Its keys are checked now.
    Object* placeholder(const json& e, Object* parentObj, const std::string& fileLabel, int depth, int level) {
        auto n = e.find("name");
        // The name has to stand in the entry itself: the prefab file is not read yet, and paths
        // that lead to this object need a name to match.
        if (n == e.end() || !n->is_string()) {
            fail(where(fileLabel, parentObj) + ": deferred: an entry built later gives its \"name\"");
            return nullptr;
        }
        Object* o = World::get().createStaged(n->get<std::string>(), parentObj);
        if (!parentObj) staged.push_back(o->handle());
        ++built;
        // Overrides are accepted only next to a prefab, the same rule that build() applies.
        const bool isPrefab = e.contains("prefab");
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            bool handled = false;
            if (k == "deferred" || k == "name") continue;
            if (!applyBasics(o, k, it.value(), fileLabel, handled)) return nullptr;
            if (handled) continue;
            if (k == "prefab") {
                const std::string name = it->is_string() ? it->get<std::string>() : std::string();
                // Only the presence of the file is checked here, not its contents. Passing `ec`
                // keeps a file system error from throwing and makes it count as missing.
                std::error_code ec;
                if (!validPrefabName(name) ||
                    !std::filesystem::is_regular_file(Paths::scenesDir() / "prefabs" / (name + ".json"), ec)) {
                    fail(where(fileLabel, o) + ": prefab '" + name + "' is missing");
                    return nullptr;
                }
            } else if (k == "components" || k == "children") {
                if (!it->is_array()) {
                    fail(where(fileLabel, o) + ": " + k + ": expected a list");
                    return nullptr;
                }
            } else if (k != "overrides" || !isPrefab) {
                fail(where(fileLabel, o) + ": unknown key '" + k + "'");
                return nullptr;
            }
        }
        DeferredAccess::set(*o, std::make_shared<DeferredContent>(DeferredContent{e, fileLabel, depth, level, {}}));
        auto& all = deferredObjects();
        if (all.size() >= 1024)  // scenes come and go: drop the ones that went
            std::erase_if(all, [](Handle h) { return World::get().objectAt(h) == nullptr; });
        all.push_back(o->handle());
        return o;
    }

    // Collects the placeholders that the paths inside a value run into, each one once, looking
    // into lists and maps as well. It asks deepestAlong() rather than awaits() so that r.awaited
    // stays as the field's own set left it.
    static void collectAwaited(const Variant& v, Object* owner, const BuildResolver& r, std::vector<Object*>& out) {
        if (v.kind == Variant::Kind::String) {
            Object* d = v.s.empty() ? nullptr : r.deepestAlong(v.s, owner);
            if (d && d->awaitingBuild() && std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
        } else if (v.kind == Variant::Kind::List) {
            for (const auto& x : v.list) collectAwaited(x, owner, r, out);
        } else if (v.kind == Variant::Kind::Map) {
            for (const auto& [k, x] : v.map) collectAwaited(x, owner, r, out);
        }
    }

    // A field that points into deferred objects is set again, item by item for a list, as each
    // of them is built.
    static void addWaits(const BuildResolver& r, const Component& comp, const FieldInfo& field, const Variant& value,
                         const std::string& at) {
        auto add = [&](Object* d, long item, const Variant& v) {
            auto& list = DeferredAccess::get(*d)->waiting;
            for (const auto& w : list)
                if (w.comp == comp.handle() && w.field == field.name && w.item == item) return;
            list.push_back({comp.handle(), field.name, item, v, at});
        };
        Object* owner = &comp.object();
        // Where the field can set single items, each item gets its own wait. For ["a", "b"] with
        // only b deferred, b receives one wait with item 1 and the value "b", and building it
        // touches that item alone. Without setItem the whole value waits on each awaited object,
        // with item -1.
        if (value.kind == Variant::Kind::List && field.setItem) {
            for (size_t i = 0; i < value.list.size(); ++i) {
                std::vector<Object*> ds;
                collectAwaited(value.list[i], owner, r, ds);
                for (Object* d : ds) add(d, static_cast<long>(i), value.list[i]);
            }
            return;
        }
        for (Object* d : r.awaited)
            if (d->awaitingBuild()) add(d, -1, value);
    }

    // Sets every reference field of the build. A load stops at the first bad one; a deferred
    // build, already in the scene, reports it and goes on.
    bool resolvePending(const BuildResolver& r, bool stopOnError) {
        for (auto& p : pending) {
            r.awaited.clear();
            FieldContext ctx{&r, &p.comp->object(), false};
            auto e = p.field->set(p.comp->type().self(p.comp), p.value, ctx);
            if (!e.empty()) {
                if (stopOnError) return fail(p.where + ": " + e);
                Log::line(p.where + ": " + e);
                continue;
            }
            // Setting can succeed although a target is still a placeholder; the waits left there
            // are what bring the field up again when it is built.
            if (!r.awaited.empty()) addWaits(r, *p.comp, *p.field, p.value, p.where);
        }
        pending.clear();
        return true;
    }

    // Builds one entry with everything below it and returns its object, or null with the error
    // set. `depth` counts prefabs within prefabs and `level` children within children; they grow
    // independently, so each has its own limit. After a failure the unfinished objects stay staged
    // until the caller discards them.
    Object* build(const json& e, Object* parentObj, const std::string& fileLabel, int depth, int level = 1) {
        if (!e.is_object()) {
            fail(where(fileLabel, parentObj) + ": an object entry must be a JSON object");
            return nullptr;
        }
        if (depth > kMaxPrefabDepth) {
            fail(where(fileLabel, parentObj) + ": prefabs nested too deep (a prefab that contains itself?)");
            return nullptr;
        }
        if (level > kMaxNesting) {
            fail(where(fileLabel, parentObj) + ": children nested deeper than " + std::to_string(kMaxNesting) + " levels");
            return nullptr;
        }
        if (built >= kMaxObjects) {
            fail(where(fileLabel, parentObj) + ": more than " + std::to_string(kMaxObjects) +
                 " objects with the prefabs expanded");
            return nullptr;
        }
        // The comparison is by address, so only the very entry that buildDeferred() is expanding
        // gets past this. A deferred child inside it becomes a placeholder of its own.
        if (auto d = e.find("deferred"); d != e.end() && &e != expand) {
            if (!d->is_boolean()) {
                fail(where(fileLabel, parentObj) + ": deferred: expected true or false");
                return nullptr;
            }
            if (d->get<bool>()) return placeholder(e, parentObj, fileLabel, depth, level);
        }
        Object* o = nullptr;
        auto pf = e.find("prefab");
        if (pf != e.end()) {
            if (!pf->is_string()) {
                fail(where(fileLabel, parentObj) + ": prefab: expected a name");
                return nullptr;
            }
            std::string plabel;
            const json* p = prefab(pf->get<std::string>(), plabel);
            if (!p) {
                fail(where(fileLabel, parentObj) + ": prefab '" + pf->get<std::string>() + "' is missing or not valid JSON");
                return nullptr;
            }
            // The prefab's object becomes this entry's object. It is built first and the entry's
            // own keys are applied to it afterwards, so they win: a prefab named "Car" placed with
            // the name "Red" ends up as "Red". `level` stays the same because an instance adds no
            // level to the tree.
            o = build(*p, parentObj, plabel, depth + 1, level);
            if (!o) return nullptr;
        } else {
            // "Object" remains the name if the entry gives none.
            o = World::get().createStaged("Object", parentObj);
            if (!parentObj) staged.push_back(o->handle());
        }
        // This counts entries rather than objects: an instance adds 1 after its prefab has counted
        // its own, so an instance of a one-object prefab uses up 2 of kMaxObjects.
        ++built;
        // Name first, then the other basics: every message about the object names it.
        bool named = false;
        if (auto n = e.find("name"); n != e.end() && !applyBasics(o, "name", *n, fileLabel, named)) return nullptr;
        for (auto it = e.begin(); it != e.end(); ++it) {
            bool handled = false;
            if (it.key() != "name" && !applyBasics(o, it.key(), it.value(), fileLabel, handled)) return nullptr;
        }
        // The object's own components before its children's (the keys come sorted, "children"
        // first): the per-frame hooks then run parent first, as the scene lists them, so a
        // marker riding on a camera turns after the camera has moved.
        if (auto it = e.find("components"); it != e.end() && !addComponents(o, it.value(), fileLabel)) return nullptr;
        // Builds the children and catches unknown keys, which the basics pass above lets through
        // without a message.
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& k = it.key();
            if (k == "prefab" || k == "name" || k == "tag" || k == "active" || k == "position" || k == "rotation" ||
                k == "scale" || k == "keepAcrossScenes" || k == "deferred" || k == "components")
                continue;
            if (k == "children") {
                if (!it->is_array()) {
                    fail(where(fileLabel, o) + ": children: expected a list");
                    return nullptr;
                }
                for (const auto& c : *it)
                    if (!build(c, o, fileLabel, depth, level + 1)) return nullptr;
            } else if (k == "overrides" && pf != e.end()) {
                // Applied below, once the prefab's own children exist.
            } else {
                fail(where(fileLabel, o) + ": unknown key '" + k + "'");
                return nullptr;
            }
        }
        // Comes after the instance's own components and children, so overrides can reach those as
        // well as the prefab's.
        if (pf != e.end())
            if (auto ov = e.find("overrides"); ov != e.end() && !applyOverrides(o, *ov, fileLabel)) return nullptr;
        return o;
    }
};

SceneBuild::SceneBuild(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    // A file below the data folder is labelled by its path from there. If no relative path exists,
    // or it climbs out with "..", the label is the path as given.
    const auto rel = impl_->file.lexically_relative(Paths::dataDir());
    impl_->label = rel.empty() || rel.native().starts_with("..") ? impl_->file.string() : rel.generic_string();
}

std::unique_ptr<SceneBuild> SceneBuild::fromText(std::string text, std::string label) {
    auto b = std::unique_ptr<SceneBuild>(new SceneBuild());
    b->impl_ = std::make_unique<Impl>();
    b->impl_->text = std::move(text);
    // Marks the text as present even if it is empty, so step() reports malformed JSON instead of
    // trying to read a file.
    b->impl_->haveText = true;
    b->impl_->label = std::move(label);
    return b;
}

// A build dropped before commit() takes its staged objects with it.
SceneBuild::~SceneBuild() {
    if (!committed_) discard();
}

// Returns true when nothing is left to do, after a failure as well as after success, so the caller
// has to ask failed(). The budget counts built entries but is checked only between root entries: a
// root with many children is built whole even with a budget of 1.
bool SceneBuild::step(int budget) {
    Impl& m = *impl_;
    if (failed() || m.stage == 2) return true;
    auto failNow = [&] {
        error_ = m.error;
        discard();
        progress_ = 0.f;
        return true;
    };
    if (m.stage == 0) {
        if (!m.haveText) {
            auto text = readFile(m.file);
            if (!text) {
                m.fail(m.label + ": " + text.error());
                return failNow();
            }
            m.text = std::move(text.value());
        }
        try {
            m.doc = json::parse(m.text);
        } catch (const json::exception& e) {
            std::string why = e.what();
            // Cuts off the bracketed tag that nlohmann puts first:
            // "[json.exception.parse_error.101] parse error at ..." becomes "parse error at ...".
            if (auto at = why.find("] "); at != std::string::npos) why = why.substr(at + 2);
            m.fail(m.label + ": malformed JSON: " + why);
            m.text.clear();
            return failNow();
        }
        m.text.clear();
        if (!m.doc.is_object()) {
            m.fail(m.label + ": a scene file must be a JSON object");
            return failNow();
        }
        for (auto it = m.doc.begin(); it != m.doc.end(); ++it)
            if (it.key() != "objects" && it.key() != "name") {
                m.fail(m.label + ": unknown key '" + it.key() + "'");
                return failNow();
            }
        auto objs = m.doc.find("objects");
        if (objs == m.doc.end() || !objs->is_array()) {
            m.fail(m.label + ": \"objects\" must be a list");
            return failNow();
        }
        m.entries = &*objs;
        m.total = 0;
        // The whole file is counted before the first object is made, so children nested too deep
        // stop the load with nothing staged.
        for (const auto& e : *m.entries) {
            const size_t n = countObjects(e);
            if (n == 0) {
                m.fail(m.label + ": children nested deeper than " + std::to_string(kMaxNesting) + " levels");
                return failNow();
            }
            m.total += n;
        }
        // An empty list is a valid scene; 1 keeps the progress calculation from dividing by zero.
        if (m.total == 0) m.total = 1;
        m.stage = 1;
        progress_ = 0.1f;
        return false;
    }
    // A budget of 0 or less counts as 1, so each call builds at least one root entry while some
    // remain.
    const size_t stopAt = m.built + static_cast<size_t>(budget > 0 ? budget : 1);
    while (m.next < m.entries->size() && m.built < stopAt) {
        Object* o = m.build((*m.entries)[m.next], m.parent, m.label, 0);
        if (!o) return failNow();
        if (!m.parent) roots_.push_back(o);
        ++m.next;
    }
    // Building covers the range from 0.1 to 0.9: 50 of 200 gives 0.1 + 0.8 * 0.25 = 0.3. Expanded
    // prefabs can push `built` past `total`, hence the cap at 1.
    progress_ = 0.1f + 0.8f * std::min(1.f, static_cast<float>(m.built) / static_cast<float>(m.total));
    if (m.next < m.entries->size()) return false;
    // Made only now that roots_ is complete, so a path can lead to any root of the file regardless
    // of order.
    BuildResolver resolver(roots_, m.survivorsOnly);
    if (!m.resolvePending(resolver, true)) return failNow();
    // The parsed files are done with: let them go before the commit creates everything.
    m.entries = nullptr;
    m.doc = json();
    m.prefabs.clear();
    m.stage = 2;
    progress_ = 0.9f;
    return true;
}

// Has to be called before the step that resolves references, since the resolver copies the flag
// there.
void SceneBuild::allowWorldRefs() { impl_->survivorsOnly = false; }

bool SceneBuild::run() {
    // This budget lies far above kMaxObjects, so two calls are enough: one to parse, one to build
    // and resolve.
    while (!step(1 << 30)) {
    }
    return !failed();
}

void SceneBuild::commit() {
    if (failed() || committed_ || impl_->stage != 2) return;
    // Set before the hand-over; from here on discard(), also when called by the destructor, leaves
    // the objects alone.
    committed_ = true;
    World::get().commitStaged(roots_);
}

void SceneBuild::discard() {
    if (committed_ || !impl_) return;
    // Going through handles skips a root that no longer exists. Both lists are cleared, so a
    // further call finds nothing to do.
    for (Handle h : impl_->staged)
        if (Object* o = World::get().objectAt(h)) World::get().discardStaged(o);
    impl_->staged.clear();
    roots_.clear();
}

namespace {
std::function<void(const std::string&)>& deferredFailureHandler() {
    static std::function<void(const std::string&)> h;
    return h;
}
}  // namespace

// Replaces the earlier handler. An empty function turns the reports off, because buildDeferred()
// tests it before calling.
void setDeferredFailureHandler(std::function<void(const std::string& why)> handler) {
    deferredFailureHandler() = std::move(handler);
}

// Builds the stored entry as a separate staged root, moves the result into `o`, then sets the
// references: first those inside the new content, then the fields elsewhere that waited for it.
// Returns true also when there was nothing to build, and false only if the build failed.
bool buildDeferred(Object& o) {
    // Taken out before the build starts, so a nested call for the same object has nothing to do.
    // The content is not put back after a failure, so later calls do not try again.
    std::shared_ptr<DeferredContent> content = DeferredAccess::take(o);
    if (!content) return true;
    SceneBuild::Impl m;
    m.survivorsOnly = false;
    m.expand = &content->entry;
    // Built as a staged root first, so a fault leaves the object as it was, with nothing created.
    Object* built = m.build(content->entry, nullptr, content->label, content->depth, content->level);
    if (!built) {
        const std::string why = m.error + " (deferred " + o.path() + " left empty)";
        Log::line(why);
        // A scene with a part missing (a level, the driven vehicle) cannot be played as meant.
        if (const auto& report = deferredFailureHandler()) report(why);
        for (Handle h : m.staged)
            if (Object* s = World::get().objectAt(h)) World::get().discardStaged(s);
        return false;
    }
    m.prefabs.clear();
    // Tag and pose may come from the prefab file, which the placeholder did not read, so they are
    // copied now. The name and active flag are not copied here.
    o.setTag(built->tag());
    o.setLocalPosition(built->localPosition());
    o.setLocalRotation(built->localRotation());
    o.setLocalScale(built->localScale());
    // Has to come before the references are set, so that relative paths start from the final place
    // in the tree. The pending entries hold raw component pointers, so the components must stay
    // the same objects through this call.
    World::get().adoptStaged(*built, o);
    // The new objects are in the world by now, so paths are looked up there and no build roots are
    // needed. The resolver keeps a reference to this vector, which is why it is a named variable.
    const std::vector<Object*> none;
    BuildResolver resolver(none, false);
    m.resolvePending(resolver, false);
    for (const auto& w : content->waiting) {
        Component* c = World::get().componentAt(w.comp);
        const FieldInfo* fi = c ? c->type().field(w.field) : nullptr;
        if (!fi) continue;
        FieldContext ctx{&resolver, &c->object(), false};
        void* self = c->type().self(c);
        // A wait with item -1 sets the whole field again; otherwise only the one list item is
        // passed on.
        auto e = w.item < 0 || !fi->setItem ? fi->set(self, w.value, ctx)
                                            : fi->setItem(self, static_cast<size_t>(w.item), w.value, ctx);
        if (!e.empty()) Log::line(w.where + ": " + e);
    }
    return true;
}

// Builds the placeholders that the given field waits on. A negative `item` asks for all of them,
// and a wait on the whole field matches whichever item is asked for. With waits on items 0 and 2,
// asking for item 2 builds only the targets of the latter.
void buildReferenced(const Component& component, std::string_view field, long item) {
    auto& all = deferredObjects();
    std::vector<Handle> wanted;
    std::vector<Handle> alive;
    for (Handle h : all) {
        Object* o = World::get().objectAt(h);
        const DeferredContent* d = o ? DeferredAccess::get(*o) : nullptr;
        // Objects that have been built carry no content any more, so they leave the list together
        // with the dead handles.
        if (!d) continue;
        alive.push_back(h);
        for (const auto& w : d->waiting)
            if (w.comp == component.handle() && w.field == field && (item < 0 || w.item < 0 || w.item == item)) {
                wanted.push_back(h);
                break;
            }
    }
    // Must be stored before the builds below, since placeholder() may add new handles to this same
    // list. For the same reason the builds run over `wanted` and not inside the loop above.
    all = std::move(alive);
    for (Handle h : wanted)
        if (Object* o = World::get().objectAt(h)) buildDeferred(*o);
}

// Returns at once if the object exists and is built. Otherwise it goes down the path one name at a
// time and builds each placeholder it meets, because the children appear only then. For "A/B" with
// both deferred it builds A, finds B in it, builds B and returns it.
Object* findByPathBuilding(std::string_view path) {
    if (Object* o = World::get().findByPath(path, true); o && !o->awaitingBuild()) return o;
    if (path.starts_with("/")) path.remove_prefix(1);
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    // Walks a copy, because building a placeholder creates staged roots and can change the world's
    // list during the loop.
    for (Object* r : std::vector<Object*>(World::get().roots())) {
        if (r->name() != first || r->markedForDestroy()) continue;
        Object* o = r;
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        while (o) {
            // The result is not needed: after a failed build the object is still there but empty,
            // so it is returned if the path ends here, and otherwise the next name is not found.
            if (o->awaitingBuild()) buildDeferred(*o);
            if (rest.empty()) return o;
            const size_t next = rest.find('/');
            o = o->findChild(rest.substr(0, next));
            rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
        }
    }
    return nullptr;
}

Object* instantiatePrefab(const std::string& name, Object* parent) {
    // Wraps the name in a scene document with one entry, so a prefab goes through the same checks
    // and steps as a scene file. Letting json write the text takes care of quotes and other
    // special characters in the name.
    std::string text = json{{"objects", json::array({json{{"prefab", name}}})}}.dump();
    auto b = SceneBuild::fromText(std::move(text), "prefab " + name);
    b->allowWorldRefs();
    if (!b->run()) {
        Log::line(b->error());
        return nullptr;
    }
    Object* o = b->roots().empty() ? nullptr : b->roots().front();
    // The parent is set while the object is still staged, so the commit finds it in its final
    // place.
    if (o && parent) o->setParent(parent, false);
    b->commit();
    return o;
}

}  // namespace kerb
