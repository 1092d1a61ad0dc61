#pragma once
// Plays clips. Scene fields: clip, loop, volume (0..1), pitch (speed factor), playOnAwake,
// mute, ignoreListenerPause. Playback positions advance with the frames' unscaled time whether
// or not a sound device is open, so a headless run knows exactly what is playing; the device,
// when there is one, hears the same mix. A source with playOnAwake starts each time its object
// becomes active and stops when it goes inactive.
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace kerb {

class AudioSource : public Component {
public:
    AudioClip clip;
    bool loop = false;
    float volume = 1.f;
    float pitch = 1.f;
    bool playOnAwake = true;
    bool mute = false;
    /// Keeps playing while the listener is paused (the pause menu's own sounds).
    bool ignoreListenerPause = false;

    /// Starts `clip` from the beginning.
    void play();
    void stop();
    /// Holds the clip where it is; unPause goes on from there.
    void pause();
    void unPause();
    /// Plays `c` once over whatever is playing (clicks), at volume times `volumeScale`.
    void playOneShot(const AudioClip& c, float volumeScale = 1.f);
    /// The main clip is playing (also while held by the listener's pause), or a one-shot is.
    bool isPlaying() const;
    /// Seconds into the main clip.
    float time() const;
    void setTime(float seconds);

    // Registered for bindings and the console.
    void Play() { play(); }
    void Stop() { stop(); }
    void Pause() { pause(); }
    void UnPause() { unPause(); }
    /// Plays the named clip once (see AudioClip).
    void PlayOneShot(std::string clipName);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    static void describe(TypeBuilder<AudioSource>& t);

    // The mixer's side: advances by `seconds` and, with `out`, adds the sound into it (mono,
    // `frames` samples at `rate`).
    void advance(double seconds, float* out, int frames, int rate, float masterVolume);

private:
    struct Voice {
        std::shared_ptr<const ClipSamples> data;
        double pos = 0.0;  // source samples
        float volume = 1.f;
    };
    static bool step(Voice& v, double seconds, float pitch, bool loop, float* out, int frames, int rate, float gain);
    Voice main_;
    bool playing_ = false;
    bool paused_ = false;
    std::vector<Voice> oneShots_;
};

}  // namespace kerb
