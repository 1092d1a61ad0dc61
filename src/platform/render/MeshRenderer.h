#pragma once
// Draws its object's MeshFilter mesh, lit by the scene's directional light, in one colour.
// Switch it off with setEnabled(false). Changes to the mesh (a new Mesh::version) are uploaded
// before the next frame is drawn.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class MeshRenderer : public Component {
public:
    vec4 color{0.8f, 0.8f, 0.8f, 1.f};  // RGBA, 0..1
    /// Drawn at full colour, without light or shade (lamps, markers).
    bool unlit = false;

    void SetColor(std::string hex);
    static void describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace kerb
