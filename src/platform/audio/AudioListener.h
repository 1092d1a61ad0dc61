#pragma once
// The listener: the global pause and volume, and the sound device. Every frame, last, the audio
// module advances every source by the frame's unscaled time and, when a device is open, queues
// the mix. Without a sound card the device simply does not open and the game plays silently.
#include <vector>

namespace kerb {

class AudioSource;

class AudioListener {
public:
    /// Holds every source (except those that ignore the listener's pause) where it is.
    /// Once a frame, after the frame's hooks: advances the sources by the unscaled frame time
    /// and queues the mix on the device.
    static void update();
    /// A fresh run (tests): not paused, nothing carried over.
    static void reset();
    static void setPause(bool paused);
    static bool pause();
    /// Master volume, 0..1.
    static void setVolume(float v);
    static float volume();

    /// Opens the default sound device; false (and one log line) when there is none.
    static bool openDevice();
    static void closeDevice();
    static bool deviceOpen();

    /// Mixes `seconds` of every live source into `out` (mono, `rate` per second), advancing
    /// them; used by the frame and by tests. `out` may be null to advance without mixing.
    static void mix(double seconds, std::vector<float>* out, int rate);

    // Sources register themselves.
    static void add(AudioSource* s);
    static void remove(AudioSource* s);
};

}  // namespace kerb
