// Feeds any text to the scene reader as a scene file, with two small objects in the archive
// for its "LoadObject" words to find, then moves every item to a few frames and walks what
// finishLoad built: world matrices, bounds, the camera's view, where flare lights land on
// the screen, morph chains and the sprites' view.

#include "lwo/morph_node.h"
#include "lwo/particle_view.h"
#include "lwo/surface_reader.h"
#include "platform/archive.h"
#include "scene/current_scene.h"
#include "scene/lens_flares.h"
#include "scene/mesh_registry.h"
#include "scene/scene.h"
#include "tests/lwo/lwob_bytes.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path folder() {
    static const std::filesystem::path path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-scene-fuzz-XXXXXX").string();
        return std::filesystem::path(mkdtemp(tmpl.data()));
    }();
    return path;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Triangles of two surfaces, and one of one surface with another point count, so morphs
// meet both matching and mismatched targets.
std::string object(int surfaces, float shift) {
    LwobBytes points, polys;
    for (int s = 0; s < surfaces; ++s) {
        const float x = shift + float(s);
        points.f32(x).f32(0).f32(0).f32(x + 1).f32(0).f32(0).f32(x).f32(1).f32(1);
        const auto first = static_cast<std::uint16_t>(3 * s);
        polygon(polys, {first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)},
                static_cast<std::int16_t>(s + 1));
    }
    if (surfaces == 1) {
        points.f32(shift).f32(2).f32(0);
        polygon(polys, {0, 2, 3}, 1);
    }
    LwobBytes names = surfaces == 1 ? namesBody({"A"}) : namesBody({"A", "B"});
    return lwobFile(LwobBytes().chunk("PNTS", points).chunk("SRFS", names).chunk("POLS", polys));
}

Texture* noTexture(const TextureDesc&) { return nullptr; }

float touch(const Mat4& m) {
    float sum = 0;
    for (float v : m.m) sum += std::isfinite(v) ? v : 0.0f;
    return sum;
}

float exercise(Scene& scene) {
    float sum = 0;
    const std::size_t placed = scene.objects.size();
    const double frames[] = {0, 7.5, 1e6};
    for (double f : frames) {
        for (auto& o : scene.objects) o->update(f);
        for (auto& l : scene.lights) l->update(f);
        if (scene.camera) scene.camera->update(f);
        Mat4 m;
        Vec3 corners[8];
        for (std::size_t i = 0; i < placed; ++i) {
            const SceneObject* o = scene.objects[i].get();
            o->worldMatrix(m);
            sum += touch(m);
            o->worldBounds(corners);
            sum += corners[7].x;
        }
        for (auto& l : scene.lights) {
            Vec3 p;
            l->worldPosition(p);
            sum += p.y;
        }
        if (scene.camera) {
            scene.camera->viewMatrix(m);
            sum += touch(m);
            // Where the flare pass would look for each flare light on a 640 × 480 window.
            flareClipMatrix(*scene.camera, m);
            for (auto& l : scene.lights) {
                Vec3 p;
                l->worldPosition(p);
                int xs = 0, ys = 0;
                if (l->hasFlare && flareScreenPosition(m, p, 640, 480, xs, ys)) sum += float(xs + ys);
            }
        }
    }
    if (scene.blended.size() != scene.objects.size()) std::abort();
    currentScene = &scene;
    for (std::size_t i = 0; i < placed; ++i) {
        SceneObject* o = scene.objects[i].get();
        currentObject = o;
        ParticleView view;
        if (particleViewSource) particleViewSource(view);
        sum += view.viewDirection.z;
        if (!o->mesh) continue;
        for (auto& s : o->mesh->surfaces) {
            if (!s->deformers) continue;
            s->deformers->apply(0, 3.0);
            for (int k = 0; k < 3 * s->deformed.vertexCount; ++k) sum += s->deformed.positions[k];
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Archive fuzzArchive;
    static const bool written = [] {
        writeFile(folder() / "objects" / "box.lwo", object(2, 0));
        writeFile(folder() / "objects" / "Ball.lwo", object(1, 3));
        return true;
    }();
    (void)written;
    writeFile(folder() / "scenes" / "fuzz.lws", std::string(reinterpret_cast<const char*>(data), size));
    // Mounting again forgets the names earlier inputs could not open, which the archive
    // otherwise keeps for its report.
    if (fuzzArchive.mount(folder().c_str()) != 0) return 0;
    archive = &fuzzArchive;
    surfaceTextureSource = noTexture;
    {
        Scene scene("scenes/fuzz.lws", 1.0f);
        volatile float sink = exercise(scene);
        (void)sink;
    }
    if (currentScene || currentObject) std::abort();
    meshRegistry.release();
    return 0;
}
