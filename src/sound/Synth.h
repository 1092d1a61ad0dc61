#pragma once
// The game's sounds, synthesised at start-up (no recordings ship): an engine in two layers
// (cruise and load) built on a 60 Hz firing rate so a source's pitch is rpm / 1800, tyre squeal,
// impacts in three strengths, the nitro's roar, chimes and tones, and the menu music. Loops hold
// a whole number of cycles of everything in them, so they repeat without a click.
#include <memory>

#include "platform/audio/AudioClip.h"

namespace kerb::sound {

inline constexpr float kEngineBaseRpm = 1800.f;  // the rpm a pitch of 1 stands for

enum class Impact { Light, Medium, Heavy };

AudioClip engineLoop(bool underLoad);
AudioClip tyreSqueal();
AudioClip impact(Impact strength);
AudioClip nitroRoar();
/// Two rising bell notes: a checkpoint passed.
AudioClip checkpointChime();
/// The countdown's beep for a number, and the higher, longer one for "GO!".
AudioClip countdownBeep(bool go);
/// A rush of air: a pickup taken.
AudioClip pickupWhoosh();
/// Eight seconds of music at 120 beats a minute (four bars of a minor-key progression) that loops.
AudioClip menuMusic();

/// The clips are made once and shared.
const AudioClip& cached(AudioClip (*make)());

}  // namespace kerb::sound
