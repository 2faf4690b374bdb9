#pragma once
// One surface's geometry: positions, normals, up to eight texture-coordinate arrays by
// channel and a 16-bit triangle list. The pointers are what drawing reads; they point into
// the stream's own storage, or into the fast vertex memory once the stream has moved there
// (the index list always stays in ordinary memory).

#include <cstdint>
#include <vector>

class FastMemoryArena;

constexpr int textureChannelCount = 8;

struct VertexStream {
    VertexStream() = default;
    VertexStream(const VertexStream&) = delete;
    VertexStream& operator=(const VertexStream&) = delete;

    float* positions = nullptr;  // vertexCount × 3
    int vertexCount = 0;
    float* normals = nullptr;    // vertexCount × 3, or null
    float* texCoords[textureChannelCount] = {};  // by channel, (s, t) pairs, or null
    std::vector<std::uint16_t> indices;          // three per triangle
    int firstIndex = 0;
    int lastIndex = 0;
    int triangleCount = 0;
    int inFastMemory = 0;

    // Replace an array with values of the stream's own (an empty vector removes it).
    void setPositions(std::vector<float> values);
    void setNormals(std::vector<float> values);
    void setTexCoords(int channel, std::vector<float> values);
    // Makes room for count positions, kept when they are already there (the morph output).
    float* ensurePositions(int count);

    // Copies positions, normals and coordinate arrays into the arena and frees the ordinary
    // copies. When the arena cannot hold all of them the stream stays as it was (arena space
    // already taken is not returned). Returns whether the stream moved.
    bool moveToFastMemory(FastMemoryArena& arena);

private:
    std::vector<float> positionStorage_;
    std::vector<float> normalStorage_;
    std::vector<float> texCoordStorage_[textureChannelCount];
};
