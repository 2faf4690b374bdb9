// Any bytes as a PNG file: libpng's errors end in "nothing", without leaks or stray reads.

#include "texture/picture_loader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    std::unique_ptr<Image> image = decodePng(source);
    if (image) {
        image->toRgba();
        image->resizeSquare(0, 64);
    }
    return 0;
}
