/*
 * Reads the rendered picture back from OpenGL and stores it as a numbered JPEG or as a PNG. A
 * screenshot goes through readBackBufferRgb and encodeJpeg in memory, and only then is a file
 * created, so a failed encode leaves nothing on disk. Both file writers hand their open stream to
 * closeWrittenFile, which removes an incomplete file and keeps errno for the caller's message.
 * Reading back needs a current GL context and a loaded glDispatch.
 */
#include "app/screenshot.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/screen_size.h"
#include "platform/settings.h"

#include <SDL2/SDL_opengl.h>
#include <png.h>
#include <turbojpeg.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

void flipRowsInPlace(std::uint8_t* pixels, int width, int height, int bytesPerPixel) {
    // Rows must be packed without padding; the width is widened first so the product is not
    // computed in int.
    const std::size_t stride = static_cast<std::size_t>(width) * bytesPerPixel;
    // With height 5, rows 0 and 1 trade places with rows 4 and 3, and row 2 is not touched.
    for (int i = 0; i < height / 2; ++i)
        std::swap_ranges(pixels + i * stride, pixels + (i + 1) * stride, pixels + (height - 1 - i) * stride);
}

void readBackBufferRows(std::uint8_t* rgb, int width, int height) {
    // An offscreen target has no back buffer; its one colour buffer is read.
    GLint framebuffer = 0;
    glDispatch.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) glDispatch.readBuffer(GL_BACK);
    // OpenGL's default alignment of 4 would pad rows: at width 5 a row of 15 bytes would take 16,
    // shifting the rows after it and overrunning a buffer sized width × height × 3.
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
    // Starting from null and size 0 makes TurboJPEG allocate the output itself, so the buffer goes
    // back through tjFree once its bytes are copied.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    if (tjCompress2(encoder, rgb, width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_420,
                    std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT) == 0)
        out.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return out;
}

namespace {

ScreenshotOutcome screenshotFailure(const std::string& why) {
    ScreenshotOutcome outcome;
    outcome.message = "the screenshot is not written: " + why;
    outcome.note = "screenshot not written";
    return outcome;
}

}  // namespace

ScreenshotOutcome writeScreenshot(int counter) {
    std::vector<std::uint8_t> rgb = readBackBufferRgb(screenWidth, screenHeight);
    std::vector<std::uint8_t> jpeg = encodeJpeg(rgb.data(), screenWidth, screenHeight, settings.jpegQuality);
    if (jpeg.empty()) return screenshotFailure("the picture cannot be encoded");
    // Only the reported path depends on this lookup. When it fails, the file is still created
    // relative to the working directory and reported by its bare name.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const std::string where = error ? std::string("the working folder") : folder.string();
    // O_EXCL: a number taken meanwhile, by another run too, is passed over rather than replaced.
    constexpr int tries = 100000;
    // The bound is computed in long long because a counter near INT_MAX plus 100000 would overflow
    // int. A negative counter starts at 0.
    for (long long n = std::max(counter, 0); n < std::max(counter, 0) + static_cast<long long>(tries); ++n) {
        const std::string name = "screen" + std::to_string(n) + ".jpg";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name is worth another number; a different error, such as a missing write
        // permission, ends the search at once.
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return screenshotFailure(std::string("cannot write in ") + where + ": " + std::strerror(errno));
        const std::string path = error ? name : (folder / name).string();
        std::FILE* file = ::fdopen(fd, "wb");
        if (!file) {
            // Closing and removing may change errno, so the reason fdopen gave is saved before the
            // empty file is cleaned up.
            const int why = errno;
            ::close(fd);
            std::remove(name.c_str());
            return screenshotFailure("cannot write " + path + ": " + std::strerror(why));
        }
        // The flush runs only after a complete fwrite, so after a short write errno is not
        // overwritten by a second attempt.
        const bool written = std::fwrite(jpeg.data(), 1, jpeg.size(), file) == jpeg.size() && std::fflush(file) == 0;
        if (!closeWrittenFile(file, name, written))
            return screenshotFailure("cannot write " + path + ": " + std::strerror(errno));
        ScreenshotOutcome outcome;
        outcome.written = true;
        outcome.path = path;
        outcome.message = "screenshot written to " + path;
        outcome.note = name + " written";
        return outcome;
    }
    return screenshotFailure("screen" + std::to_string(counter) + ".jpg and the next " + std::to_string(tries - 1) +
                             " names are taken in " + where);
}

namespace {

// The caller says which file failed, and why; libpng's own "Write Error" would only repeat it.
[[noreturn]] void stopWriting(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Encodes into a stream that is already open and leaves closing it to the caller. libpng reports
// an error by calling stopWriting, which jumps back to the setjmp below, where the structs are
// freed and false is returned.
bool writePngInto(std::FILE* file, const std::uint8_t* rgb, int width, int height, int compressionLevel) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &stopWriting, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, so this one check covers both allocations.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Built before setjmp, so a jump back finds the vector alive and the return there destroys it
    // normally.
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A negative level leaves the default untouched; anything above 9 is capped, so 12 becomes 9.
    if (compressionLevel >= 0) png_set_compression_level(png, std::min(compressionLevel, 9));
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // A picture smaller than the stream's buffer reaches the disk only here.
    return std::fflush(file) == 0;
}

}  // namespace

bool closeWrittenFile(std::FILE* file, const std::string& path, bool written) {
    // Saved before fclose, which could overwrite the errno of an earlier failed write.
    int error = errno;
    // A small file reaches the disk only when it is closed, so a full disk shows here.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(path.c_str());
        // Restored last, because remove can change errno as well.
        errno = error;
    }
    return written;
}

bool writePng(const std::string& path, const std::uint8_t* rgb, int width, int height, int compressionLevel) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    return closeWrittenFile(file, path, writePngInto(file, rgb, width, height, compressionLevel));
}
