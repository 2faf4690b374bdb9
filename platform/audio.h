#pragma once
// The soundtrack player: an MP3 decoded from memory and played through the sound device.
//
// The calls keep the meaning the frame driver and the effects rely on: init and start the
// output, create a stream from a buffer in memory, play it, read its output level, free
// everything. The level is the peak of the samples most recently played (about 20 ms),
// left channel in the low 16 bits and right in the high 16 bits, each on a scale where
// full scale is 128. Where no sound device opens, the stream still "plays" on the clock
// given at construction, so the level follows the music at the current position.
//
// A stream has a position, which moves only while it plays: pause holds it (the level
// stays that of the held position, so a paused picture does not change), play without
// restart goes on from it, and setPosition moves it, playing or not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class Clock;

using AudioStream = std::uint32_t;  // 0 is no stream

// Decoded PCM: interleaved 16-bit stereo.
struct Pcm {
    int rate = 44100;
    std::vector<std::int16_t> samples;  // left, right, left, right, ...
    std::size_t frames() const { return samples.size() / 2; }
    // What the decoder found wrong with a file it still gave sound from, or null: "cut
    // short" when it ended before the length its header gives, "damaged" when the decoder
    // stopped on an error.
    const char* problem = nullptr;
    // The seconds of music the header promised (cut short only).
    double promisedSeconds = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    virtual bool init(int frequency) = 0;
    virtual bool start() = 0;
    // Decodes the MP3 in the buffer, which the caller may free once this returns; 0 when it
    // holds no playable audio. Sound from a damaged file (Pcm::problem) plays as far as it
    // goes, after a message naming the damage.
    virtual AudioStream createStreamFromMemory(const std::uint8_t* data, std::size_t size) = 0;
    // A player that takes sound decoded elsewhere (decodeMp3 with longestFrames) lets the
    // decoding run on another thread while the show loads; the others are given the MP3.
    virtual bool takesPcm() const { return false; }
    // The stream of decoded sound; 0 when it is empty or the player does not take it.
    virtual AudioStream createStreamFromPcm(Pcm pcm) { return 0; }
    // The most output frames a stream keeps: nothing after them is ever heard.
    virtual std::size_t longestFrames() const { return SIZE_MAX; }
    // With restart the stream starts again from its beginning; otherwise it goes on from
    // its position (a new stream's is its beginning).
    virtual bool play(AudioStream stream, bool restart) = 0;
    // Stops the output of the stream and holds its position; false when it cannot.
    virtual bool pause(AudioStream stream) { return false; }
    // Moves the stream to `ms` from its beginning; past its end it plays silence.
    virtual bool setPosition(AudioStream stream, std::uint32_t ms) { return false; }
    // 0 for an unknown stream, and once everything is freed.
    virtual std::uint32_t channelLevel(AudioStream stream) = 0;
    // Stops the output and forgets every stream; freeing twice does nothing.
    virtual void free() = 0;
};

// Decodes an MP3 file held in memory to 16-bit stereo at 44100 Hz (gapless, so a tagged
// file decodes to its exact length), stopping after maxFrames output frames: a small file
// at a low bit rate can hold hours. Empty on failure; what decoded from a file that is cut
// short or damaged, with its problem set.
Pcm decodeMp3(const std::uint8_t* data, std::size_t size, std::size_t maxFrames = SIZE_MAX);

// The level word of the frames just before `frame` (a window of about 20 ms).
std::uint32_t peakLevel(const Pcm& pcm, std::size_t frame);

enum class AudioOutput {
    Device,  // play through the sound device; without one, run silently on the clock
    Silent,  // never open a device: the headless modes
};

// A stream is decoded as it is created, but never beyond longestPlayMs: nothing is ever
// heard after that.
std::unique_ptr<Audio> createSdlAudio(const Clock& clock, AudioOutput output,
                                      std::uint32_t longestPlayMs = UINT32_MAX);

// The player of the running program, and the soundtrack's stream, read by the effects.
extern Audio* audio;
extern AudioStream musicStream;
