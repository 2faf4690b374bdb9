#pragma once
// The soundtrack "quorvel.mp3": an original piece in D minor at 120 beats per minute,
// synthesised in code and laid out on the show's section boundaries.

#include "tools/content/byte_buffer.h"
#include "tools/content/synth.h"

#include <functional>

constexpr double kSoundtrackSeconds = 253.0;
constexpr std::size_t kSoundtrackFrames = static_cast<std::size_t>(kSoundtrackSeconds * kSampleRate);

// The mixed piece, exactly kSoundtrackFrames long, peaking just below full scale; silent
// from 246 s on, when the player releases the audio. The finished samples are handed to
// `sink` in order, slice by slice, while later ones are still being made; `keep`, when
// given, receives the whole piece at the end.
void renderSoundtrack(const std::function<void(const float* left, const float* right, std::size_t frames)>& sink,
                      StereoBuffer* keep);
StereoBuffer renderSoundtrack();

Bytes encodeSoundtrack(const StereoBuffer& music);
// The MP3 file, encoded while the piece is synthesised.
Bytes buildSoundtrackMp3();
