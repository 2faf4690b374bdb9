#include "app/production.h"

#include "effects/beat_picture.h"
#include "effects/blob_effect.h"
#include "effects/fade_from_black.h"
#include "effects/level_glow.h"
#include "effects/logo_fade.h"
#include "effects/periodic_glow.h"
#include "effects/picture_flash.h"
#include "effects/pulse_picture.h"
#include "effects/rewind_montage.h"
#include "effects/scene_effect.h"
#include "effects/swirl_effect.h"
#include "effects/twin_scene_glow.h"
#include "effects/wave_plane.h"
#include "effects/white_flash.h"
#include "effects/zoom_glow_fade.h"
#include "effects/morph_shape_scene.h"
#include "effects/relief_floor_scene.h"
#include "effects/screen_copy.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "platform/window.h"
#include "scene/current_scene.h"
#include "scene/scene.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"
#include "timeline/parallel_group.h"
#include "timeline/pause.h"
#include "timeline/sequence.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <memory>

namespace {

// The 3D sections of the scene track, in order, for the timedemo's report.
constexpr const char* sceneSectionNames[] = {
    "morphing shapes", "zoom glow", "scene 4c",     "twin scene",     "blobs",        "scene 10",     "swirl",
    "periodic glow",   "break",     "scene 9",      "level glow",     "rewind montage", "relief floor", "end",
};

// Shows "textures/Loading.jpg" in both buffers, so it stays on screen while the show loads;
// the texture goes as soon as it is drawn.
void showLoadingPicture() {
    TextureDesc desc;
    desc.fileName = "textures/Loading.jpg";
    auto loading = std::make_unique<Texture>(desc);
    for (int pass = 0; pass < 2; ++pass) {
        glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        drawScreenQuad({.texture = loading.get(), .forceWhite = true});
        glDispatch.finish();
        if (pass == 0) swapBuffers();
    }
    loading->release();
    loading.reset();
    swapBuffers();
}

// The 3D sections. ZoomGlowFade comes first among the screen-copy users: it creates the
// shared texture, which the montage shares.
void buildSceneTrack(Sequence& track, std::unique_ptr<Effect>& tunnel, std::vector<Scene*>& scenes,
                     RewindMontage*& rewind) {
    auto opening = std::make_unique<MorphShapeScene>();
    Effect* openingEffect = opening.get();
    scenes.push_back(&opening->sceneA);
    scenes.push_back(&opening->sceneB);
    track.add(std::move(opening), 61700);
    auto zoomGlow = std::make_unique<ZoomGlowFade>(openingEffect, 61700, 2000);
    const std::shared_ptr<Texture> screenCopy = zoomGlow->screenCopy();
    track.add(std::move(zoomGlow), 2000);
    auto hall = std::make_unique<SceneEffect>("scenka4c.lws", nullptr, 1.0f);
    Effect* hallEffect = hall.get();
    scenes.push_back(&hall->scene());
    track.add(std::move(hall), 15500);
    track.add(std::make_unique<TwinSceneGlow>(), 15000);
    auto blobs = std::make_unique<BlobEffect>();
    scenes.push_back(&blobs->scene());
    track.add(std::move(blobs), 16000);
    auto sceneTen = std::make_unique<SceneEffect>("scenka_10.lws", nullptr, 1.0f);
    Effect* sceneTenEffect = sceneTen.get();
    scenes.push_back(&sceneTen->scene());
    track.add(std::move(sceneTen), 16000);
    track.add(std::make_unique<SwirlEffect>(), 24000);
    // The tunnel belongs to no track: the glow and the montage borrow it, and the production
    // keeps it until the end of the show.
    auto tunnelScene = std::make_unique<SceneEffect>("scenka_ba.lws", nullptr, 1.2f);
    scenes.push_back(&tunnelScene->scene());
    tunnel = std::move(tunnelScene);
    track.add(std::make_unique<PeriodicGlow>(tunnel.get(), 2000, 1500, 0.05f), 28000);
    track.add(std::make_unique<Pause>(), 3000);
    auto shards = std::make_unique<SceneEffect>("scenka_9.lws", nullptr, 2.5f);
    Effect* shardsEffect = shards.get();
    scenes.push_back(&shards->scene());
    track.add(std::move(shards), 5000);
    // Continues the shards from where their own slot ended.
    track.add(std::make_unique<LevelGlow>(shardsEffect, 5000), 21000);
    // Windows of the shards, the tunnel, scene ten and the hall, each played backwards.
    auto montage = std::make_unique<RewindMontage>(screenCopy);
    montage->add(shardsEffect, 20000, -2000, 10000);
    montage->add(tunnel.get(), 16000, 13000, 5000);
    montage->add(sceneTenEffect, 12000, 6000, 6000);
    montage->add(hallEffect, 12100, 11000, 6000);
    rewind = montage.get();
    track.add(std::move(montage), 27000);
    auto relief = std::make_unique<ReliefFloorScene>();
    scenes.push_back(&relief->scene);
    track.add(std::move(relief), 14000);
    // The last child stays active past its length: the scene track draws nothing to the end.
    track.add(std::make_unique<Pause>(), 1000);
}

// Flashes, picture clips in the screen's quarters, beat pictures and the logo, over everything.
void buildFlashTrack(Sequence& track) {
    track.add(std::make_unique<FadeFromBlack>(1000), 1000);
    track.add(std::make_unique<Pause>(), 8200);
    track.add(std::make_unique<PictureFlash>("clip1.jpg", 1000, 0.0f, 0.0f, 0.5f, 0.5f), 1000);
    track.add(std::make_unique<Pause>(), 3000);
    track.add(std::make_unique<PictureFlash>("clip2.jpg", 1000, 0.5f, 0.0f, 1.0f, 0.5f), 1000);
    track.add(std::make_unique<Pause>(), 3000);
    track.add(std::make_unique<PictureFlash>("clip3.jpg", 1000, 0.5f, 0.5f, 1.0f, 1.0f), 1000);
    track.add(std::make_unique<Pause>(), 2000);
    track.add(std::make_unique<PictureFlash>("clip4.jpg", 1000, 0.0f, 0.5f, 0.5f, 1.0f), 1000);
    track.add(std::make_unique<Pause>(), 22000);
    track.add(std::make_unique<PictureFlash>("clip5.jpg", 1000, 0.0f, 0.0f, 0.5f, 0.5f), 1000);
    track.add(std::make_unique<Pause>(), 4000);
    track.add(std::make_unique<PictureFlash>("clip6.jpg", 1000, 0.5f, 0.0f, 1.0f, 0.5f), 1000);
    track.add(std::make_unique<Pause>(), 4000);
    track.add(std::make_unique<PictureFlash>("clip7.jpg", 1000, 0.5f, 0.5f, 1.0f, 1.0f), 1000);
    track.add(std::make_unique<Pause>(), 70800);
    track.add(std::make_unique<WhiteFlash>(2500, 0.0f, 0.0f, 1.0f, 1.0f), 2500);
    track.add(std::make_unique<Pause>(), 39000);
    track.add(std::make_unique<WhiteFlash>(2500, 0.0f, 0.0f, 1.0f, 1.0f), 2500);
    track.add(std::make_unique<Pause>(), 500);
    track.add(std::make_unique<WhiteFlash>(2500, 0.0f, 0.0f, 1.0f, 1.0f), 2500);
    track.add(std::make_unique<Pause>(), 2000);
    track.add(std::make_unique<WhiteFlash>(2500, 0.0f, 0.0f, 1.0f, 1.0f), 2500);
    track.add(std::make_unique<Pause>(), 500);
    track.add(std::make_unique<WhiteFlash>(2500, 0.0f, 0.0f, 1.0f, 1.0f), 2500);
    track.add(std::make_unique<Pause>(), 14000);
    track.add(std::make_unique<BeatPicture>("beat0.jpg", 3500), 3500);
    track.add(std::make_unique<BeatPicture>("beat1.jpg", 3500), 3500);
    track.add(std::make_unique<BeatPicture>("beat2.jpg", 3500), 3500);
    track.add(std::make_unique<BeatPicture>("beat3.jpg", 3500), 3500);
    track.add(std::make_unique<Pause>(), 39500);
    // The last child stays active to the end: the logo fades in until 248000 ms, holds until
    // 250000 and has faded out at 253000, when the show ends.
    track.add(std::make_unique<LogoFade>("ZDQ_velmar_logo1.jpg", 3000, 0.0f, 0.0f, 1.0f, 1.0f), 2000);
}

// Pictures pulsing between the scenes and the flashes; the credits plane closes the track.
void buildPictureTrack(Sequence& track) {
    track.add(std::make_unique<Pause>(), 67200);
    track.add(std::make_unique<PulsePicture>("babe.jpg", 7000.0f, 0.0f, 1.1f), 7000);
    track.add(std::make_unique<Pause>(), 22000);
    track.add(std::make_unique<PulsePicture>("ZDQ_for_bloby_512.jpg", 4000.0f, -0.2f, 1.0f), 14000);
    track.add(std::make_unique<Pause>(), 68000);
    // The last child stays active to the end; the credits draw nothing after their 11 s.
    track.add(std::make_unique<CreditsPlane>("ZDQ_Quorvel_credits.jpg", 30), 11000);
}

}  // namespace

const char* Production::sceneSectionName(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(sceneSectionNames))) return "";
    return sceneSectionNames[index];
}

Production::Production() {
    showLoadingPicture();

    auto scenes = std::make_unique<Sequence>();
    auto flashes = std::make_unique<Sequence>();
    auto pictures = std::make_unique<Sequence>();
    auto group = std::make_unique<ParallelGroup>();

    buildSceneTrack(*scenes, tunnel_, scenes_, montage_);
    buildFlashTrack(*flashes);
    buildPictureTrack(*pictures);

    sceneTrack_ = scenes.get();
    pictureTrack_ = pictures.get();
    flashTrack_ = flashes.get();
    group->add(std::move(scenes));
    group->add(std::move(pictures));
    group->add(std::move(flashes));
    add(std::move(group), 600000);

    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}


namespace {

// An item's pose as its latest update left it.
struct ItemPose {
    std::array<float, motionChannelCount> values;
    std::array<float, motionChannelCount> motionValues;
    Mat4 localMatrix;
};

template <typename Item>
ItemPose poseOf(const Item& item) {
    ItemPose pose;
    std::copy(std::begin(item.values), std::end(item.values), pose.values.begin());
    std::copy(std::begin(item.motion.values), std::end(item.motion.values), pose.motionValues.begin());
    pose.localMatrix = item.localMatrix;
    return pose;
}

template <typename Item>
void restorePose(const ItemPose& pose, Item& item) {
    std::copy(pose.values.begin(), pose.values.end(), std::begin(item.values));
    std::copy(pose.motionValues.begin(), pose.motionValues.end(), std::begin(item.motion.values));
    item.localMatrix = pose.localMatrix;
}

// What a scene's next render finds of the renders before it: the flares' fades and the frame
// each was last faded at, the time of the latest render (the blob section places its camera
// by it, one frame late) and where the camera and items stand (the relief section lights its
// grids from the camera before the scene moves it), with the curves' latest values.
class SceneMemory {
public:
    explicit SceneMemory(Scene* scene) : scene_(*scene) {
        Scene& s = scene_;
        currentFrame_ = s.currentFrame;
        std::copy(std::begin(s.viewPlanes), std::end(s.viewPlanes), viewPlanes_.begin());
        sceneCurves_ = {s.ambientIntensity.value, s.globalFlareIntensity.value, s.fogMinDist.value,
                        s.fogMaxDist.value};
        for (const auto& object : s.objects) {
            objects_.push_back(poseOf(*object));
            morphWeights_.push_back(object->morphEnvelope.value);
        }
        for (const auto& light : s.lights) {
            lights_.push_back(poseOf(*light));
            lightCurves_.push_back({light->intensity.value, light->range.value, light->coneAngle.value,
                                    light->flareIntensity.value, light->flareFade, light->flareLastFrame});
        }
        if (s.camera) {
            std::copy(std::begin(s.camera->motion.values), std::end(s.camera->motion.values),
                      cameraMotion_.begin());
            cameraMatrix_ = s.camera->localMatrix;
            frustum_ = *s.camera;
            std::copy(std::begin(s.camera->scale), std::end(s.camera->scale), cameraScale_.begin());
            zoom_ = s.camera->zoom.value;
        }
    }

    void putBack() const {
        Scene& s = scene_;
        s.currentFrame = currentFrame_;
        std::copy(viewPlanes_.begin(), viewPlanes_.end(), std::begin(s.viewPlanes));
        s.ambientIntensity.value = sceneCurves_[0];
        s.globalFlareIntensity.value = sceneCurves_[1];
        s.fogMinDist.value = sceneCurves_[2];
        s.fogMaxDist.value = sceneCurves_[3];
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            restorePose(objects_[i], *s.objects[i]);
            s.objects[i]->morphEnvelope.value = morphWeights_[i];
        }
        for (std::size_t i = 0; i < lights_.size(); ++i) {
            SceneLight& light = *s.lights[i];
            restorePose(lights_[i], light);
            const std::array<float, 6>& c = lightCurves_[i];
            light.intensity.value = c[0];
            light.range.value = c[1];
            light.coneAngle.value = c[2];
            light.flareIntensity.value = c[3];
            light.flareFade = c[4];
            light.flareLastFrame = c[5];
        }
        if (s.camera) {
            std::copy(cameraMotion_.begin(), cameraMotion_.end(), std::begin(s.camera->motion.values));
            s.camera->localMatrix = cameraMatrix_;
            static_cast<Frustum&>(*s.camera) = frustum_;
            std::copy(cameraScale_.begin(), cameraScale_.end(), std::begin(s.camera->scale));
            s.camera->zoom.value = zoom_;
        }
    }

private:
    Scene& scene_;
    float currentFrame_ = 0.0f;
    std::array<FrustumPlane, 6> viewPlanes_;
    std::array<float, 4> sceneCurves_{};
    std::vector<ItemPose> objects_;
    std::vector<float> morphWeights_;
    std::vector<ItemPose> lights_;
    std::vector<std::array<float, 6>> lightCurves_;
    std::array<float, motionChannelCount> cameraMotion_{};
    Mat4 cameraMatrix_;
    Frustum frustum_;
    std::array<float, 3> cameraScale_{};
    float zoom_ = 0.0f;
};

// The shared screen copy back as ZoomGlowFade created it, all zero: a show started inside the
// montage trails from it on the montage's first frame.
void clearScreenCopy() {
    const std::vector<std::uint8_t> zeros(std::size_t(screenCopyEdge) * screenCopyEdge * 4, 0);
    glDispatch.bindTexture(GL_TEXTURE_2D, screenCopyTexture->glName);
    glDispatch.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDispatch.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screenCopyEdge, screenCopyEdge, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    // Bound behind the render state's back: the active unit binds its requested texture again.
    renderState->units[renderState->activeUnit].appliedTexture = nullptr;
}

}  // namespace

std::vector<int> Production::warmUpTimes() const {
    std::vector<int> times;
    for (const Sequence* track : {sceneTrack_, pictureTrack_, flashTrack_}) {
        int start = 0;
        for (int i = 0; i < track->count(); ++i) {
            times.push_back(start + 1);
            // A 3D section changes what it draws as it goes (a glow's phases, a picture that
            // changes): its middle too.
            if (track == sceneTrack_) times.push_back(start + track->duration(i) / 2);
            start += track->duration(i);
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

std::unique_ptr<Production> Production::buildAndWarmUp() {
    auto production = std::make_unique<Production>();
    production->warmUpDriver();
    return production;
}

void Production::warmUpDriver() {
    const std::vector<SceneMemory> memories(scenes_.begin(), scenes_.end());
    Scene* const sceneBefore = currentScene;
    SceneObject* const objectBefore = currentObject;

    // Only a corner of the back buffer is filled, and nothing is swapped: the driver prepares
    // a state when it is drawn with, whatever it covers, so the warm-up costs little more than
    // that preparation, and the loading picture stays on screen.
    glDispatch.enable(GL_SCISSOR_TEST);
    glDispatch.scissor(0, 0, 16, 16);
    // Each track's child at every warm-up time, as the show would draw it then, but for the
    // montage. It remembers its last time and which of its two pictures holds the trail.
    // Drawn once, at time 0, it keeps the time it was built with, and its first frame in the
    // show still lays the shared copy over the new picture (the section before fills it, or
    // it is cleared below); it then keeps the result in its own picture rather than in the
    // shared one, and every later frame reads it from there.
    for (int time : warmUpTimes()) {
        for (const Sequence* track : {sceneTrack_, pictureTrack_, flashTrack_}) {
            int local = 0;
            const int i = track->childAt(time, &local);
            if (i < 0 || track->child(i) == montage_) continue;
            glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            track->child(i)->render(local);
        }
    }
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    montage_->render(0);
    glDispatch.finish();
    glDispatch.disable(GL_SCISSOR_TEST);
    glDispatch.scissor(0, 0, screenWidth, screenHeight);

    for (const SceneMemory& memory : memories) memory.putBack();
    currentScene = sceneBefore;
    currentObject = objectBefore;
    if (screenCopyTexture) clearScreenCopy();
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
