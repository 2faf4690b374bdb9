#include "texture/mip_chain.h"

#include <cstddef>

void halveMipLevel(std::uint8_t* pixels, int edge) {
    const int half = edge / 2;
    const std::size_t stride = static_cast<std::size_t>(edge) * 4;
    // Texel (i, j) of the new level is written at or before the first byte of its source
    // block, which no later texel reads, so the buffer can be shared.
    for (int i = 0; i < half; ++i)
        for (int j = 0; j < half; ++j) {
            const std::uint8_t* a = pixels + 2 * i * stride + 2 * j * 4;
            const std::uint8_t* b = a + stride;
            std::uint8_t* d = pixels + (static_cast<std::size_t>(i) * half + j) * 4;
            for (int k = 0; k < 4; ++k) d[k] = static_cast<std::uint8_t>((a[k] + a[k + 4] + b[k] + b[k + 4]) >> 2);
        }
}
