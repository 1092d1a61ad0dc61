#pragma once
// Keyboard shortcuts for the free-roam HUD buttons, for players at a desk: C cycles the views,
// R resets the vehicle, Escape or P pauses and resumes, N (held) fires the nitro.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/TypeRegistry.h"

namespace kerb {

class FreeModeKeys : public Component {
public:
    ObjectRef skipDialog;  ///< while it is open the keys leave the game alone

    void onFrame() override;
    static void describe(TypeBuilder<FreeModeKeys>& t);
};

/// Shows the points of the vehicle's GetPoints on a label. A run that starts with points carried
/// over (the tutorial's) says so for a few seconds on `carriedNote`, whose "Points" label reads
/// "+N", so the score does not seem to come from nowhere.
class PointsLabel : public Component {
public:
    ObjectRef carriedNote;  ///< optional
    static constexpr double kNoteSeconds = 4.0;  // game seconds

    void onFrame() override;
    static void describe(TypeBuilder<PointsLabel>& t);

private:
    int shown_ = -1;
    bool noted_ = false;
    double noteUntil_ = 0.0;
};

/// Shows how far the finish gate is from the driven vehicle ("GATE 412 m"), so a player who
/// lost the arrow still knows whether they are getting closer.
/// While the arrow's target lies behind the car it reads "TURN BACK 412 m" in orange instead: an
/// arrow seen from behind the car is easy to misread as pointing ahead.
class GateDistanceLabel : public Component {
public:
    ObjectRef gate;
    ObjectRef arrow;  ///< optional: the chase view's arrow (a `FollowTarget`)

    void onFrame() override;
    static void describe(TypeBuilder<GateDistanceLabel>& t);

private:
    int shown_ = -1;
    bool behind_ = false;
    bool colourKept_ = false;
    vec4 colour_{1.f};
};

}  // namespace kerb
