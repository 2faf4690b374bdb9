#pragma once
// The blob of the blob section: a sphere-mapped metaball mesh with a white streak on every
// mesh edge, shooting out along the vertex normals, longer when the music is louder.

#include "grid/metaballs.h"

#include <vector>

class Texture;

class LaserBlob : public Metaballs {
public:
    // The blob's sphere-mapped texture is borrowed from the texture cache.
    LaserBlob(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax, int gridSize,
              Texture* blobTexture);

    // Rebuilds the mesh, then one streak per distinct mesh edge.
    void update(float time) override;
    // The blob with its texture sphere-mapped, then the streaks blended additively without
    // writing depth; drawn from ordinary memory with the vertex-array-range state off.
    void draw() override;

    // Surface to tip: b⁴ + 0.4 with b the music level + 0.1, before any scaling.
    static float streakLength(float level);

    int streakCount() const { return streakCount_; }
    int streakCapacity() const { return streakCapacity_; }
    // Four vertices per streak: two on the surface, then their tips in reverse order.
    const float* streakPositions() const { return streakPositions_.data(); }
    const float* streakColors() const { return streakColors_.data(); }

    Texture* blobTexture;

private:
    void addStreak(int a, int b, float length);

    std::vector<float> streakPositions_;  // 4 vertices × 3 floats per streak
    std::vector<float> streakColors_;     // 4 vertices × RGBA per streak
    int streakCapacity_ = 0;
    int streakCount_ = 0;
};
