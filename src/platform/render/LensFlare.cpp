/*
 * Describes the glow's colour, brightness and size to the type builder by name.
 */
#include "platform/render/LensFlare.h"

namespace kerb {

void LensFlare::describe(TypeBuilder<LensFlare>& t) {
    t.field("color", &LensFlare::color).field("brightness", &LensFlare::brightness).field("size", &LensFlare::size);
}

}  // namespace kerb
