#pragma once
// A small dynamic value: what scene files, the console and calls by name hand to typed fields
// and methods. Kept free of any JSON library so that widely included headers stay cheap.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kerb {

struct Variant {
    enum class Kind { Null, Bool, Number, String, List, Map };
    Kind kind = Kind::Null;
    bool b = false;
    double n = 0.0;
    std::string s;
    std::vector<Variant> list;
    std::vector<std::pair<std::string, Variant>> map;  // in file order

    Variant() = default;
    static Variant boolean(bool v) { Variant x; x.kind = Kind::Bool; x.b = v; return x; }
    static Variant number(double v) { Variant x; x.kind = Kind::Number; x.n = v; return x; }
    static Variant string(std::string v) { Variant x; x.kind = Kind::String; x.s = std::move(v); return x; }
    static Variant ofList(std::vector<Variant> v) { Variant x; x.kind = Kind::List; x.list = std::move(v); return x; }

    static Variant ofMap(std::vector<std::pair<std::string, Variant>> v) { Variant x; x.kind = Kind::Map; x.map = std::move(v); return x; }
    /// The value under `key` in a map, or null.
    const Variant* find(std::string_view key) const;

    bool isNull() const { return kind == Kind::Null; }
    /// Text for messages: numbers without trailing zeros, strings quoted, lists bracketed.
    std::string describe() const;
    /// The name of the kind, for error messages ("number", "string", ...).
    static const char* kindName(Kind k);
};

}  // namespace kerb
