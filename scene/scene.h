#pragma once
// One LightWave scene as the show plays it: objects, up to 32 lights, one camera, ambient
// light, fog, backdrop and lens-flare settings, and borrowed procedural meshes. Built from
// an archive path and a unit scale; meshes come from the mesh registry, flare textures from
// the texture cache, and neither is freed by the scene.

#include "anim/envelope.h"
#include "scene/procedural_mesh.h"
#include "scene/scene_camera.h"
#include "scene/scene_light.h"
#include "scene/scene_object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Texture;

// A part of the viewport as fractions of its width and height from its lower-left corner.
struct ViewportArea {
    float x0, y0, x1, y1;
};

// The optional switch of the full-screen glare wash; only `enabled` is read.
struct GlareSwitch {
    std::int32_t enabled = 0;
};

class Scene {
public:
    static constexpr int maxLights = 32;
    static constexpr int flareTextureCount = 5;

    // Sets the defaults and reads the file. A file that cannot be opened leaves a scene
    // without items or camera. Reading makes no GL call: a tool may read a scene with no
    // context, and the flare textures are fetched by the first render.
    Scene(const char* path, float unitScale);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Completes a read file: morph involvement, meshes, the items' links to the object list,
    // blended flags and morph chains. Runs once, from the reader.
    void finishLoad();

    // The scene owns the record from now on.
    void setGlareSwitch(std::unique_ptr<GlareSwitch> record) { glareSwitch = std::move(record); }
    // The scene draws the mesh but does not own it: the caller keeps it alive as long as the
    // scene.
    void addProceduralMesh(ProceduralMesh* mesh) { proceduralMeshes.push_back(mesh); }
    // Draws the scene at a time in milliseconds from the effect's start: lights, fog and
    // backdrop, the camera, the visible objects in three passes, the procedural meshes and
    // the lens flares. Leaves the projection, the view and the lights set for whatever the
    // caller draws next in the scene's camera space. Without a camera nothing is drawn.
    void render(int milliseconds);
    // Sets the frame and places the objects, lights and camera as a render at this time
    // would, without drawing or any GL call: for a caller that draws through the camera
    // before the scene's first render.
    void pose(int milliseconds);
    // Where the latest render can have drawn: an area of the viewport holding every
    // pixel its meshes can cover, from their boxes and the camera. Nothing when that cannot
    // be told: fog paints the whole screen, lens flares and the glare lie beyond the meshes,
    // a morphed or particle surface may leave its mesh's box, and a box reaching to or behind
    // the eye has no bounded image.
    std::optional<ViewportArea> drawnArea() const;
    // Gets the flare textures from the cache once; render calls it.
    void fetchFlareTextures();
    int lightCount() const { return static_cast<int>(lights.size()); }

    std::int32_t firstFrame = 0;  // stored, not used by playback
    std::int32_t lastFrame = 0;
    float framesPerSecond = 30.0f;
    float ambientColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Envelope ambientIntensity;
    Envelope globalFlareIntensity;
    float flareFadeSeconds = 0.3f;  // time a flare takes to fade fully in or out
    std::int32_t flarePassEnabled = 1;
    SceneObjectList objects;
    std::vector<ProceduralMesh*> proceduralMeshes;  // borrowed
    float unitScale;
    std::unique_ptr<SceneCamera> camera;  // null until "CameraMotion"
    std::vector<std::unique_ptr<SceneLight>> lights;  // at most maxLights, slot order
    std::int32_t fogType = 0;  // 0 no fog, anything else linear fog
    Envelope fogMinDist;
    Envelope fogMaxDist;
    float fogColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float backdropColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t backdropFog = 0;  // nonzero: fog and background take the backdrop colour
    // "flares/flare05.jpg" first, "flares/flare01.jpg" last; borrowed from the cache, null
    // until the first render fetches them.
    Texture* flareTextures[flareTextureCount] = {};
    float currentFrame = 0.0f;
    std::vector<std::int32_t> blended;  // per object: its mesh has additive or transparent surfaces
    std::unique_ptr<GlareSwitch> glareSwitch;
    FrustumPlane viewPlanes[6];  // of the latest render

private:
    // The frame a time in milliseconds from the effect's start falls on.
    float frameAt(int milliseconds) const;
};
