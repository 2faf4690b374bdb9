#pragma once
// Picture encoders: JPEG (libturbojpeg), PNG (libpng) and Truevision TGA in the variants the
// player's reader handles (true colour, colour-mapped and grey, each plain or run-length
// encoded, stored top-down or bottom-up).

#include "tools/content/byte_buffer.h"
#include "tools/content/canvas.h"

#include <string>

// Grey pictures are written as one-channel JPEGs; `quality` 1..100.
Bytes encodeJpeg(const Image8& image, int quality = 90);
// 3- or 4-channel 8-bit PNG without time or text chunks.
Bytes encodePng(const Image8& image);

struct TgaOptions {
    bool runLength = false;
    bool topDown = false;            // descriptor bit 5: the top row is stored first
    std::string id;                  // the optional ID field after the header
    // Run-length packets normally end at each row's end; allowing them to run on into
    // the next row is legal in the original format and some writers do it.
    bool packetsCrossRows = false;
    int colorMapFirstIndex = 0;      // colour-mapped pictures: index of the first stored entry
};

// True colour from a 3- or 4-channel picture (24- or 32-bit), grey from a 1-channel one.
Bytes encodeTga(const Image8& image, const TgaOptions& options);
// Colour-mapped, 8 bits per pixel with 24-bit map entries. Indices must lie at or above
// colorMapFirstIndex and inside the palette.
Bytes encodeTga(const IndexedImage& image, const TgaOptions& options);
