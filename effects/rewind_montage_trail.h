#pragma once
// How the montage lays the previous picture over the new one. The trail lives in 8-bit
// textures: blended there with rounding to the nearest level, a difference whose weighted
// share rounds back to itself never shrinks (below about 12 levels at 50 frames a second, far
// more at higher rates), so old pictures burn in, and each channel sticking at its own level
// leaves coloured contours. Where the driver runs fragment programs the blend is made
// per texel with the same weight, and the difference left is rounded to whole levels but
// always at least one level smaller than before: every frame whose time moves on brings
// each channel a level or more closer to the new picture, so a trail is gone within 255
// such frames (about 82 at 50 frames a second). Elsewhere the blend is GL's own.

#include <SDL2/SDL_opengl.h>

class Texture;

class TrailBlend {
public:
    // Builds the fragment program when the driver offers GL_ARB_fragment_program and two
    // texture units; the context must be current.
    TrailBlend();
    // Deletes the program: runs while the context is current.
    ~TrailBlend();
    TrailBlend(const TrailBlend&) = delete;
    TrailBlend& operator=(const TrailBlend&) = delete;

    // Whether the program runs here; without it the caller blends with GL.
    bool available() const { return program_ != 0; }

    // Replaces the capture viewport's picture by `previous` laid over `fresh` (the viewport's
    // picture, copied out beforehand) with `weight`, clamped to 0..1. The alpha channel gets
    // what the blend GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA would give it. `top` is the
    // texture coordinate of the viewport's top line.
    void draw(Texture* fresh, Texture* previous, float weight, float top);

private:
    GLuint program_ = 0;
};
