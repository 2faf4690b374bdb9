#pragma once
// Records mesh drawing: every GL call that goes through glDispatch, and at every draw call a
// snapshot of the pass (texture units 0 and 1 as requested, the blending and lighting in
// force).

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct UnitSnapshot {
    bool enabled = false;  // want 2D
    const GlTexture* texture = nullptr;
    const float* coords = nullptr;  // the coordinate array when want array is on
    bool sphereMapped = false;
    GLenum envMode = 0;
    float offsetS = 0, offsetT = 0;
};

struct PassSnapshot {
    std::string draw;  // "elements", "arrays" or "immediate"
    UnitSnapshot units[2];
    bool blend = false;
    GLenum blendSource = 0, blendDestination = 0;
    bool lighting = false;
    bool alphaTest = false;
    bool cullFace = false;
    const void* vertices = nullptr;
    int count = 0;
};

struct DrawCall {
    std::string name;
    double a = 0, b = 0;
    const void* pointer = nullptr;
};

class DrawRecorder {
public:
    static DrawRecorder& current();

    DrawRecorder();
    ~DrawRecorder();
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    std::vector<PassSnapshot> passes;
    std::vector<DrawCall> calls;
    RenderState state;

    void snapshot(const char* draw, const void* vertices, int count);
    int countOf(const std::string& name) const;
    void clear() {
        passes.clear();
        calls.clear();
    }

    GLenum blendSource = 0, blendDestination = 0;
    const void* vertexPointer = nullptr;

private:
    ScopedGlDispatch recording_;
    GlCaps savedCaps_;
    RenderState* savedState_;
};
