#pragma once
// Coarser copies of detailed meshes for drawing them small (far cars and their wheels): a
// software rasteriser pays for every triangle, and a 2,000-triangle body 40 pixels long is
// mostly triangles smaller than a pixel.
#include <memory>

#include "platform/core/Mesh.h"

namespace kerb {

/// `mesh` with its vertices merged on a grid of `cells` cells along its longest side: vertices
/// in one cell whose normals face alike and that read the same part of the picture become one
/// (their mean), and triangles that fold to a line or repeat another are dropped. The bounds are
/// the original's. Null when that would keep more than three quarters of the triangles.
std::shared_ptr<Mesh> coarseMesh(const Mesh& mesh, int cells);

}  // namespace kerb
