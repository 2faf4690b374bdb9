/*
 * Splits packed 0xRRGGBB colours into red, green and blue, as ints or bytes.
 */
#include "tools/content/palette.h"

namespace palette {

Rgb8 rgb8(std::uint32_t rgb) {
    return {static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)};
}

std::array<std::uint8_t, 3> bytes(std::uint32_t rgb) {
    // Each cast keeps just the low eight bits, so no mask is needed.
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)};
}

}  // namespace palette
