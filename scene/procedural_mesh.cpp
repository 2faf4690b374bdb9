/*
 * Supplies defaults that derived types override; updateAndDraw reaches their update and draw
 * through virtual calls.
 */
#include "scene/procedural_mesh.h"

void ProceduralMesh::update(float) {}

void ProceduralMesh::updateAndDraw(float time) {
    update(time);
    draw();
}

void ProceduralMesh::draw() {}

void ProceduralMesh::getBounds(BoundingBox& box) {
    setBoundingBox(box, Vec3{-1000.0f, -1000.0f, -1000.0f}, Vec3{1000.0f, 1000.0f, 1000.0f});
}
