#pragma once
// A short MP3 made in the test: a 440 Hz tone, left at half and right at a quarter of full
// scale, 44.1 kHz stereo, 192 kbit/s, with its gapless tag.

#include <cstdint>
#include <vector>

std::vector<std::uint8_t> encodeTestMp3(int frames);
