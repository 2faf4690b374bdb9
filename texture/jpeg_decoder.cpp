// JPEG through libjpeg-turbo's TurboJPEG interface, from the file's bytes in memory.

#include "texture/picture_loader.h"

#include "platform/archive.h"

#include <turbojpeg.h>

#include <memory>

namespace {

struct TjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

}  // namespace

std::unique_ptr<Image> decodeJpeg(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size == 0 || size > 0x7fffffff) return nullptr;
    std::unique_ptr<void, TjDeleter> decoder(tjInitDecompress());
    if (!decoder) return nullptr;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(decoder.get(), bytes, static_cast<unsigned long>(size), &width, &height, &subsampling,
                            &colorspace) != 0)
        return nullptr;
    // CMYK and YCCK pictures have no RGB conversion here; they are refused like any other failure.
    if (width <= 0 || height <= 0 || colorspace == TJCS_CMYK || colorspace == TJCS_YCCK) return nullptr;
    if (static_cast<std::size_t>(width) * height > kMaxPicturePixels) return nullptr;

    auto image = std::make_unique<Image>();
    image->format = PixelFormat::Rgb8;
    image->width = width;
    image->height = height;
    image->pixels.resize(static_cast<std::size_t>(width) * height * 3);
    // Any trouble, even a warning about corrupt data, discards the whole picture.
    if (tjDecompress2(decoder.get(), bytes, static_cast<unsigned long>(size), image->pixels.data(), width, 0, height,
                      TJPF_RGB, TJFLAG_STOPONWARNING) != 0)
        return nullptr;
    return image;
}

std::unique_ptr<Image> loadJpeg(const char* fileName) {
    int handle = -1;
    const std::uint8_t* bytes = nullptr;
    if (!archive || !fileName || archive->openWhole(fileName, &handle, &bytes) != 0) return nullptr;
    auto image = decodeJpeg(bytes, static_cast<std::size_t>(archive->size(handle)));
    archive->close(handle);
    return image;
}
