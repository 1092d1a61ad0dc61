#pragma once
// Vehicle models built in code: a body lofted through cross-sections along its length (paint,
// glass, trim and grille in one closed mesh, dense enough to dent), wheels with spokes that
// show them turning, and the lenses of the head and tail lamps. Six styles with their own
// silhouettes. Meshes use the "vehicle" picture's cells for their parts (MaterialTextures.h).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Mesh.h"

namespace kerb {

/// The side view of a body, as fractions of its half length t (-1 rear .. 1 front) and heights
/// in metres from the body's origin.
struct BodyStyle {
    float bottom = -0.3f;     // underside
    float belt = 0.22f;       // bonnet and waist line
    float roof = 0.85f;
    float nose = 0.08f;       // top of the front end
    float tail = 0.2f;        // top of the rear end
    float screenBase = 0.38f; // where the windscreen meets the bonnet
    float roofFront = 0.1f;   // where it meets the roof
    float roofRear = -0.42f;  // where the roof ends
    float rearBase = -0.62f;  // where the rear window meets the boot (or the bed)
    float cabinWidth = 0.8f;  // roof width as a share of the body's
    float plan = 6.f;         // squareness of the corners seen from above (2 round .. 10 square)
    bool bed = false;         // an open load bed behind the cab (dark)

    /// A style by name: "hatch", "sedan", "pickup", "coupe", "suv", "wagon"; false for
    /// another name (the hatch is given).
    static bool named(const std::string& name, BodyStyle& out);
};

/// Where the body clears its wheels (vehicle prefab frame, metres from the body's origin).
struct WheelArches {
    std::vector<float> z{1.3f, -1.3f};
    float centreY = -0.2f;
    float radius = 0.45f;
};

/// A closed body `size.x` wide and `size.z` long, in `style`.
std::shared_ptr<Mesh> makeVehicleBody(const BodyStyle& style, vec3 size, const WheelArches& arches);
/// A wheel along the x axis: `size.x` (= size.z) across, `size.y` wide, with five spokes.
std::shared_ptr<Mesh> makeVehicleWheel(vec3 size);
/// The two lenses of the front (`front` true) or rear lamps, on the surface of that body.
std::shared_ptr<Mesh> makeVehicleLamps(const BodyStyle& style, vec3 size, bool front);

}  // namespace kerb
