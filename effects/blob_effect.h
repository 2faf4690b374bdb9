#pragma once
// The blob section: a slowly tumbling, sphere-mapped metaball blob of four balls with white
// streaks shooting from its surface in time with the music, a LightWave scene playing behind
// it, and fifteen vertical light beams circling the scene's origin, always turned towards the
// camera.

#include "grid/laser_blob.h"
#include "scene/scene.h"
#include "timeline/effect.h"

#include <memory>

class Texture;

// The section's own blob, which the inspector polygonises too: four Sphere balls of strength
// 1 on these paths, the iso-level, and the grid over the box ±blobHalfEdge on every axis.
inline constexpr const char* blobBallFiles[4] = {"blob1.mot", "blob2.mot", "blob3.mot", "blob4.mot"};
inline constexpr float blobBallStrength = 1.0f;
inline constexpr float blobThreshold = 25.0f;
inline constexpr float blobHalfEdge = 1.2f;
inline constexpr int blobGridSize = 16;

class BlobEffect : public Effect {
public:
    static constexpr int beamCount = 15;

    // Takes the two textures from the cache, builds the blob and loads "scenes/scenka_7.lws",
    // posing it at 0 ms so its camera is placed before the first frame. Draws nothing.
    BlobEffect();

    // The blob through the scene's camera as the previous render left it (one frame late),
    // then the scene over the blob's depth, then the beams in the scene's world coordinates.
    // A scene without a camera draws nothing, and neither does the blob.
    void render(int time) override;

    // Where beam j stands at a time: on the circle of radius 130 about the scene's origin,
    // (130 sin a, 0, 130 cos a), the circle turning once in about 10 s.
    static Vec3 beamBase(int j, int time);
    // The four corners of beam j for a camera at q: 36 units wide, 1800 up and down from its
    // base, turned about the vertical only to face q; texture coordinates (0, 0), (1, 0),
    // (1, 1), (0, 1) in this order.
    static void beamCorners(int j, int time, const Vec3& q, Vec3 out[4]);

    LaserBlob& blob() { return *blob_; }
    Scene& scene() { return scene_; }

private:
    void drawBeams(int time);

    Texture* blobTexture_;
    Texture* beamTexture_;
    std::unique_ptr<LaserBlob> blob_;
    Scene scene_;
};
