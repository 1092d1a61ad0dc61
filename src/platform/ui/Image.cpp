/*
 * Checks and converts field values for an image's partial fill and registers the image's fields.
 * Field writes and setFillAmount() both pass through clampFill(), so they obey the same limits.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace kerb {

namespace {
float clampFill(float v) {
    // NaN is caught first because std::clamp compares with < and would hand it straight back.
    if (std::isnan(v)) {
        Log::line("image fill amount NaN: set to 0");
        return 0.f;
    }
    return std::clamp(v, 0.f, 1.f);
}
// Indexed by the enum's value in both directions, so the order must match FillMethod.
const char* const kFillNames[] = {"none", "horizontal", "vertical", "radial360"};
}  // namespace

std::string FieldTraits<FillAmount>::set(FillAmount& f, const Variant& v, const FieldContext& c) {
    double x = 0;
    auto e = detail::expectNumber(v, c, x);
    if (e.empty()) f.v = clampFill(static_cast<float>(x));
    return e;
}

// Anything but a known name, including a value that is not a string, returns the error text and
// leaves f as it was.
std::string FieldTraits<FillMethod>::set(FillMethod& f, const Variant& v, const FieldContext& c) {
    std::string s;
    if (v.kind == Variant::Kind::String) s = v.s;
    for (int i = 0; i < 4; ++i)
        if (s == kFillNames[i]) {
            f = static_cast<FillMethod>(i);
            return {};
        }
    return "expected \"none\", \"horizontal\", \"vertical\" or \"radial360\", got " + v.describe();
}

Variant FieldTraits<FillMethod>::get(const FillMethod& f) {
    const int i = static_cast<int>(f);
    return Variant::string(i >= 0 && i < 4 ? kFillNames[i] : "none");
}

void Image::setFillAmount(float v) { fill_.v = clampFill(v); }

void Image::describe(TypeBuilder<Image>& t) {
    describeGraphic(t);
    t.field("sprite", &Image::sprite)
        .field("fillMethod", &Image::fillMethod)
        .field("fillAmount", &Image::fill_)
        .field("fill", &Image::fill_)
        .field("fillOrigin", &Image::fillOrigin)
        .field("fillClockwise", &Image::fillClockwise)
        .method("SetFillAmount", &Image::SetFillAmount)
        .method("SetSprite", &Image::SetSprite);
}

}  // namespace kerb
