// One frame of a scene: time, ambient light, camera, fog and backdrop, lights, culling and
// the objects' three passes, procedural meshes, then the lens flares.

#include "scene/scene.h"

#include "lwo/mesh.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "scene/current_scene.h"
#include "scene/lens_flares.h"
#include "texture/screen_quad.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>

namespace {

// Whether all eight points lie on the outer side of one of the planes.
bool outsideView(const FrustumPlane planes[6], const Vec3 corners[8]) {
    for (int p = 0; p < 6; ++p) {
        int outside = 0;
        while (outside < 8 && planes[p].outside(corners[outside])) ++outside;
        if (outside == 8) return true;
    }
    return false;
}

// Whether a mesh draws only inside its box: morphed surfaces move their points and particle
// surfaces draw quads round them.
bool staysInBox(const Mesh& mesh) {
    return std::none_of(mesh.surfaces.begin(), mesh.surfaces.end(),
                        [](const auto& surface) { return surface->deformers || surface->pointSprites; });
}

// Widens `area` by the image of eight corners through `clip`; false when one lies on or behind
// the eye's plane, where the projection has no bound.
bool addProjectedCorners(const Mat4& clip, const Vec3 corners[8], ViewportArea& area) {
    for (int k = 0; k < 8; ++k) {
        Vec4 at;
        mat4TransformVec4(clip, Vec4{corners[k].x, corners[k].y, corners[k].z, 1.0f}, at);
        if (!(at.w > 1e-6f)) return false;
        const float x = (at.x / at.w + 1.0f) * 0.5f;
        const float y = (at.y / at.w + 1.0f) * 0.5f;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        area = {std::min(area.x0, x), std::min(area.y0, y), std::max(area.x1, x), std::max(area.y1, y)};
    }
    return true;
}

}  // namespace

std::optional<ViewportArea> Scene::drawnArea() const {
    if (!camera || fogType != 0) return std::nullopt;
    if (flarePassEnabled &&
        std::any_of(lights.begin(), lights.end(), [](const auto& light) { return light->hasFlare != 0; }))
        return std::nullopt;
    Mat4 clip;
    flareClipMatrix(*camera, clip);
    // Starts empty: a scene with nothing to draw covers no pixel.
    ViewportArea area{1.0f, 1.0f, 0.0f, 0.0f};
    Vec3 corners[8];
    for (const auto& object : objects) {
        if (!object->mesh) continue;
        if (!staysInBox(*object->mesh)) return std::nullopt;
        object->worldBounds(corners);
        if (!addProjectedCorners(clip, corners, area)) return std::nullopt;
    }
    BoundingBox box;
    for (ProceduralMesh* mesh : proceduralMeshes) {
        mesh->getBounds(box);
        if (!addProjectedCorners(clip, box.corners, area)) return std::nullopt;
    }
    return area;
}

float Scene::frameAt(int milliseconds) const { return static_cast<float>(milliseconds) * 0.001f * framesPerSecond; }

void Scene::pose(int milliseconds) {
    if (!camera) return;
    currentFrame = frameAt(milliseconds);
    const double frame = currentFrame;
    for (auto& object : objects) object->update(frame);
    for (auto& light : lights) light->update(frame);
    camera->update(frame);
    camera->zoom.evaluate(frame);
}

void Scene::render(int milliseconds) {
    currentScene = this;
    if (!camera) return;
    fetchFlareTextures();
    currentFrame = frameAt(milliseconds);
    const double frame = currentFrame;
    RenderState& rs = *renderState;

    rs.enable(GL_LIGHTING);
    rs.enable(GL_DEPTH_TEST);
    rs.disable(GL_BLEND);
    // OpenGL has eight lights; lights past the eighth stay data for the flares.
    const int glLights = std::min(lightCount(), SceneLight::glLightLimit);
    for (int i = glLights; i < SceneLight::glLightLimit; ++i) rs.disable(GL_LIGHT0 + static_cast<GLenum>(i));

    ambientIntensity.evaluate(frame);
    const float ambient = ambientIntensity.value;
    const GLfloat ambientLight[4] = {ambientColor[0] * ambient, ambientColor[1] * ambient, ambientColor[2] * ambient,
                                     1.0f};
    glDispatch.lightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientLight);

    for (auto& object : objects) object->update(frame);
    camera->apply(frame);

    if (fogType != 0) {
        fogMinDist.evaluate(frame);
        fogMaxDist.evaluate(frame);
        glDispatch.fogf(GL_FOG_START, fogMinDist.value);
        glDispatch.fogf(GL_FOG_END, fogMaxDist.value);
        const float* colour = backdropFog ? backdropColor : fogColor;
        glDispatch.fogfv(GL_FOG_COLOR, colour);
        glDispatch.color4fv(colour);
        fillScreen(colour);
        rs.enable(GL_FOG);
    } else {
        rs.disable(GL_FOG);
    }

    // The screen quad switched these off.
    rs.enable(GL_LIGHTING);
    rs.enable(GL_DEPTH_TEST);
    rs.disable(GL_BLEND);
    for (int i = 0; i < glLights; ++i) rs.enable(GL_LIGHT0 + static_cast<GLenum>(i));
    for (int i = 0; i < lightCount(); ++i) {
        SceneLight& light = *lights[static_cast<std::size_t>(i)];
        if (light.hasGlLight())
            light.applyGl(frame);
        else
            light.update(frame);
    }

    camera->frustumPlanes(viewPlanes);

    Vec3 corners[8];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SceneObject& object = *objects[i];
        if (!object.mesh) continue;
        currentObject = &object;
        object.worldBounds(corners);
        if (outsideView(viewPlanes, corners)) continue;
        // Blending surfaces must not hide what lies behind them, so the whole object, its
        // opaque surfaces included, leaves the depth buffer alone.
        const bool isBlended = i < blended.size() && blended[i];
        if (isBlended) {
            glDispatch.depthMask(GL_FALSE);
            rs.enable(GL_BLEND);
        }
        object.draw(MeshPass::Opaque, frame);
        if (object.mesh->hasAdditive()) object.draw(MeshPass::Additive, frame);
        object.draw(MeshPass::Transparent, frame);
        if (isBlended) glDispatch.depthMask(GL_TRUE);
    }

    BoundingBox box;
    for (ProceduralMesh* mesh : proceduralMeshes) {
        mesh->getBounds(box);
        if (outsideView(viewPlanes, box.corners)) continue;
        mesh->updateAndDraw(currentFrame);
    }

    if (flarePassEnabled) drawLensFlares(*this);
}
