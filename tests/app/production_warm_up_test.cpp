// The show as the program builds it, with the driver warmed up, on the archive the build
// writes: nothing loaded twice, nothing reported before the show has played, and the shared
// meshes in the fast vertex memory the scenes' load moves them to.
#include "app/production.h"

#include "effects/scene_effect.h"
#include "lwo/mesh.h"
#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/diagnostics.h"
#include "platform/gl/fast_memory_arena.h"
#include "platform/gl/gl_caps.h"
#include "platform/settings.h"
#include "scene/mesh_registry.h"
#include "scene/scene.h"
#include "tests/support/fixed_level_audio.h"
#include "tests/support/gl_call_log.h"
#include "tests/support/gl_context.h"
#include "tests/support/plain_memory_driver.h"
#include "texture/texture_cache.h"
#include "timeline/sequence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int width = 320, height = 240;

// Room for every shared mesh and grid of the show, in plain memory standing in for the
// driver's.
constexpr int arenaSize = 32 << 20;
alignas(32) unsigned char arenaBytes[arenaSize];

FastMemoryDriver plainMemory() { return plainMemoryDriver<arenaBytes, sizeof arenaBytes>(); }

// The scenes the scene track plays itself (the hall, scene ten, the shards).
std::vector<Scene*> trackScenes(const Production& production) {
    std::vector<Scene*> scenes;
    const Sequence& track = production.sceneTrack();
    for (int i = 0; i < track.count(); ++i)
        if (auto* effect = dynamic_cast<SceneEffect*>(track.child(i))) scenes.push_back(&effect->scene());
    return scenes;
}

class ProductionWarmUp : public ::testing::Test {
protected:
    void SetUp() override {
        gl = std::make_unique<TestGlContext>(width, height);
        ASSERT_TRUE(gl->ok());
        enterShowGlState(width, height);
        ASSERT_EQ(data.mount(QUORVEL_SHOW_ARCHIVE), 0) << "no archive at " QUORVEL_SHOW_ARCHIVE;
        archive = &data;
        audio = &music;
        musicStream = 7;
        music.level = 64 | 64 << 16;
        savedFlag = glCaps.NV_vertex_array_range;
        glCaps.NV_vertex_array_range = 1;
        arena = std::make_unique<FastMemoryArena>(arenaSize, plainMemory());
        fastMemoryArena = arena.get();
        settings.showFps = 1;
        setMessageSink([this](const std::string& text) { messages.push_back(text); });
    }

    void TearDown() override {
        production.reset();
        setMessageSink({});
        settings.showFps = 0;
        meshRegistry.release();
        textureCache.release();
        fastMemoryArena = nullptr;
        arena.reset();
        glCaps.NV_vertex_array_range = savedFlag;
        audio = nullptr;
        archive = nullptr;
        gl.reset();
    }

    std::unique_ptr<TestGlContext> gl;
    Archive data;
    FixedLevelAudio music;
    std::unique_ptr<FastMemoryArena> arena;
    int savedFlag = 0;
    std::vector<std::string> messages;
    std::unique_ptr<Production> production;
};

TEST_F(ProductionWarmUp, BuildsEverythingOnceReportsOnlyTheShowAndKeepsFastMemory) {
    production = Production::buildAndWarmUp();
    const std::vector<Scene*> scenes = trackScenes(*production);
    ASSERT_EQ(scenes.size(), 3u);

    // Every object file of these scenes was read once for the objects that share it and once
    // for every morphing object's own copy: the warm-up read none again.
    std::map<std::string, int> expectedLoads;
    std::set<std::string> sharedPaths;
    int morphing = 0;
    for (const Scene* scene : scenes) {
        for (const auto& object : scene->objects) {
            if (!object->meshPath) continue;
            if (object->morphInvolved) {
                ++expectedLoads[*object->meshPath];
                ++morphing;
            } else if (sharedPaths.insert(*object->meshPath).second) {
                ++expectedLoads[*object->meshPath];
            }
        }
    }
    EXPECT_GT(morphing, 0);
    EXPECT_GT(sharedPaths.size(), 0u);
    for (const auto& [path, loads] : expectedLoads) EXPECT_EQ(meshRegistry.loadsOf(path), loads) << path;
    // No copy is left over from the warm-up.
    EXPECT_EQ(meshRegistry.privateCount(), morphing);

    // The arena had room, so every shared mesh's static geometry is in it.
    int moved = 0;
    for (const Scene* scene : scenes) {
        for (const auto& object : scene->objects) {
            if (!object->mesh || object->morphInvolved) continue;
            for (const auto& surface : object->mesh->surfaces) {
                if (surface->deformers || surface->pointSprites || !surface->base.positions) continue;
                EXPECT_EQ(surface->base.inFastMemory, 1) << *object->meshPath << ", surface " << surface->name;
                ++moved;
            }
        }
    }
    EXPECT_GT(moved, 0);

    // Nothing is reported while the show loads; its end reports its own frames.
    EXPECT_TRUE(messages.empty()) << messages.front();
    for (int time : {0, 40, 80, 120}) production->render(time);
    production.reset();
    EXPECT_EQ(messages, (std::vector<std::string>{"Average fps: " + std::to_string(Show::averageFps(4, 120)) + "\n"}));
}

}  // namespace

// One whole frame of every section, each drawn twice at its middle and the second one written
// down call by call: a change in what a section draws shows here, as a listing that differs
// from the one on record. After a change meant to alter the drawing, run the test with
// QUORVEL_UPDATE_FRAME_CALLS set to put the new record in place, and read the listings'
// difference (written beside the test) before committing it.
TEST_F(ProductionWarmUp, EverySectionsFrameMakesTheCallsOnRecord) {
    settings.showFps = 0;  // the counter's digits follow the wall clock
    production = Production::buildAndWarmUp();
    const Sequence& track = production->sceneTrack();
    std::string measured;
    int start = 0;
    for (int i = 0; i < track.count(); ++i) {
        const int time = start + track.duration(i) / 2;
        start += track.duration(i);
        // The frame before leaves the state the recorded one starts from.
        production->render(time);
        GlCallLog log;
        production->render(time);
        char line[160];
        std::snprintf(line, sizeof line, "%d %zu %016llx %s\n", time, log.calls(),
                      static_cast<unsigned long long>(log.digest()), Production::sceneSectionName(i));
        measured += line;
        std::ofstream("frame_calls_" + std::to_string(i) + ".txt") << log.listing();
    }
    if (std::getenv("QUORVEL_UPDATE_FRAME_CALLS")) std::ofstream(QUORVEL_FRAME_CALLS) << measured;
    std::stringstream expected;
    expected << std::ifstream(QUORVEL_FRAME_CALLS).rdbuf();
    EXPECT_EQ(measured, expected.str()) << "each line: show time, calls, digest, section; the listings are "
                                           "frame_calls_<section>.txt in the test's working folder";
}
