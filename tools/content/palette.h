#pragma once
// The show's one palette, "dusk": deep ink and indigo, violet, rose, amber, cream, with teal
// and ice as the cool accents. Every picture, surface colour and light draws from it.

#include "tools/content/canvas.h"
#include "tools/content/lws_writer.h"

#include <array>
#include <cstdint>

namespace palette {

constexpr std::uint32_t kInk = 0x0A0B1E;
constexpr std::uint32_t kIndigo = 0x1D1F4F;
constexpr std::uint32_t kViolet = 0x5B3F8F;
constexpr std::uint32_t kRose = 0xE0567E;
constexpr std::uint32_t kAmber = 0xFFB454;
constexpr std::uint32_t kCream = 0xF6EAD2;
constexpr std::uint32_t kTeal = 0x35C4C4;
constexpr std::uint32_t kIce = 0xBFE9FF;

inline Color color(std::uint32_t rgb) { return fromHex(rgb); }
Rgb8 rgb8(std::uint32_t rgb);
std::array<std::uint8_t, 3> bytes(std::uint32_t rgb);

}  // namespace palette
