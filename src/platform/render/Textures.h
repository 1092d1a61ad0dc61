#pragma once
// Pictures by name, in memory, for UI images, world sprites and flares: built-in shapes
// ("circle", "ring", "rounded", "glow"), the surface pictures of
// MaterialTextures.h, pictures in assets/sprites/NAME.png, and the UI's font
// atlases ("#font:..."). An unknown name draws as plain white, with one log line.
#include <cstdint>
#include <string>
#include <vector>

namespace kerb {

struct TextureData {
    int width = 0, height = 0;
    int channels = 4;  // 4: RGBA; 1: alpha only (font atlases)
    bool tiled = false;  // repeats across surfaces: drawn with wrapping and mipmaps
    std::vector<uint8_t> pixels;  // top row first
};

class Textures {
public:
    /// The picture for a name; never null ("" and unknown names give 1x1 white).
    static const TextureData& get(const std::string& name);
    /// Forgets loaded pictures (tests).
    static void clear();
    /// Whether a picture of that name exists, without loading it; a missing name gets the same
    /// one log line as when it is first drawn.
    static bool check(const std::string& name);
};

}  // namespace kerb
