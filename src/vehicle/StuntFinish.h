#pragma once
// Whether the stunt track's finish has been reached in this scene run. The finish zone sets it
// (and clears it when it begins); from then on the driving input holds the vehicle at full left
// lock with the handbrake on, whatever the controls send.
namespace kerb {

struct StuntFinish {
    static inline bool isOver = false;
};

}  // namespace kerb
