/*
 * Turns UTF-8 text into positioned glyph quads over an alpha atlas made for one pixel size. A face
 * loads its font bytes once, atlas() rasterises them when a size is first asked for, and layout()
 * breaks the text into lines and emits quads that refer to that atlas by key. A process-wide index
 * maps keys to atlases owned by the faces, so findAtlas() sees only sizes that atlas() has already
 * built.
 */
#include "platform/ui/Font.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Paths.h"

namespace kerb {

namespace {
// Record n holds character 32 + n, so codes 32 to 255 exist. layout() indexes the records
// unchecked and relies on codepoints() keeping to this range.
constexpr int kFirstChar = 32;
constexpr int kCharCount = 224;  // printable ASCII and Latin-1

// An empty file counts as a failure, which lets get() go on to its next path.
bool readAll(const std::filesystem::path& p, std::vector<uint8_t>& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

std::map<std::string, Font::Atlas*>& atlasIndex() {
    static std::map<std::string, Font::Atlas*> m;
    return m;
}

// Decodes UTF-8; anything outside the atlas becomes '?'.
std::vector<int> codepoints(const std::string& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int cp = '?', len = 1;
        if (c < 0x80) cp = c;
        else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            // For example é is C3 A9: 3 << 6 gives 192 and the low six bits of A9 add 41, making
            // 233.
            cp = ((c & 0x1F) << 6) | (s[i + 1] & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0) len = 3, cp = '?';
        else if ((c & 0xF8) == 0xF0) len = 4, cp = '?';
        // Steps over the whole sequence, so a three-byte € gives one '?' instead of three.
        i += static_cast<size_t>(len);
        // A newline passes through as the line-break mark; layout() has to consume it before any
        // glyph lookup.
        if (cp != '\n' && (cp < kFirstChar || cp >= kFirstChar + kCharCount)) cp = cp == '\t' ? ' ' : '?';
        out.push_back(cp);
    }
    return out;
}
}  // namespace

// Faces live until the program ends; the index of their atlases is never cleaned up.
Font::~Font() = default;

Font* Font::get(bool bold) {
    static std::unique_ptr<Font> faces[2];
    static bool tried[2] = {false, false};
    const int i = bold ? 1 : 0;
    if (!tried[i]) {
        // Set before the attempt, so a missing font is searched for and logged once per face;
        // later calls just return nullptr.
        tried[i] = true;
        const std::string file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
        auto f = std::unique_ptr<Font>(new Font());
        f->face_ = bold ? "bold" : "regular";
        if (readAll(Paths::assetsDir() / "fonts" / file, f->data_) ||
            readAll(std::filesystem::path("/usr/share/fonts/truetype/dejavu") / file, f->data_)) {
            stbtt_fontinfo info;
            // This only tests that the bytes are a usable font: info is dropped, and atlas() makes
            // its own from data_.
            if (stbtt_InitFont(&info, f->data_.data(), stbtt_GetFontOffsetForIndex(f->data_.data(), 0))) faces[i] = std::move(f);
        }
        if (!faces[i]) Log::line("no font found (" + file + "): labels are not drawn");
    }
    return faces[i].get();
}

const Font::Atlas* Font::atlas(int px) {
    // Clamping comes before the search, so requests for 250 and 200 share one atlas.
    px = std::clamp(px, 4, 200);
    for (auto& a : atlases_)
        if (a->px == px) return a.get();
    auto a = std::make_unique<Atlas>();
    a->px = px;
    a->key = "#font:" + face_ + ":" + std::to_string(px);
    a->packed.resize(sizeof(stbtt_packedchar) * kCharCount);
    auto* chars = reinterpret_cast<stbtt_packedchar*>(a->packed.data());
    // Tries squares of 128, 256 and so on up to 4096, stopping at the first that holds every
    // glyph. Each try needs a freshly zeroed bitmap of the new size.
    for (int side = 128; side <= 4096; side *= 2) {
        a->width = a->height = side;
        a->alpha.assign(static_cast<size_t>(side) * side, 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, a->alpha.data(), side, side, 0, 1, nullptr)) continue;
        const int ok = stbtt_PackFontRange(&pc, data_.data(), 0, static_cast<float>(px), kFirstChar, kCharCount, chars);
        stbtt_PackEnd(&pc);
        if (ok) break;
    }
    stbtt_fontinfo info;
    stbtt_InitFont(&info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0));
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    // The packer scales a positive size by this same rule, so the metrics match the glyphs.
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(px));
    a->ascent = asc * scale;
    a->descent = desc * scale;
    a->lineGap = gap * scale;
    // Must precede the move below, which empties a. The raw pointer stays valid when atlases_
    // grows, because each atlas has its own allocation.
    atlasIndex()[a->key] = a.get();
    atlases_.push_back(std::move(a));
    return atlases_.back().get();
}

const Font::Atlas* Font::findAtlas(const std::string& key) {
    auto it = atlasIndex().find(key);
    return it == atlasIndex().end() ? nullptr : it->second;
}

std::string Font::layout(const std::string& utf8, int px, vec2 box, TextAnchor align, bool wrap, float lineSpacing,
                         std::vector<GlyphQuad>& out) {
    out.clear();
    const Atlas* a = atlas(px);
    const auto* chars = reinterpret_cast<const stbtt_packedchar*>(a->packed.data());
    const auto advance = [&](int cp) { return chars[cp - kFirstChar].xadvance; };

    // Break into lines of codepoints.
    std::vector<std::vector<int>> lines(1);
    float width = 0.f;
    const std::vector<int> cps = codepoints(utf8);
    for (size_t i = 0; i < cps.size(); ++i) {
        const int cp = cps[i];
        if (cp == '\n') {
            lines.emplace_back();
            width = 0.f;
            continue;
        }
        if (wrap && cp != ' ' && (i == 0 || cps[i - 1] == ' ' || cps[i - 1] == '\n') && !lines.back().empty()) {
            // At the start of a word: move it down when it would not fit on this line.
            float word = 0.f;
            for (size_t j = i; j < cps.size() && cps[j] != ' ' && cps[j] != '\n'; ++j) word += advance(cps[j]);
            // With box.x 100, width 70 and a word of 40, 110 overflows and the word moves down. A
            // word wider than the box stays on a line of its own. Trailing blanks are dropped so
            // they don't shift centred or right-aligned text.
            if (width + word > box.x && width > 0.f) {
                while (!lines.back().empty() && lines.back().back() == ' ') lines.back().pop_back();
                lines.emplace_back();
                width = 0.f;
            }
        }
        if (cp == ' ' && lines.back().empty() && lines.size() > 1 && wrap) continue;  // no leading blank after a wrap
        lines.back().push_back(cp);
        width += advance(cp);
    }

    // descent is negative below the baseline, hence the subtraction: 15 - (-4) + 0 gives 19, or
    // 28.5 at spacing 1.5.
    const float lineH = (a->ascent - a->descent + a->lineGap) * (std::isfinite(lineSpacing) ? lineSpacing : 1.f);
    const float textH = a->ascent - a->descent + lineH * static_cast<float>(lines.size() - 1);
    // Relies on the enum's order, three columns per row: MiddleRight is 5, so col 2 and row 1.
    const int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
    const float top = row == 0 ? 0.f : row == 1 ? (box.y - textH) * 0.5f : box.y - textH;  // pixels down from the box top
    for (size_t li = 0; li < lines.size(); ++li) {
        float w = 0.f;
        for (int cp : lines[li]) w += advance(cp);
        float x = col == 0 ? 0.f : col == 1 ? (box.x - w) * 0.5f : box.x - w;
        x = std::floor(x + 0.5f);
        float y = std::floor(top + a->ascent + lineH * static_cast<float>(li) + 0.5f);
        for (int cp : lines[li]) {
            stbtt_aligned_quad q;
            // Moves x on by the glyph's advance, even for blanks, which are skipped only
            // afterwards.
            stbtt_GetPackedQuad(chars, a->width, a->height, cp - kFirstChar, &x, &y, &q, 1);
            if (q.x1 <= q.x0) continue;  // blanks
            // Flips from y down to y up: in a box 30 high, a glyph spanning 5 to 20 becomes 10 to
            // 25. The t coordinates swap along with it, keeping the glyph upright.
            out.push_back({{q.x0, box.y - q.y1}, {q.x1, box.y - q.y0}, {q.s0, q.t1}, {q.s1, q.t0}});
        }
    }
    return a->key;
}

}  // namespace kerb
