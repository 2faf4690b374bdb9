#include "lwo/morph_node.h"

#include "lwo/vertex_stream.h"

MorphNode::MorphNode(const VertexStream* sourceStream, VertexStream* outputStream, const Envelope& weightEnvelope,
                     const VertexStream* targetStream)
    : source(sourceStream), output(outputStream), target(targetStream) {
    weight.copyFrom(weightEnvelope);
    output->ensurePositions(source->vertexCount);
}

int MorphNode::apply(int flags, double time) {
    const float* src = (flags & 1) ? output->positions : source->positions;
    // A target of another vertex count cannot be blended: the node writes nothing and the
    // chain goes on. The output is only claimed for this frame once a node has written it,
    // so a chain whose first node is skipped neither blends from nor draws last frame's
    // positions.
    if (source->vertexCount == target->vertexCount && src && target->positions && output->positions) {
        weight.evaluate(time);
        const float w = weight.value;
        const float* to = target->positions;
        float* out = output->positions;
        const int n = 3 * source->vertexCount;
        for (int i = 0; i < n; ++i) out[i] = src[i] + (to[i] - src[i]) * w;
        flags |= 1;
    }
    return next ? next->apply(flags, time) : flags;
}
