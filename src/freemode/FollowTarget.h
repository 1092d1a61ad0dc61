#pragma once
// Keeps its object (an arrow) turned toward the level's active end point, tagged "EndPoint".
// Career routes reveal their end point only after the last checkpoint, so while the arrow has
// none it keeps looking for one, and its `visual` is shown only while it points somewhere.
//
// An arrow riding in front of a chase camera is seen almost edge-on, where "ahead" and "behind"
// look alike. With a `tilt` it leans its face toward the camera it rides on (its parent) by that
// many degrees, keeping its heading: pointing ahead its tip rises away from the camera, pointing
// back it dips toward it, pointing sideways it lies level and leans back.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class FollowTarget : public Component {
public:
    ObjectRef target;  ///< the end point pointed at
    ObjectRef visual;  ///< optional: the arrow's look, hidden while there is no end point
    float tilt = 0.f;  ///< degrees its face leans toward its parent (0: points straight at the target)

    static constexpr double kSearchPeriod = 0.25;  // seconds of real time between searches

    void onBegin() override;
    /// Late, after the camera it rides on has moved: turned before, it pointed from where the
    /// camera stood a frame ago (at a scene's start, from the camera's scene pose).
    void onLateFrame() override;

    static void describe(TypeBuilder<FollowTarget>& t);

    /// The rotation that points +z along the flat way `toTarget`, with the face (+y) leaning by
    /// `tiltDeg` toward the flat way `toViewer`. Either way may have a height; it is ignored.
    static quat tiltedToward(vec3 toTarget, vec3 toViewer, float tiltDeg);

private:
    void search();
    double nextSearch_ = 0.0;
};

}  // namespace kerb
