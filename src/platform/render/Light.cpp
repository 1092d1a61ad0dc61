/*
 * Describes the directional light and the scene environment to the type builder, pairing each
 * field's name with its member pointer.
 */
#include "platform/render/Light.h"

namespace kerb {

void Light::describe(TypeBuilder<Light>& t) { t.field("color", &Light::color).field("intensity", &Light::intensity); }

void Environment::describe(TypeBuilder<Environment>& t) {
    // A member added to the class is not described until it gets its own entry in this chain.
    t.field("skyColor", &Environment::skyColor)
        .field("ambientColor", &Environment::ambientColor)
        .field("fog", &Environment::fog)
        .field("fogColor", &Environment::fogColor)
        .field("fogStart", &Environment::fogStart)
        .field("fogEnd", &Environment::fogEnd)
        .field("sky", &Environment::sky);
}

}  // namespace kerb
