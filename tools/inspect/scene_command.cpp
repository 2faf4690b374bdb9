// scene NAME [--at F1,F2,...]: a LightWave scene as the show builds it: objects with their
// meshes, parents, pivots and morphs, lights, camera, fog and backdrop; and at each frame
// asked for, every item's motion values and where the hierarchy puts it in the world.

#include "tools/inspect/inspect_command.h"
#include "tools/inspect/report_values.h"

#include "lwo/mesh.h"
#include "lwo/surface_reader.h"
#include "platform/archive.h"
#include "scene/mesh_registry.h"
#include "scene/scene.h"

namespace {

// Surfaces only name their pictures here: reading the scene then makes no GL call, and the
// command runs with no display.
Texture* noTexture(const TextureDesc&) { return nullptr; }

InspectReport rgb(const float* color) {
    return InspectReport::array({reportFloat(color[0]), reportFloat(color[1]), reportFloat(color[2])});
}

// Column-major, as OpenGL takes it: m[12..14] are the translation.
InspectReport matrix(const Mat4& m) {
    InspectReport numbers = InspectReport::array();
    for (float f : m.m) numbers.push_back(reportFloat(f));
    return numbers;
}

const char* lightTypeName(int type) {
    switch (type) {
    case SceneLight::Distant: return "distant";
    case SceneLight::Spot: return "spot";
    default: return "point";
    }
}

// Structure, read once: what the file and finishLoad made.
void reportStructure(const Scene& scene, InspectReport& report) {
    report["frames"] = {{"first", scene.firstFrame},
                        {"last", scene.lastFrame},
                        {"perSecond", reportFloat(scene.framesPerSecond)}};

    InspectReport objects = InspectReport::array();
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
        const SceneObject& o = *scene.objects[i];
        InspectReport item;
        item["number"] = i + 1;
        item["mesh"] = o.meshPath ? InspectReport(*o.meshPath) : InspectReport("(null object)");
        if (o.mesh) item["surfaceCount"] = o.mesh->surfaceCount;
        item["parent"] = o.parentIndex;
        item["pivot"] = reportVec3(o.pivot);
        item["morphTarget"] = o.morphTarget;
        item["morphInvolved"] = o.morphInvolved != 0;
        item["blended"] = i < scene.blended.size() && scene.blended[i] != 0;
        objects.push_back(std::move(item));
    }
    report["objects"] = std::move(objects);

    InspectReport lights = InspectReport::array();
    for (std::size_t i = 0; i < scene.lights.size(); ++i) {
        const SceneLight& l = *scene.lights[i];
        InspectReport item;
        item["number"] = i + 1;
        item["type"] = lightTypeName(l.type);
        item["typeCode"] = l.type;
        item["color"] = rgb(l.color);
        item["flare"] = l.hasFlare != 0;
        item["parent"] = l.parentIndex;
        item["target"] = l.targetIndex;
        item["glLight"] = l.hasGlLight();
        lights.push_back(std::move(item));
    }
    report["lights"] = std::move(lights);

    if (scene.camera)
        report["camera"] = {{"parent", scene.camera->parentIndex}, {"target", scene.camera->targetIndex}};
    else
        report["camera"] = "(none)";

    report["ambientColor"] = rgb(scene.ambientColor);
    report["fog"] = {{"type", scene.fogType == 0 ? "none" : "linear"},
                     {"typeCode", scene.fogType},
                     {"color", rgb(scene.fogColor)}};
    report["backdrop"] = {{"color", rgb(scene.backdropColor)}, {"fog", scene.backdropFog != 0}};
    report["flarePass"] = scene.flarePassEnabled != 0;
}

// Every item placed at the frame: objects first, since lights and the camera read their
// parents' matrices.
InspectReport reportFrame(Scene& scene, double frame) {
    for (auto& o : scene.objects) o->update(frame);
    for (auto& l : scene.lights) l->update(frame);
    if (scene.camera) scene.camera->update(frame);

    InspectReport at;
    at["frame"] = frame;
    InspectReport objects = InspectReport::array();
    for (const auto& o : scene.objects) {
        Mat4 world;
        o->worldMatrix(world);
        // Where the motion puts the item: its pivot, not the mesh's origin (they differ by
        // the pivot), as an author reads positions in LightWave.
        Vec3 position;
        mat4TransformPoint(world, o->pivot, position);
        objects.push_back({{"values", reportMotionValues(o->values)}, {"world", matrix(world)},
                           {"worldPosition", reportVec3(position)}});
    }
    at["objects"] = std::move(objects);

    InspectReport lights = InspectReport::array();
    for (const auto& l : scene.lights) {
        Mat4 world;
        l->worldMatrix(world);
        Vec3 position;
        l->worldPosition(position);
        lights.push_back({{"values", reportMotionValues(l->values)}, {"world", matrix(world)},
                          {"worldPosition", reportVec3(position)}});
    }
    at["lights"] = std::move(lights);

    if (const SceneCamera* c = scene.camera.get()) {
        const float values[motionChannelCount] = {c->x,     c->y,     c->z,     c->heading, c->pitch,
                                                  c->bank,  c->scale[0], c->scale[1], c->scale[2]};
        Vec3 position, direction, up;
        c->worldPosition(position);
        c->viewDirection(direction);
        c->upVector(up);
        Mat4 view;
        c->viewMatrix(view);
        at["camera"] = {{"values", reportMotionValues(values)}, {"worldPosition", reportVec3(position)},
                        {"viewDirection", reportVec3(direction)}, {"upVector", reportVec3(up)}, {"viewMatrix", matrix(view)}};
    }

    scene.fogMinDist.evaluate(frame);
    scene.fogMaxDist.evaluate(frame);
    at["fog"] = {{"minDistance", reportFloat(scene.fogMinDist.value)},
                 {"maxDistance", reportFloat(scene.fogMaxDist.value)}};
    return at;
}

bool inspectScene(const InspectRequest& request, InspectReport& report) {
    report["file"] = request.name;
    if (!archiveHasFile(request.name, report)) return false;

    const SurfaceTextureSource previous = surfaceTextureSource;
    surfaceTextureSource = noTexture;
    {
        Scene scene(request.name.c_str(), 1.0f);
        reportStructure(scene, report);
        InspectReport at = InspectReport::array();
        for (double frame : request.frames) at.push_back(reportFrame(scene, frame));
        report["at"] = std::move(at);
    }
    surfaceTextureSource = previous;
    meshRegistry.release();
    return true;
}

const InspectCommandRegistration registration(
    {"scene",
     "objects, lights, camera, fog and backdrop of a LightWave scene; with --at, every item's motion values and "
     "world placement at the frames",
     true, &inspectScene});

}  // namespace
