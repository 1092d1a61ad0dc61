#pragma once
// What the UI asks the renderer to draw in one frame: triangles in screen points (pixels, origin
// bottom-left), grouped into runs that share one texture. Built on the CPU without any graphics
// context; the renderer uploads and draws it.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace kerb {

struct UiVertex {
    vec2 pos;
    vec2 uv;
    vec4 color;
};

struct UiBatch {
    /// "" plain colour, "#font:..." a font atlas (alpha only), else a sprite name.
    std::string texture;
    uint32_t first = 0;
    uint32_t count = 0;  // vertices, three per triangle
};

struct UiDrawList {
    std::vector<UiVertex> vertices;
    std::vector<UiBatch> batches;

    void clear() {
        vertices.clear();
        batches.clear();
    }
    /// Starts (or continues) a run with `texture`.
    void use(const std::string& texture) {
        if (!batches.empty() && batches.back().texture == texture) return;
        batches.push_back({texture, static_cast<uint32_t>(vertices.size()), 0});
    }
    void tri(const UiVertex& a, const UiVertex& b, const UiVertex& c) {
        vertices.push_back(a);
        vertices.push_back(b);
        vertices.push_back(c);
        batches.back().count += 3;
    }
    /// A quad given bottom-left, top-left, top-right, bottom-right.
    void quad(const UiVertex& bl, const UiVertex& tl, const UiVertex& tr, const UiVertex& br) {
        tri(bl, tl, tr);
        tri(bl, tr, br);
    }
};

}  // namespace kerb
