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
#include "grid/morph_shape_scene.h"
#include "grid/relief_floor_scene.h"
#include "platform/fast_memory_arena.h"
#include "platform/screen_size.h"
#include "platform/window.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"
#include "timeline/parallel_group.h"
#include "timeline/pause.h"
#include "timeline/sequence.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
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
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        drawScreenQuad(loading.get(), 0, 0, 1, 1, 0, 0, 1, 1, 0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 1);
        glFinish();
        if (pass == 0) swapBuffers();
    }
    loading->release();
    loading.reset();
    swapBuffers();
}

// The 3D sections. ZoomGlowFade comes first among the screen-copy users: it creates the
// shared texture, which the montage copies when it is built.
void buildSceneTrack(Sequence& track, std::unique_ptr<Effect>& tunnel) {
    auto opening = std::make_unique<MorphShapeScene>();
    Effect* openingEffect = opening.get();
    track.add(std::move(opening), 61700);
    track.add(std::make_unique<ZoomGlowFade>(openingEffect, 61700, 2000), 2000);
    auto hall = std::make_unique<SceneEffect>("scenka4c.lws", nullptr, 1.0f);
    Effect* hallEffect = hall.get();
    track.add(std::move(hall), 15500);
    track.add(std::make_unique<TwinSceneGlow>(), 15000);
    track.add(std::make_unique<BlobEffect>(), 16000);
    auto sceneTen = std::make_unique<SceneEffect>("scenka_10.lws", nullptr, 1.0f);
    Effect* sceneTenEffect = sceneTen.get();
    track.add(std::move(sceneTen), 16000);
    track.add(std::make_unique<SwirlEffect>(), 24000);
    // The tunnel belongs to no track: the glow and the montage borrow it, and the production
    // keeps it until the end of the show.
    tunnel = std::make_unique<SceneEffect>("scenka_ba.lws", nullptr, 1.2f);
    track.add(std::make_unique<PeriodicGlow>(tunnel.get(), 2000, 1500, 0.05f), 28000);
    track.add(std::make_unique<Pause>(), 3000);
    auto shards = std::make_unique<SceneEffect>("scenka_9.lws", nullptr, 2.5f);
    Effect* shardsEffect = shards.get();
    track.add(std::move(shards), 5000);
    // Continues the shards from where their own slot ended.
    track.add(std::make_unique<LevelGlow>(shardsEffect, 5000), 21000);
    // Windows of the shards, the tunnel, scene ten and the hall, each played backwards.
    auto montage = std::make_unique<RewindMontage>();
    montage->add(shardsEffect, 20000, -2000, 10000);
    montage->add(tunnel.get(), 16000, 13000, 5000);
    montage->add(sceneTenEffect, 12000, 6000, 6000);
    montage->add(hallEffect, 12100, 11000, 6000);
    track.add(std::move(montage), 27000);
    track.add(std::make_unique<ReliefFloorScene>(), 14000);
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

    buildSceneTrack(*scenes, tunnel_);
    buildFlashTrack(*flashes);
    buildPictureTrack(*pictures);

    sceneTrack_ = scenes.get();
    pictureTrack_ = pictures.get();
    flashTrack_ = flashes.get();
    group->add(std::move(scenes));
    group->add(std::move(pictures));
    group->add(std::move(flashes));
    add(std::move(group), 600000);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

std::vector<int> Production::warmUpTimes() const {
    std::vector<int> times;
    for (const Sequence* track : {sceneTrack_, pictureTrack_, flashTrack_}) {
        int start = 0;
        for (int i = 0; i < track->count(); ++i) {
            times.push_back(start + 1);
            // A 3D section changes what it draws as it goes (a glow's phases, a mesh that
            // grows): its middle too.
            if (track == sceneTrack_) times.push_back(start + track->duration(i) / 2);
            start += track->duration(i);
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

void Production::warmUpDriver() {
    // The copy takes nothing from the fast vertex memory, which is handed out only once and
    // belongs to the show.
    FastMemoryArena* arena = fastMemoryArena;
    fastMemoryArena = nullptr;
    {
        Production copy;
        // Only a corner of the screen is filled: the driver prepares a state when it is drawn
        // with, whatever it covers, so the warm-up costs little more than that preparation.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 16, 16);
        // Drawn through the tracks, not as the show: the copy counts no frames and reports
        // no frame rate.
        for (int time : copy.warmUpTimes()) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            copy.child(0)->render(time);
        }
        glFinish();
        glDisable(GL_SCISSOR_TEST);
        glScissor(0, 0, screenWidth, screenHeight);
    }
    fastMemoryArena = arena;
}
