/*
 * Resolves picture names to pixels held in memory. A name is looked up first in a shared cache,
 * then among the shapes computed here, the generated material textures and the PNG files under the
 * assets directory, with a white pixel as the last resort. Whatever is found stays cached until
 * the cache is cleared. Font atlas names bypass the cache and are copied from the font on every
 * request.
 */
#include "platform/render/Textures.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/render/MaterialTextures.h"
#include "platform/ui/Font.h"

namespace kerb {

namespace {

// Each entry is its own heap object, so a reference returned by get() stays good while other names
// are added. Only clear() ends it.
std::map<std::string, std::unique_ptr<TextureData>>& cache() {
    static std::map<std::string, std::unique_ptr<TextureData>> c;
    return c;
}

// A 64x64 white shape whose alpha is the coverage given by a signed distance (pixels, <0 inside).
std::unique_ptr<TextureData> shape(const std::function<float(float x, float y)>& dist) {
    auto t = std::make_unique<TextureData>();
    t->width = t->height = 64;
    t->pixels.resize(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Samples at pixel centres with the origin mid-picture: column 0 gives x = -31.5 and
            // column 63 gives +31.5, so shapes come out symmetric.
            const float d = dist(x + 0.5f - 32.f, y + 0.5f - 32.f);
            // A one-pixel soft edge: d = -0.5 is opaque, 0 is half covered, 0.5 is clear.
            const float a = std::clamp(0.5f - d, 0.f, 1.f);
            uint8_t* p = &t->pixels[(y * 64 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::lround(a * 255.f));
        }
    return t;
}

std::unique_ptr<TextureData> builtIn(const std::string& name) {
    if (name.empty()) {
        auto t = std::make_unique<TextureData>();
        t->width = t->height = 1;
        t->pixels = {255, 255, 255, 255};
        return t;
    }
    if (name == "circle") return shape([](float x, float y) { return std::hypot(x, y) - 31.f; });
    // The band is 5 pixels either side of radius 26, so it runs from 21 to 31.
    if (name == "ring") return shape([](float x, float y) { return std::abs(std::hypot(x, y) - 26.f) - 5.f; });
    if (name == "rounded")
        return shape([](float x, float y) {
            // A box reaching 18 from the centre, grown by a corner radius of 13. At (31, 0), qx is
            // 13 and qy is -18, so the distance is 13 + 0 - 13 = 0, the edge.
            const float qx = std::abs(x) - 18.f, qy = std::abs(y) - 18.f;
            return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - 13.f;
        });
    if (name == "glow") {
        // A constant distance of -1 fills the square with opaque white; the loop then replaces
        // only the alpha.
        auto t = shape([](float, float) { return -1.f; });
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float r = std::hypot(x + 0.5f - 32.f, y + 0.5f - 32.f) / 32.f;
                const float a = std::clamp(1.f - r, 0.f, 1.f);
                t->pixels[(y * 64 + x) * 4 + 3] = static_cast<uint8_t>(std::lround(a * a * 255.f));
            }
        return t;
    }
    return nullptr;
}

// Slashes inside a name are allowed, for subfolders. A leading one is refused because joining an
// absolute path would discard the assets directory.
bool safeName(const std::string& n) {
    return !n.empty() && n.find("..") == std::string::npos && n.find('\\') == std::string::npos && n.front() != '/';
}

std::string spriteFile(const std::string& name) { return (Paths::assetsDir() / "sprites" / (name + ".png")).string(); }

// One line per missing name for the whole run, whether it was first met drawing or checking.
void reportMissing(const std::string& name) {
    static std::set<std::string> reported;
    if (reported.insert(name).second)
        Log::line("no sprite named '" + name + "' (assets/sprites/" + name + ".png): drawn plain");
}

std::unique_ptr<TextureData> fromFile(const std::string& name) {
    if (!safeName(name)) return nullptr;
    const std::string file = spriteFile(name);
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels makes stb expand every file to RGBA, so n is not needed for the buffer
    // size.
    stbi_uc* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) return nullptr;
    auto t = std::make_unique<TextureData>();
    t->width = w;
    t->height = h;
    t->pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return t;
}

}  // namespace

const TextureData& Textures::get(const std::string& name) {
    if (name.rfind("#font:", 0) == 0) {
        // Atlases live with the font; a fresh entry each time they are asked for is not needed:
        // the renderer uploads an atlas once per key.
        static TextureData view;
        // `view` is shared by all font names: the next "#font:" request overwrites what an earlier
        // reference shows.
        if (const Font::Atlas* a = Font::findAtlas(name)) {
            view.width = a->width;
            view.height = a->height;
            view.channels = 1;
            view.pixels = a->alpha;
            return view;
        }
        return get("");
    }
    auto& c = cache();
    auto it = c.find(name);
    if (it != c.end()) return *it->second;
    auto t = builtIn(name);
    if (!t) t = makeMaterialTexture(name);
    if (!t) t = fromFile(name);
    if (!t) {
        reportMissing(name);
        t = builtIn("");
    }
    // The white fallback is cached too, so a missing file is not searched for on each draw.
    return *c.emplace(name, std::move(t)).first->second;
}

void Textures::clear() { cache().clear(); }

bool Textures::check(const std::string& name) {
    if (name.empty() || name.rfind("#font:", 0) == 0 || cache().count(name) || builtIn(name)) return true;
    std::error_code ec;
    // The error_code overload answers false on a file system error instead of throwing.
    if (safeName(name) && std::filesystem::is_regular_file(spriteFile(name), ec)) return true;
    reportMissing(name);
    return false;
}

}  // namespace kerb
