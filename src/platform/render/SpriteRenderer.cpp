/*
 * Lists the sprite's three settings by name for the type registry.
 */
#include "platform/render/SpriteRenderer.h"

namespace kerb {

void SpriteRenderer::describe(TypeBuilder<SpriteRenderer>& t) {
    t.field("sprite", &SpriteRenderer::sprite).field("color", &SpriteRenderer::color).field("size", &SpriteRenderer::size);
}

}  // namespace kerb
