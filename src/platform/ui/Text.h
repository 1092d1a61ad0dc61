#pragma once
// A UI label. Fields in scene files: text, color, fontSize (canvas units), alignment
// ("UpperLeft" ... "MiddleCenter" ... "LowerRight"), bold, wrap, lineSpacing, raycastTarget
// (off by default, so a label never steals a click from the button it sits on).
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"

namespace kerb {

template <>
struct FieldTraits<TextAnchor> {
    static constexpr bool isReference = false;
    static const char* name() { return "alignment"; }
    static std::string set(TextAnchor& f, const Variant& v, const FieldContext& c);
    static Variant get(const TextAnchor& f);
};

class Text : public Graphic {
public:
    Text() {
        color = vec4(0.196f, 0.196f, 0.196f, 1.f);
        raycastTarget = false;
    }
    std::string text;
    int fontSize = 14;  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool bold = false;
    bool wrap = true;
    float lineSpacing = 1.f;

    void SetText(std::string s) { text = std::move(s); }

    /// Glyph quads for a box of `boxPixels` at `pixelSize`, cached until something changes.
    /// Returns the atlas key, or empty without a font.
    const std::string& glyphs(int pixelSize, vec2 boxPixels, const std::vector<GlyphQuad>*& quads) const;

    static void describe(TypeBuilder<Text>& t);

private:
    struct Cache {
        std::string text, key;
        int px = -1;
        vec2 box{-1.f};
        TextAnchor alignment{};
        bool bold = false, wrap = false;
        float lineSpacing = 0.f;
        std::vector<GlyphQuad> quads;
    };
    mutable Cache cache_;
};

}  // namespace kerb
