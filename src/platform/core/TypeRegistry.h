#pragma once
// The type registry: each component type describes itself once (name, fields, public methods),
// and that one description serves the scene loader, scheduled calls and messages by name, button
// bindings and the automation console. A module lists its types in its registerTypes() with
//     types.add<HudCameraScript>("HudCameraScript");
// and a class may have a static `describe(TypeBuilder<HudCameraScript>&)` listing fields and
// methods. Nothing registers itself: registerModules() makes every module's call at start-up.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Variant.h"

namespace kerb {

/// Resolves object paths written in scene files and scripts. "A/B" is absolute from the scene's
/// roots; "." is the owner, "./A" a child of the owner and "../A" a sibling of it.
struct RefResolver {
    virtual ~RefResolver() = default;
    virtual Object* resolve(std::string_view path, Object* owner) const = 0;
    /// True when `path` leads into (or names) an object whose contents are not built yet (a
    /// deferred scene entry): the reference stays empty and is set once that object is built.
    virtual bool awaits(std::string_view /*path*/, Object* /*owner*/) const { return false; }
};

/// How a value is handed to a field: scene files are strict; the console may convert numbers
/// and strings into each other.
struct FieldContext {
    const RefResolver* refs = nullptr;
    Object* owner = nullptr;
    bool lenient = false;
};

enum class ArgKind { None, Int, Float, Bool, String, Vec4 };

struct FieldInfo {
    std::string name;
    std::string typeName;
    bool isReference = false;  // set after all objects of a load exist
    // Return an empty string on success, else what was wrong with the value.
    std::function<std::string(void* self, const Variant& v, const FieldContext& ctx)> set;
    /// List fields only: sets item `index` alone (an index past the end is an error).
    std::function<std::string(void* self, size_t index, const Variant& v, const FieldContext& ctx)> setItem;
    std::function<Variant(const void* self)> get;
    // The object a reference field points at (nullptr for other fields or an empty reference).
    std::function<Object*(const void* self)> object;
    // The component a component reference points at.
    std::function<Component*(const void* self)> component;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component& self, const Variant& arg)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    /// Small and dense, in order of first use: indexes the world's per-type lists.
    uint32_t id = 0;
    uint32_t hooks = 0;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract types
    std::function<void*(Component*)> self;               // Component* -> the most derived object
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;

    /// Whether `c` is of this type or of one derived from it. Each pair of types is tested
    /// once, through `isInstance`; after that it is a table read.
    bool includes(const Component& c) const;
    /// Known answer of includes() for components of `concrete`: 1 yes, 2 no, 0 not tested yet.
    int8_t knownIncludes(const TypeInfo& concrete) const {
        return &concrete == this ? 1 : concrete.id < derived_.size() ? derived_[concrete.id] : 0;
    }
    bool (*isInstance)(const Component*) = nullptr;

private:
    mutable std::vector<int8_t> derived_;  // by concrete type id
};

/// A plain struct used as a field type (a record in a list, for example) describes itself with
/// `static void describe(StructBuilder<S>&)`.
struct StructInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* field(std::string_view n) const;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();
    /// The entry for a C++ type, created on first use (named after typeid until described).
    TypeInfo& entry(std::type_index t);
    /// Makes `info` findable by its name; false (and a log line) when the name is taken.
    bool publish(TypeInfo& info);
    const TypeInfo* find(std::string_view name) const;
    std::vector<const TypeInfo*> all() const;
    /// Describes component class `T` and publishes it under `name`. Each module does this for
    /// its types in its registerTypes(); adding a type again under the same name does nothing.
    template <class T>
    void add(const char* name);

private:
    std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> byType_;
    uint32_t nextId_ = 0;
    std::unordered_map<std::string, TypeInfo*> byName_;
};

std::string describeArgKind(ArgKind k);
/// A C++ type's name as written in code, without namespaces ("LevelInfo"), for messages.
std::string readableTypeName(const std::type_info& t);

// ---- Field traits: how a C++ member type reads and writes a Variant ----

template <class T, class Enable = void>
struct FieldTraits;

namespace detail {
std::string expectNumber(const Variant& v, const FieldContext& ctx, double& out);
std::string expectInteger(const Variant& v, const FieldContext& ctx, long long& out);
std::string expectBool(const Variant& v, const FieldContext& ctx, bool& out);
std::string expectString(const Variant& v, const FieldContext& ctx, std::string& out);
std::string expectFloats(const Variant& v, const FieldContext& ctx, float* out, int n);
std::string resolveObject(const Variant& v, const FieldContext& ctx, Object*& out);
}  // namespace detail

template <>
struct FieldTraits<bool> {
    static constexpr bool isReference = false;
    static const char* name() { return "bool"; }
    static std::string set(bool& f, const Variant& v, const FieldContext& c) { return detail::expectBool(v, c, f); }
    static Variant get(const bool& f) { return Variant::boolean(f); }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    static constexpr bool isReference = false;
    static const char* name() { return "int"; }
    static std::string set(T& f, const Variant& v, const FieldContext& c) {
        long long x = 0;
        auto e = detail::expectInteger(v, c, x);
        if (e.empty()) f = static_cast<T>(x);
        return e;
    }
    static Variant get(const T& f) { return Variant::number(static_cast<double>(f)); }
};

template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static constexpr bool isReference = false;
    static const char* name() { return "float"; }
    static std::string set(T& f, const Variant& v, const FieldContext& c) {
        double x = 0;
        auto e = detail::expectNumber(v, c, x);
        if (e.empty()) f = static_cast<T>(x);
        return e;
    }
    static Variant get(const T& f) { return Variant::number(static_cast<double>(f)); }
};

template <>
struct FieldTraits<std::string> {
    static constexpr bool isReference = false;
    static const char* name() { return "string"; }
    static std::string set(std::string& f, const Variant& v, const FieldContext& c) { return detail::expectString(v, c, f); }
    static Variant get(const std::string& f) { return Variant::string(f); }
};

template <int N>
struct VecTraits {
    static constexpr bool isReference = false;
    static const char* name() { return N == 2 ? "vec2" : N == 3 ? "vec3" : "vec4"; }
    template <class V>
    static std::string set(V& f, const Variant& v, const FieldContext& c) {
        float tmp[N];
        auto e = detail::expectFloats(v, c, tmp, N);
        if (e.empty())
            for (int i = 0; i < N; ++i) f[i] = tmp[i];
        return e;
    }
    template <class V>
    static Variant get(const V& f) {
        std::vector<Variant> l;
        for (int i = 0; i < N; ++i) l.push_back(Variant::number(f[i]));
        return Variant::ofList(std::move(l));
    }
};
template <>
struct FieldTraits<vec2> : VecTraits<2> {};
template <>
struct FieldTraits<vec3> : VecTraits<3> {};
template <>
struct FieldTraits<vec4> : VecTraits<4> {};

template <>
struct FieldTraits<ObjectRef> {
    static constexpr bool isReference = true;
    static const char* name() { return "object"; }
    static std::string set(ObjectRef& f, const Variant& v, const FieldContext& c) {
        Object* o = nullptr;
        auto e = detail::resolveObject(v, c, o);
        if (e.empty()) f = ObjectRef(o);
        return e;
    }
    static Variant get(const ObjectRef& f);
    static Object* object(const ObjectRef& f) { return f.get(); }
};

template <class C>
struct FieldTraits<Ref<C>> {
    static constexpr bool isReference = true;
    static const char* name() { return "component"; }
    static std::string set(Ref<C>& f, const Variant& v, const FieldContext& c) {
        Object* o = nullptr;
        auto e = detail::resolveObject(v, c, o);
        if (!e.empty()) return e;
        if (!o) {
            f = Ref<C>();
            return {};
        }
        C* comp = o->getComponent<C>();
        if (!comp && c.refs && c.refs->awaits(v.s, c.owner)) {
            f = Ref<C>();
            return {};
        }
        if (!comp) return "object '" + o->path() + "' has no " + typeInfoOf<C>().name;
        f = Ref<C>(comp);
        return {};
    }
    static Variant get(const Ref<C>& f) { return FieldTraits<ObjectRef>::get(ObjectRef(objectOf(f))); }
    static Object* object(const Ref<C>& f) { return objectOf(f); }
    static Component* component(const Ref<C>& f) { return f.get(); }

private:
    static Object* objectOf(const Ref<C>& f) {
        C* c = f.get();
        return c ? &static_cast<Component*>(c)->object() : nullptr;
    }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static constexpr bool isReference = FieldTraits<E>::isReference;
    static const char* name() { return "list"; }
    static std::string set(std::vector<E>& f, const Variant& v, const FieldContext& c) {
        if (v.kind != Variant::Kind::List) return std::string("expected a list, got ") + Variant::kindName(v.kind);
        std::vector<E> out(v.list.size());
        for (size_t i = 0; i < v.list.size(); ++i) {
            auto e = FieldTraits<E>::set(out[i], v.list[i], c);
            if (!e.empty()) return "item " + std::to_string(i) + ": " + e;
        }
        f = std::move(out);
        return {};
    }
    static std::string setItem(std::vector<E>& f, size_t i, const Variant& v, const FieldContext& c) {
        if (i >= f.size()) return "item " + std::to_string(i) + ": past the end of the list";
        E x{};
        auto e = FieldTraits<E>::set(x, v, c);
        if (!e.empty()) return "item " + std::to_string(i) + ": " + e;
        f[i] = std::move(x);
        return {};
    }
    static Variant get(const std::vector<E>& f) {
        std::vector<Variant> l;
        for (const auto& x : f) l.push_back(FieldTraits<E>::get(x));
        return Variant::ofList(std::move(l));
    }
};

template <class S>
class StructBuilder;

template <class S>
const StructInfo& structInfoOf();

template <class S>
struct FieldTraits<S, std::enable_if_t<std::is_class_v<S> && requires(StructBuilder<S>& b) { S::describe(b); }>> {
    static bool refs() {
        for (const auto& f : structInfoOf<S>().fields)
            if (f.isReference) return true;
        return false;
    }
    static constexpr bool isReference = true;  // may hold references: set in the second pass
    static const char* name() { return structInfoOf<S>().name.c_str(); }
    static std::string set(S& f, const Variant& v, const FieldContext& c) {
        if (v.kind != Variant::Kind::Map) return std::string("expected an object, got ") + Variant::kindName(v.kind);
        const StructInfo& si = structInfoOf<S>();
        for (const auto& [k, val] : v.map) {
            const FieldInfo* fi = si.field(k);
            if (!fi) return "unknown field '" + k + "' of " + si.name;
            auto e = fi->set(&f, val, c);
            if (!e.empty()) return k + ": " + e;
        }
        return {};
    }
    static Variant get(const S& f) {
        std::vector<std::pair<std::string, Variant>> m;
        for (const auto& fi : structInfoOf<S>().fields) m.emplace_back(fi.name, fi.get(&f));
        return Variant::ofMap(std::move(m));
    }
};

// ---- Builders ----

namespace detail {
template <class Owner, class F>
FieldInfo makeField(const char* name, F Owner::*member) {
    using Tr = FieldTraits<F>;
    FieldInfo fi;
    fi.name = name;
    fi.typeName = Tr::name();
    fi.isReference = Tr::isReference;
    fi.set = [member](void* self, const Variant& v, const FieldContext& c) {
        return Tr::set(static_cast<Owner*>(self)->*member, v, c);
    };
    fi.get = [member](const void* self) { return Tr::get(static_cast<const Owner*>(self)->*member); };
    if constexpr (requires(F& x, const Variant& v, const FieldContext& c) { Tr::setItem(x, size_t{}, v, c); })
        fi.setItem = [member](void* self, size_t i, const Variant& v, const FieldContext& c) {
            return Tr::setItem(static_cast<Owner*>(self)->*member, i, v, c);
        };
    if constexpr (requires(const F& x) { Tr::object(x); })
        fi.object = [member](const void* self) { return Tr::object(static_cast<const Owner*>(self)->*member); };
    if constexpr (requires(const F& x) { Tr::component(x); })
        fi.component = [member](const void* self) { return Tr::component(static_cast<const Owner*>(self)->*member); };
    return fi;
}

template <class A>
struct ArgOf;
// Numbers are bounded before the cast: converting a double outside the target's range is undefined.
inline float boundedFloat(double d) {
    if (d != d) return 0.f;
    constexpr double kMax = 3.4028234663852886e38;
    return static_cast<float>(d < -kMax ? -kMax : d > kMax ? kMax : d);
}
template <>
struct ArgOf<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int from(const Variant& v) {
        if (v.kind == Variant::Kind::Bool) return int(v.b);
        if (v.n != v.n) return 0;
        if (v.n <= -2147483648.0) return -2147483647 - 1;
        return v.n >= 2147483647.0 ? 2147483647 : static_cast<int>(v.n);
    }
};
template <>
struct ArgOf<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float from(const Variant& v) { return v.kind == Variant::Kind::Bool ? float(v.b) : boundedFloat(v.n); }
};
/// Four numbers, as the list [x, y, z, w]; anything else gives zeros.
template <>
struct ArgOf<vec4> {
    static constexpr ArgKind kind = ArgKind::Vec4;
    static vec4 from(const Variant& v) {
        vec4 out(0.f);
        if (v.kind != Variant::Kind::List || v.list.size() != 4) return out;
        for (int i = 0; i < 4; ++i)
            if (v.list[static_cast<size_t>(i)].kind == Variant::Kind::Number) out[i] = boundedFloat(v.list[static_cast<size_t>(i)].n);
        return out;
    }
};
template <>
struct ArgOf<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool from(const Variant& v) { return v.kind == Variant::Kind::Bool ? v.b : v.n != 0.0; }
};
template <>
struct ArgOf<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static std::string from(const Variant& v) { return v.kind == Variant::Kind::String ? v.s : v.describe(); }
};
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    template <class Owner, class F>
    TypeBuilder& field(const char* name, F Owner::*member) {
        static_assert(std::is_base_of_v<Owner, T>);
        info_.fields.push_back(detail::makeField<T>(name, static_cast<F T::*>(member)));
        return *this;
    }
    template <class Owner, class R>
    TypeBuilder& method(const char* name, R (Owner::*fn)()) {
        static_assert(std::is_base_of_v<Owner, T>);
        info_.methods.push_back({name, ArgKind::None, [fn](Component& c, const Variant&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class Owner, class R, class A>
    TypeBuilder& method(const char* name, R (Owner::*fn)(A)) {
        static_assert(std::is_base_of_v<Owner, T>);
        using Arg = std::remove_cvref_t<A>;
        info_.methods.push_back({name, detail::ArgOf<Arg>::kind, [fn](Component& c, const Variant& v) {
                                     (static_cast<T&>(c).*fn)(detail::ArgOf<Arg>::from(v));
                                 }});
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class S>
class StructBuilder {
public:
    explicit StructBuilder(StructInfo& info) : info_(info) {}
    template <class F>
    StructBuilder& field(const char* name, F S::*member) {
        info_.fields.push_back(detail::makeField<S>(name, member));
        return *this;
    }

private:
    StructInfo& info_;
};

template <class S>
const StructInfo& structInfoOf() {
    static const StructInfo info = [] {
        StructInfo si;
        si.name = readableTypeName(typeid(S));
        StructBuilder<S> b(si);
        S::describe(b);
        return si;
    }();
    return info;
}

template <class T>
constexpr uint32_t hookMaskOf() {
    using B = Component;
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::onCreate), void (B::*)()>) m |= hook::Create;
    if constexpr (!std::is_same_v<decltype(&T::onEnable), void (B::*)()>) m |= hook::Enable;
    if constexpr (!std::is_same_v<decltype(&T::onDisable), void (B::*)()>) m |= hook::Disable;
    if constexpr (!std::is_same_v<decltype(&T::onBegin), void (B::*)()>) m |= hook::Begin;
    if constexpr (!std::is_same_v<decltype(&T::onFrame), void (B::*)()>) m |= hook::Frame;
    if constexpr (!std::is_same_v<decltype(&T::onLateFrame), void (B::*)()>) m |= hook::LateFrame;
    if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (B::*)()>) m |= hook::PhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::onZoneEnter), void (B::*)(Collider&)>) m |= hook::ZoneEnter;
    if constexpr (!std::is_same_v<decltype(&T::onZoneExit), void (B::*)(Collider&)>) m |= hook::ZoneExit;
    if constexpr (!std::is_same_v<decltype(&T::onContact), void (B::*)(const Collision&)>) m |= hook::Contact;
    if constexpr (!std::is_same_v<decltype(&T::onContactStay), void (B::*)(const Collision&)>) m |= hook::ContactStay;
    if constexpr (!std::is_same_v<decltype(&T::onDestroy), void (B::*)()>) m |= hook::Destroy;
    return m;
}

/// The registry entry of a component class. Classes added with TypeRegistry::add carry their
/// described name, fields and methods; others (test helpers) get a bare entry.
template <class T>
const TypeInfo& typeInfoOf() {
    static TypeInfo& info = [] () -> TypeInfo& {
        TypeInfo& ti = TypeRegistry::instance().entry(typeid(T));
        if (ti.name.empty()) ti.name = readableTypeName(typeid(T));
        ti.hooks = hookMaskOf<T>();
        ti.self = [](Component* c) -> void* { return static_cast<T*>(c); };
        ti.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            ti.create = [] { return std::unique_ptr<Component>(new T()); };
        return ti;
    }();
    return info;
}

/// `c` as a T when it is one or derives from one, else nullptr: a table read, not a dynamic cast.
template <class T>
T* componentCast(Component* c) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    return c && typeInfoOf<T>().includes(*c) ? static_cast<T*>(c) : nullptr;
}
template <class T>
const T* componentCast(const Component* c) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from Component");
    return c && typeInfoOf<T>().includes(*c) ? static_cast<const T*>(c) : nullptr;
}

/// Describes and publishes a component type under `name` (once: a second call is a no-op).
template <class T>
bool registerComponent(const char* name) {
    auto& ti = const_cast<TypeInfo&>(typeInfoOf<T>());
    if (ti.name == name && TypeRegistry::instance().find(name) == &ti) return true;
    ti.name = name;
    if constexpr (requires(TypeBuilder<T>& b) { T::describe(b); }) {
        TypeBuilder<T> b(ti);
        T::describe(b);
    }
    return TypeRegistry::instance().publish(ti);
}

template <class T>
void TypeRegistry::add(const char* name) {
    registerComponent<T>(name);
}

}  // namespace kerb
