/*
 * Turns a label's text and style into positioned glyph quads and links the label to scene files.
 * Alignment is converted between its written name and its enum value. Changing a field lays
 * nothing out: the next glyphs call notices the difference and rebuilds.
 */
#include "platform/ui/Text.h"

namespace kerb {

namespace {
// The position of a name is its TextAnchor number for both set and get, so the order matters:
// "MiddleCenter" at index 4 is value 4.
const char* const kAnchorNames[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
}

std::string FieldTraits<TextAnchor>::set(TextAnchor& f, const Variant& v, const FieldContext& c) {
    if (v.kind == Variant::Kind::String)
        for (int i = 0; i < 9; ++i)
            if (v.s == kAnchorNames[i]) {
                f = static_cast<TextAnchor>(i);
                return {};
            }
    return "expected an alignment such as \"UpperLeft\", \"MiddleCenter\" or \"LowerRight\", got " + v.describe();
}

Variant FieldTraits<TextAnchor>::get(const TextAnchor& f) {
    const int i = static_cast<int>(f);
    return Variant::string(i >= 0 && i < 9 ? kAnchorNames[i] : "UpperLeft");
}

const std::string& Text::glyphs(int px, vec2 box, const std::vector<GlyphQuad>*& quads) const {
    Cache& c = cache_;
    quads = &c.quads;
    // Each input of the layout is compared here and stored below; one left out would keep showing
    // old quads after it changed. The key and quads handed out belong to the cache, so the next
    // rebuild overwrites them.
    if (c.px == px && c.box == box && c.text == text && c.alignment == alignment && c.bold == bold && c.wrap == wrap &&
        c.lineSpacing == lineSpacing)
        return c.key;
    c.px = px;
    c.box = box;
    c.text = text;
    c.alignment = alignment;
    c.bold = bold;
    c.wrap = wrap;
    c.lineSpacing = lineSpacing;
    c.quads.clear();
    c.key.clear();
    if (Font* f = Font::get(bold)) c.key = f->layout(text, px, box, alignment, wrap, lineSpacing, c.quads);
    return c.key;
}

void Text::describe(TypeBuilder<Text>& t) {
    describeGraphic(t);
    t.field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("bold", &Text::bold)
        .field("wrap", &Text::wrap)
        .field("lineSpacing", &Text::lineSpacing)
        .method("SetText", &Text::SetText);
}

}  // namespace kerb
