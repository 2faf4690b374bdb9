#pragma once
// The production "Quorvel" as files: every picture, curve, object, scene and the
// soundtrack the player's script names, by archive path.

#include "tools/content/content_pack.h"
#include "tools/content/lwob_writer.h"
#include "tools/content/lws_writer.h"

#include <functional>
#include <string>
#include <vector>

enum class PictureFormat { Jpeg, JpegGrey, Png, PngRgba, TgaTrueColor, TgaTrueColorRle, TgaMapped, TgaMappedRle, TgaGrey, TgaGreyRle };

// One picture of the show: where it goes in the archive, its size and the file format it is
// written in.
struct ShowPicture {
    std::string path;
    int width, height;
    PictureFormat format;
};

struct NamedObject {
    std::string path;   // "objects/..."
    LwObject object;
};

struct NamedScene {
    std::string path;   // as the script names it, with or without a folder
    float unitScale;    // the scale the script loads it with
    LwScene scene;
};

struct NamedMotion {
    std::string path;
    MotionCurve curve;
};

struct NamedEnvelope {
    std::string path;
    EnvelopeCurve curve;
};

std::vector<ShowPicture> productionPictures();
std::vector<NamedMotion> productionMotions();
std::vector<NamedEnvelope> productionEnvelopes();
std::vector<NamedObject> productionObjects();
std::vector<NamedScene> productionScenes();

ContentPack buildPictures();
ContentPack buildCurves();
ContentPack buildObjects();
ContentPack buildScenes();
ContentPack buildSoundtrack();

// Everything; the soundtrack is made on a second thread while the rest is drawn.
ContentPack buildProduction();
