// grid KIND --size N [--at MS]: builds one of the show's grid surfaces with the show's own
// settings at that time, runs one update and reports the vertex count, the bounding box of
// the positions, how far any normal is from unit length, and the position, normal and both
// tangents at the four corners and the centre. No GL context is needed: the kinds used here
// (shape-only and lit) build and update on the CPU alone.

#include "tools/inspect/inspect_command.h"
#include "tools/inspect/report_values.h"

#include "anim/curve_reader.h"
#include "grid/blend_grid.h"
#include "grid/flat_grid.h"
#include "grid/height_map_grid.h"
#include "effects/morph_shape_scene.h"
#include "effects/relief_floor_scene.h"
#include "grid/sphere_grid.h"
#include "grid/torus_grid.h"
#include "platform/archive.h"
#include "texture/picture_loader.h"

#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

namespace {

constexpr const char* kindNames[] = {"sphere", "torus", "flat", "height-map", "blend"};
constexpr const char* morphEnvelope = MorphShapeScene::morphEnvelopeFile;

std::string kindList() {
    std::string list;
    for (const char* name : kindNames) list += std::string(list.empty() ? "" : ", ") + name;
    return list;
}

bool fail(InspectReport& report, const std::string& why) {
    report["error"] = why;
    return false;
}

// A missing file is part of what the report shows, not a failure of the command.
bool archiveHolds(const char* name) {
    int handle = -1;
    if (archive->open(name, &handle) != 0) return false;
    archive->close(handle);
    return true;
}

InspectReport sphereSettings(const SphereGrid& sphere) {
    return {{"waveCounts", InspectReport::array({sphere.longitudeWaves, sphere.latitudeWaves})},
            {"amplitude", reportFloat(sphere.amplitude)}};
}

InspectReport torusSettings(const TorusGrid& torus) {
    return {{"waveCounts", InspectReport::array({torus.ringWaves, torus.tubeWaves})},
            {"ringAmplitude", reportFloat(torus.ringAmplitude)},
            {"tubeAmplitude", reportFloat(torus.tubeAmplitude)}};
}

Vec3 vertexOf(const std::vector<float>& array, int v) {
    return {array[3 * static_cast<std::size_t>(v)], array[3 * static_cast<std::size_t>(v) + 1],
            array[3 * static_cast<std::size_t>(v) + 2]};
}

void reportSurface(const GridSurface& grid, InspectReport& report) {
    const int count = grid.vertexCount();
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    double deviation = 0.0;
    bool nanNormal = false;
    for (int v = 0; v < count; ++v) {
        const Vec3 p = vertexOf(grid.positions, v);
        lo = Vec3{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
        hi = Vec3{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        const Vec3 n = vertexOf(grid.normals, v);
        const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        nanNormal = nanNormal || std::isnan(length);
        deviation = std::fmax(deviation, std::fabs(length - 1.0));
    }
    report["renderKind"] = static_cast<int>(grid.kind());
    report["vertices"] = count;
    report["bounds"] = {{"min", reportVec3(lo)}, {"max", reportVec3(hi)}};
    // JSON has no NaN; a NaN normal is named rather than hidden behind the others.
    report["maxNormalDeviation"] = nanNormal ? InspectReport("NaN") : InspectReport(deviation);

    const int n = grid.gridSize();
    const int corners[5][2] = {{0, 0}, {0, n}, {n, 0}, {n, n}, {n / 2, n / 2}};
    InspectReport samples = InspectReport::array();
    for (const auto& at : corners) {
        const int v = grid.index(at[0], at[1]);
        samples.push_back({{"vertex", InspectReport::array({at[0], at[1]})},
                           {"position", reportVec3(vertexOf(grid.positions, v))},
                           {"normal", reportVec3(vertexOf(grid.normals, v))},
                           {"tangentU", reportVec3(vertexOf(grid.tangentsU, v))},
                           {"tangentV", reportVec3(vertexOf(grid.tangentsV, v))}});
    }
    report["samples"] = std::move(samples);
}

void inspectSphere(int n, int time, InspectReport& report) {
    SphereGrid sphere(GridRenderKind::ShapeOnly, n);
    MorphShapeScene::shapeSphere(sphere, time);
    sphere.update(time);
    report["settings"] = sphereSettings(sphere);
    reportSurface(sphere, report);
}

void inspectTorus(int n, int time, InspectReport& report) {
    TorusGrid torus(GridRenderKind::ShapeOnly, n);
    MorphShapeScene::shapeTorus(torus, time);
    torus.update(time);
    report["settings"] = torusSettings(torus);
    reportSurface(torus, report);
}

void inspectFlat(int n, int time, InspectReport& report) {
    FlatGrid flat(12, 12, GridRenderKind::LitTextured, n);
    flat.update(time);
    report["settings"] = {{"width", 12}, {"depth", 12}};
    reportSurface(flat, report);
}

// The relief as the section shows it at `time`: the phase's picture at the phase's height.
void inspectHeightMap(int n, int time, InspectReport& report) {
    const ReliefFloorScene::Phase phase = ReliefFloorScene::phaseAt(time);
    const char* reliefPicture = ReliefFloorScene::pictureFiles[phase.picture];
    std::unique_ptr<Image> picture = loadPictureByExtension(reliefPicture);
    InspectReport pictureReport = {{"file", reliefPicture}};
    if (!picture) {
        pictureReport["status"] = "missing or unreadable: the relief stays flat";
    } else {
        pictureReport["width"] = picture->width;
        pictureReport["height"] = picture->height;
        pictureReport["status"] =
            picture->width == picture->height ? "read" : "not square: the relief stays flat";
    }
    HeightMapGrid relief(picture.get(), 4, 4, GridRenderKind::LitTextured, n);
    relief.setHeightScale(phase.heightScale);
    relief.update(time);
    report["settings"] = {{"sizeX", 4}, {"sizeZ", 4}, {"heightScale", reportFloat(relief.heightScale)},
                          {"picture", std::move(pictureReport)}};
    reportSurface(relief, report);
}

void inspectBlend(int n, int time, InspectReport& report) {
    SphereGrid sphere(GridRenderKind::ShapeOnly, n);
    TorusGrid torus(GridRenderKind::ShapeOnly, n);
    MorphShapeScene::shapeSphere(sphere, time);
    MorphShapeScene::shapeTorus(torus, time);
    BlendGrid blend(GridRenderKind::LitTextured, n);
    blend.addChild(&sphere);
    blend.addChild(&torus);
    const bool found = archiveHolds(morphEnvelope);
    blend.setBlendEnvelope(*readEnvelopeFile(morphEnvelope));
    blend.update(time);
    report["settings"] = {
        {"envelope",
         {{"file", morphEnvelope},
          {"status", found ? "read" : "missing: the blend stays on the first child"},
          {"keys", blend.blendEnvelope.numkeys},
          // The envelope runs in frames of 30 per second of show time.
          {"frame", static_cast<double>(time) * 0.03},
          {"value", reportFloat(blend.blendEnvelope.value)}}},
        {"children", {{{"kind", "sphere"}, {"settings", sphereSettings(sphere)}},
                      {{"kind", "torus"}, {"settings", torusSettings(torus)}}}}};
    reportSurface(blend, report);
}

bool inspectGrid(const InspectRequest& request, InspectReport& report) {
    using Inspect = void (*)(int, int, InspectReport&);
    constexpr Inspect inspectors[] = {inspectSphere, inspectTorus, inspectFlat, inspectHeightMap, inspectBlend};
    static_assert(std::size(inspectors) == std::size(kindNames));

    int kind = -1;
    for (std::size_t k = 0; k < std::size(kindNames); ++k)
        if (request.name == kindNames[k]) kind = static_cast<int>(k);
    if (kind < 0) {
        const std::string what = request.name.empty() ? "no grid kind given" : "unknown grid kind \"" + request.name + "\"";
        return fail(report, what + "; the kinds are " + kindList());
    }
    // The grid would hold a size outside its range to the nearest end; the report must
    // describe the size asked for, so such sizes are refused here.
    if (!request.size) return fail(report, "the grid command needs --size N, 1.." + std::to_string(GridSurface::maxGridSize));
    const int n = *request.size;
    if (n < 1 || n > GridSurface::maxGridSize)
        return fail(report, "grid size " + std::to_string(n) + " is outside 1.." + std::to_string(GridSurface::maxGridSize));
    if (request.frames.size() > 1) return fail(report, "--at takes one time in ms for the grid command");
    const double at = request.frames.empty() ? 0.0 : request.frames[0];
    if (!(at >= INT_MIN && at <= INT_MAX) || at != std::trunc(at))
        return fail(report, "--at takes a whole number of ms for the grid command");
    const int time = static_cast<int>(at);

    report["kind"] = kindNames[kind];
    report["size"] = n;
    report["time"] = time;
    inspectors[kind](n, time, report);
    return true;
}

const InspectCommandRegistration registration(
    {"grid",
     "builds a grid surface (KIND sphere, torus, flat, height-map or blend; --size N, --at MS) with the show's "
     "settings: vertex count, bounds, largest normal length error, corner and centre vertices",
     false, &inspectGrid});

}  // namespace
