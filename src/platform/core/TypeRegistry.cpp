/*
 * Holds the lookups over described types, the registry that owns one entry per C++ type, and the
 * conversions from a Variant to a typed value. An entry is created by C++ type first and can be
 * found by name only once it is published, so the two maps may differ in size. The expect
 * functions share one convention: an empty string means success, and other text is the complaint
 * that the field setters pass back up. FieldContext decides how forgiving they are and which
 * resolver turns a path into an object, with the World as the fallback.
 */
#include "platform/core/TypeRegistry.h"

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace kerb {

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
    for (const auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::includes(const Component& c) const {
    const TypeInfo& t = c.type();
    if (&t == this) return true;
    // An entry that has no test function yet can only match its own exact type, and nothing is
    // cached for it.
    if (!isInstance) return false;
    // Grows to fit the concrete id, with 0 for not tested: a table of 3 asked about id 7 becomes 8
    // long.
    if (t.id >= derived_.size()) derived_.resize(t.id + 1, 0);
    int8_t& known = derived_[t.id];
    if (known == 0) known = isInstance(&c) ? 1 : 2;
    return known == 1;
}

const FieldInfo* StructInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

// Ids follow creation order. The entry sits behind a unique_ptr so its address holds when the map
// rehashes; byName_ keeps raw pointers to it.
TypeInfo& TypeRegistry::entry(std::type_index t) {
    auto& slot = byType_[t];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->type = t;
        slot->id = nextId_++;
    }
    return *slot;
}

bool TypeRegistry::publish(TypeInfo& info) {
    // emplace leaves an existing entry alone, so the first type keeps a contested name, while
    // publishing the same info again succeeds.
    auto [it, inserted] = byName_.emplace(info.name, &info);
    if (!inserted && it->second != &info) {
        Log::line("component type registered twice: " + info.name);
        return false;
    }
    return true;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (const auto& [n, t] : byName_) out.push_back(t);
    return out;
}

std::string describeArgKind(ArgKind k) {
    switch (k) {
        case ArgKind::None: return "none";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::Bool: return "bool";
        case ArgKind::String: return "string";
        case ArgKind::Vec4: return "vec4";
    }
    return "?";
}

std::string readableTypeName(const std::type_info& t) {
    int status = 0;
    char* raw = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : t.name();
    // The demangled text is malloc'ed by the ABI call, so it is freed here, after the copy.
    std::free(raw);
    // Scene files name types without their namespaces; keep templates whole.
    const size_t angle = name.find('<');
    // Searching backwards from the angle bracket ignores colons inside template arguments:
    // "a::List<b::Item>" gives "List<b::Item>".
    const size_t colons = name.rfind("::", angle);
    if (colons != std::string::npos) name = name.substr(colons + 2);
    return name;
}

// An empty reference becomes Null, which resolveObject reads back as empty.
Variant FieldTraits<ObjectRef>::get(const ObjectRef& f) {
    Object* o = f.get();
    return o ? Variant::string(o->path()) : Variant();
}

namespace detail {
namespace {
std::string got(const Variant& v) { return std::string(", got ") + Variant::kindName(v.kind); }

bool parseNumber(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = s.data() + s.size();
    auto r = std::from_chars(b, e, out);
    // The whole text must be consumed: "1.5" passes, while "12px" stops at the p and fails, though
    // out may already hold 12.
    return r.ec == std::errc() && r.ptr == e;
}
}  // namespace

std::string expectNumber(const Variant& v, const FieldContext& ctx, double& out) {
    if (v.kind == Variant::Kind::Number) {
        if (!std::isfinite(v.n)) return "expected a finite number";
        out = v.n;
        return {};
    }
    if (ctx.lenient && v.kind == Variant::Kind::String && parseNumber(v.s, out)) return {};
    if (ctx.lenient && v.kind == Variant::Kind::Bool) {
        out = v.b ? 1.0 : 0.0;
        return {};
    }
    return "expected a number" + got(v);
}

std::string expectInteger(const Variant& v, const FieldContext& ctx, long long& out) {
    double d = 0;
    auto e = expectNumber(v, ctx, d);
    if (!e.empty()) return e;
    if (d != std::floor(d)) return "expected a whole number";
    // Bounds are those of a 32-bit int, whatever the field's own width: 2147483647 passes and
    // 2147483648 is refused.
    if (d < -2147483648.0 || d > 2147483647.0) return "number out of range";
    out = static_cast<long long>(d);
    return {};
}

std::string expectBool(const Variant& v, const FieldContext& ctx, bool& out) {
    if (v.kind == Variant::Kind::Bool) {
        out = v.b;
        return {};
    }
    if (ctx.lenient && v.kind == Variant::Kind::Number) {
        out = v.n != 0.0;
        return {};
    }
    if (ctx.lenient && v.kind == Variant::Kind::String && (v.s == "true" || v.s == "false")) {
        out = v.s == "true";
        return {};
    }
    return "expected true or false" + got(v);
}

std::string expectString(const Variant& v, const FieldContext& ctx, std::string& out) {
    if (v.kind == Variant::Kind::String) {
        out = v.s;
        return {};
    }
    if (ctx.lenient && (v.kind == Variant::Kind::Number || v.kind == Variant::Kind::Bool)) {
        out = v.kind == Variant::Kind::Bool ? (v.b ? "true" : "false") : Variant::number(v.n).describe();
        return {};
    }
    return "expected a string" + got(v);
}

// Items are written as they convert, so a failure at item 2 leaves 0 and 1 changed; VecTraits
// passes a temporary array for that reason.
std::string expectFloats(const Variant& v, const FieldContext& ctx, float* out, int n) {
    if (v.kind != Variant::Kind::List || static_cast<int>(v.list.size()) != n)
        return "expected a list of " + std::to_string(n) + " numbers" + got(v);
    for (int i = 0; i < n; ++i) {
        double d = 0;
        auto e = expectNumber(v.list[i], ctx, d);
        if (!e.empty()) return "item " + std::to_string(i) + ": " + e;
        out[i] = static_cast<float>(d);
    }
    return {};
}

std::string resolveObject(const Variant& v, const FieldContext& ctx, Object*& out) {
    out = nullptr;
    if (v.kind == Variant::Kind::Null) return {};
    if (v.kind != Variant::Kind::String) return "expected an object path" + got(v);
    if (v.s.empty()) return {};
    if (ctx.refs) {
        out = ctx.refs->resolve(v.s, ctx.owner);
        // A path into a deferred entry counts as success with a null out, so loading goes on.
        if (!out && ctx.refs->awaits(v.s, ctx.owner)) return {};
    } else {
        out = World::get().findByPath(v.s);
    }
    if (!out) return "no object at '" + v.s + "'";
    return {};
}
}  // namespace detail

}  // namespace kerb
