#pragma once
// Reading pictures from the archive. Every loader returns null when the file is missing,
// malformed or of a kind it does not handle. loadPicture and loadPictureByExtension name a
// file that opened but did not decode among the archive's unreadable files; nothing is
// printed here.

#include "texture/image.h"
#include "texture/picture_source.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// fileKind: 0 by extension ("tga"/"TGA", "png"/"PNG", "jpg"/"JPG" after a '.', or a name
// ending in "jpeg"/"JPEG"; case-sensitive), 1 PNG, 2 JPEG, 3 TGA, anything else nothing.
std::unique_ptr<Image> loadPicture(const char* fileName, int fileKind);
// Only the three-letter extensions; a name ending in "jpeg" gives nothing.
std::unique_ptr<Image> loadPictureByExtension(const char* fileName);

// JPEG (grey or colour) as Rgb8.
std::unique_ptr<Image> loadJpeg(const char* fileName);
// TGA types 1, 2, 3 and their run-length forms 9, 10, 11: Indexed8 (24-bit colour map),
// Bgr8 or Bgra8, Gray8.
std::unique_ptr<Image> loadTga(const char* fileName);
// PNG as Rgb8 or Rgba8; grey, palette, transparency and 16-bit pictures are converted.
std::unique_ptr<Image> loadPng(const char* fileName);

// The decoders proper, over bytes from any source (the loaders above give them an archive file).
std::unique_ptr<Image> decodeJpeg(const std::uint8_t* bytes, std::size_t size);
std::unique_ptr<Image> decodeTga(PictureSource& source);
std::unique_ptr<Image> decodePng(PictureSource& source);

// Which decoder a name selects; used by the inspector to say how a picture was read.
enum class PictureDecoder { None, Jpeg, Png, Tga };
PictureDecoder decoderFor(const char* fileName, int fileKind);
PictureDecoder decoderByExtension(const char* fileName);
const char* decoderName(PictureDecoder decoder);
