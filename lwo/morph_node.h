#pragma once
// The deformer chain of a surface: each link rewrites the surface's morph output, and the
// chain runs once per drawn frame before the surface is drawn.

#include "anim/envelope.h"

#include <memory>

struct VertexStream;

class Deformer {
public:
    virtual ~Deformer() = default;
    // Bit 0 of flags, in and out: the output already holds this frame's positions.
    virtual int apply(int flags, double time) = 0;

    std::unique_ptr<Deformer> next;  // owned; null at the end of the chain
};

// Blends toward one target shape by an animated weight. A chain of them blends the rest
// shape toward the first target, that result toward the second, and so on.
class MorphNode : public Deformer {
public:
    // source: the morphing surface's base stream; output: its deformed stream, which gets
    // room for source's positions when it has none; target: the target object's matching
    // base stream. The weight envelope is copied.
    MorphNode(const VertexStream* source, VertexStream* output, const Envelope& weight, const VertexStream* target);

    int apply(int flags, double time) override;

    const VertexStream* source;
    VertexStream* output;
    Envelope weight;
    const VertexStream* target;
};
