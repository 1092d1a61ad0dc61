#pragma once
// A UI picture: a coloured rectangle, optionally showing a named sprite, optionally filled only
// in part (progress bars, timers). Fields in scene files: color, sprite, fillMethod ("none",
// "horizontal", "vertical", "radial360"), fillAmount (also readable and writable as "fill"),
// fillOrigin, fillClockwise, raycastTarget.
#include <string>

#include "platform/ui/Graphic.h"

namespace kerb {

/// A fraction held within 0..1: writes outside the range are clamped, NaN reads as 0.
struct FillAmount {
    float v = 1.f;
};

template <>
struct FieldTraits<FillAmount> {
    static constexpr bool isReference = false;
    static const char* name() { return "float"; }
    static std::string set(FillAmount& f, const Variant& v, const FieldContext& c);
    static Variant get(const FillAmount& f) { return Variant::number(f.v); }
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

template <>
struct FieldTraits<FillMethod> {
    static constexpr bool isReference = false;
    static const char* name() { return "fillMethod"; }
    static std::string set(FillMethod& f, const Variant& v, const FieldContext& c);
    static Variant get(const FillMethod& f);
};

class Image : public Graphic {
public:
    /// Sprite name: "" (plain colour), a built-in shape ("circle", "ring", "rounded") or a
    /// picture in assets/sprites/NAME.png.
    std::string sprite;
    FillMethod fillMethod = FillMethod::None;
    /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
    /// 2 top, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;

    float fillAmount() const { return fill_.v; }
    /// Clamped to 0..1.
    void setFillAmount(float v);
    void SetFillAmount(float v) { setFillAmount(v); }
    void SetSprite(std::string name) { sprite = std::move(name); }

    static void describe(TypeBuilder<Image>& t);

private:
    FillAmount fill_;
};

}  // namespace kerb
