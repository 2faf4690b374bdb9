// The whole production on the archive the build writes, played in this process on an
// offscreen context: the script's three tracks, a lit frame in the middle of every 3D
// section, and steady playback that allocates nothing.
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
#include "effects/screen_copy.h"
#include "effects/swirl_effect.h"
#include "effects/twin_scene_glow.h"
#include "effects/wave_plane.h"
#include "effects/white_flash.h"
#include "effects/zoom_glow_fade.h"
#include "effects/morph_shape_scene.h"
#include "effects/relief_floor_scene.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "scene/mesh_registry.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fixed_level_audio.h"
#include "tests/support/gl_context.h"
#include "texture/texture_cache.h"
#include "timeline/pause.h"
#include "timeline/sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

constexpr int width = 640, height = 480;

// One child of a track as the script lists it: its kind and how long it plays.
struct Slot {
    const std::type_info& kind;
    int duration;
};

const Slot sceneScript[] = {
    {typeid(MorphShapeScene), 61700}, {typeid(ZoomGlowFade), 2000},   {typeid(SceneEffect), 15500},
    {typeid(TwinSceneGlow), 15000},   {typeid(BlobEffect), 16000},     {typeid(SceneEffect), 16000},
    {typeid(SwirlEffect), 24000},     {typeid(PeriodicGlow), 28000},   {typeid(Pause), 3000},
    {typeid(SceneEffect), 5000},      {typeid(LevelGlow), 21000},      {typeid(RewindMontage), 27000},
    {typeid(ReliefFloorScene), 14000}, {typeid(Pause), 1000},
};
const Slot pictureScript[] = {
    {typeid(Pause), 67200},        {typeid(PulsePicture), 7000}, {typeid(Pause), 22000},
    {typeid(PulsePicture), 14000}, {typeid(Pause), 68000},        {typeid(CreditsPlane), 11000},
};
const Slot flashScript[] = {
    {typeid(FadeFromBlack), 1000}, {typeid(Pause), 8200},        {typeid(PictureFlash), 1000},
    {typeid(Pause), 3000},         {typeid(PictureFlash), 1000}, {typeid(Pause), 3000},
    {typeid(PictureFlash), 1000},  {typeid(Pause), 2000},        {typeid(PictureFlash), 1000},
    {typeid(Pause), 22000},        {typeid(PictureFlash), 1000}, {typeid(Pause), 4000},
    {typeid(PictureFlash), 1000},  {typeid(Pause), 4000},        {typeid(PictureFlash), 1000},
    {typeid(Pause), 70800},        {typeid(WhiteFlash), 2500},   {typeid(Pause), 39000},
    {typeid(WhiteFlash), 2500},    {typeid(Pause), 500},         {typeid(WhiteFlash), 2500},
    {typeid(Pause), 2000},         {typeid(WhiteFlash), 2500},   {typeid(Pause), 500},
    {typeid(WhiteFlash), 2500},    {typeid(Pause), 14000},       {typeid(BeatPicture), 3500},
    {typeid(BeatPicture), 3500},   {typeid(BeatPicture), 3500},  {typeid(BeatPicture), 3500},
    {typeid(Pause), 39500},        {typeid(LogoFade), 2000},
};

// The production built once for the suite on a 640 × 480 offscreen context in the state the
// player's window creation leaves, with the music at a level that moves like a beat.
class ShowPlayback : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gl = std::make_unique<TestGlContext>(width, height);
        if (!gl->ok()) return;
        enterShowGlState(width, height);
        data = std::make_unique<Archive>();
        if (data->mount(QUORVEL_SHOW_ARCHIVE) != 0) return;
        archive = data.get();
        audio = &music;
        musicStream = 7;
        production = std::make_unique<Production>();
    }

    static void TearDownTestSuite() {
        production.reset();
        meshRegistry.release();
        textureCache.release();
        audio = nullptr;
        archive = nullptr;
        data.reset();
        gl.reset();
    }

    void SetUp() override { ASSERT_TRUE(production) << "no GL context or no archive at " QUORVEL_SHOW_ARCHIVE; }

    // A level between quiet and loud that changes every frame, as music does.
    static void setLevelFor(int time) {
        const auto level = static_cast<std::uint32_t>(64 + 60 * std::sin(time * 0.013));
        music.level = level | level << 16;
    }

    static inline std::unique_ptr<TestGlContext> gl;
    static inline std::unique_ptr<Archive> data;
    static inline FixedLevelAudio music;
    static inline std::unique_ptr<Production> production;
};

const std::type_info& kindOf(const Effect& effect) { return typeid(effect); }

// The child of the track that draws at `time`.
const Effect& activeOn(const Sequence& track, int time) {
    int local = 0;
    return *track.child(track.childAt(time, &local));
}

void expectScript(const Sequence& track, const Slot* script, std::size_t count, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(track.count(), static_cast<int>(count));
    int start = 0;
    for (int i = 0; i < track.count(); ++i) {
        const Slot& slot = script[i];
        EXPECT_EQ(kindOf(*track.child(i)), slot.kind) << "child " << i;
        EXPECT_EQ(track.duration(i), slot.duration) << "child " << i;
        // Either side of the boundary where the child starts: the one before still draws at
        // its last millisecond, this one from its first.
        int local = -1;
        if (i > 0) {
            EXPECT_EQ(track.childAt(start, &local), i - 1) << "at " << start << " ms";
            EXPECT_EQ(local, script[i - 1].duration);
        }
        EXPECT_EQ(track.childAt(start + 1, &local), i) << "at " << start + 1 << " ms";
        EXPECT_EQ(local, 1);
        start += slot.duration;
    }
    // The last child stays on to the end of the show.
    int local = -1;
    EXPECT_EQ(track.childAt(253000, &local), track.count() - 1);
}

TEST_F(ShowPlayback, TheTracksFollowTheScriptAcrossEveryBoundary) {
    expectScript(production->sceneTrack(), sceneScript, std::size(sceneScript), "scene track");
    expectScript(production->pictureTrack(), pictureScript, std::size(pictureScript), "picture track");
    expectScript(production->flashTrack(), flashScript, std::size(flashScript), "flash track");
    // After the relief the scene track holds a pause to the end, under the credits and the logo.
    for (int time : {248201, 253000}) {
        EXPECT_EQ(kindOf(activeOn(production->sceneTrack(), time)), typeid(Pause));
        EXPECT_EQ(kindOf(activeOn(production->pictureTrack(), time)), typeid(CreditsPlane));
        EXPECT_EQ(kindOf(activeOn(production->flashTrack(), time)), typeid(LogoFade));
    }
}

// Most of the frame is lit, and not in one flat colour.
void expectLitFrame(const std::vector<std::uint8_t>& rgba, int time) {
    std::size_t lit = 0;
    double sum = 0, sumSquares = 0;
    const std::size_t pixels = rgba.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        const double luma = (rgba[i * 4] + rgba[i * 4 + 1] + rgba[i * 4 + 2]) / 3.0;
        if (luma > 12) ++lit;
        sum += luma;
        sumSquares += luma * luma;
    }
    const double mean = sum / pixels, spread = std::sqrt(std::max(0.0, sumSquares / pixels - mean * mean));
    EXPECT_GT(lit, pixels / 3) << "at " << time << " ms the frame is mostly dark";
    EXPECT_GT(spread, 8.0) << "at " << time << " ms the frame is one flat colour";
}

TEST_F(ShowPlayback, EverySceneSectionDrawsALitFrameAtItsMiddle) {
    const Sequence& scenes = production->sceneTrack();
    int start = 0;
    for (int i = 0; i < scenes.count(); ++i) {
        const int middle = start + scenes.duration(i) / 2;
        start += scenes.duration(i);
        if (kindOf(*scenes.child(i)) == typeid(Pause)) continue;
        SCOPED_TRACE(Production::sceneSectionName(i));
        setLevelFor(middle);
        production->render(middle);
        expectLitFrame(gl->readRgba(), middle);
    }
}

// The active child of each track at a time: a frame whose children differ from the frame
// before is the first of a section somewhere, where first-use work may allocate.
std::vector<int> activeChildren(const Production& production, int time) {
    std::vector<int> active;
    int local = 0;
    for (const Sequence* track : {&production.sceneTrack(), &production.pictureTrack(), &production.flashTrack()})
        active.push_back(track->childAt(time, &local));
    return active;
}

TEST_F(ShowPlayback, SteadyPlaybackAllocatesNothing) {
    constexpr int step = 250;
    std::vector<int> previous;
    std::string allocating;
    for (int time = 0; time <= 253000; time += step) {
        const std::vector<int> active = activeChildren(*production, time);
        const bool firstOfSection = active != previous;
        previous = active;
        setLevelFor(time);
        const long before = ownHeapAllocations();
        sortHeapAllocations(true);
        production->render(time);
        sortHeapAllocations(false);
        const long allocations = ownHeapAllocations() - before;
        if (allocations && !firstOfSection)
            allocating += " " + std::to_string(time) + " ms (" + std::to_string(allocations) + ", " +
                          Production::sceneSectionName(active[0]) + ")";
    }
    EXPECT_TRUE(allocating.empty()) << "frames that allocated:" << allocating;
}

// The warm-up draws the show's own effects before the show starts: two fresh productions, one
// warmed up and one not, draw the same frames, bit for bit, where the sections start and where
// effects carry something from one frame to the next (the flares' fades, the blob's late
// camera, the swirl's rows, the montage's trail, the relief's previous camera).
TEST_F(ShowPlayback, TheDriverWarmUpChangesNothingTheShowDraws) {
    Texture* const shared = screenCopyTexture;  // the suite's production draws its glows with it
    const int times[] = {1,      61701,  61721,  63701,  63721,  94201,  94221,  94241,  126201, 126221,
                         150201, 150221, 181201, 181221, 207201, 207221, 207241, 234201, 234221};
    const auto play = [&](Production& show) {
        std::vector<std::vector<std::uint8_t>> frames;
        for (int time : times) {
            setLevelFor(time);
            show.render(time);
            frames.push_back(gl->readRgba());
        }
        return frames;
    };
    std::vector<std::vector<std::uint8_t>> cold, warm;
    {
        Production show;
        cold = play(show);
    }
    warm = play(*Production::buildAndWarmUp());
    screenCopyTexture = shared;
    ASSERT_EQ(cold.size(), warm.size());
    for (std::size_t i = 0; i < cold.size(); ++i) {
        std::size_t differing = 0;
        for (std::size_t b = 0; b < cold[i].size(); ++b) differing += cold[i][b] != warm[i][b];
        EXPECT_EQ(differing, 0u) << "at " << times[i] << " ms";
    }
}

}  // namespace
