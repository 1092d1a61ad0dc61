#include "platform/core/JsonVariant.h"

namespace kerb {

namespace {

// Deeper values are dropped (nil) so a hostile line cannot exhaust the stack; the scene loader
// refuses them earlier with its own message.
constexpr int kMaxDepth = 64;

Variant convert(const nlohmann::json& j, int depth) {
    using nlohmann::json;
    if (depth > kMaxDepth) return {};
    switch (j.type()) {
        case json::value_t::boolean: return Variant::boolean(j.get<bool>());
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return Variant::number(j.get<double>());
        case json::value_t::string: return Variant::string(j.get<std::string>());
        case json::value_t::array: {
            std::vector<Variant> l;
            l.reserve(j.size());
            for (const auto& x : j) l.push_back(convert(x, depth + 1));
            return Variant::ofList(std::move(l));
        }
        case json::value_t::object: {
            std::vector<std::pair<std::string, Variant>> m;
            for (auto it = j.begin(); it != j.end(); ++it) m.emplace_back(it.key(), convert(it.value(), depth + 1));
            return Variant::ofMap(std::move(m));
        }
        default: return {};
    }
}

}  // namespace

Variant variantFromJson(const nlohmann::json& j) { return convert(j, 0); }

}  // namespace kerb
