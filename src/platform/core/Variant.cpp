/*
 * Looks up map keys and turns a value into text for messages, recursing through nested lists and
 * maps.
 */
#include "platform/core/Variant.h"

#include <fmt/format.h>

namespace kerb {

const char* Variant::kindName(Kind k) {
    switch (k) {
        case Kind::Null: return "null";
        case Kind::Bool: return "bool";
        case Kind::Number: return "number";
        case Kind::String: return "string";
        case Kind::List: return "list";
        // Worded like the struct setter's complaint, "expected an object".
        case Kind::Map: return "object";
    }
    return "?";
}

// A linear scan in stored order, so the first of two equal keys wins. The pointer is into this map
// and lasts only while the map is unchanged.
const Variant* Variant::find(std::string_view key) const {
    for (const auto& [k, v] : map)
        if (k == key) return &v;
    return nullptr;
}

std::string Variant::describe() const {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return b ? "true" : "false";
        case Kind::Number: return fmt::format("{}", n);
        case Kind::String: return fmt::format("\"{}\"", s);
        // A list of true and the string a reads [true, "a"]; an empty one reads [].
        case Kind::List: {
            std::string out = "[";
            for (size_t i = 0; i < list.size(); ++i) {
                if (i) out += ", ";
                out += list[i].describe();
            }
            return out + "]";
        }
        case Kind::Map: {
            std::string out = "{";
            for (size_t i = 0; i < map.size(); ++i) {
                if (i) out += ", ";
                out += fmt::format("\"{}\": {}", map[i].first, map[i].second.describe());
            }
            return out + "}";
        }
    }
    return "?";
}

}  // namespace kerb
