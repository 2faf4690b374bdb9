#pragma once
// A handful of balls on keyed paths whose summed field is turned, every update, into a
// closed indexed triangle mesh by marching cubes over a fixed grid. The inside of the surface
// is where the field exceeds the threshold; front faces point out, and every surface vertex
// is made once and shared by the cells around it, with a normal from the balls' analytic
// field gradients. Buffers grow as the mesh needs them and are never shrunk, so steady
// playback allocates nothing.

#include "anim/envelope.h"
#include "anim/motion.h"
#include "math/vector.h"
#include "scene/procedural_mesh.h"

#include <cstdint>
#include <vector>

enum BallType : std::int32_t { Sphere = 0, RoundedCube = 1, Ring = 2 };

class Metaballs : public ProceduralMesh {
public:
    // The box the grid samples, in the mesh's own coordinates, and gridSize points per axis
    // ((gridSize − 1)³ cells). The threshold is 0 until setThreshold.
    Metaballs(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax, int gridSize);
    virtual ~Metaballs() = default;
    Metaballs(const Metaballs&) = delete;
    Metaballs& operator=(const Metaballs&) = delete;

    // Reads the ball's path from a motion file in the archive; a file that cannot be read
    // gives a path without keys, which leaves the ball at the origin. The strength weighs a
    // Sphere only; a type outside the three shapes adds nothing to the field or the normals.
    void addBall(const char* motionFile, std::int32_t type, float strength);
    void addBall(const Motion& path, std::int32_t type, float strength);
    void setThreshold(const Envelope& level) { threshold.copyFrom(level); }

    // Rebuilds the mesh for a time in frames.
    void update(float time) override;
    // One indexed draw of the vertex and normal arrays (locked as a compiled vertex array
    // where the driver offers it). The caller sets material, textures and state.
    void draw() override;

    int vertexCount() const { return vertexCount_; }
    int triangleCount() const { return triangleCount_; }
    int vertexCapacity() const { return vertexCapacity_; }
    int triangleCapacity() const { return triangleCapacity_; }  // in indices
    // Three floats per vertex, three indices per triangle.
    const float* vertexData() const { return vertices_.data(); }
    const float* normalData() const { return normals_.data(); }
    const int* triangleData() const { return triangles_.data(); }
    // Field value at grid point (i, j, k) after the latest update.
    float fieldAt(int i, int j, int k) const;

    const float xMin, xMax, yMin, yMax, zMin, zMax;
    const int gridSize;
    Envelope threshold;
    // One entry per ball, in the order added.
    std::vector<Motion> ballMotions;
    std::vector<std::int32_t> ballTypes;
    std::vector<float> ballStrengths;

private:
    void evaluateField();
    void polygonise(float level);
    int edgeVertex(int cellPoint, int edge, float level);
    void computeNormals();

    std::vector<Vec3> centres_;        // of the balls, at the latest update
    std::vector<float> xs_, ys_, zs_;  // grid coordinates per axis, accumulated step by step
    std::vector<float> fieldValues_;   // point (x, y, z) at z·n² + y·n + x
    // Per point and axis (+x, +y, +z): the index + 1 of the vertex on the grid edge starting
    // there, 0 for none yet.
    std::vector<int> edgeVertexCache_;
    int cornerOffset_[8] = {};    // point-index offset of each cell corner
    int edgeCacheOffset_[12] = {}; // cache-index offset of each cell edge
    std::vector<float> vertices_, normals_;
    std::vector<int> triangles_;
    int vertexCount_ = 0, vertexCapacity_ = 0;
    int triangleCount_ = 0, triangleCapacity_ = 0;
};
