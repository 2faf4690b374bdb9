#pragma once
// One LightWave scene on the timeline, played at the effect's local time. The glow and
// montage wrappers re-render the same effect at times of their own, in any order: the
// effect keeps no state of its own (a scene's flare fading is the scene's).

#include "scene/scene.h"
#include "timeline/effect.h"

#include <memory>

class SceneEffect : public Effect {
public:
    // Reads the scene file and every object and texture it names. A file that cannot be
    // opened leaves an empty scene, which draws nothing. The scene takes the glare switch,
    // which may be null.
    SceneEffect(const char* fileName, std::unique_ptr<GlareSwitch> glareSwitch, float unitScale);

    void render(int time) override { scene_.render(time); }

    Scene& scene() { return scene_; }

private:
    Scene scene_;
};
