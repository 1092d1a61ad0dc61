#pragma once
// JSON to Variant, for the readers of scene files and scripts. Kept apart from Variant.h so
// that only the files that parse JSON pay for the JSON header.
#include <nlohmann/json.hpp>

#include "platform/core/Variant.h"

namespace kerb {

/// Numbers become doubles; objects keep their keys in the JSON library's order.
Variant variantFromJson(const nlohmann::json& j);

}  // namespace kerb
