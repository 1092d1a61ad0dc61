#include "world/SpeedMeter.h"

#include <cmath>
#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "state/Keys.h"

namespace kerb {

void SpeedMeter::describe(TypeBuilder<SpeedMeter>& t) {
    t.field("BusSpeed", &SpeedMeter::BusSpeed)
        .field("maxSpeed", &SpeedMeter::maxSpeed)
        .field("maxAngle", &SpeedMeter::maxAngle)
        .field("finalAngle", &SpeedMeter::finalAngle)
        .field("busSpeedText", &SpeedMeter::busSpeedText)
        .field("needle", &SpeedMeter::needle)
        .field("reverseMark", &SpeedMeter::reverseMark);
}

float SpeedMeter::displayedSpeed(float publishedSpeed) { return std::fabs(publishedSpeed) * 3.f; }

std::string SpeedMeter::label(float displayed) {
    // Formatted from the truncated double rather than cast to int, so no stored value can
    // overflow an integer.
    return fmt::format("{:.0f}", std::trunc(double(displayed)) + 0.0);
}

float SpeedMeter::needleAngle(float displayed, float maxSpeed, float maxAngle) {
    return displayed / maxSpeed * maxAngle * 0.5f;
}

bool SpeedMeter::reversing(float publishedSpeed, bool shownNow) {
    return shownNow ? publishedSpeed < kReverseOff : publishedSpeed < kReverseOn;
}

void SpeedMeter::onFrame() {
    float v = keys::BusSpeed.read();
    if (!std::isfinite(v)) {
        if (!warnedBadSpeed_) Log::line("SpeedMeter: BusSpeed is not a number, showing 0");
        warnedBadSpeed_ = true;
        v = 0.f;
    }
    BusSpeed = displayedSpeed(v);
    if (Text* t = busSpeedText.get()) t->text = label(BusSpeed);
    finalAngle = needleAngle(BusSpeed, maxSpeed, maxAngle);
    if (Object* n = needle.get()) n->setLocalEulerAngles(vec3(0.f, 0.f, finalAngle));
    reversing_ = reversing(v, reversing_);
    if (Object* r = reverseMark.get(); r && r->activeSelf() != reversing_) r->setActive(reversing_);
}

}  // namespace kerb
