#pragma once
// Gives its object's MeshFilter the head of a guidance arrow built in code: a solid wedge in the
// x-z plane, `size.x` wide at its base (z = 0), `size.z` long to its tip at +z, `size.y` thick.
// A flat V of boxes reads the same pointing ahead or back; a solid head with a base does not.
// List it right after the MeshFilter.
#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

struct Mesh;

class ArrowModel : public Component {
public:
    void onCreate() override;
    static void describe(TypeBuilder<ArrowModel>&) {}
};

/// The head's mesh: flat-shaded, faces wound so cross(b - a, c - a) points out.
std::shared_ptr<Mesh> makeArrowHead(vec3 size);

}  // namespace kerb
