/*
 * Assembles the timeline as one group of three parallel sequences: scenes, then pictures, then
 * flashes, drawn in that order. The tracks are filled with Pause effects, so they carry timing but
 * draw nothing.
 */
#include "timeline/production.h"

#include "timeline/parallel_group.h"
#include "timeline/pause.h"
#include "timeline/sequence.h"

#include <SDL2/SDL_opengl.h>

#include <iterator>
#include <memory>

namespace {

struct SceneSection {
    const char* name;
    int duration;
};

// The 3D sections of the scene track with their lengths; until a section's effect exists
// it holds its place as a pause.
constexpr SceneSection sceneSections[] = {
    {"morphing shapes", 61700}, {"zoom glow", 2000},  {"scene 4c", 15500},      {"twin scene", 15000},
    {"blobs", 16000},           {"scene 10", 16000},  {"swirl", 24000},         {"periodic glow", 28000},
    {"break", 3000},            {"scene 9", 5000},    {"level glow", 21000},    {"rewind montage", 27000},
    {"relief floor", 14000},    {"end", 1000},
};

}  // namespace

const char* Production::sceneSectionName(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(sceneSections))) return "";
    return sceneSections[index].name;
}

Production::Production() {
    auto scenes = std::make_unique<Sequence>();
    auto flashes = std::make_unique<Sequence>();
    auto pictures = std::make_unique<Sequence>();
    auto group = std::make_unique<ParallelGroup>();

    // The sections add up to 249200 ms, well inside the group's 600000.
    for (const SceneSection& s : sceneSections) scenes->add(std::make_unique<Pause>(), s.duration);
    flashes->add(std::make_unique<Pause>(), 600000);
    pictures->add(std::make_unique<Pause>(), 600000);

    // Taken before the move: ownership passes to the group, but the Sequence stays at the same
    // address, so the pointer holds for as long as the group lives.
    sceneTrack_ = scenes.get();
    group->add(std::move(scenes));
    group->add(std::move(pictures));
    group->add(std::move(flashes));
    add(std::move(group), 600000);

    // Needs a current GL context, so one must exist before a Production is constructed.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
