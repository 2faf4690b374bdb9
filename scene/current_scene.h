#pragma once
// What the scene renderer is drawing: the scene of the latest render (left set afterwards)
// and the object being drawn. Particle sprites face the current scene's camera and are
// placed by the current object's world matrix.

class Scene;
class SceneObject;

extern Scene* currentScene;
extern SceneObject* currentObject;

// Points the sprites' view at currentScene and currentObject. Idempotent; every Scene
// installs it when built.
void installSceneParticleView();
