#include "scene/lens_flares.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "platform/screen_size.h"
#include "scene/scene.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>

namespace {

Vec3 plus(const Vec3& a, const Vec3& b, float s) { return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s}; }

// One GL_QUADS quad centred on z with half-axes a and b, texture coordinates (0, 0) at
// z + a + b and (1, 1) at z − a − b; only the part over `box` is drawn.
void drawFlareQuad(const Vec3& z, const Vec3& a, const Vec3& b, const TexCoordRect& box = {}) {
    const GLfloat st[4][2] = {{box.s0, box.t0}, {box.s1, box.t0}, {box.s1, box.t1}, {box.s0, box.t1}};
    glDispatch.begin(GL_QUADS);
    for (const auto& c : st) {
        const Vec3 corner = plus(plus(z, a, 1.0f - 2.0f * c[0]), b, 1.0f - 2.0f * c[1]);
        const GLfloat v[3] = {corner.x, corner.y, corner.z};
        glDispatch.texCoord2fv(c);
        glDispatch.vertex3fv(v);
    }
    glDispatch.end();
}

// Pixels between the window positions of two world points under the clip matrix; 0 when
// either is on or behind the eye's plane.
float pixelsBetween(const Mat4& clip, const Vec3& p, const Vec3& q) {
    Vec4 a, b;
    mat4TransformVec4(clip, Vec4{p.x, p.y, p.z, 1.0f}, a);
    mat4TransformVec4(clip, Vec4{q.x, q.y, q.z, 1.0f}, b);
    if (!(a.w > 0.0f && b.w > 0.0f)) return 0.0f;
    const float dx = (a.x / a.w - b.x / b.w) * 0.5f * static_cast<float>(screenWidth);
    const float dy = (a.y / a.w - b.y / b.w) * 0.5f * static_cast<float>(screenHeight);
    return std::sqrt(dx * dx + dy * dy);
}

// Whether a colour-masked quad at the light changes the depth buffer around its pixel:
// if anything nearer covers the light, the quad fails the depth test everywhere there.
bool passesDepthTest(const Scene& scene, const Vec3& light, const Vec3& eye, const Vec3& view, const Vec3& lightPoint,
                     int xs, int ys) {
    GLfloat before[16], after[16];
    glDispatch.readPixels(xs - 2, ys - 2, 4, 4, GL_DEPTH_COMPONENT, GL_FLOAT, before);
    Vec3 toLight, toPoint;
    vec3Sub(eye, light, toLight);
    vec3Sub(eye, lightPoint, toPoint);
    const float pointDistance = vec3Length(toPoint);
    const float ratio = pointDistance > 0.0f ? vec3Length(toLight) / pointDistance : 0.0f;
    Vec3 up, side, trueUp;
    scene.camera->upVector(up);
    vec3Normalize(up);
    vec3Cross(up, view, side);
    vec3Normalize(side);
    vec3Cross(view, side, trueUp);
    vec3Normalize(trueUp);
    vec3Scale(trueUp, 2.128f / static_cast<float>(screenWidth) * ratio);
    vec3Scale(side, 1.6f / static_cast<float>(screenHeight) * ratio);
    renderState->enable(GL_DEPTH_TEST);
    glDispatch.colorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // The driver's warm-up draws the show into a scissored corner; the test quad must still
    // reach the light's pixels, or no flare would ever be prepared there.
    const bool scissored = glDispatch.isEnabled(GL_SCISSOR_TEST);
    if (scissored) glDispatch.disable(GL_SCISSOR_TEST);
    drawFlareQuad(light, trueUp, side);
    if (scissored) glDispatch.enable(GL_SCISSOR_TEST);
    glDispatch.colorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDispatch.readPixels(xs - 2, ys - 2, 4, 4, GL_DEPTH_COMPONENT, GL_FLOAT, after);
    return !std::equal(before, before + 16, after);
}

void prepareSpriteState(RenderState& rs) {
    for (TextureUnitState& unit : rs.units) {
        unit.clearTexGen();
        unit.want2D = 0;
        // A cube map left on by a surface would take precedence over the sprites' 2D texture.
        unit.wantCube = 0;
    }
    rs.units[0].want2D = 1;
    rs.disable(GL_DEPTH_TEST);
    rs.enable(GL_BLEND);
    rs.disable(GL_LIGHTING);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE);
}

}  // namespace

void flareLayout(const Vec3& eye, const Vec3& view, float nearDistance, const Vec3& light, FlareLayout& out) {
    const Vec3 centre = plus(eye, view, 2.0f * nearDistance);
    Vec3 d;
    vec3Sub(eye, light, d);
    vec3Normalize(d);
    out.cosine = vec3Dot(d, view);
    out.lightPoint = plus(eye, d, out.cosine * 2.0f * nearDistance);
    Vec3 w, vw;
    vec3Sub(centre, out.lightPoint, w);
    vec3Cross(view, w, vw);
    vec3Cross(vw, view, out.across);
    out.j = out.across;
    vec3Normalize(out.j);
    vec3Cross(out.j, view, out.k);
}

Vec3 flareSpriteCentre(const FlareLayout& layout, int k) {
    return plus(layout.lightPoint, layout.across, -0.5f * static_cast<float>(k));
}

float flareSpriteHalfSize(int k, float unitScale) {
    return static_cast<float>(flareSpriteCount - k) * 0.03f * unitScale;
}

void flareClipMatrix(const SceneCamera& camera, Mat4& out) {
    Mat4 view, frustum;
    camera.viewMatrix(view);
    mat4Frustum(camera.left, camera.right, camera.bottom, camera.top, camera.nearPlane, camera.farPlane, frustum);
    mat4Multiply(frustum, view, out);
}

TexCoordRect flareSpriteBox(const std::vector<TexCoordRect>& levelBoxes, float narrowestPixels, float widestPixels,
                           float lodBias) {
    if (levelBoxes.empty() || !(narrowestPixels > 0.0f) || !(widestPixels >= narrowestPixels) ||
        !std::isfinite(widestPixels) || !std::isfinite(lodBias))
        return {};
    // Texels per pixel, as a level of detail: at or below 0 the texture is magnified and only
    // level 0 is read; above, the two levels around it are blended.
    const int last = static_cast<int>(levelBoxes.size()) - 1;
    const float edge = std::ldexp(1.0f, last);
    const float finest = std::log2(edge / widestPixels) + lodBias;
    const float coarsest = std::log2(edge / narrowestPixels) + lodBias;
    const int from = std::clamp(static_cast<int>(std::floor(finest)) - 1, 0, last);
    const int to = std::clamp(static_cast<int>(std::floor(coarsest)) + 2, 0, last);
    TexCoordRect box = levelBoxes[static_cast<std::size_t>(from)];
    for (int level = from + 1; level <= to; ++level) {
        const TexCoordRect& b = levelBoxes[static_cast<std::size_t>(level)];
        box = {std::min(box.s0, b.s0), std::min(box.t0, b.t0), std::max(box.s1, b.s1), std::max(box.t1, b.t1)};
    }
    return {std::clamp(box.s0, 0.0f, 1.0f), std::clamp(box.t0, 0.0f, 1.0f), std::clamp(box.s1, 0.0f, 1.0f),
            std::clamp(box.t1, 0.0f, 1.0f)};
}

bool flareScreenPosition(const Mat4& clip, const Vec3& point, int width, int height, int& xs, int& ys) {
    Vec4 at;
    mat4TransformVec4(clip, Vec4{point.x, point.y, point.z, 1.0f}, at);
    if (!(at.w > 0.0f)) return false;
    const float x = (at.x / at.w + 1.0f) * static_cast<float>(width / 2);
    const float y = (at.y / at.w + 1.0f) * static_cast<float>(height / 2);
    // Written so that NaN fails too; only a place on the window is converted to pixels.
    if (!(x >= 0.0f && x < static_cast<float>(width) && y >= 0.0f && y < static_cast<float>(height))) return false;
    xs = static_cast<int>(x);
    ys = static_cast<int>(y);
    return true;
}

float stepFlareFade(float fade, bool visible, float frames, float fadeFrames) {
    const float step = fadeFrames > 0.0f ? frames / fadeFrames : 1.0f;
    return visible ? std::min(1.0f, fade + step) : std::max(0.0f, fade - step);
}

void drawLensFlares(Scene& scene) {
    if (!scene.camera) return;
    SceneCamera& camera = *scene.camera;
    const float f = scene.currentFrame;
    scene.globalFlareIntensity.evaluate(f);
    const float global = scene.globalFlareIntensity.value;
    Vec3 view, eye;
    camera.viewDirection(view);
    vec3Normalize(view);
    camera.worldPosition(eye);
    const float nearDistance = camera.nearDistance();

    Mat4 clip;
    flareClipMatrix(camera, clip);
    const float fadeFrames = scene.flareFadeSeconds * scene.framesPerSecond;
    float glare[3] = {0.0f, 0.0f, 0.0f};
    RenderState& rs = *renderState;

    for (auto& lightSlot : scene.lights) {
        SceneLight& light = *lightSlot;
        if (!light.hasFlare) continue;
        Vec3 p;
        light.worldPosition(p);
        light.flareIntensity.evaluate(f);
        FlareLayout layout;
        flareLayout(eye, view, nearDistance, p, layout);

        int xs = 0, ys = 0;
        bool visible = false;
        if (flareScreenPosition(clip, p, screenWidth, screenHeight, xs, ys) && xs > 2 && xs < screenWidth - 2 &&
            ys > 2 && ys < screenHeight - 2)
            visible = passesDepthTest(scene, p, eye, view, layout.lightPoint, xs, ys);
        light.flareFade = stepFlareFade(light.flareFade, visible, f - light.flareLastFrame, fadeFrames);
        light.flareLastFrame = f;
        if (light.flareFade == 0.0f) continue;

        const GLfloat colour[4] = {1.0f, 1.0f, 1.0f, light.flareIntensity.value * global * light.flareFade};
        glDispatch.color4fv(colour);
        float power = layout.cosine;
        for (int i = 0; i < 8; ++i) power *= power;  // cosine^256: only lights nearly ahead glare
        for (float& g : glare) g += power * light.flareFade;

        prepareSpriteState(rs);
        for (int k = 0; k < flareSpriteCount; ++k) {
            const float half = flareSpriteHalfSize(k, scene.unitScale);
            Vec3 a = layout.j, b = layout.k;
            vec3Scale(a, half);
            vec3Scale(b, half);
            Texture* texture = scene.flareTextures[k];
            rs.units[0].texture = texture;
            rs.applyTextureUnits();
            // Where the picture is black the additive sprite adds nothing: only the rest is
            // drawn, at the same place and with the same coordinates.
            const Vec3 centre = flareSpriteCentre(layout, k);
            const float alongA = 2.0f * pixelsBetween(clip, centre, plus(centre, a, 1.0f));
            const float alongB = 2.0f * pixelsBetween(clip, centre, plus(centre, b, 1.0f));
            const float bias = glCaps.EXT_texture_lod_bias && texture ? texture->lodBias : 0.0f;
            drawFlareQuad(centre, a, b,
                          texture ? flareSpriteBox(texture->unblackBoxes, std::min(alongA, alongB),
                                                   std::max(alongA, alongB), bias)
                                  : TexCoordRect{});
        }
    }

    if (glare[0] == 0.0f && glare[1] == 0.0f && glare[2] == 0.0f) return;
    for (float& g : glare) g = std::min(g, 1.0f);
    if (!scene.glareSwitch || !scene.glareSwitch->enabled) return;
    const GLfloat wash[4] = {glare[0], glare[1], glare[2], (glare[0] + glare[1] + glare[2]) * 0.3333333f};
    glDispatch.color4fv(wash);
    drawScreenQuad({.blend = true, .srcFactor = GL_ONE, .dstFactor = GL_ONE});
}
