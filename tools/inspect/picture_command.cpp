// picture NAME: how the show decodes a picture and what the texture builder makes of it.

#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"
#include "texture/picture_loader.h"
#include "texture/texture_builder.h"

#include <cmath>

namespace {

// With no default case, a compiler that checks enum switches can point out an enumerator that has
// no name here; "?" is left for values outside the enum.
const char* formatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::Gray8: return "Gray8";
    case PixelFormat::Indexed8: return "Indexed8";
    case PixelFormat::Rgb8: return "Rgb8";
    case PixelFormat::Bgr8: return "Bgr8";
    case PixelFormat::Rgba8: return "Rgba8";
    case PixelFormat::Bgra8: return "Bgra8";
    case PixelFormat::Luminance8: return "Luminance8";
    case PixelFormat::NormalMap: return "NormalMap";
    }
    return "?";
}

const char* internalFormatName(GLenum format) {
    switch (format) {
    case GL_RGB: return "GL_RGB";
    case GL_RGBA: return "GL_RGBA";
    case GL_COMPRESSED_RGB_ARB: return "GL_COMPRESSED_RGB_ARB";
    case GL_COMPRESSED_RGBA_ARB: return "GL_COMPRESSED_RGBA_ARB";
    default: return "?";
    }
}

// Decodes the picture twice: once to report it as stored, once through preparePicture for the
// texture built from it. A failure returns early but keeps what was already reported, so "file"
// and "decoder" stand beside "error".
bool inspectPicture(const InspectRequest& request, InspectReport& report) {
    const char* name = request.name.c_str();
    const PictureDecoder decoder = decoderFor(name, TextureDesc::ByExtension);
    report["file"] = request.name;
    report["decoder"] = decoderName(decoder);
    if (decoder == PictureDecoder::None) {
        report["error"] = "no decoder takes this name (\"jpg\", \"png\", \"tga\" in lower or upper case, or \"jpeg\")";
        return false;
    }
    std::unique_ptr<Image> image = loadPicture(name, TextureDesc::ByExtension);
    if (!image) {
        // The archive knows why a file did not open; one that opened did not decode.
        bool opened = true;
        // An entry such as "too large" clears opened, and archiveOpenProblem words the error;
        // "cannot be decoded" and "empty" leave it set, as the file itself was reached.
        for (const Archive::Unreadable& u : archive->unreadable())
            if (u.name == request.name) opened = u.reason == "cannot be decoded" || u.reason == "empty";
        report["error"] = opened ? "damaged or of a kind the decoder does not read" : archiveOpenProblem(request.name);
        return false;
    }
    report["format"] = formatName(image->format);
    report["width"] = image->width;
    report["height"] = image->height;

    // A default request, as the effects and most surfaces make it.
    TextureDesc desc;
    desc.fileName = request.name;
    float lodBias = 0.0f;
    std::unique_ptr<Image> square = preparePicture(desc, request.maxTextureSize, &lodBias);
    // preparePicture is given the file name, not the image decoded above, so it can fail on its
    // own.
    if (!square) {
        report["error"] = "decoded once but not twice";
        return false;
    }
    InspectReport texture;
    texture["edge"] = square->width;
    // Rounding to six decimals hides the float's tail: 0.1f widens to 0.10000000149 and is
    // reported as 0.1.
    texture["lodBias"] = std::round(static_cast<double>(lodBias) * 1e6) / 1e6;
    texture["mipLevels"] = pictureMipLevels(square->width, desc.minFilter);
    texture["internalFormat"] = internalFormatName(pictureInternalFormat(desc, false));
    texture["maxTextureSize"] = request.maxTextureSize;
    report["texture"] = std::move(texture);
    return true;
}

// The true makes main() refuse the command without a NAME, so request.name is not empty when
// inspectPicture runs.
const InspectCommandRegistration registration({"picture",
                                               "decoder, format and size of a picture, and the texture built from it",
                                               true, &inspectPicture});

}  // namespace
