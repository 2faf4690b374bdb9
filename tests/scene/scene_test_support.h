#pragma once
// Shared fixture of the scene tests: an archive on a temporary folder as the program's
// archive, scene files written as text, tiny LWOB objects, and a mesh registry emptied
// after every test.

#include "lwo/surface_reader.h"
#include "platform/archive.h"
#include "scene/current_scene.h"
#include "scene/mesh_registry.h"
#include "scene/scene.h"
#include "tests/lwo/lwob_bytes.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previousArchive_ = archive;
        previousSource_ = surfaceTextureSource;
        archive = &archive_;
        surfaceTextureSource = [](const TextureDesc&) -> Texture* { return nullptr; };
        ASSERT_EQ(archive_.mount(dir_.path().c_str()), 0);
    }
    void TearDown() override {
        meshRegistry.release();
        currentScene = nullptr;
        currentObject = nullptr;
        archive = previousArchive_;
        surfaceTextureSource = previousSource_;
    }

    void write(const std::string& name, const std::string& bytes) { dir_.write(name, bytes); }
    // Writes the text as "scenes/test.lws" and builds a scene of it.
    std::unique_ptr<Scene> load(const std::string& text, float unitScale = 1.0f) {
        write("scenes/test.lws", text);
        return std::make_unique<Scene>("scenes/test.lws", unitScale);
    }

    TempDir dir_;
    Archive archive_;

private:
    Archive* previousArchive_ = nullptr;
    SurfaceTextureSource previousSource_ = nullptr;
};

// An LWOB object with one triangle per surface name, the n-th triangle made of the points
// 3n .. 3n + 2 of `points`, and an optional SURF chunk per surface.
struct TinySurface {
    std::string name;
    float corners[3][3];
    LwobBytes surf{};  // the SURF body after the name; empty: no SURF chunk
};

inline std::string tinyObject(std::initializer_list<TinySurface> surfaces) {
    LwobBytes points, names, polys, surfs;
    std::uint16_t next = 0;
    std::int16_t number = 1;
    for (const TinySurface& s : surfaces) {
        for (const auto& c : s.corners) points.f32(c[0]).f32(c[1]).f32(c[2]);
        names.lwString(s.name);
        polygon(polys, {next, static_cast<std::uint16_t>(next + 1), static_cast<std::uint16_t>(next + 2)}, number++);
        next = static_cast<std::uint16_t>(next + 3);
    }
    LwobBytes chunks;
    chunks.chunk("PNTS", points).chunk("SRFS", names).chunk("POLS", polys);
    for (const TinySurface& s : surfaces)
        if (s.surf.size()) chunks.chunk("SURF", LwobBytes().lwString(s.name).raw(s.surf.str()));
    return lwobFile(chunks);
}

// A motion block of one key at frame 0 with the nine values as written in a file
// (position z as LightWave writes it; the reader negates it).
inline std::string motionBlock(std::initializer_list<float> values) {
    std::string text = "(unnamed)\n9\n1\n";
    for (float v : values) text += std::to_string(v) + " ";
    return text + "\n0 0 0 0 0\nEndBehavior 1\n";
}
