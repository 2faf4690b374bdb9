// Feeds any bytes to the LWOB reader (with its SURF chunks) through an archive folder, then
// walks what it built so every pointer and count it produced is touched.

#include "lwo/mesh.h"
#include "lwo/surface_reader.h"
#include "platform/archive.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path folder() {
    // The lambda runs once per process, on the first call, so each later call returns the same
    // folder. mkdtemp overwrites the six X characters in place, which is why the template is a
    // writable string.
    static const std::filesystem::path path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quorvel-lwob-fuzz-XXXXXX").string();
        return std::filesystem::path(mkdtemp(tmpl.data()));
    }();
    return path;
}

Texture* noTexture(const TextureDesc&) { return nullptr; }

float touch(const Mesh& mesh) {
    float sum = mesh.bounds.minimum.x + mesh.bounds.maximum.z;
    for (const auto& s : mesh.surfaces) {
        const VertexStream& b = s->base;
        for (std::size_t i = 0; i < b.indices.size(); ++i) {
            const int v = b.indices[i];
            // Ends the process before an index at or past vertexCount can carry the position and
            // normal reads below outside their arrays.
            if (v >= b.vertexCount) std::abort();
            sum += b.positions[3 * v] + b.normals[3 * v + 2];
            // A texture coordinate set may be null, so the pointer is tested before its two floats
            // per vertex are read.
            for (const float* st : b.texCoords)
                if (st) sum += st[2 * v + 1];
        }
        if (b.triangleCount * 3 != static_cast<int>(b.indices.size())) std::abort();
        for (float c : s->spriteCorners) sum += c;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Archive fuzzArchive;
    static const bool mounted = [] {
        std::filesystem::create_directories(folder() / "objects");
        return fuzzArchive.mount(folder().c_str()) == 0;
    }();
    if (!mounted) return 0;
    {
        // The inner block closes the stream, and so flushes it, before the mesh opens the file;
        // truncating drops what a longer earlier input left.
        std::ofstream out(folder() / "objects" / "fuzz.lwo", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    archive = &fuzzArchive;
    surfaceTextureSource = noTexture;
    Mesh mesh("objects/fuzz.lwo");
    // Storing the sum in a volatile keeps the compiler from dropping the reads in touch as unused.
    volatile float sink = touch(mesh);
    (void)sink;
    return 0;
}
