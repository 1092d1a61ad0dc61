// Surface pictures painted in code at first use: asphalt and marked roads, kerbs, facades,
// grass, concrete, paving, the sky's clouds and the vehicles' colour cells. Each is small,
// tiles seamlessly and repeats (the renderer builds mipmaps for them). Alpha is the paint mask:
// 1 takes the material's colour, 0 keeps the picture's own (window glass in a tinted facade).
#include "platform/render/MaterialTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kerb {

namespace {

uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float rand01(int x, int y, uint32_t seed) { return static_cast<float>(hash(x, y, seed) & 0xFFFFu) / 65535.f; }

// Value noise on a lattice of `period` cells that wraps, so the picture tiles.
float valueNoise(float x, float y, int period, uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
    const float sx = fx * fx * (3.f - 2.f * fx), sy = fy * fy * (3.f - 2.f * fy);
    auto at = [&](int i, int j) { return rand01(((i % period) + period) % period, ((j % period) + period) % period, seed); };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Fractal noise over a square picture of `size` pixels, tiling, 0..1.
float fbm(int px, int py, int size, int baseCells, int octaves, uint32_t seed) {
    float sum = 0.f, amp = 0.5f, norm = 0.f;
    int cells = baseCells;
    for (int o = 0; o < octaves; ++o) {
        const float k = static_cast<float>(cells) / static_cast<float>(size);
        sum += amp * valueNoise(static_cast<float>(px) * k, static_cast<float>(py) * k, cells, seed + static_cast<uint32_t>(o));
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

struct Painter {
    TextureData& t;
    void set(int x, int y, float r, float g, float b, float a = 1.f) {
        uint8_t* p = &t.pixels[(static_cast<size_t>(y) * t.width + x) * 4];
        p[0] = static_cast<uint8_t>(std::lround(std::clamp(r, 0.f, 1.f) * 255.f));
        p[1] = static_cast<uint8_t>(std::lround(std::clamp(g, 0.f, 1.f) * 255.f));
        p[2] = static_cast<uint8_t>(std::lround(std::clamp(b, 0.f, 1.f) * 255.f));
        p[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
    }
};

std::unique_ptr<TextureData> blank(int w, int h, bool tiled = true) {
    auto t = std::make_unique<TextureData>();
    t->width = w;
    t->height = h;
    t->tiled = tiled;
    t->pixels.assign(static_cast<size_t>(w) * h * 4, 255);
    return t;
}

float asphaltGrey(int x, int y, int size) {
    const float grain = rand01(x, y, 7) * 0.06f - 0.03f;
    const float blotch = fbm(x, y, size, 4, 3, 11) * 0.08f - 0.04f;
    return 0.30f + grain + blotch;
}

// 12 m across (u = 0 at the left edge) by 6 m along: kerbs, edge lines, dashed lane lines, a
// solid centre line.
std::unique_ptr<TextureData> road() {
    const int W = 512, H = 256;
    auto t = blank(W, H);
    Painter p{*t};
    const float pxPerM = static_cast<float>(W) / 12.f;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float xm = (static_cast<float>(x) + 0.5f) / pxPerM;  // 0..12 across
            const float zm = (static_cast<float>(y) + 0.5f) / pxPerM;  // 0..6 along
            const float edge = std::min(xm, 12.f - xm);
            float g = asphaltGrey(x, y, H);
            float r = g, gg = g, b = g * 1.04f;
            const float wear = 0.85f + 0.15f * fbm(x, y, H, 8, 2, 23);
            if (edge < 0.35f) {  // kerb: red and white blocks a metre long
                const bool red = static_cast<int>(zm) % 2 == 0;
                r = red ? 0.78f : 0.92f;
                gg = red ? 0.12f : 0.92f;
                b = red ? 0.1f : 0.9f;
                if (edge > 0.32f) r = gg = b = 0.2f;  // its joint to the road
            } else if (edge > 0.55f && edge < 0.7f) {  // edge line
                r = gg = b = 0.9f * wear;
            } else if (std::abs(xm - 6.f) < 0.1f) {  // centre line
                r = 0.92f * wear;
                gg = 0.74f * wear;
                b = 0.18f * wear;
            } else if (std::abs(std::abs(xm - 6.f) - 2.9f) < 0.07f && zm < 3.f) {  // lane dashes
                r = gg = b = 0.88f * wear;
            }
            p.set(x, y, r, gg, b);
        }
    return t;
}

std::unique_ptr<TextureData> asphalt() {
    const int S = 256;
    auto t = blank(S, S);
    Painter p{*t};
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float g = asphaltGrey(x, y, S);
            p.set(x, y, g, g, g * 1.04f);
        }
    return t;
}

// One bay of a facade: 4 m wide, 3.5 m a floor. The wall takes the material's colour.
std::unique_ptr<TextureData> facade() {
    const int W = 128, H = 112;
    auto t = blank(W, H);
    Painter p{*t};
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / W, v = (static_cast<float>(y) + 0.5f) / H;  // v = 0 at the top
            const float wall = 0.86f + rand01(x, y, 3) * 0.08f;
            const bool inWindow = u > 0.18f && u < 0.82f && v > 0.22f && v < 0.78f;
            const bool inFrame = u > 0.15f && u < 0.85f && v > 0.19f && v < 0.82f;
            const bool sill = u > 0.13f && u < 0.87f && v > 0.8f && v < 0.86f;
            if (inWindow) {
                // Glass: a dark blue with the sky's reflection rising toward the top, split by
                // a mullion.
                const bool mullion = std::abs(u - 0.5f) < 0.015f;
                const float refl = 0.25f * (1.f - v) + 0.06f * std::sin(u * 9.f + v * 4.f);
                if (mullion) p.set(x, y, 0.2f, 0.21f, 0.22f, 0.f);
                else p.set(x, y, 0.12f + refl * 0.6f, 0.17f + refl * 0.8f, 0.26f + refl, 0.f);
            } else if (inFrame) {
                p.set(x, y, 0.25f, 0.26f, 0.27f, 0.f);
            } else if (sill) {
                p.set(x, y, 0.75f, 0.74f, 0.72f, 0.f);
            } else {
                const float band = v > 0.94f ? 0.82f : 1.f;  // the floor slab's line
                p.set(x, y, wall * band, wall * band, wall * band);
            }
        }
    return t;
}

std::unique_ptr<TextureData> grass() {
    const int S = 256;
    auto t = blank(S, S);
    Painter p{*t};
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float n = fbm(x, y, S, 8, 4, 31);
            const float blade = rand01(x, y, 37);
            const float k = 0.75f + 0.35f * n + 0.15f * blade;
            p.set(x, y, 0.85f * k, 1.0f * k, 0.8f * k);
        }
    return t;
}

// 4 m square panels of cast concrete with their seams.
std::unique_ptr<TextureData> concrete() {
    const int S = 256;
    auto t = blank(S, S);
    Painter p{*t};
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float n = fbm(x, y, S, 6, 4, 41);
            float k = 0.82f + 0.2f * n + rand01(x, y, 43) * 0.05f;
            if (x < 2 || y < 2) k *= 0.7f;
            p.set(x, y, k, k, k * 0.98f);
        }
    return t;
}

// Paving slabs, half a metre square, eight to the tile.
std::unique_ptr<TextureData> paving() {
    const int S = 256;
    auto t = blank(S, S);
    Painter p{*t};
    const int cell = S / 8;
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const int cx = x / cell, cy = y / cell;
            const float slab = 0.9f + rand01(cx, cy, 51) * 0.12f;
            float k = slab + rand01(x, y, 53) * 0.05f - 0.025f;
            if (x % cell < 2 || y % cell < 2) k = 0.62f;
            p.set(x, y, k, k, k * 0.97f);
        }
    return t;
}

// White with the cloud cover in alpha: soft heaps over clear sky.
std::unique_ptr<TextureData> clouds() {
    const int S = 256;
    auto t = blank(S, S);
    Painter p{*t};
    for (int y = 0; y < S; ++y)
        for (int x = 0; x < S; ++x) {
            const float n = fbm(x, y, S, 4, 5, 61);
            const float a = std::clamp((n - 0.48f) * 3.2f, 0.f, 1.f);
            const float shade = 1.f - 0.25f * std::clamp((n - 0.6f) * 3.f, 0.f, 1.f);
            p.set(x, y, shade, shade, shade * 1.02f, a);
        }
    return t;
}

}  // namespace

vec2 vehicleCellUv(VehicleCell c) {
    const int i = static_cast<int>(c);
    return {(static_cast<float>(i) + 0.5f) / static_cast<float>(kVehicleCellCount), 0.5f};
}

namespace {

// One texel a part, read at texel centres (no mipmaps, so cells never bleed).
std::unique_ptr<TextureData> vehicleCells() {
    auto t = blank(kVehicleCellCount, 1, false);
    Painter p{*t};
    p.set(static_cast<int>(VehicleCell::Paint), 0, 1.f, 1.f, 1.f, 1.f);
    p.set(static_cast<int>(VehicleCell::Glass), 0, 0.09f, 0.12f, 0.17f, 0.f);
    p.set(static_cast<int>(VehicleCell::Trim), 0, 0.07f, 0.07f, 0.08f, 0.f);
    p.set(static_cast<int>(VehicleCell::Chrome), 0, 0.72f, 0.74f, 0.77f, 0.f);
    p.set(static_cast<int>(VehicleCell::Tyre), 0, 0.06f, 0.06f, 0.065f, 0.f);
    p.set(static_cast<int>(VehicleCell::Lamp), 0, 0.9f, 0.9f, 0.85f, 0.f);
    p.set(static_cast<int>(VehicleCell::Grille), 0, 0.13f, 0.13f, 0.14f, 0.f);
    p.set(static_cast<int>(VehicleCell::Plate), 0, 0.93f, 0.93f, 0.88f, 0.f);
    return t;
}

}  // namespace

std::unique_ptr<TextureData> makeMaterialTexture(const std::string& name) {
    if (name == "road") return road();
    if (name == "asphalt") return asphalt();
    if (name == "facade") return facade();
    if (name == "grass") return grass();
    if (name == "concrete") return concrete();
    if (name == "paving") return paving();
    if (name == "clouds") return clouds();
    if (name == "vehicle") return vehicleCells();
    return nullptr;
}

}  // namespace kerb
