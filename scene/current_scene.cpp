#include "scene/current_scene.h"

#include "lwo/particle_view.h"
#include "scene/scene.h"

Scene* currentScene = nullptr;
SceneObject* currentObject = nullptr;

namespace {

// Without a scene, camera or object the sprite view keeps its defaults for that part.
void sceneParticleView(ParticleView& view) {
    if (currentScene && currentScene->camera) {
        currentScene->camera->viewDirection(view.viewDirection);
        currentScene->camera->upVector(view.upVector);
    }
    if (currentObject) currentObject->worldMatrix(view.worldMatrix);
}

}  // namespace

void installSceneParticleView() { particleViewSource = sceneParticleView; }
