#pragma once
// The process-wide owner of every scene mesh. Each object file is read once and shared by
// every object and scene that names it; an object taking part in a morph gets a private
// copy instead, because its vertices are rewritten every frame. Scenes keep plain pointers
// and never free meshes.

#include "lwo/mesh.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MeshRegistry {
public:
    MeshRegistry() = default;
    // Frees only memory; release() has already dropped the meshes of a finished show.
    ~MeshRegistry() = default;
    MeshRegistry(const MeshRegistry&) = delete;
    MeshRegistry& operator=(const MeshRegistry&) = delete;

    // The loaded mesh of this exact path (case-sensitive), else a new one: loaded at once,
    // kept, and its static geometry moved to the fast vertex memory. Never null.
    Mesh* getShared(const char* path);
    // A new mesh of the path every time, kept in ordinary memory. Never null.
    Mesh* loadPrivate(const char* path);

    // Destroys every mesh (pointers handed out before dangle). Shared meshes keep their
    // geometry in the window's fast vertex memory, so this runs while the window and its
    // context still exist, before the arena goes; the registry can be filled again after.
    void release();

    int sharedCount() const { return static_cast<int>(shared_.size()); }
    int privateCount() const { return static_cast<int>(private_.size()); }

private:
    std::vector<std::unique_ptr<Mesh>> shared_;
    std::unordered_map<std::string, Mesh*> sharedByPath_;
    std::vector<std::unique_ptr<Mesh>> private_;
};

extern MeshRegistry meshRegistry;
