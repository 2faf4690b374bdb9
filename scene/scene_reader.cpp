#include "scene/scene_reader.h"

#include "anim/curve_reader.h"
#include "platform/archive.h"
#include "scene/scene.h"
#include "scene/scene_keywords.h"

#include <cstdio>
#include <cstring>
#include <memory>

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
        while (!archive->atEnd(handle_)) {
            archive->readWord(handle_, word_, sizeof word_);
            perform(sceneKeywordCode(word_));
        }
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

    int readInt() {
        int v = 0;
        archive->readInt(handle_, &v);
        return v;
    }
    float readFloat() {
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
        std::unique_ptr<Envelope> value = readEnvelopeProperty(handle_);
        if (into) into->copyFrom(*value);
    }
    void readMotionInto(Motion* into) {
        Motion unused;
        readMotionBlock(handle_, into ? *into : unused);
    }
    // Cone-angle blocks go through the one envelope the reader keeps, which also writes
    // each of them to the debug log.
    void readConeAngle() {
        archive->readWord(handle_, word_, sizeof word_);
        SceneLight* light = lastLight();
        if (std::strcmp(word_, "(envelope)") == 0) {
            readEnvelopeBlockInto(handle_, coneScratch_);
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
    Envelope coneScratch_;
    char word_[sceneWordBytes] = {};
};

}  // namespace

void readScene(Scene& scene, const char* path) {
    int handle = -1;
    if (!archive || !path || archive->open(path, &handle) != 0) return;
    SceneReader(scene, handle).readAll();
    archive->close(handle);
    scene.finishLoad();
}
