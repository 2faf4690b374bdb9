#pragma once
// The browser's sound player (see platform/audio.h): Web Audio, started by the page on the
// viewer's first click or key. Nothing is decoded beyond longestPlayMs.

#include "platform/audio.h"

#include <cstdint>
#include <memory>

class Clock;

std::unique_ptr<Audio> createWebAudio(const Clock& clock, std::uint32_t longestPlayMs = UINT32_MAX);
