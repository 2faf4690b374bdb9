/*
 * Sums the level word's two 16-bit halves and scales them: 128 and 64 give 0.75.
 */
#include "platform/music_level.h"

#include "platform/audio.h"

float musicLevel() {
    if (!audio) return 0.0f;
    const std::uint32_t v = audio->channelLevel(musicStream);
    return static_cast<float>((v & 0xFFFFu) + (v >> 16)) * 0.00390625f;
}
