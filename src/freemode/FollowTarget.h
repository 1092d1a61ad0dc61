#pragma once
// Keeps its object (an arrow) turned toward the level's active end point, tagged "EndPoint".
// Career routes reveal their end point only after the last checkpoint, so while the arrow has
// none it keeps looking for one, and its `visual` is shown only while it points somewhere.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class FollowTarget : public Component {
public:
    ObjectRef target;  ///< the end point pointed at
    ObjectRef visual;  ///< optional: the arrow's look, hidden while there is no end point

    static constexpr double kSearchPeriod = 0.25;  // seconds of real time between searches

    void onBegin() override;
    void onFrame() override;

    static void describe(TypeBuilder<FollowTarget>& t);

private:
    void search();
    double nextSearch_ = 0.0;
};

}  // namespace kerb
