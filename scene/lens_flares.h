#pragma once
// Lens flares: for every light marked "LensFlare", five additive sprites strung from the
// light's image through the centre of view, faded in and out in scene frames as a depth
// test at the light's screen position finds it visible or hidden; and a white glare wash
// for lights almost straight ahead when the scene carries an enabled glare switch.

#include "math/matrix.h"
#include "math/vector.h"
#include "texture/texture.h"

#include <vector>

class Scene;
class SceneCamera;

constexpr int flareSpriteCount = 5;

// Where a light's sprites lie, in the plane two near distances in front of the eye.
struct FlareLayout {
    Vec3 lightPoint;  // Q: the point standing for the light in that plane
    Vec3 across;      // W⊥: from the plane's centre to Q, across the view direction
    Vec3 j, k;        // the sprites' unit half-axes
    float cosine = 0;  // between the view direction and the direction to the light
};

// eye: the camera's world position; view: its view direction, normalised; nearDistance:
// the camera's near distance; light: the light's world position.
void flareLayout(const Vec3& eye, const Vec3& view, float nearDistance, const Vec3& light, FlareLayout& out);
// Sprite k (0 on the light's point, 2 near the centre, 4 mirrored beyond it).
Vec3 flareSpriteCentre(const FlareLayout& layout, int k);
// Half the edge of sprite k: from 0.15 · unitScale down to 0.03 · unitScale.
float flareSpriteHalfSize(int k, float unitScale);
// The fade after a step of `frames` scene frames towards visible or hidden, over a fade of
// fadeFrames frames; a fade of no length switches at once.
float stepFlareFade(float fade, bool visible, float frames, float fadeFrames);

// The camera's projection (its current frustum values, glFrustum's matrix) times its view.
void flareClipMatrix(const SceneCamera& camera, Mat4& out);
// Where a world point lands on a window of width × height pixels under the clip matrix
// (projection · view): pixel x from the left and y from the bottom, truncated. False when it
// lands nowhere on the window: off it, on or behind the eye's plane (clip w ≤ 0), or not at
// a finite place (a scene whose values ran to infinity or NaN).
bool flareScreenPosition(const Mat4& clip, const Vec3& point, int width, int height, int& xs, int& ys);

// The part of a sprite's square that can add light, in its texture's coordinates: the union
// of the boxes outside which the texture is black (`levelBoxes`, one per mip level, from
// level 0) over the levels a sprite `pixelsAcross` pixels wide (from narrowest to widest) can
// sample with this LOD bias, a level more on either side; the whole square when the boxes
// are unknown (empty) or the size is not a positive number.
TexCoordRect flareSpriteBox(const std::vector<TexCoordRect>& levelBoxes, float narrowestPixels, float widestPixels,
                           float lodBias);

// The flare pass of a scene, with its camera's projection and view and its lights current.
void drawLensFlares(Scene& scene);
