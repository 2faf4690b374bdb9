#pragma once
// F11 screenshots ("screen0.jpg", "screen1.jpg", ...) and the headless snapshots (PNG).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Swaps row i with row height − 1 − i; the middle row of an odd height stays in place.
void flipRowsInPlace(std::uint8_t* pixels, int width, int height, int bytesPerPixel);

// The back buffer of the current context as RGB rows into `rgb` (width × height × 3 bytes),
// bottom row first as OpenGL keeps them.
void readBackBufferRows(std::uint8_t* rgb, int width, int height);

// The back buffer of the current context as RGB rows, top row first.
std::vector<std::uint8_t> readBackBufferRgb(int width, int height);

// JPEG with 4:2:0 chroma subsampling at the given quality; empty on failure.
std::vector<std::uint8_t> encodeJpeg(const std::uint8_t* rgb, int width, int height, int quality);

// Where an F11 screenshot went, or why it could not be written: `message` for standard
// error, `note` short enough for the window's title.
struct ScreenshotOutcome {
    bool written = false;
    std::string path;  // the file written
    std::string message;
    std::string note;
};

// Writes the current back buffer (screenWidth × screenHeight) to the first "screen<N>.jpg"
// from N = `counter` on that does not exist yet in the working directory: the screenshots of
// an earlier run, or any other file of that name, are never replaced.
ScreenshotOutcome writeScreenshot(int counter);

// 8-bit RGB PNG, top row first, at zlib's compression level 0-9 (-1: zlib's default).
// False when the file cannot be written, with errno telling why (when the system said); no
// part of the file is left then.
bool writePng(const std::string& path, const std::uint8_t* rgb, int width, int height, int compressionLevel = -1);

// Closes `file`, which holds what was written to `path`; when writing (`written` false) or
// closing failed, removes the file, so no empty or cut file passes for a whole one, and
// returns false with errno telling the first failure.
bool closeWrittenFile(std::FILE* file, const std::string& path, bool written);
