#pragma once
// The opening section: a LightWave scene; two triple spiral ribbons of additive light; a
// bump-mapped blob that morphs between a rippling sphere and a rippling torus, tumbles, and
// swells with the music inside a larger translucent copy of itself; and the caption scene
// over all of it on a fresh depth buffer. Everything but the captions is drawn in the first
// scene's camera space.

#include "grid/blend_grid.h"
#include "grid/spiral_ribbon.h"
#include "grid/sphere_grid.h"
#include "grid/torus_grid.h"
#include "math/matrix.h"
#include "scene/scene.h"
#include "timeline/effect.h"

class MorphShapeScene : public Effect {
public:
    static constexpr int gridSize = 50;

    // Loads both scenes, the blob's pictures and its morph envelope "motions/morph1.env". The
    // blob is bump-mapped with the best kind the driver draws (4, else 5, else plain lit).
    MorphShapeScene();

    void render(int time) override;

    // Where the blob stands and how it tumbles at a time: T(2.2, 0, 43) · Ry(0.03 t°) ·
    // Rx(0.04 t°) · Rz(0.035 t°).
    static void blobPlacement(int time, Mat4& out);
    // The blob's scale for a music level m (about 1 at full scale): (1 + 0.2 m)² + 0.1, so
    // 1.1 in silence and 1.54 at full level. Its shell is 1.3 times larger.
    static float swell(float level);
    // The blob's two shapes as the section sets them at a time: the sphere with 5 × 5 waves
    // of amplitude 0.2 sin(0.001 t); the torus with 3 ring and 5 tube waves of amplitudes
    // 0.3 sin(0.0012 t) and 0.1 sin(0.002 t).
    static void shapeSphere(SphereGrid& sphere, int time);
    static void shapeTorus(TorusGrid& torus, int time);

    static constexpr const char* morphEnvelopeFile = "motions/morph1.env";

    Scene sceneA;
    Scene sceneB;
    BlendGrid blob;
    SphereGrid sphere;
    TorusGrid torus;
    SpiralRibbon ribbon;
};
