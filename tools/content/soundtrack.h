#pragma once
// The soundtrack "quorvel.mp3": an original piece in D minor at 120 beats per minute,
// synthesised in code and laid out on the show's section boundaries.

#include "tools/content/byte_buffer.h"
#include "tools/content/synth.h"

constexpr double kSoundtrackSeconds = 253.0;
constexpr std::size_t kSoundtrackFrames = static_cast<std::size_t>(kSoundtrackSeconds * kSampleRate);

// The mixed piece, exactly kSoundtrackFrames long, peaks below full scale; silent from
// 246 s on, when the player releases the audio.
StereoBuffer renderSoundtrack();

Bytes encodeSoundtrack(const StereoBuffer& music);
