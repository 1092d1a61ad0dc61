/*
 * Applies one unscaled yaw step per frame: 0.3 at 60 frames gives 18 degrees a second.
 */
#include "busmenus/carrotation.h"

namespace kerb {

void carrotation::describe(TypeBuilder<carrotation>& t) { t.field("movingspeed", &carrotation::movingspeed); }

void carrotation::onFrame() { object().rotateLocal(vec3(0.f, movingspeed, 0.f)); }

}  // namespace kerb
