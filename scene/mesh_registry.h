#pragma once
// The process-wide owner of every scene mesh. Each object file is read once and shared by
// every object and scene that names it; an object taking part in a morph gets a private
// copy instead, because its vertices are rewritten every frame. Scenes keep plain pointers
// and never free meshes.

#include "lwo/mesh.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MeshRegistry {
public:
    // What the private copies may hold together, in bytes of vertex and index data. A scene
    // line that morphs an object costs a whole copy of it, so without a limit a scene of a few
    // hundred kilobytes could ask for gigabytes; the show's own copies hold well under 1 MB.
    static constexpr std::size_t privateByteLimit = std::size_t{64} << 20;

    MeshRegistry() = default;
    // Frees only memory; release() has already dropped the meshes of a finished show.
    ~MeshRegistry() = default;
    MeshRegistry(const MeshRegistry&) = delete;
    MeshRegistry& operator=(const MeshRegistry&) = delete;

    // The loaded mesh of this exact path (case-sensitive), else a new one: loaded at once,
    // kept, and its static geometry moved to the fast vertex memory. Never null.
    Mesh* getShared(const char* path);
    // A new mesh of the path every time, kept in ordinary memory. Never null. A copy that
    // would take the private copies past privateByteLimit is not kept: the object gets an
    // empty mesh, which draws nothing and morphs nothing, and the first such refusal is
    // reported.
    Mesh* loadPrivate(const char* path);

    // Destroys every mesh (pointers handed out before dangle). Shared meshes keep their
    // geometry in the window's fast vertex memory, so this runs while the window and its
    // context still exist, before the arena goes; the registry can be filled again after.
    void release();

    int sharedCount() const { return static_cast<int>(shared_.size()); }
    int privateCount() const { return static_cast<int>(private_.size()); }
    // Bytes of vertex and index data the private copies hold, their morph output included.
    std::size_t privateBytes() const { return privateBytes_; }
    // How many times the file of this path has been read, shared and private copies alike.
    int loadsOf(const std::string& path) const;

    // The vertex and index data of a mesh, with room for the morph output of every surface.
    static std::size_t copyBytes(const Mesh& mesh);

private:
    std::vector<std::unique_ptr<Mesh>> shared_;
    std::unordered_map<std::string, Mesh*> sharedByPath_;
    std::vector<std::unique_ptr<Mesh>> private_;
    std::size_t privateBytes_ = 0;
    // The size of a copy of each path read privately: a copy known not to fit is refused
    // without reading the file again.
    std::unordered_map<std::string, std::size_t> copyBytesByPath_;
    std::unordered_map<std::string, int> loads_;
    // Handed to every object whose copy was refused; it has no surfaces, so nothing ever
    // writes to it.
    Mesh refused_;
    bool refusalReported_ = false;
};

extern MeshRegistry meshRegistry;
