#pragma once
// A LightWave 5 object (LWOB) ready to draw: one Surface per surface name, each with its own
// triangle list over its own copy of the points it uses, smooth normals and a bounding box.

#include "lwo/bounding_box.h"
#include "lwo/surface.h"

#include <memory>
#include <string>
#include <vector>

class Mesh {
public:
    Mesh() = default;
    // Loads the archive file at once unless deferLoad is nonzero.
    explicit Mesh(const char* path, int deferLoad = 0);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Reads the object. A file that cannot be opened or is not a FORM ... LWOB leaves the
    // mesh without surfaces; a file without points leaves an all-zero box. Point indices
    // beyond the points and surface numbers outside 1..surfaceCount drop their polygon.
    void load(const char* path);

    // The three passes of an object, each in surface order, at time t (frames).
    void drawOpaque(double t);
    void drawAdditive(double t);
    void drawTransparent(double t);
    int hasTransparent() const;
    int hasAdditive() const;
    // Moves the static streams (not morphed, not particles) into the fast vertex memory.
    void moveToFastMemory();

    int surfaceCount = 0;
    std::vector<std::unique_ptr<Surface>> surfaces;
    BoundingBox bounds{};
    std::string fileName;
};
