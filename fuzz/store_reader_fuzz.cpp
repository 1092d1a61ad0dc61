// Arbitrary bytes as a save file. The reader must reject or accept without undefined behaviour,
// and whatever it accepts must write back to a file that reads as the very same values.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/store/Store.h"

namespace {
bool sameBits(const kerb::Store::Value& a, const kerb::Store::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto values = kerb::Store::parse(text);
    if (!values) return 0;
    const auto again = kerb::Store::parse(kerb::Store::serialize(*values));
    if (!again || again->size() != values->size()) __builtin_trap();
    for (const auto& [key, value] : *values) {
        const auto it = again->find(key);
        if (it == again->end() || !sameBits(it->second, value)) __builtin_trap();
    }
    return 0;
}
