/*
 * Each frame draws the first scene, then the ribbon and the blob in the view that scene leaves,
 * then the captions. The sphere and torus are the blob's children: they are reshaped for the
 * current time before the blob is updated, and the updated blob is drawn twice, solid and then as
 * a translucent shell. The blob's placement exists both as a matrix, for the bump lighting, and as
 * GL calls, for drawing.
 */
#include "effects/morph_shape_scene.h"

#include "anim/curve_reader.h"
#include "platform/music_level.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"

#include <SDL2/SDL_opengl.h>

#include <cmath>

namespace {

// The matrix functions are given radians, while glRotatef takes degrees.
constexpr float degreesToRadians = 0.01745328f;
const Vec3 blobCentre{2.2f, 0.0f, 43.0f};
const Vec3 blobLight{-100.0f, 25.0f, 100.0f};

}  // namespace

MorphShapeScene::MorphShapeScene()
    : sceneA("scenes/scenka_5.lws", 3.0f),
      sceneB("scenes/napisy_ms_scenka1.lws", 1.0f),
      blob(chooseBumpKind(GridRenderKind::BumpSpecularCombiners), gridSize),
      sphere(GridRenderKind::ShapeOnly, gridSize),
      torus(GridRenderKind::ShapeOnly, gridSize),
      ribbon(1.0f, 5.0f, 8.0f) {
    if (blob.isBumpKind()) blob.setBumpTexture("textures/detail.jpg", 1.0f, 1.0f);
    blob.setColorTexture("textures/30-09-97.jpg", 2.0f, 2.0f);
    blob.addChild(&sphere);
    blob.addChild(&torus);
    // If the envelope cannot be read, the blob keeps the blend it was constructed with.
    if (std::unique_ptr<Envelope> morph = readEnvelopeFile(morphEnvelopeFile)) blob.setBlendEnvelope(*morph);
    shapeSphere(sphere, 0);
    shapeTorus(torus, 0);
}

void MorphShapeScene::shapeSphere(SphereGrid& sphere, int time) {
    sphere.setWaveCounts(5, 5);
    sphere.setAmplitude(0.2f * std::sin(0.001f * static_cast<float>(time)));
}

void MorphShapeScene::shapeTorus(TorusGrid& torus, int time) {
    const float t = static_cast<float>(time);
    torus.setWaveCounts(3, 5);
    torus.setRingAmplitude(0.3f * std::sin(0.0012f * t));
    torus.setTubeAmplitude(0.1f * std::sin(0.002f * t));
}

// Must repeat the translation and rotations that render() issues through GL, in the same order and
// at the same rates; otherwise the eye and light positions would belong to a differently turned
// blob. The swell is left out of this matrix.
void MorphShapeScene::blobPlacement(int time, Mat4& out) {
    const float t = static_cast<float>(time);
    Mat4 translation, ry, rx, rz, a, b;
    mat4Translation(blobCentre, translation);
    mat4RotationY(0.03f * t * degreesToRadians, ry);
    mat4RotationX(0.04f * t * degreesToRadians, rx);
    mat4RotationZ(0.035f * t * degreesToRadians, rz);
    mat4Multiply(translation, ry, a);
    mat4Multiply(a, rx, b);
    mat4Multiply(b, rz, out);
}

float MorphShapeScene::swell(float level) {
    const float g = 1.0f + 0.2f * level;
    // At level 0.5, g is 1.1 and the result 1.21 + 0.1 = 1.31.
    return g * g - 1.0f + 1.1f;
}

void MorphShapeScene::render(int time) {
    const float t = static_cast<float>(time);
    RenderState& rs = *renderState;

    // The scene's projection, view and lights stay for everything but the captions.
    sceneA.render(time);

    glDispatch.pushMatrix();
    glDispatch.scalef(4.5f, 4.5f, 4.5f);
    // Comes after the scale, so the offset is scaled as well: the ribbon ends up 1.8 to the side
    // and 18 down in scene units.
    glDispatch.translatef(0.4f, -4.0f, 0.0f);
    ribbon.draw(time);
    glDispatch.popMatrix();

    shapeSphere(sphere, time);
    shapeTorus(torus, time);

    // Eye and light matter only to bump mapping, and the eye needs a camera; without either the
    // blob is still updated and drawn.
    if (canBumpMap() && sceneA.camera) {
        Mat4 placement;
        blobPlacement(time, placement);
        Vec3 eye;
        sceneA.camera->worldPosition(eye);
        blob.setEyePosition(placement, eye);
        blob.setLightPosition(placement, blobLight);
    }
    blob.update(time);

    glDispatch.pushMatrix();
    glDispatch.translatef(blobCentre.x, blobCentre.y, blobCentre.z);
    glDispatch.rotatef(0.03f * t, 0.0f, 1.0f, 0.0f);
    glDispatch.rotatef(0.04f * t, 1.0f, 0.0f, 0.0f);
    glDispatch.rotatef(0.035f * t, 0.0f, 0.0f, 1.0f);
    const float s = swell(musicLevel());
    glDispatch.scalef(s, s, s);

    static const GLfloat opaque[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glDispatch.materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, opaque);
    rs.disable(GL_BLEND);
    rs.disable(GL_ALPHA_TEST);
    blob.render();

    // The shell: the same surface 1.3 times larger, lit and 30 % opaque over the blob.
    glDispatch.scalef(1.3f, 1.3f, 1.3f);
    rs.enable(GL_BLEND);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With lighting on, a fragment's alpha comes from the diffuse material, which is why the
    // opacity is set here and not through the current colour.
    static const GLfloat translucent[4] = {1.0f, 1.0f, 1.0f, 0.3f};
    glDispatch.materialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, translucent);
    blob.litPass();
    glDispatch.popMatrix();

    // Without this clear, nearer parts of the first scene or the blob could hide the captions.
    glDispatch.clear(GL_DEPTH_BUFFER_BIT);
    sceneB.render(time);
}
