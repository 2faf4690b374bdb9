/*
 * Loads the scene from its file, then moves the glare switch into it.
 */
#include "effects/scene_effect.h"

SceneEffect::SceneEffect(const char* fileName, std::unique_ptr<GlareSwitch> glareSwitch, float unitScale)
    : scene_(fileName, unitScale) {
    scene_.setGlareSwitch(std::move(glareSwitch));
}
