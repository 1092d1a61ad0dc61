#pragma once
// Walks its object along a path of waypoint objects while enabled, at a steady speed, turning to
// face the way it goes. The path is `waypoints`, or when that is empty the children of `path`.
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace kerb {

class WaypointMover : public Component {
public:
    std::vector<ObjectRef> waypoints;
    ObjectRef path;
    float speed = 1.5f;          // m/s
    float turnSpeed = 360.f;     // degrees per second toward the way it goes
    float reachDistance = 0.05f; // metres: a waypoint this close counts as reached
    bool loop = false;           // start over after the last waypoint
    bool faceDirection = true;

    /// Index of the waypoint being walked to.
    int currentIndex() const { return index_; }
    /// True once the last waypoint was reached (never while looping).
    bool reachedEnd() const { return reachedEnd_; }
    /// Starts the walk again from the first waypoint.
    void restart();

    void onFrame() override;
    static void describe(TypeBuilder<WaypointMover>& t);

private:
    Object* waypointAt(int i) const;
    int pointCount() const;
    int index_ = 0;
    bool reachedEnd_ = false;
};

}  // namespace kerb
