/*
 * Each frame draws the tumbling blob inside its own matrix push and pop, then plays the scene,
 * then adds the beams. The beams push no matrix of their own: they are given in world coordinates
 * and rely on the view that the scene's render leaves behind. Their geometry comes from static
 * functions of time and camera position, and drawBeams sets the render state and issues the quads.
 */
#include "effects/blob_effect.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "texture/texture.h"
#include "texture/texture_cache.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float beamRadius = 130.0f;
constexpr float beamHalfWidth = 18.0f;
constexpr float beamHalfHeight = 1800.0f;
// Tied to beamCount: 15 steps of this size add up to 6.28, one full circle, so a different number
// of beams needs a different spacing.
constexpr float beamSpacing = 0.4186666666666667f;  // radians, 6.28 / 15

}  // namespace

BlobEffect::BlobEffect()
    : blobTexture_(textureCache.get("textures/bloby.jpg", TextureDesc::ByExtension)),
      beamTexture_(textureCache.get("textures/laser.jpg", TextureDesc::ByExtension)),
      blob_(std::make_unique<LaserBlob>(-blobHalfEdge, blobHalfEdge, -blobHalfEdge, blobHalfEdge, -blobHalfEdge,
                                        blobHalfEdge, blobGridSize, blobTexture_)),
      scene_("scenes/scenka_7.lws", 45.0f) {
    for (const char* file : blobBallFiles) blob_->addBall(file, Sphere, blobBallStrength);
    Envelope level;
    level.makeConstant(blobThreshold);
    blob_->setThreshold(level);
    scene_.pose(0);
}

Vec3 BlobEffect::beamBase(int j, int time) {
    // In radians: 2500 ms gives 1.57, a quarter turn, which carries beam 0 from (0, 0, 130) to
    // about (130, 0, 0).
    const float phi = static_cast<float>(time) * 0.000628f;
    const float a = static_cast<float>(j) * beamSpacing + phi;
    return Vec3{beamRadius * std::sin(a), 0.0f, beamRadius * std::cos(a)};
}

void BlobEffect::beamCorners(int j, int time, const Vec3& q, Vec3 out[4]) {
    const Vec3 p = beamBase(j, time);
    const Vec3 up{0.0f, beamHalfHeight, 0.0f};
    Vec3 f;
    vec3Sub(q, p, f);  // p − q
    vec3Normalize(f);
    Vec3 s;
    // The cross product with a vertical vector is horizontal whatever the camera's height, which
    // keeps the beam upright. Its length depends on up and on the viewing angle, so it is
    // normalised before being scaled to half the beam's width.
    vec3Cross(up, f, s);
    vec3Normalize(s);
    vec3Scale(s, beamHalfWidth);
    out[0] = Vec3{p.x + up.x - s.x, p.y + up.y - s.y, p.z + up.z - s.z};
    out[1] = Vec3{p.x + up.x + s.x, p.y + up.y + s.y, p.z + up.z + s.z};
    out[2] = Vec3{p.x - up.x + s.x, p.y - up.y + s.y, p.z - up.z + s.z};
    out[3] = Vec3{p.x - up.x - s.x, p.y - up.y - s.y, p.z - up.z - s.z};
}

void BlobEffect::render(int time) {
    if (!scene_.camera) return;
    const float t = static_cast<float>(time);

    glDispatch.pushMatrix();
    scene_.camera->apply(scene_.currentFrame);
    // 1000 ms advances the blob's own time by 30; the same second turns it 30 degrees about y and
    // z and 100 about x.
    blob_->update(t * 0.030000001f);
    glDispatch.scalef(50.0f, 50.0f, 50.0f);
    const float e = t * 0.029999999f;
    glDispatch.rotatef(e, 0.0f, 1.0f, 0.0f);
    glDispatch.rotatef(t * 0.1f, 1.0f, 0.0f, 0.0f);
    glDispatch.rotatef(e, 0.0f, 0.0f, 1.0f);
    blob_->draw();
    glDispatch.popMatrix();

    scene_.render(time);
    drawBeams(time);
}

// Uses the camera without a check, relying on render() having returned early when there is none.
void BlobEffect::drawBeams(int time) {
    Vec3 q;
    scene_.camera->worldPosition(q);

    RenderState& state = *renderState;
    // At least 1 because unit 0 is used unconditionally below, and at most unitCount so that the
    // loop stays inside state.units.
    const int units = std::clamp(glCaps.maxTextureUnits, 1, RenderState::unitCount);
    for (int u = 0; u < units; ++u) {
        TextureUnitState& unit = state.units[u];
        unit.want2D = 0;
        unit.clearTexGen();
        unit.wantArray = 0;
    }
    TextureUnitState& unit0 = state.units[0];
    unit0.want2D = 1;
    unit0.texture = beamTexture_;
    unit0.clearTexGen();
    unit0.wantArray = 0;
    // Replacing takes the texel's colour as it is, so the current colour left by the scene cannot
    // tint the beams.
    unit0.setEnvMode(GL_REPLACE);
    unit0.offsetS = 0.0f;
    unit0.offsetT = 0.0f;
    // Overlapping beams must not hide one another, so they leave the depth buffer untouched.
    glDispatch.depthMask(GL_FALSE);
    state.disable(GL_LIGHTING);
    state.enable(GL_BLEND);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE);
    state.applyTextureUnits();
    // Past the cache, as the beams have always made sure of: blending on, lighting off and
    // nothing textured on the second unit.
    glDispatch.enable(GL_BLEND);
    glDispatch.disable(GL_LIGHTING);
    if (glCaps.ARB_multitexture && units > 1) {
        glDispatch.activeTexture(GL_TEXTURE1_ARB);
        glDispatch.disable(GL_TEXTURE_2D);
        glDispatch.activeTexture(GL_TEXTURE0_ARB);
        state.activeUnit = 0;  // the cache must know which unit its next calls reach
    }
    beamTexture_->bind();

    static constexpr GLfloat texCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glDispatch.begin(GL_QUADS);
    for (int j = 0; j < beamCount; ++j) {
        Vec3 corners[4];
        beamCorners(j, time, q, corners);
        for (int c = 0; c < 4; ++c) {
            glDispatch.texCoord2fv(texCoords[c]);
            glDispatch.vertex3fv(&corners[c].x);
        }
    }
    glDispatch.end();

    state.resetTextureMatrices();
    // Depth writes must come back on: GL applies the mask to depth clears too, so a later clear
    // would otherwise do nothing.
    glDispatch.depthMask(GL_TRUE);
}
