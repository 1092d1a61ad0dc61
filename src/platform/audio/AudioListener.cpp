/*
 * Keeps the list of registered sources and the single sound device in one shared state, and turns
 * each frame's time into samples. The frame update calls the mix, which has each eligible source
 * move on and add itself to a buffer, then queues that buffer on the device. Without a device the
 * mix still runs with no buffer, so playback positions move the same way.
 */
#include "platform/audio/AudioListener.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace kerb {

namespace {

constexpr int kDeviceRate = 44100;

struct State {
    std::vector<AudioSource*> sources;
    bool paused = false;
    float volume = 1.f;
    SDL_AudioDeviceID device = 0;
    // At 44100 per second, 0.016 s is 705.6 samples: 705 are mixed and 0.6 waits here. The next
    // such frame makes 706.2, so 706 are mixed. Without it the output would slowly fall behind the
    // clock.
    double carry = 0.0;  // fraction of a sample not yet mixed
    std::vector<float> buffer;
};
State& st() {
    static State s;
    return s;
}


}  // namespace

// Advances every source by the frame's unscaled time and feeds the device.
void AudioListener::update() {
    const double dt = Time::unscaledDelta();
    if (dt <= 0.0) return;
    State& s = st();
    if (!s.device) {
        mix(dt, nullptr, kDeviceRate);
        return;
    }
    mix(dt, &s.buffer, kDeviceRate);
    // Stay a little ahead of the device; when far ahead (a fast offscreen run) drop the chunk
    // rather than let the queue grow.
    const Uint32 queued = SDL_GetQueuedAudioSize(s.device);
    // The limit is 44100 bytes, 11025 float samples or a quarter of a second. The sources have
    // already advanced, so a dropped chunk is skipped sound, not delayed sound.
    if (queued < kDeviceRate * sizeof(float) / 4)
        SDL_QueueAudio(s.device, s.buffer.data(), static_cast<Uint32>(s.buffer.size() * sizeof(float)));
}

void AudioListener::reset() {
    st().paused = false;
    st().carry = 0.0;
}

void AudioListener::setPause(bool p) { st().paused = p; }
bool AudioListener::pause() { return st().paused; }
// A NaN or infinite volume becomes silence, since clamping would let NaN through into every
// sample.
void AudioListener::setVolume(float v) { st().volume = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }
float AudioListener::volume() { return st().volume; }

bool AudioListener::openDevice() {
    State& s = st();
    if (s.device) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::line(std::string("no sound: ") + SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    // No callback is set, which is what lets update() queue samples. Allowing no changes makes SDL
    // convert from this format itself.
    s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!s.device) {
        Log::line(std::string("no sound device (") + SDL_GetError() + "): playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_PauseAudioDevice(s.device, 0);
    return true;
}

void AudioListener::closeDevice() {
    State& s = st();
    if (!s.device) return;
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioListener::deviceOpen() { return st().device != 0; }

void AudioListener::mix(double seconds, std::vector<float>* out, int rate) {
    State& s = st();
    const double exact = seconds * rate + s.carry;
    const int frames = static_cast<int>(std::floor(exact));
    s.carry = exact - frames;
    if (out) out->assign(static_cast<size_t>(frames), 0.f);
    float* buf = out ? out->data() : nullptr;
    // A source may be destroyed by nothing here, but copy anyway: hooks never run inside.
    const std::vector<AudioSource*> sources = s.sources;
    for (AudioSource* src : sources) {
        if (!src->isActiveAndEnabled()) continue;
        // A skipped source keeps its position, one-shots included.
        if (s.paused && !src->ignoreListenerPause) continue;
        src->advance(seconds, buf, frames, rate, s.volume);
    }
    if (buf)
        for (float& x : *out) x = std::clamp(x, -1.f, 1.f);
}

void AudioListener::add(AudioSource* s) {
    auto& v = st().sources;
    // A source listed twice would advance twice in each mix.
    if (std::find(v.begin(), v.end(), s) == v.end()) v.push_back(s);
}

void AudioListener::remove(AudioSource* s) {
    auto& v = st().sources;
    v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

}  // namespace kerb
