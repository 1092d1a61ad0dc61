#pragma once
// Gives its object's MeshFilter a vehicle part built in code (VehicleShapes.h), sized by the
// filter's `size`: the body (before anything reads the mesh, so colliders and dents start from
// it), a wheel, or the lenses of the head or tail lamps. List it right after the MeshFilter.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class VehicleModel : public Component {
public:
    /// "body", "wheel", "headlamps" or "taillamps".
    std::string part = "body";
    /// "hatch", "sedan", "pickup", "coupe", "suv" or "wagon", or "any" for one of them chosen by
    /// where the vehicle stands (traffic); lamps take their parent body's.
    std::string style = "hatch";
    /// Body-frame z of the wheel centres (metres) and the height and radius of their arches.
    float frontAxle = 1.3f, rearAxle = -1.3f;
    float archHeight = -0.2f, archRadius = 0.45f;

    void onCreate() override;
    static void describe(TypeBuilder<VehicleModel>& t);
};

/// The lamps of the vehicle it sits on: the tail lamps glow brighter while the brake is on or
/// the vehicle backs up, with a glow of their own; the head lamps stay lit.
class VehicleLights : public Component {
public:
    ObjectRef tailLamps;  ///< carries the tail lamps' MeshRenderer (and LensFlares for the glow)
    vec4 tailColor{0.55f, 0.04f, 0.04f, 1.f};
    vec4 brakeColor{1.f, 0.12f, 0.1f, 1.f};

    void onFrame() override;
    static void describe(TypeBuilder<VehicleLights>& t);

private:
    int shown_ = -1;  // 0 tail, 1 brake: switched only on a change
};

}  // namespace kerb
