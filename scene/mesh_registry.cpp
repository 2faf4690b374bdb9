#include "scene/mesh_registry.h"

MeshRegistry meshRegistry;

Mesh* MeshRegistry::getShared(const char* path) {
    const char* name = path ? path : "";
    if (auto found = sharedByPath_.find(name); found != sharedByPath_.end()) return found->second;
    shared_.push_back(std::make_unique<Mesh>(name));
    Mesh* mesh = shared_.back().get();
    sharedByPath_.emplace(name, mesh);
    mesh->moveToFastMemory();
    return mesh;
}

Mesh* MeshRegistry::loadPrivate(const char* path) {
    private_.push_back(std::make_unique<Mesh>(path ? path : ""));
    return private_.back().get();
}

void MeshRegistry::release() {
    sharedByPath_.clear();
    shared_.clear();
    private_.clear();
}
