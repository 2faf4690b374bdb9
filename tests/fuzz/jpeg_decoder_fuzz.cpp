// Any bytes as a JPEG file, decoded from memory as the archive hands it over.

#include "texture/picture_loader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<Image> image = decodeJpeg(data, size);
    if (image) {
        image->toRgba();
        image->resizeSquare(0, 64);
    }
    return 0;
}
