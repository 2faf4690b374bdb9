// object NAME: a LightWave object as the show loads it: its surfaces in order with their
// geometry, flags and pictures, particles, and the bounding box.

#include "tools/inspect/inspect_command.h"
#include "tools/inspect/report_values.h"

#include "lwo/mesh.h"
#include "lwo/surface_reader.h"
#include "platform/archive.h"

#include <cstdio>
#include <cstring>

namespace {

// The inspector builds no textures: only the picture names the surfaces ask for matter.
Texture* noTexture(const TextureDesc&) { return nullptr; }

const char* const channelNames[textureChannelCount] = {"color", "specular", "luminosity", "diffuse",
                                                       "bump", "reflectionImage", "reflection", "transparency"};

// Why a file would load as an empty object, or "" when it starts like an LWOB.
std::string headerProblem(const std::string& name) {
    int handle = -1;
    if (archive->open(name.c_str(), &handle) != 0) return archiveOpenProblem(name);
    unsigned char header[12] = {};
    const int got = archive->read(handle, 12, header);
    archive->close(handle);
    if (got < 12 || std::memcmp(header, "FORM", 4) != 0 || std::memcmp(header + 8, "LWOB", 4) != 0)
        return "not a LightWave 5 object (FORM ... LWOB)";
    return "";
}

bool inspectObject(const InspectRequest& request, InspectReport& report) {
    report["file"] = request.name;
    const std::string problem = headerProblem(request.name);
    if (!problem.empty()) {
        report["error"] = problem;
        return false;
    }
    const SurfaceTextureSource previous = surfaceTextureSource;
    surfaceTextureSource = noTexture;
    Mesh mesh(request.name.c_str());
    surfaceTextureSource = previous;

    InspectReport surfaces = InspectReport::array();
    for (const auto& s : mesh.surfaces) {
        InspectReport item;
        item["name"] = s->name;
        item["vertices"] = s->base.vertexCount;
        item["triangles"] = s->base.triangleCount;
        char flags[16];
        std::snprintf(flags, sizeof flags, "0x%03x", static_cast<unsigned>(s->flags));
        item["flags"] = flags;
        InspectReport pictures = InspectReport::object();
        for (int c = 0; c < textureChannelCount; ++c)
            if (s->flags & channelFlag(c)) pictures[channelNames[c]] = s->textureFiles[c];
        item["pictures"] = std::move(pictures);
        item["particles"] = s->pointSprites != 0;
        if (s->pointSprites) item["pointSize"] = reportFloat(s->pointSize);
        surfaces.push_back(std::move(item));
    }
    report["surfaceCount"] = mesh.surfaceCount;
    report["surfaces"] = std::move(surfaces);
    report["bounds"] = {{"minimum", reportVec3(mesh.bounds.minimum)}, {"maximum", reportVec3(mesh.bounds.maximum)}};
    return true;
}

const InspectCommandRegistration registration(
    {"object", "surfaces (geometry, flags, pictures, particles) and bounding box of a LightWave object", true,
     &inspectObject});

}  // namespace
