/*
 * Loads meshes by exact path string and keeps them alive for the scenes. A shared request is
 * answered from a map or by one load; a private request makes a new copy and charges its size to
 * privateBytes_, or gets the common empty mesh when the copy does not fit. The vectors own the
 * meshes while the maps hold plain pointers and sizes, so release() has to empty both together.
 */
#include "scene/mesh_registry.h"

#include "platform/diagnostics.h"

MeshRegistry meshRegistry;

int MeshRegistry::loadsOf(const std::string& path) const {
    const auto found = loads_.find(path);
    return found == loads_.end() ? 0 : found->second;
}

// A surface of 100 vertices with normals and one set of texture coordinates counts 3 + 3 + 3 + 2 =
// 11 floats a vertex, 4400 bytes, plus two bytes an index.
std::size_t MeshRegistry::copyBytes(const Mesh& mesh) {
    std::size_t bytes = 0;
    for (const auto& surface : mesh.surfaces) {
        const VertexStream& s = surface->base;
        const auto vertices = static_cast<std::size_t>(s.vertexCount);
        std::size_t floatsPerVertex = 3 + 3;  // positions, and the morph output beside them
        if (s.normals) floatsPerVertex += 3;
        for (const float* coords : s.texCoords)
            if (coords) floatsPerVertex += 2;
        bytes += vertices * floatsPerVertex * sizeof(float) + s.indices.size() * sizeof(std::uint16_t) +
                 surface->spriteCorners.size() * sizeof(float);
    }
    return bytes;
}

Mesh* MeshRegistry::getShared(const char* path) {
    const char* name = path ? path : "";
    if (auto found = sharedByPath_.find(name); found != sharedByPath_.end()) return found->second;
    ++loads_[name];
    shared_.push_back(std::make_unique<Mesh>(name));
    Mesh* mesh = shared_.back().get();
    sharedByPath_.emplace(name, mesh);
    mesh->moveToFastMemory();
    return mesh;
}

Mesh* MeshRegistry::loadPrivate(const char* path) {
    const char* name = path ? path : "";
    // privateBytes_ grows only after this test passes, so the subtraction cannot wrap below zero,
    // as adding a huge size to the total could.
    const auto fits = [this](std::size_t bytes) { return bytes <= privateByteLimit - privateBytes_; };
    auto known = copyBytesByPath_.find(name);
    std::unique_ptr<Mesh> copy;
    std::size_t bytes = 0;
    // A path not yet measured must be loaded before its size is known.
    if (known == copyBytesByPath_.end() || fits(known->second)) {
        ++loads_[name];
        copy = std::make_unique<Mesh>(name);
        bytes = copyBytes(*copy);
        copyBytesByPath_[name] = bytes;
    }
    if (!copy || !fits(bytes)) {
        if (!refusalReported_)
            showMessage("The morphing objects need more than %zu MB of copies: \"%s\" and others that do not fit are "
                        "not drawn.\n",
                        privateByteLimit >> 20, name);
        refusalReported_ = true;
        return &refused_;
    }
    privateBytes_ += bytes;
    private_.push_back(std::move(copy));
    return private_.back().get();
}

void MeshRegistry::release() {
    sharedByPath_.clear();
    shared_.clear();
    private_.clear();
    privateBytes_ = 0;
    copyBytesByPath_.clear();
    loads_.clear();
    refusalReported_ = false;
}
