#include "app/screenshot.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/screen_size.h"
#include "platform/settings.h"

#include <SDL2/SDL_opengl.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

void flipRowsInPlace(std::uint8_t* pixels, int width, int height, int bytesPerPixel) {
    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(pixels + i * stride, pixels + (i + 1) * stride, pixels + (height - 1 - i) * stride);
}

void readBackBufferRows(std::uint8_t* rgb, int width, int height) {
    // An offscreen target has no back buffer; its one colour buffer is read.
    GLint framebuffer = 0;
    glDispatch.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) glDispatch.readBuffer(GL_BACK);
    glDispatch.pixelStorei(GL_PACK_ALIGNMENT, 1);
    glDispatch.readPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

std::vector<std::uint8_t> readBackBufferRgb(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    readBackBufferRows(rgb.data(), width, height);
    flipRowsInPlace(rgb.data(), width, height, 3);
    return rgb;
}

std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgb, int width, int height, int quality) {
    std::vector<std::uint8_t> out;
    tjhandle encoder = tjInitCompress();
    if (!encoder) return out;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder, rgb, width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                    std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT) == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

void writeScreenshot(int counter) {
    std::vector<std::uint8_t> rgb = readBackBufferRgb(screenWidth, screenHeight);
    std::vector<std::uint8_t> jpeg = encodeJpeg(rgb.data(), screenWidth, screenHeight, settings.jpegQuality);
    if (jpeg.empty()) return;
    char name[32];
    std::snprintf(name, sizeof name, "screen%d.jpg", counter);
    if (std::FILE* f = std::fopen(name, "wb")) {
        std::fwrite(jpeg.data(), 1, jpeg.size(), f);
        std::fclose(f);
    }
}

namespace {

// The caller says which file failed, and why; libpng's own "Write Error" would only repeat it.
[[noreturn]] void stopWriting(png_structp png, png_const_charp) { png_longjmp(png, 1); }

bool writePngInto(std::FILE* file, const std::uint8_t* rgb, int width, int height, int compressionLevel) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &stopWriting, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (compressionLevel >= 0) png_set_compression_level(png, std::min(compressionLevel, 9));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // A picture smaller than the stream's buffer reaches the disk only here.
    return std::fflush(file) == 0;
}

}  // namespace

bool closeWrittenFile(std::FILE* file, const std::string& path, bool written) {
    int error = errno;
    // A small file reaches the disk only when it is closed, so a full disk shows here.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(path.c_str());
        errno = error;
    }
    return written;
}

bool writePng(const std::string& path, const std::uint8_t* rgb, int width, int height, int compressionLevel) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    return closeWrittenFile(file, path, writePngInto(file, rgb, width, height, compressionLevel));
}
