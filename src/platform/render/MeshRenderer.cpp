/*
 * Turns colour text and mapping names into the values drawing needs, and lists the component's
 * fields and SetColor for the type registry by name.
 */
#include "platform/render/MeshRenderer.h"

#include <cstdlib>

#include "platform/core/Log.h"

namespace kerb {

void MeshRenderer::SetColor(std::string hex) {
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    char* end = nullptr;
    const unsigned long v = std::strtoul(hex.c_str(), &end, 16);
    // A stop before the string's end means a character that is not hex; the colour then stays as
    // it was.
    if ((hex.size() != 6 && hex.size() != 8) || !end || *end) {
        Log::line("MeshRenderer.SetColor: expected RRGGBB or RRGGBBAA, got " + hex);
        return;
    }
    // Six digits get full alpha: FF8000 becomes FF8000FF, so the colour is (1, 0.502, 0, 1).
    const unsigned long rgba = hex.size() == 6 ? (v << 8) | 0xFF : v;
    color = vec4((rgba >> 24) & 0xFF, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF, rgba & 0xFF) / 255.f;
}

// Any other text, misspelt names included, counts as "uv".
int MeshRenderer::mappingMode() const {
    if (mapping == "box") return 1;
    if (mapping == "facade") return 2;
    return 0;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
    t.field("color", &MeshRenderer::color)
        .field("unlit", &MeshRenderer::unlit)
        .field("texture", &MeshRenderer::texture)
        .field("mapping", &MeshRenderer::mapping)
        .field("tile", &MeshRenderer::tile)
        .field("gloss", &MeshRenderer::gloss)
        .method("SetColor", &MeshRenderer::SetColor);
}

}  // namespace kerb
