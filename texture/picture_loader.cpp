/*
 * Chooses a decoder from a file kind or the end of a file name, runs the matching loader and
 * reports failures to the archive. The public loaders differ only in how they choose; both then go
 * through load, which makes the report. A name that selects no decoder gives null without one.
 */
#include "texture/picture_loader.h"

#include "platform/archive.h"

#include <cstring>

namespace {

// Mixed case such as "Png" matches nothing.
PictureDecoder byThreeLetters(const char* ext) {
    if (!std::strcmp(ext, "tga") || !std::strcmp(ext, "TGA")) return PictureDecoder::Tga;
    if (!std::strcmp(ext, "png") || !std::strcmp(ext, "PNG")) return PictureDecoder::Png;
    if (!std::strcmp(ext, "jpg") || !std::strcmp(ext, "JPG")) return PictureDecoder::Jpeg;
    return PictureDecoder::None;
}

std::unique_ptr<Image> decode(PictureDecoder decoder, const char* fileName) {
    switch (decoder) {
    case PictureDecoder::Jpeg: return loadJpeg(fileName);
    case PictureDecoder::Png: return loadPng(fileName);
    case PictureDecoder::Tga: return loadTga(fileName);
    case PictureDecoder::None: break;
    }
    return nullptr;
}

// A file that could not be opened is already named by the archive with its reason (missing,
// empty, ...), which stays; one that opened and gave no picture is named here.
std::unique_ptr<Image> load(PictureDecoder decoder, const char* fileName) {
    std::unique_ptr<Image> image = decode(decoder, fileName);
    if (!image && decoder != PictureDecoder::None && fileName && archive && archive->isMounted())
        archive->refuse(fileName, "cannot be decoded");
    return image;
}

}  // namespace

PictureDecoder decoderByExtension(const char* fileName) {
    if (!fileName) return PictureDecoder::None;
    const std::size_t n = std::strlen(fileName);
    // For "a.tga" the dot is at index 1 and the extension starts at 2. Four characters is the
    // least that holds a dot and three letters.
    if (n < 4 || fileName[n - 4] != '.') return PictureDecoder::None;
    return byThreeLetters(fileName + n - 3);
}

// Kinds 1 to 3 decide alone, without looking at the name, which may even be null; only kind 0
// examines it.
PictureDecoder decoderFor(const char* fileName, int fileKind) {
    switch (fileKind) {
    case 1: return PictureDecoder::Png;
    case 2: return PictureDecoder::Jpeg;
    case 3: return PictureDecoder::Tga;
    case 0: break;
    default: return PictureDecoder::None;
    }
    if (!fileName) return PictureDecoder::None;
    const std::size_t n = std::strlen(fileName);
    if (n < 4) return PictureDecoder::None;
    // A dot in this place settles the matter, so an unknown extension ends as None here.
    if (fileName[n - 4] == '.') return byThreeLetters(fileName + n - 3);
    const char* last4 = fileName + n - 4;
    // In "photo.jpeg" the fourth character from the end is 'j', not the dot, so the test above
    // misses it. No dot is required before these four letters.
    if (!std::strcmp(last4, "jpeg") || !std::strcmp(last4, "JPEG")) return PictureDecoder::Jpeg;
    return PictureDecoder::None;
}

// Returns string literals, which the caller must not free.
const char* decoderName(PictureDecoder decoder) {
    switch (decoder) {
    case PictureDecoder::Jpeg: return "JPEG";
    case PictureDecoder::Png: return "PNG";
    case PictureDecoder::Tga: return "TGA";
    case PictureDecoder::None: break;
    }
    return "none";
}

std::unique_ptr<Image> loadPicture(const char* fileName, int fileKind) {
    return load(decoderFor(fileName, fileKind), fileName);
}

// Here "photo.jpeg" selects None, so it is neither opened nor reported.
std::unique_ptr<Image> loadPictureByExtension(const char* fileName) {
    return load(decoderByExtension(fileName), fileName);
}
