/*
 * Keeps the public array pointers of a VertexStream in step with the vectors that own the data.
 * The setters replace a vector and then take its pointer again, while moveToFastMemory copies the
 * arrays into an arena, redirects the pointers and empties the vectors. A null pointer stands for
 * an absent array throughout.
 */
#include "lwo/vertex_stream.h"

#include "platform/gl/fast_memory_arena.h"

#include <algorithm>

#include <utility>

namespace {

// data() on an empty vector need not be null, so absence is made explicit here.
float* pointerTo(std::vector<float>& storage) { return storage.empty() ? nullptr : storage.data(); }

}  // namespace

// vertexCount is left alone; whoever changes the number of positions must set it too, as
// ensurePositions does.
void VertexStream::setPositions(std::vector<float> values) {
    positionStorage_ = std::move(values);
    positions = pointerTo(positionStorage_);
}

void VertexStream::setNormals(std::vector<float> values) {
    normalStorage_ = std::move(values);
    normals = pointerTo(normalStorage_);
}

void VertexStream::setTexCoords(int channel, std::vector<float> values) {
    if (channel < 0 || channel >= textureChannelCount) return;
    texCoordStorage_[channel] = std::move(values);
    texCoords[channel] = pointerTo(texCoordStorage_[channel]);
}

float* VertexStream::ensurePositions(int count) {
    // Existing positions are returned whatever count says. A new array starts zeroed, and a count
    // of 0 or less yields null.
    if (positions) return positions;
    if (count < 0) count = 0;
    setPositions(std::vector<float>(static_cast<std::size_t>(count) * 3, 0.0f));
    vertexCount = count;
    return positions;
}

bool VertexStream::moveToFastMemory(FastMemoryArena& arena) {
    if (inFastMemory) return false;
    // Take every piece first: a stream either moves whole or stays.
    auto take = [&arena](const std::vector<float>& storage) {
        return static_cast<float*>(arena.allocate(storage.size() * sizeof(float)));
    };
    if (positionStorage_.empty()) return false;
    float* fastPositions = take(positionStorage_);
    if (!fastPositions) return false;
    float* fastNormals = nullptr;
    // Failing here or below is harmless to the stream, since no pointer or vector has changed yet.
    if (!normalStorage_.empty() && !(fastNormals = take(normalStorage_))) return false;
    float* fastCoords[textureChannelCount] = {};
    for (int c = 0; c < textureChannelCount; ++c)
        if (!texCoordStorage_[c].empty() && !(fastCoords[c] = take(texCoordStorage_[c]))) return false;

    auto move = [](std::vector<float>& storage, float* to) {
        // The copy must come before the vector is emptied, as it is the source.
        std::copy(storage.begin(), storage.end(), to);
        storage = {};
        return to;
    };
    positions = move(positionStorage_, fastPositions);
    if (fastNormals) normals = move(normalStorage_, fastNormals);
    for (int c = 0; c < textureChannelCount; ++c)
        if (fastCoords[c]) texCoords[c] = move(texCoordStorage_[c], fastCoords[c]);
    inFastMemory = 1;
    return true;
}
