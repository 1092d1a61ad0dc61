#pragma once
// Sound clips: mono samples in memory, shared by every source that plays them. A clip comes
// from a WAV file under assets/ (read with SDL, converted to the mixer's format) or is
// synthesised from a few parameters, so the game needs no recorded sounds for its clicks,
// ticks, jingles and engine hum. Scene files name a clip in one of three ways:
//     "click"                        assets/sounds/click.wav if the game ships one, else the
//                                    built-in sound of that name (click, tick, beep, hum,
//                                    jingle, crash)
//     "sounds/door.wav"              a WAV file under assets/
//     {"preset": "tick", "frequency": 1200, "duration": 0.04}
//     {"wave": "square", "frequency": 440, "duration": 0.3, "notes": [523, 659, 784]}
// Synthesis keys: preset, wave (sine, square, saw, triangle, noise), frequency (Hz),
// duration (s), volume (0..1), attack and release (s), sweep (Hz per second), notes (Hz, played
// one after another across the duration), harmonics (relative loudness of overtones).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace kerb {

struct ClipSamples {
    std::vector<float> samples;  // mono, -1..1
    int rate = 44100;            // samples per second
};

struct SynthSpec {
    std::string wave = "sine";
    float frequency = 440.f;
    float duration = 0.2f;
    float volume = 0.7f;
    float attack = 0.005f;
    float release = 0.05f;
    float sweep = 0.f;
    std::vector<float> notes;
    std::vector<float> harmonics;

    /// A built-in sound's parameters; false for an unknown name.
    static bool preset(const std::string& name, SynthSpec& out);
};

class AudioClip {
public:
    AudioClip() = default;
    /// How the clip was named (for messages and the console).
    std::string name;
    std::shared_ptr<const ClipSamples> data;

    bool valid() const { return data && !data->samples.empty(); }
    /// Seconds.
    float length() const { return valid() ? static_cast<float>(data->samples.size()) / static_cast<float>(data->rate) : 0.f; }

    /// A clip by name (see above); an invalid clip and `error` set when it cannot be had.
    static AudioClip load(const std::string& name, std::string& error);
    static AudioClip synthesize(const SynthSpec& spec, std::string name = "synth");
    /// Reads a WAV file; an invalid clip and `error` set on failure.
    static AudioClip loadWav(const std::string& path, std::string& error);
};

template <>
struct FieldTraits<AudioClip> {
    static constexpr bool isReference = false;
    static const char* name() { return "audioClip"; }
    static std::string set(AudioClip& f, const Variant& v, const FieldContext& c);
    static Variant get(const AudioClip& f) { return f.valid() ? Variant::string(f.name) : Variant(); }
};

}  // namespace kerb
