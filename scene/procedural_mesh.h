#pragma once
// Geometry made in code that a scene draws among its objects (metaball fields, grid
// objects). The time unit is the caller's: the scene renderer passes the scene frame.
//
// Implementers are never destroyed through this interface: its destructor is protected and
// not virtual, and owners delete them through their own types. A scene only borrows them.

#include "lwo/bounding_box.h"

class ProceduralMesh {
public:
    virtual void update(float time);
    // update(time), then draw().
    virtual void updateAndDraw(float time);
    virtual void draw();
    // The box the geometry may occupy; by default the cube from −1000 to 1000.
    virtual void getBounds(BoundingBox& box);

protected:
    ProceduralMesh() = default;
    ProceduralMesh(const ProceduralMesh&) = default;
    ProceduralMesh& operator=(const ProceduralMesh&) = default;
    ~ProceduralMesh() = default;
};
