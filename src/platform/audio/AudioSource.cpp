/*
 * Plays one main voice and a list of overlapping one-shots per source. Creation registers the
 * source with the listener, whose mix then calls advance() until destruction removes it. Each
 * voice shares ownership of its samples and keeps its own position, so a sound goes on unchanged
 * if the clip field is replaced. Disabling the source stops everything.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

namespace kerb {

void AudioSource::play() {
    // Restarts the main voice even if it was playing; one-shots carry on. An invalid clip leaves
    // the source not playing.
    main_ = Voice{clip.data, 0.0, 1.f};
    playing_ = clip.valid();
    paused_ = false;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    main_.pos = 0.0;
    oneShots_.clear();
}

void AudioSource::pause() {
    if (playing_) paused_ = true;
}

void AudioSource::unPause() { paused_ = false; }

void AudioSource::playOneShot(const AudioClip& c, float volumeScale) {
    if (!c.valid() || !isActiveAndEnabled()) return;
    const float v = std::isfinite(volumeScale) ? std::clamp(volumeScale, 0.f, 1.f) : 0.f;
    // At sixteen voices the oldest is cut off to make room for the new one.
    if (oneShots_.size() >= 16) oneShots_.erase(oneShots_.begin());  // a burst of clicks must not pile up
    oneShots_.push_back(Voice{c.data, 0.0, v});
}

void AudioSource::PlayOneShot(std::string clipName) {
    std::string err;
    AudioClip c = AudioClip::load(clipName, err);
    if (!c.valid()) {
        Log::line("AudioSource.PlayOneShot: " + err);
        return;
    }
    playOneShot(c);
}

bool AudioSource::isPlaying() const { return (playing_ && !paused_) || !oneShots_.empty(); }

float AudioSource::time() const {
    if (!main_.data || main_.data->rate <= 0) return 0.f;
    return static_cast<float>(main_.pos / main_.data->rate);
}

void AudioSource::setTime(float seconds) {
    if (!main_.data) return;
    const double len = static_cast<double>(main_.data->samples.size());
    // The end itself is allowed: from there a looping clip wraps to its start and any other
    // finishes on the next advance.
    main_.pos = std::clamp(static_cast<double>(std::isfinite(seconds) ? seconds : 0.f) * main_.data->rate, 0.0, len);
}

void AudioSource::onCreate() { AudioListener::add(this); }
void AudioSource::onEnable() {
    if (playOnAwake && clip.valid()) play();
}
void AudioSource::onDisable() { stop(); }
void AudioSource::onDestroy() { AudioListener::remove(this); }

bool AudioSource::step(Voice& v, double seconds, float pitch, bool loop, float* out, int frames, int rate, float gain) {
    if (!v.data || v.data->samples.empty()) return false;
    const auto& s = v.data->samples;
    const double len = static_cast<double>(s.size());
    // Source samples per output sample: a 22050 Hz clip mixed at 44100 with pitch 1 moves 0.5 each
    // time, pitch 2 moves 1.
    const double rateRatio = static_cast<double>(v.data->rate) / std::max(1, rate) * pitch;
    if (out && gain > 0.f) {
        double p = v.pos;
        for (int i = 0; i < frames; ++i) {
            if (p >= len) {
                if (!loop) break;
                p = std::fmod(p, len);
            }
            const size_t a = static_cast<size_t>(p);
            // The neighbour to blend with: a loop's last sample blends into its first, otherwise
            // it repeats itself. At position 2.25 the result is three quarters of sample 2 and one
            // quarter of sample 3.
            const size_t b = a + 1 < s.size() ? a + 1 : (loop ? 0 : a);
            const float f = static_cast<float>(p - static_cast<double>(a));
            out[i] += (s[a] + (s[b] - s[a]) * f) * gain * v.volume;
            p += rateRatio;
        }
    }
    // The position moves by time, not by the samples written, so it stays exact when muted,
    // without a buffer, or when the frame count was rounded down.
    v.pos += seconds * v.data->rate * pitch;
    if (v.pos >= len) {
        if (!loop) return false;
        v.pos = std::fmod(v.pos, len);
    }
    return true;
}

void AudioSource::advance(double seconds, float* out, int frames, int rate, float master) {
    // Pitch 0 holds the voices in place, and negative values do the same, so nothing plays
    // backwards.
    const float p = std::isfinite(pitch) ? std::clamp(pitch, 0.f, 4.f) : 1.f;
    const float gain = mute ? 0.f : master * (std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f);
    if (playing_ && !paused_ && !step(main_, seconds, p, loop, out, frames, rate, gain)) {
        playing_ = false;
        main_.pos = 0.0;
    }
    for (size_t i = 0; i < oneShots_.size();) {
        // After an erase the next voice has slid into this index, so it must not move on.
        if (step(oneShots_[i], seconds, p, false, out, frames, rate, gain)) ++i;
        else oneShots_.erase(oneShots_.begin() + static_cast<long>(i));
    }
}

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .field("ignoreListenerPause", &AudioSource::ignoreListenerPause)
        .method("Play", &AudioSource::Play)
        .method("Stop", &AudioSource::Stop)
        .method("Pause", &AudioSource::Pause)
        .method("UnPause", &AudioSource::UnPause)
        .method("PlayOneShot", &AudioSource::PlayOneShot);
}

}  // namespace kerb
