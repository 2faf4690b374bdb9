#include "scene/scene_reader.h"

#include "anim/curve_reader.h"
#include "platform/archive.h"
#include "scene/scene.h"
#include "scene/scene_keywords.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

std::string objectArchivePath(const char* word) {
    const char* name = word ? word : "";
    if (const char* slash = std::strrchr(name, '\\')) name = slash + 1;
    std::string path = "objects/";
    path += name;
    if (path.size() > sceneWordBytes - 1) path.resize(sceneWordBytes - 1);
    return path;
}

namespace {

constexpr float colorScale = 0.003921569f;  // 1/255

class SceneReader {
public:
    SceneReader(Scene& scene, int handle) : scene_(scene), handle_(handle) {}

    void readAll() {
        bool first = true;
        while (!archive->atEnd(handle_)) {
            archive->readWord(handle_, word_, sizeof word_);
            if (first) signed_ = std::strcmp(word_, "LWSC") == 0;
            first = false;
            const int code = sceneKeywordCode(word_);
            if (code != KwUnknown) knownWords_ = true;
            perform(code);
        }
    }

    // What is wrong with the file as a scene, or null. The file ended inside an item when a
    // keyword's value or a curve block found no words left. Without the signature a file is
    // still read, so scenes written by hand load; it is named only when not one word of it
    // was a scene keyword (UTF-16 text, another kind of file).
    const char* problem() const {
        if (cutShort_) return "cut short";
        if (!signed_ && !knownWords_) return "not a LightWave scene";
        if (!scene_.camera) return "has no camera: nothing of it is drawn";
        return nullptr;
    }

private:
    enum class ItemKind { None, Object, Light, Camera };

    void perform(int code) {
        switch (code) {
        case KwFirstFrame: scene_.firstFrame = readInt(); break;
        case KwLastFrame: scene_.lastFrame = readInt(); break;
        case KwPreviewFirstFrame: {
            const int v = readInt();
            if (v < scene_.firstFrame) scene_.firstFrame = v;
            break;
        }
        case KwPreviewLastFrame: {
            const int v = readInt();
            if (v > scene_.lastFrame) scene_.lastFrame = v;
            break;
        }
        case KwFramesPerSecond: scene_.framesPerSecond = readFloat(); break;
        case KwLoadObject: {
            noteValueAhead();
            archive->readWord(handle_, word_, sizeof word_);
            addObject()->meshPath = objectArchivePath(word_);
            break;
        }
        case KwAddNullObject: addObject(); break;
        case KwObjectMotion: readMotionInto(lastObject() ? &lastObject()->motion : nullptr); break;
        case KwPivotPoint: {
            const float x = readFloat(), y = readFloat(), z = readFloat();
            if (SceneObject* o = lastObject()) o->pivot = Vec3{x, y, -z};
            break;
        }
        case KwParentObject: {
            const int number = readInt();
            if (std::int32_t* slot = currentParentSlot()) *slot = number;
            break;
        }
        case KwTargetObject: {
            const int number = readInt();
            if (std::int32_t* slot = currentTargetSlot()) *slot = number;
            break;
        }
        case KwAmbientColor: readColor(scene_.ambientColor); break;
        case KwAmbIntensity: readValue(&scene_.ambientIntensity); break;
        case KwAddLight: addLight(); break;
        case KwLightMotion: readMotionInto(lastLight() ? &lastLight()->motion : nullptr); break;
        case KwLightColor: readColor(lastLight() ? lastLight()->color : nullptr); break;
        case KwLgtIntensity: readValue(lastLight() ? &lastLight()->intensity : nullptr); break;
        case KwLightType: {
            const int type = readInt();
            if (SceneLight* l = lastLight()) l->type = type;
            break;
        }
        case KwLightRange: readValue(lastLight() ? &lastLight()->range : nullptr); break;
        case KwConeAngle: readConeAngle(); break;
        case KwEnableLensFlare: scene_.flarePassEnabled = 0; break;
        case KwGlobalFlareIntensity: readValue(&scene_.globalFlareIntensity); break;
        case KwLensFlare:
            if (SceneLight* l = lastLight()) l->hasFlare = 1;
            break;
        case KwFlareIntensity: readValue(lastLight() ? &lastLight()->flareIntensity : nullptr); break;
        case KwCameraMotion:
            scene_.camera = std::make_unique<SceneCamera>(scene_);
            kind_ = ItemKind::Camera;
            readMotionInto(&scene_.camera->motion);
            break;
        case KwZoomFactor: readValue(scene_.camera ? &scene_.camera->zoom : nullptr); break;
        case KwFogType: scene_.fogType = readInt(); break;
        case KwFogMinDist: readValue(&scene_.fogMinDist); break;
        case KwFogMaxDist: readValue(&scene_.fogMaxDist); break;
        case KwFogColor: readColor(scene_.fogColor); break;
        case KwBackdropColor: readColor(scene_.backdropColor); break;
        case KwBackdropFog: scene_.backdropFog = readInt(); break;
        case KwMetamorph: readValue(lastObject() ? &lastObject()->morphEnvelope : nullptr); break;
        case KwMorphTarget: {
            const int number = readInt();
            if (SceneObject* o = lastObject()) o->morphTarget = number;
            break;
        }
        default: break;  // ignored and unknown words consume nothing after themselves
        }
    }

    // Every value a keyword takes is read through these, so a file that ends where a value
    // should stand is seen as cut short.
    void noteValueAhead() {
        if (archive->atEnd(handle_)) cutShort_ = true;
    }
    int readInt() {
        noteValueAhead();
        int v = 0;
        archive->readInt(handle_, &v);
        return v;
    }
    float readFloat() {
        noteValueAhead();
        float v = 0;
        archive->readFloat(handle_, &v);
        return finiteOrZero(v);
    }
    // Three integers 0..255 as red, green and blue, alpha 1. Read even when nothing takes them.
    void readColor(float* into) {
        const int r = readInt(), g = readInt(), b = readInt();
        if (!into) return;
        into[0] = static_cast<float>(r) * colorScale;
        into[1] = static_cast<float>(g) * colorScale;
        into[2] = static_cast<float>(b) * colorScale;
        into[3] = 1.0f;
    }
    // A number or "(envelope)" and its block; read even when nothing takes it.
    void readValue(Envelope* into) {
        bool whole = false;
        std::unique_ptr<Envelope> value = readEnvelopeProperty(handle_, &whole);
        if (!whole) cutShort_ = true;
        if (into) into->copyFrom(*value);
    }
    void readMotionInto(Motion* into) {
        Motion unused;
        if (!readMotionBlock(handle_, into ? *into : unused)) cutShort_ = true;
    }
    // Cone-angle blocks go through the one envelope the reader keeps, which also writes
    // each of them to the debug log.
    void readConeAngle() {
        noteValueAhead();
        archive->readWord(handle_, word_, sizeof word_);
        SceneLight* light = lastLight();
        if (std::strcmp(word_, "(envelope)") == 0) {
            if (!readEnvelopeBlockInto(handle_, coneScratch_)) cutShort_ = true;
            if (light) light->coneAngle.copyFrom(coneScratch_);
            return;
        }
        float v = 0;
        std::sscanf(word_, "%f", &v);
        if (light) light->coneAngle.makeConstant(finiteOrZero(v));
    }

    SceneObject* addObject() {
        scene_.objects.push_back(std::make_unique<SceneObject>());
        kind_ = ItemKind::Object;
        return scene_.objects.back().get();
    }
    void addLight() {
        if (lightsRefused_ || scene_.lightCount() >= Scene::maxLights) {
            lightsRefused_ = true;
            kind_ = ItemKind::None;
            return;
        }
        scene_.lights.push_back(std::make_unique<SceneLight>(scene_.lightCount()));
        kind_ = ItemKind::Light;
    }

    SceneObject* lastObject() const { return scene_.objects.empty() ? nullptr : scene_.objects.back().get(); }
    // Once a light has been refused, light keywords no longer reach any light.
    SceneLight* lastLight() const {
        return lightsRefused_ || scene_.lights.empty() ? nullptr : scene_.lights.back().get();
    }
    std::int32_t* currentParentSlot() {
        switch (kind_) {
        case ItemKind::Object: return &lastObject()->parentIndex;
        case ItemKind::Light: return &lastLight()->parentIndex;
        case ItemKind::Camera: return &scene_.camera->parentIndex;
        default: return nullptr;
        }
    }
    // Objects have no target: their number is read and dropped.
    std::int32_t* currentTargetSlot() {
        switch (kind_) {
        case ItemKind::Light: return &lastLight()->targetIndex;
        case ItemKind::Camera: return &scene_.camera->targetIndex;
        default: return nullptr;
        }
    }

    Scene& scene_;
    int handle_;
    ItemKind kind_ = ItemKind::None;
    bool lightsRefused_ = false;
    bool signed_ = false;      // the first word is "LWSC"
    bool knownWords_ = false;  // some word is a scene keyword
    bool cutShort_ = false;
    Envelope coneScratch_;
    char word_[sceneWordBytes] = {};
};

}  // namespace

namespace {

// Scene text holds no control characters but its whitespace: a file with others (NUL, the
// zeros of UTF-16, a picture or an archive by mistake) is no scene, however its bytes
// happen to split into words.
bool holdsBinaryBytes(int handle) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(archive->size(handle), 0)));
    const int got = bytes.empty() ? 0 : archive->read(handle, static_cast<int>(bytes.size()), bytes.data());
    archive->seek(handle, 0, 0);
    for (int i = 0; i < got; ++i) {
        const std::uint8_t b = bytes[static_cast<std::size_t>(i)];
        if ((b < 0x20 && !std::isspace(b)) || b == 0x7f) return true;
    }
    return false;
}

}  // namespace

void readScene(Scene& scene, const char* path) {
    int handle = -1;
    if (!archive || !path || archive->open(path, &handle) != 0) return;
    if (holdsBinaryBytes(handle)) {
        archive->refuse(path, "not a LightWave scene");
        archive->close(handle);
        return;
    }
    SceneReader reader(scene, handle);
    reader.readAll();
    archive->close(handle);
    if (const char* problem = reader.problem()) archive->refuse(path, problem);
    scene.finishLoad();
}
