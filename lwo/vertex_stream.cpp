#include "lwo/vertex_stream.h"

#include <utility>

namespace {

float* pointerTo(std::vector<float>& storage) { return storage.empty() ? nullptr : storage.data(); }

}  // namespace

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
    if (positions) return positions;
    if (count < 0) count = 0;
    setPositions(std::vector<float>(static_cast<std::size_t>(count) * 3, 0.0f));
    vertexCount = count;
    return positions;
}
