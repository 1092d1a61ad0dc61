#include "world/StartCover.h"

#include "platform/core/Object.h"

namespace kerb {

void StartCover::onBegin() { object().setActive(false); }

}  // namespace kerb
