#pragma once
// Frame time shared by the whole engine. A headless run feeds a fixed delta, so every clock here
// is the sum of the deltas the loop was given, and runs repeat exactly.

namespace kerb {

class Time {
public:
    /// Scaled delta of the current frame, seconds.
    static float delta() { return inStep_ ? fixedDelta_ : delta_; }
    /// Unscaled delta of the current frame, seconds.
    static float unscaledDelta() { return unscaledDelta_; }
    /// Fixed physics step, seconds (default 0.02).
    static float fixedDelta() { return fixedDelta_; }
    static void setFixedDelta(float s) { fixedDelta_ = s > 0.f ? s : 0.02f; }
    /// Multiplier of scaled time; 0 pauses waits, scheduled calls and physics.
    static float timeScale() { return timeScale_; }
    static void setTimeScale(float s) { timeScale_ = s < 0.f ? 0.f : s; }
    /// Scaled seconds since the run began.
    static double time() { return time_; }
    /// Unscaled seconds since the run began (real time in a window, summed deltas headless).
    static double realtime() { return realtime_; }
    /// Frames run so far.
    static long long frameCount() { return frames_; }
    /// Resets every clock (tests and a fresh run).
    static void reset();
    /// Advances the clocks by one frame of `unscaledDt` seconds; called by the world only.
    static void advance(float unscaledDt);
    /// Inside a fixed step delta() reads as the fixed step; set by the world only.
    static void setInFixedStep(bool in) { inStep_ = in; }

private:
    static inline float delta_ = 0.f;
    static inline float unscaledDelta_ = 0.f;
    static inline float fixedDelta_ = 0.02f;
    static inline float timeScale_ = 1.f;
    static inline double time_ = 0.0;
    static inline double realtime_ = 0.0;
    static inline long long frames_ = 0;
    static inline bool inStep_ = false;
};

}  // namespace kerb
