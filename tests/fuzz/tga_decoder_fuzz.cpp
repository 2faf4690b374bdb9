// Any bytes as a TGA file: the decoder returns a picture or nothing, never touching memory
// outside its buffers; a decoded picture also goes through the conversions of texture building.

#include "texture/picture_loader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    std::unique_ptr<Image> image = decodeTga(source);
    if (image) {
        image->toRgba();
        image->resizeSquare(0, 64);
        image->toLuminance();
    }
    return 0;
}
