/*
 * Produces mono float clips at one fixed rate, either read from WAV files through SDL or computed
 * from a SynthSpec. load resolves a name through the cache, then a file, then a built-in preset,
 * and stores what it finds so that later clips of that name share the samples. The field's set
 * accepts null, a name for load, or a map that goes straight to synthesize and bypasses the cache.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/Paths.h"

namespace kerb {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

std::map<std::string, std::shared_ptr<const ClipSamples>>& cache() {
    static std::map<std::string, std::shared_ptr<const ClipSamples>> c;
    return c;
}

// phase counts cycles, and only its fraction f shapes the wave; the triangle goes from -1 at f = 0
// through 0 at 0.25 to 1 at 0.5 and back. Noise ignores phase and advances the caller's state at
// each call. A name not listed here gives a sine.
float wave(const std::string& w, double phase, uint32_t& noise) {
    const double f = phase - std::floor(phase);
    if (w == "square") return f < 0.5 ? 1.f : -1.f;
    if (w == "saw") return static_cast<float>(2.0 * f - 1.0);
    if (w == "triangle") return static_cast<float>(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
    if (w == "noise") {
        noise = noise * 1664525u + 1013904223u;  // fixed seed: the same clip every run
        // The shift leaves 24 bits, 0 to 16777215; dividing by 2^23 and subtracting 1 maps them to
        // -1 up to just below 1.
        return static_cast<float>(noise >> 8) / 8388608.f - 1.f;
    }
    return static_cast<float>(std::sin(kTau * f));
}

bool isWavPath(const std::string& n) { return n.size() > 4 && n.compare(n.size() - 4, 4, ".wav") == 0; }
// Calls front(), so the name must not be empty; load() tests that first.
bool safePath(const std::string& n) { return n.find("..") == std::string::npos && n.front() != '/' && n.find('\\') == std::string::npos; }

}  // namespace

bool SynthSpec::preset(const std::string& name, SynthSpec& s) {
    // Resets every field first, so nothing set earlier in s survives, even when the name turns out
    // to be unknown.
    s = SynthSpec{};
    if (name == "click") {
        s.wave = "noise";
        s.duration = 0.025f;
        s.attack = 0.001f;
        s.release = 0.02f;
        s.volume = 0.6f;
    } else if (name == "tick") {
        s.frequency = 1500.f;
        s.duration = 0.05f;
        s.attack = 0.001f;
        s.release = 0.045f;
    } else if (name == "beep") {
        s.frequency = 880.f;
        s.duration = 0.15f;
    } else if (name == "hum") {
        // A whole number of cycles, so it loops without a click.
        s.wave = "saw";
        s.frequency = 60.f;
        s.duration = 1.f;
        // No fades, because they would be heard as a dip at each repeat. The harmonics, at 120 and
        // 180 Hz, also complete whole cycles in the one second.
        s.attack = 0.f;
        s.release = 0.f;
        s.volume = 0.35f;
        s.harmonics = {0.5f, 0.25f};
    } else if (name == "jingle") {
        s.wave = "triangle";
        s.duration = 0.6f;
        s.notes = {523.25f, 659.25f, 783.99f, 1046.5f};
        s.release = 0.1f;
    } else if (name == "crash") {
        s.wave = "noise";
        s.duration = 0.6f;
        s.attack = 0.002f;
        s.release = 0.55f;
        s.volume = 0.8f;
    } else {
        return false;
    }
    return true;
}

AudioClip AudioClip::synthesize(const SynthSpec& spec, std::string name) {
    auto d = std::make_shared<ClipSamples>();
    d->rate = kRate;
    // A non-finite duration becomes 0, which gives an empty clip; the sample loop then never runs,
    // so its division by duration is not reached.
    const float duration = std::clamp(std::isfinite(spec.duration) ? spec.duration : 0.f, 0.f, 30.f);
    const size_t n = static_cast<size_t>(duration * kRate);
    d->samples.resize(n);
    uint32_t noise = 12345u;
    double phase = 0.0;
    const float vol = std::clamp(std::isfinite(spec.volume) ? spec.volume : 0.f, 0.f, 1.f);
    const float attack = std::max(0.f, spec.attack), release = std::max(0.f, spec.release);
    float norm = 1.f;
    // Dividing by the summed weights keeps the mix within -1 to 1 before the volume applies. The
    // hum has 1 + 0.5 + 0.25 = 1.75.
    for (float h : spec.harmonics) norm += std::abs(h);
    for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kRate;
        float freq = spec.frequency + spec.sweep * t;
        if (!spec.notes.empty()) {
            // Notes share the duration equally. In the jingle, t = 0.2 gives 0.2 / 0.6 * 4 = 1.33,
            // so index 1, 659.25 Hz. The min guards the last index against rounding.
            const size_t k = std::min(spec.notes.size() - 1, static_cast<size_t>(t / duration * static_cast<float>(spec.notes.size())));
            freq = spec.notes[k];
        }
        // Accumulated sample by sample instead of computed from t, so a sweep or a change of note
        // bends the wave without a jump in phase.
        phase += std::max(0.f, freq) / kRate;
        float v = wave(spec.wave, phase, noise);
        // The fundamental is already in v, so the first entry is the second harmonic, hence h + 2.
        for (size_t h = 0; h < spec.harmonics.size(); ++h) v += spec.harmonics[h] * wave(spec.wave, phase * static_cast<double>(h + 2), noise);
        float env = 1.f;
        if (attack > 0.f && t < attack) env = t / attack;
        // Taking the smaller of the two ramps lets attack and release overlap in a clip shorter
        // than their sum.
        if (release > 0.f && duration - t < release) env = std::min(env, (duration - t) / release);
        d->samples[i] = v / norm * env * vol;
    }
    AudioClip c;
    c.name = std::move(name);
    c.data = std::move(d);
    return c;
}

AudioClip AudioClip::loadWav(const std::string& path, std::string& error) {
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) {
        error = "cannot read sound file " + path + ": " + SDL_GetError();
        return {};
    }
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, kRate) < 0) {
        SDL_FreeWAV(buf);
        error = "cannot convert sound file " + path + ": " + SDL_GetError();
        return {};
    }
    // SDL converts in place and may need up to len_mult times the input size along the way, so the
    // buffer is made that large beforehand.
    std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::copy(buf, buf + len, work.begin());
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        error = "cannot convert sound file " + path + ": " + SDL_GetError();
        return {};
    }
    // When the file already has the target format no conversion runs, len_cvt is not filled in,
    // and the original length applies.
    const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
    auto d = std::make_shared<ClipSamples>();
    d->rate = kRate;
    d->samples.resize(bytes / sizeof(float));
    std::memcpy(d->samples.data(), work.data(), d->samples.size() * sizeof(float));
    AudioClip c;
    c.name = path;
    c.data = std::move(d);
    return c;
}

AudioClip AudioClip::load(const std::string& name, std::string& error) {
    error.clear();
    if (name.empty() || !safePath(name)) {
        error = "expected a clip name or a .wav path under assets/, got \"" + name + "\"";
        return {};
    }
    auto& c = cache();
    // The key is the name exactly as asked for. Failed loads are not stored, so a later call tries
    // again.
    if (auto it = c.find(name); it != c.end()) {
        AudioClip clip;
        clip.name = name;
        clip.data = it->second;
        return clip;
    }
    AudioClip clip;
    if (isWavPath(name)) {
        clip = loadWav((Paths::assetsDir() / name).string(), error);
    } else {
        const auto shipped = Paths::assetsDir() / "sounds" / (name + ".wav");
        SynthSpec spec;
        // Opened only to see whether the file exists. A shipped file comes before the preset of
        // the same name, so adding sounds/beep.wav replaces the built-in beep.
        if (SDL_RWops* f = SDL_RWFromFile(shipped.string().c_str(), "rb")) {
            SDL_RWclose(f);
            clip = loadWav(shipped.string(), error);
        } else if (SynthSpec::preset(name, spec)) {
            clip = synthesize(spec, name);
        } else {
            error = "no sound named '" + name + "' (built in: click, tick, beep, hum, jingle, crash; or assets/sounds/" + name + ".wav)";
        }
    }
    if (!clip.valid()) return {};
    clip.name = name;
    c[name] = clip.data;
    return clip;
}

std::string FieldTraits<AudioClip>::set(AudioClip& f, const Variant& v, const FieldContext& ctx) {
    if (v.kind == Variant::Kind::Null) {
        f = AudioClip{};
        return {};
    }
    if (v.kind == Variant::Kind::String) {
        std::string err;
        AudioClip c = AudioClip::load(v.s, err);
        if (!c.valid()) return err;
        f = std::move(c);
        return {};
    }
    if (v.kind != Variant::Kind::Map) return std::string("expected a clip name or a synthesis description, got ") + Variant::kindName(v.kind);
    SynthSpec s;
    // Applied before the other keys, wherever it stands in the map, so that they adjust the preset
    // instead of being reset by it.
    if (const Variant* p = v.find("preset")) {
        if (p->kind != Variant::Kind::String || !SynthSpec::preset(p->s, s)) return "preset: unknown sound " + p->describe();
    }
    for (const auto& [k, val] : v.map) {
        double x = 0;
        std::string e;
        if (k == "preset") continue;
        if (k == "wave") {
            e = detail::expectString(val, ctx, s.wave);
            if (e.empty() && s.wave != "sine" && s.wave != "square" && s.wave != "saw" && s.wave != "triangle" && s.wave != "noise")
                e = "expected sine, square, saw, triangle or noise";
        } else if (k == "notes" || k == "harmonics") {
            std::vector<float>& out = k == "notes" ? s.notes : s.harmonics;
            e = FieldTraits<std::vector<float>>::set(out, val, ctx);
        } else {
            float* target = k == "frequency" ? &s.frequency : k == "duration" ? &s.duration : k == "volume" ? &s.volume
                          : k == "attack" ? &s.attack : k == "release" ? &s.release : k == "sweep" ? &s.sweep : nullptr;
            if (!target) return "unknown key '" + k + "' of a synthesised clip";
            e = detail::expectNumber(val, ctx, x);
            if (e.empty()) *target = static_cast<float>(x);
        }
        if (!e.empty()) return k + ": " + e;
    }
    // Written as a negated comparison so that NaN is turned down too.
    if (!(s.duration > 0.f) || s.duration > 30.f) return "duration: expected 0 to 30 seconds";
    const Variant* p = v.find("preset");
    // The clip keeps the preset's name even when other keys changed its sound; without a preset it
    // is called "synth".
    f = AudioClip::synthesize(s, p && p->kind == Variant::Kind::String ? p->s : "synth");
    return {};
}

}  // namespace kerb
