/*
 * Enters the render components in the type registry, each under a text name, so that they can be
 * looked up by it. A component left out of this list is not registered here.
 */
#include "platform/render/Module.h"

#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/LensFlare.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Spinner.h"
#include "platform/render/SpriteRenderer.h"

namespace kerb::render {

void registerTypes(TypeRegistry& types) {
    types.add<Camera>("Camera");
    types.add<LensFlare>("LensFlare");
    types.add<Light>("Light");
    types.add<Environment>("Environment");
    types.add<MeshRenderer>("MeshRenderer");
    types.add<Spinner>("Spinner");
    types.add<SpriteRenderer>("SpriteRenderer");
}

}  // namespace kerb::render
