/*
 * Builds a scene from its file and ties its parts together. The constructor sets defaults and
 * hands the scene to the reader; finishLoad then chooses each object's mesh, gives objects, lights
 * and camera the object list, and attaches the morphs. Each of its steps uses the results of
 * earlier ones, so their order matters.
 */
#include "scene/scene.h"

#include "lwo/mesh.h"
#include "lwo/morph_node.h"
#include "scene/current_scene.h"
#include "scene/mesh_registry.h"
#include "scene/scene_reader.h"
#include "texture/texture_cache.h"

#include <algorithm>

Scene::Scene(const char* path, float scale) : unitScale(scale) {
    // These constants come before readScene; set afterwards, they would replace the envelopes the
    // file gave.
    ambientIntensity.makeConstant(0.0f);
    globalFlareIntensity.makeConstant(1.0f);
    fogMinDist.makeConstant(0.0f);
    fogMaxDist.makeConstant(0.0f);
    installSceneParticleView();
    readScene(*this, path);
}

// A destroyed scene must not stay current: particle sprites would read its camera and
// objects.
Scene::~Scene() {
    if (currentScene == this) currentScene = nullptr;
    for (const auto& object : objects)
        if (currentObject == object.get()) currentObject = nullptr;
}

void Scene::fetchFlareTextures() {
    // The first slot stands for the whole set: once it is filled, later calls return at once.
    if (flareTextures[0]) return;
    static const char* const flareFiles[flareTextureCount] = {"flares/flare05.jpg", "flares/flare04.jpg",
                                                              "flares/flare03.jpg", "flares/flare02.jpg",
                                                              "flares/flare01.jpg"};
    for (int i = 0; i < flareTextureCount; ++i) flareTextures[i] = textureCache.get(flareFiles[i]);
}

void Scene::finishLoad() {
    // The flags are cleared in a pass of their own because a target may stand later in the list.
    // If the first object morphs to the third, clearing inside the marking loop would wipe the
    // third's mark.
    for (auto& object : objects) object->morphInvolved = 0;
    for (auto& object : objects) {
        if (SceneObject* target = sceneObjectByNumber(&objects, object->morphTarget)) {
            object->morphInvolved = 1;
            target->morphInvolved = 1;
        }
    }

    // Both ends of every morph must be marked by now, since the mark decides between a private
    // copy and the shared mesh.
    for (auto& object : objects) {
        if (object->meshPath) {
            const char* path = object->meshPath->c_str();
            object->mesh = object->morphInvolved ? meshRegistry.loadPrivate(path) : meshRegistry.getShared(path);
        }
        object->sceneObjects = &objects;
    }
    measureParentChains(objects);
    for (auto& light : lights) light->sceneObjects = &objects;
    if (camera) camera->sceneObjects = &objects;

    blended.assign(objects.size(), 0);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const Mesh* mesh = objects[i]->mesh;
        blended[i] = mesh && (mesh->hasTransparent() || mesh->hasAdditive()) ? 1 : 0;
    }

    // Surface i of a morphing object blends toward surface i of its target; surfaces the
    // target lacks stay as they are.
    for (auto& object : objects) {
        const SceneObject* target = sceneObjectByNumber(&objects, object->morphTarget);
        if (!object->mesh || !target || !target->mesh) continue;
        auto& surfaces = object->mesh->surfaces;
        const auto& targetSurfaces = target->mesh->surfaces;
        // An object whose private copy was refused has a mesh without surfaces, so this count is 0
        // and the shared empty mesh gets no deformer.
        const std::size_t shared = std::min(surfaces.size(), targetSurfaces.size());
        for (std::size_t i = 0; i < shared; ++i) {
            Surface& surface = *surfaces[i];
            surface.appendDeformer(std::make_unique<MorphNode>(&surface.base, &surface.deformed, object->morphEnvelope,
                                                               &targetSurfaces[i]->base));
        }
    }
}
