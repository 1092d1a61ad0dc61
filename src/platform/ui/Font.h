#pragma once
// Fonts for UI labels, rasterised with stb_truetype into one alpha atlas per pixel size. The
// atlases are plain memory: layout works without any graphics context, and the renderer uploads
// an atlas when it first meets its key. The font is assets/fonts/DejaVuSans(-Bold).ttf when the
// game ships one, else the system's DejaVu Sans.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace kerb {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

/// One glyph rectangle: pixels relative to the text box's bottom-left (y up), and atlas UVs.
struct GlyphQuad {
    vec2 p0, p1;
    vec2 uv0, uv1;
};

class Font {
public:
    struct Atlas {
        std::string key;  // "#font:<face>:<px>", the texture name the renderer looks up
        int px = 0;
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;  // width * height, top row first
        std::vector<uint8_t> packed;  // the packer's per-glyph records
        float ascent = 0.f, descent = 0.f, lineGap = 0.f;  // pixels
    };

    /// The regular or bold face; nullptr (and one log line) when no font file can be read.
    static Font* get(bool bold = false);
    /// The atlas for a pixel height (clamped to 4..200), built on first use.
    const Atlas* atlas(int px);
    /// An atlas by its key (the renderer's texture lookup); nullptr when unknown.
    static const Atlas* findAtlas(const std::string& key);

    /// Lays `utf8` out in a box of `box` pixels: lines break at "\n" and, with wrap, between
    /// words that would overflow. Returns the atlas key the quads refer to.
    std::string layout(const std::string& utf8, int px, vec2 box, TextAnchor align, bool wrap, float lineSpacing,
                       std::vector<GlyphQuad>& out);

    ~Font();

private:
    Font() = default;
    std::string face_;
    std::vector<uint8_t> data_;
    std::vector<std::unique_ptr<Atlas>> atlases_;
};

}  // namespace kerb
