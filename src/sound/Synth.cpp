/*
 * Computes the game's sound effects and music sample by sample from sines, triangles and filtered
 * noise. Each public generator fills a mono float buffer at the shared rate, scales it to a chosen
 * peak and hands it to `clip`, which wraps it with its name. Because scaling comes last, the gains
 * inside a generator set only the balance between its layers, not the final loudness. Noise seeds
 * are fixed, so a generator gives the same clip on each run. `cached` sits in front of the
 * generators and keeps one finished clip per function.
 */
#include "sound/Synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace kerb::sound {

namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.28318530718f;

// A linear congruential generator whose arithmetic wraps modulo 2^32. The upper 24 bits, which a
// float holds exactly, are scaled to the range from -1 up to, but not including, 1.
struct Noise {
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 8388608.f - 1.f;
    }
};

AudioClip clip(std::vector<float> samples, const char* name) {
    auto d = std::make_shared<ClipSamples>();
    d->rate = kRate;
    d->samples = std::move(samples);
    AudioClip c;
    c.name = name;
    c.data = std::move(d);
    return c;
}

// Scales to a peak of `peak`.
void normalise(std::vector<float>& s, float peak) {
    // A silent or empty buffer has a peak of 0 and is left as it is, which avoids dividing by
    // zero.
    float m = 0.f;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m > 0.f)
        for (float& v : s) v *= peak / m;
}

// Low-passed noise that wraps: the filter runs over the buffer twice, so the state at the loop
// point is the one the buffer ends with.
std::vector<float> loopedNoise(size_t n, float cutoffHz, uint32_t seed) {
    std::vector<float> raw(n);
    Noise r{seed};
    for (float& v : raw) v = r.next();
    // The coefficient of a one-pole low-pass filter: at 900 Hz it is about 0.12, so each output
    // moves 12% of the way to the new raw sample. A lower cutoff gives a smaller step and a duller
    // noise.
    const float a = 1.f - std::exp(-kTau * cutoffHz / kRate);
    std::vector<float> out(n);
    float y = 0.f;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            y += a * (raw[i] - y);
            out[i] = y;
        }
    return out;
}

// Rises in a straight line to 1 at `attack` seconds, then falls to about 37% for every further
// `decay` seconds. With 0.004 and 0.16, t = 0.002 gives 0.5 and t = 0.164 gives 0.37.
float envelope(float t, float attack, float decay) { return t < attack ? t / attack : std::exp(-(t - attack) / decay); }

}  // namespace

AudioClip engineLoop(bool underLoad) {
    const size_t n = kRate;  // one second: 60 firing cycles
    std::vector<float> s(n);
    const std::vector<float> rumble = loopedNoise(n, underLoad ? 900.f : 300.f, underLoad ? 7u : 3u);
    const int harmonics = underLoad ? 16 : 9;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float v = 0.f;
        for (int k = 1; k <= harmonics; ++k) {
            // The smaller exponent under load keeps the upper harmonics strong: the 16th still has
            // amplitude 0.125, where the cruise exponent would leave it about 0.036.
            const float amp = 1.f / std::pow(static_cast<float>(k), underLoad ? 0.75f : 1.2f);
            // The phase offset grows with the square of k, which staggers the harmonics so that
            // their crests do not pile up into one spike. Frequencies must stay whole numbers of
            // hertz for the one-second loop to close.
            v += amp * std::sin(kTau * 60.f * k * t + 0.7f * k * k);
        }
        v += 0.6f * std::sin(kTau * 30.f * t);  // the half-order beat of uneven firing
        // Each firing a burst of combustion noise.
        const float cycle = std::fmod(t * 60.f, 1.f);
        // Climbs over the first 6% of the cycle, then decays to about 0.0025 by its end, so the
        // next burst starts from near silence without a step.
        const float burst = std::min(cycle / 0.06f, 1.f) * std::exp(-cycle * 6.f);
        v += rumble[i] * (underLoad ? 5.f : 2.5f) * burst;
        s[i] = v;
    }
    normalise(s, 0.6f);
    return clip(std::move(s), underLoad ? "engine-load" : "engine");
}

AudioClip tyreSqueal() {
    const size_t n = kRate;
    std::vector<float> s(n);
    const std::vector<float> hiss = loopedNoise(n, 3000.f, 11u);
    double phase = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // 1040 Hz wobbling at 7 and 13 Hz: whole cycles in the second, so the phase wraps.
        const float f = 1040.f + 60.f * std::sin(kTau * 7.f * t) + 25.f * std::sin(kTau * 13.f * t);
        // The frequency changes with every sample, so the phase is summed in cycles rather than
        // computed as f * t. Dropping the whole cycles keeps the sine's argument small, where a
        // float is still precise.
        phase += f / kRate;
        const float p = static_cast<float>(phase - std::floor(phase));
        s[i] = std::sin(kTau * p) + 0.35f * std::sin(2.f * kTau * p) + 0.15f * std::sin(3.f * kTau * p) + 1.2f * hiss[i];
    }
    normalise(s, 0.5f);
    return clip(std::move(s), "squeal");
}

AudioClip impact(Impact strength) {
    // One strength factor drives length, brightness, mix and peak together: light hits last 0.375
    // s, medium 0.55 s and heavy 0.75 s. It also picks the noise seed, so the three do not share
    // one noise pattern.
    const float k = strength == Impact::Light ? 0.25f : strength == Impact::Medium ? 0.6f : 1.f;
    const float dur = 0.25f + 0.5f * k;
    const size_t n = static_cast<size_t>(dur * kRate);
    std::vector<float> s(n);
    Noise r{static_cast<uint32_t>(101 + k * 10)};
    float lp = 0.f;
    const float a = 1.f - std::exp(-kTau * (700.f + 3500.f * k) / kRate);
    double thump = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The thump's pitch drops from 145 Hz towards 35 Hz as the exponential dies away; like the
        // squeal, it sums its phase in cycles.
        thump += (110.f * std::exp(-t * 8.f) + 35.f) / kRate;
        const float body = std::sin(kTau * static_cast<float>(thump)) * envelope(t, 0.002f, 0.09f + 0.1f * k);
        lp += a * (r.next() - lp);
        const float crunch = lp * envelope(t, 0.001f, 0.05f + 0.15f * k) * (0.6f + k);
        // Sheet metal rings at partials that are not harmonics of each other.
        float ring = 0.f;
        for (float f : {420.f, 1130.f, 2270.f, 3410.f}) ring += std::sin(kTau * f * t) * std::exp(-t * (9.f + f / 600.f));
        // Harder hits shift the balance from thump to metal: the body's weight falls from 1.1 to
        // 0.8 while the ring's rises from about 0.09 to 0.35.
        s[i] = body * (1.2f - 0.4f * k) + crunch * 2.5f + ring * 0.35f * k;
    }
    // Ends the clip at exactly zero, so that cutting off the ringing partials leaves no step after
    // the last sample.
    s.back() = 0.f;
    normalise(s, 0.5f + 0.4f * k);
    return clip(std::move(s), strength == Impact::Light ? "impact-light" : strength == Impact::Medium ? "impact" : "impact-heavy");
}

AudioClip nitroRoar() {
    const size_t n = kRate;
    std::vector<float> s(n);
    const std::vector<float> low = loopedNoise(n, 400.f, 21u), high = loopedNoise(n, 5000.f, 23u);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // Both noise layers wrap and 45 Hz fits the second in whole cycles, so the sum loops as
        // well.
        s[i] = 2.5f * low[i] + 0.8f * high[i] + 0.3f * std::sin(kTau * 45.f * t);
    }
    normalise(s, 0.5f);
    return clip(std::move(s), "nitro");
}

namespace {

std::vector<float> bells(const std::vector<std::pair<float, float>>& notes, float length, float decay) {
    std::vector<float> s(static_cast<size_t>(length * kRate));
    for (const auto& [start, f] : notes)
        for (size_t i = static_cast<size_t>(start * kRate); i < s.size(); ++i) {
            const float t = static_cast<float>(i) / kRate - start;
            const float e = envelope(t, 0.004f, decay);
            s[i] += e * (std::sin(kTau * f * t) + 0.3f * std::sin(kTau * 2.f * f * t) + 0.12f * std::sin(kTau * 3.01f * f * t));
        }
    // Fades the last 2000 samples, about 45 ms, down to zero, since the exponential decay alone
    // never gets there.
    const size_t fade = std::min<size_t>(s.size(), 2000);
    for (size_t i = 0; i < fade; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / fade;
    return s;
}

}  // namespace

AudioClip checkpointChime() {
    auto s = bells({{0.f, 987.77f}, {0.09f, 1318.5f}}, 0.6f, 0.16f);
    normalise(s, 0.55f);
    return clip(std::move(s), "checkpoint");
}

AudioClip countdownBeep(bool go) {
    // The "go" tone is exactly one octave above the number's beep.
    auto s = bells({{0.f, go ? 1318.5f : 659.25f}}, go ? 0.7f : 0.3f, go ? 0.3f : 0.08f);
    normalise(s, 0.55f);
    return clip(std::move(s), go ? "countdown-go" : "countdown");
}

AudioClip pickupWhoosh() {
    const size_t n = static_cast<size_t>(0.45f * kRate);
    std::vector<float> s(n);
    Noise r{31u};
    float lp = 0.f;
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        // The cutoff sweeps from 500 to 6500 Hz over the clip, so the filter coefficient has to be
        // worked out again for each sample.
        const float a = 1.f - std::exp(-kTau * (500.f + 6000.f * t / 0.45f) / kRate);
        lp += a * (r.next() - lp);
        // Half a sine wave over the length makes the sound swell and die away, near zero at both
        // ends.
        s[i] = lp * std::sin(3.14159f * t / 0.45f);
    }
    normalise(s, 0.45f);
    return clip(std::move(s), "whoosh");
}

AudioClip menuMusic() {
    constexpr float kBeat = 0.5f;  // 120 beats a minute
    constexpr int kBars = 4;
    const size_t n = static_cast<size_t>(kBars * 4 * kBeat * kRate);
    std::vector<float> s(n, 0.f);
    // Equal temperament with note 69 at 440 Hz: twelve steps down, note 57 is 220 Hz.
    auto hz = [](int midi) { return 440.f * std::pow(2.f, static_cast<float>(midi - 69) / 12.f); };
    // Am, F, C, G: root notes and the chord tones above them.
    const int roots[kBars] = {57, 53, 48, 55};
    const int chords[kBars][3] = {{69, 72, 76}, {65, 69, 72}, {64, 67, 72}, {62, 67, 71}};
    // Mixes one note into the buffer, passing the voice its time since the note began. The end is
    // clamped to the buffer, so a note reaching past the last bar cannot write outside it.
    auto add = [&](float start, float length, auto&& voice) {
        const size_t a = static_cast<size_t>(start * kRate), b = std::min(n, static_cast<size_t>((start + length) * kRate));
        for (size_t i = a; i < b; ++i) {
            const float t = static_cast<float>(i - a) / kRate;
            // Every note ends inside its length, so nothing spills over the loop point.
            const float tail = std::min(1.f, (length - t) / 0.03f);
            s[i] += voice(t) * tail;
        }
    };
    Noise r{77u};
    for (int bar = 0; bar < kBars; ++bar) {
        const float t0 = static_cast<float>(bar) * 4.f * kBeat;
        // A soft pad: the chord on detuned triangles.
        for (int note : chords[bar])
            add(t0, 4.f * kBeat, [f = hz(note)](float t) {
                const float e = std::min(1.f, t / 0.25f) * 0.09f;
                // The second triangle runs 0.4% sharp, so the pair beats slowly: 440 Hz against
                // 441.76 Hz gives 1.76 beats a second.
                const float p1 = std::fmod(f * t, 1.f), p2 = std::fmod(f * 1.004f * t, 1.f);
                return e * ((4.f * std::abs(p1 - 0.5f) - 1.f) + (4.f * std::abs(p2 - 0.5f) - 1.f));
            });
        for (int beat = 0; beat < 4; ++beat) {
            const float tb = t0 + static_cast<float>(beat) * kBeat;
            // Bass on the beat.
            add(tb, kBeat * 0.9f, [f = hz(roots[bar] - 12)](float t) { return 0.35f * std::sin(kTau * f * t) * std::exp(-t * 3.f); });
            // Kick on one and three, a hat on every off-beat.
            if (beat % 2 == 0)
                add(tb, 0.25f, [](float t) { return 0.6f * std::sin(kTau * (50.f * t + 60.f * (1.f - std::exp(-t * 30.f)) / 30.f)) * std::exp(-t * 14.f); });
            // The generator is captured by reference, so each hat carries on the noise sequence
            // instead of repeating the same burst.
            add(tb + kBeat * 0.5f, 0.06f, [&r](float t) { return 0.12f * r.next() * std::exp(-t * 60.f); });
            // An arpeggio in eighths.
            for (int half = 0; half < 2; ++half) {
                // Steps through the three chord tones in turn, eight eighths to the bar: 0, 1, 2,
                // 0, 1, 2, 0, 1. The last one is raised an octave, so in the first bar it is 72 +
                // 12 = 84.
                const int note = chords[bar][(beat * 2 + half) % 3] + 12 * (half == 1 && beat == 3);
                add(tb + kBeat * 0.5f * half, kBeat * 0.45f,
                    [f = hz(note)](float t) { return 0.16f * std::sin(kTau * f * t) * std::exp(-t * 7.f); });
            }
        }
    }
    normalise(s, 0.5f);
    return clip(std::move(s), "menu-music");
}

// The function pointer is the key, so a generator with an argument needs a captureless lambda that
// fixes it. The first call pays for the synthesis; later ones only look up the clip. A std::map
// does not move its entries, so returned references stay valid as more clips are added.
const AudioClip& cached(AudioClip (*make)()) {
    static std::map<AudioClip (*)(), AudioClip> made;
    auto it = made.find(make);
    if (it == made.end()) it = made.emplace(make, make()).first;
    return it->second;
}

}  // namespace kerb::sound
