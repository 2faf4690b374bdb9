// Scene::render on an offscreen context: the frame, ambient light, light set-up read back
// from GL, culling and the blended objects' depth writes through a recording dispatch, and
// the pixels of a lit object, fog and backdrop.

#include "platform/gl/gl_dispatch.h"
#include "platform/gl/scoped_scissor.h"
#include "tests/scene/scene_render_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float tolerance = 1e-4f;

using SceneRendering = RenderedScene;

TEST_F(SceneRendering, MillisecondsBecomeFramesAtTheScenesRate) {
    const struct {
        int ms;
        std::string fps;
        float frame;
    } cases[] = {{2000, "25", 50.0f}, {0, "25", 0.0f}, {1500, "30", 45.0f}, {-400, "30", -12.0f}};
    for (const auto& c : cases) {
        auto scene = load("FramesPerSecond " + c.fps + "\n" + cameraLines());
        scene->render(c.ms);
        EXPECT_FLOAT_EQ(scene->currentFrame, c.frame) << c.ms << " ms at " << c.fps;
        EXPECT_EQ(currentScene, scene.get());
    }
}

TEST_F(SceneRendering, WithoutACameraNothingChanges) {
    auto scene = load("AmbientColor 255 255 255\nAmbIntensity 1\n");
    scene->render(1000);
    EXPECT_EQ(currentScene, scene.get());
    EXPECT_EQ(scene->currentFrame, 0.0f);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(SceneRendering, AmbientIsColourTimesIntensity) {
    const struct {
        std::string lines;
        std::array<float, 4> ambient;
    } cases[] = {
        {"AmbientColor 255 0 255\nAmbIntensity 0.4\n", {0.4f, 0, 0.4f, 1}},
        {"AmbientColor 255 51 0\nAmbIntensity 0.5\n", {0.5f, 0.1f, 0, 1}},
        {"AmbIntensity 0.8\n", {0, 0, 0, 1}},  // no colour given: black
    };
    for (const auto& c : cases) {
        auto scene = load(c.lines + cameraLines());
        scene->render(0);
        GLfloat ambient[4];
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(ambient[i], c.ambient[i], tolerance) << c.lines << i;
    }
}

std::string lights(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "AddLight\nLightMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1});
    return text;
}

// Counts going down as well as up: a scene with fewer lights than the one before must switch
// off the lights that scene left on.
TEST_F(SceneRendering, LightsBeyondTheScenesAreSwitchedOff) {
    for (int count : {0, 3, 8, 10, 5, 4, 0}) {
        auto scene = load(lights(count) + cameraLines());
        scene->render(0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(bool(glIsEnabled(GL_LIGHT0 + GLenum(i))), i < count) << count << " lights, light " << i;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << count << " lights";
    }
}

struct LightCase {
    std::string name;
    std::string lines;  // after AddLight and its motion at file position (1, 2, -3)
    std::array<float, 4> position;  // eye space; the camera stays at the origin
    float cutoff;
    float constant, quadratic;
    std::array<float, 4> diffuse;
};

TEST_F(SceneRendering, LightSetUp) {
    const LightCase cases[] = {
        {"distant by default", "", {0, 0, 1, 0}, 180, 1, 0, {1, 1, 1, 1}},
        {"point", "LightType 1\n", {1, 2, 3, 1}, 180, 1, 0, {1, 1, 1, 1}},
        {"spot", "LightType 2\nConeAngle 30\n", {1, 2, 3, 1}, 30, 1, 0, {1, 1, 1, 1}},
        {"spot without a cone", "LightType 2\n", {1, 2, 3, 1}, 0, 1, 0, {1, 1, 1, 1}},
        {"spot wider than OpenGL allows", "LightType 2\nConeAngle 120\n", {1, 2, 3, 1}, 90, 1, 0, {1, 1, 1, 1}},
        {"range", "LightType 1\nLightRange 10\n", {1, 2, 3, 1}, 180, 0, 0.025f, {1, 1, 1, 1}},
        {"colour and intensity", "LightColor 255 0 51\nLgtIntensity 0.5\n", {0, 0, 1, 0}, 180, 1, 0,
         {0.5f, 0, 0.1f, 1}},
    };
    for (const auto& c : cases) {
        auto scene = load("AddLight\nLightMotion " + motionBlock({1, 2, -3, 0, 0, 0, 1, 1, 1}) + c.lines +
                          cameraLines());
        scene->render(0);
        GLfloat position[4], diffuse[4], ambient[4], cutoff, constant, quadratic;
        glGetLightfv(GL_LIGHT0, GL_POSITION, position);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, &cutoff);
        glGetLightfv(GL_LIGHT0, GL_CONSTANT_ATTENUATION, &constant);
        glGetLightfv(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, &quadratic);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(position[i], c.position[i], tolerance) << c.name << " position " << i;
            EXPECT_NEAR(diffuse[i], c.diffuse[i], tolerance) << c.name << " diffuse " << i;
            EXPECT_NEAR(ambient[i], i == 3 ? 1.0f : 0.0f, tolerance) << c.name << " ambient " << i;
        }
        EXPECT_NEAR(cutoff, c.cutoff, tolerance) << c.name;
        EXPECT_NEAR(constant, c.constant, tolerance) << c.name;
        EXPECT_NEAR(quadratic, c.quadratic, tolerance) << c.name;
    }
}

TEST_F(SceneRendering, LightsEnterEyeSpaceThroughTheCamerasView) {
    // Camera at (0, 0, 10) turned 90° to the right: world (1, 0, 0) lies straight ahead.
    auto scene = load("AddLight\nLightMotion " + motionBlock({0, 0, -10, 0, 0, 0, 1, 1, 1}) + "LightType 1\n" +
                      cameraLines(motionBlock({0, 0, -10, 90, 0, 0, 1, 1, 1})) + "AddLight\nLightMotion " +
                      motionBlock({3, 0, -10, 0, 0, 0, 1, 1, 1}) + "LightType 1\n");
    scene->render(0);
    GLfloat atEye[4], ahead[4];
    glGetLightfv(GL_LIGHT0, GL_POSITION, atEye);
    glGetLightfv(GL_LIGHT1, GL_POSITION, ahead);
    const float expectAtEye[4] = {0, 0, 0, 1}, expectAhead[4] = {0, 0, -3, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(atEye[i], expectAtEye[i], tolerance) << i;
        EXPECT_NEAR(ahead[i], expectAhead[i], tolerance) << i;
    }
}

TEST_F(SceneRendering, ATargetedSpotPointsAtItsTarget) {
    const struct {
        std::vector<float> target;  // the target object's motion values as written
        std::array<float, 3> direction;
    } cases[] = {
        {{5, 0, 0, 0, 0, 0, 1, 1, 1}, {1, 0, 0}},
        {{0, -4, 4, 0, 0, 0, 1, 1, 1}, {0, -0.70710678f, -0.70710678f}},
        {{0, 0, -7, 45, 0, 0, 1, 1, 1}, {0, 0, 1}},  // the target's own turn does not matter
    };
    for (const auto& c : cases) {
        const auto& t = c.target;
        // The light's own angles are replaced by the aim at the target.
        auto scene = load("AddNullObject T\nObjectMotion " +
                          motionBlock({t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8]}) +
                          "AddLight\nLightMotion " + motionBlock({0, 0, 0, 30, 40, 0, 1, 1, 1}) +
                          "LightType 2\nConeAngle 20\nTargetObject 1\n" + cameraLines());
        scene->render(0);
        GLfloat direction[3];
        glGetLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(direction[i], c.direction[i], 1e-3f) << t[0] << t[1] << t[2] << " " << i;
    }
}

TEST_F(SceneRendering, TheZoomMovesOnlyTheNearPlane) {
    for (float scale : {1.0f, 100.0f}) {
        for (const char* zoom : {"1", "3.2"}) {
            auto scene = load(cameraLines() + "ZoomFactor " + zoom + "\n", scale);
            scene->render(0);
            GLfloat m[16];
            glGetFloatv(GL_PROJECTION_MATRIX, m);
            const float z = std::stof(zoom);
            EXPECT_NEAR(m[0], 0.16f * z / 0.266f, 1e-3f) << scale << " zoom " << zoom;
            EXPECT_NEAR(m[5], 0.16f * z / 0.2f, 1e-3f) << scale << " zoom " << zoom;
            EXPECT_NEAR(scene->camera->farPlane, 60.0 * scale, 1e-3) << scale;
            EXPECT_NEAR(scene->camera->nearPlane, 0.08 * z * scale, 1e-5 * scale) << scale;
        }
    }
}

// A camera applied outside its scene's render after another scene of another unit scale has
// rendered, as a section does that draws through its camera before its scene: the view and
// the culling planes are sized by its own scene's scale.
TEST_F(SceneRendering, ACameraIsSizedByItsOwnScenesUnitScale) {
    auto own = load(cameraLines(), 2.0f);
    auto other = load(cameraLines(), 500.0f);
    other->render(0);
    own->camera->apply(0);
    EXPECT_NEAR(own->camera->nearPlane, 0.16, 1e-6);
    EXPECT_NEAR(own->camera->farPlane, 120.0, 1e-4);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_NEAR(m[14], -2.0f * 120.0f * 0.16f / (120.0f - 0.16f), 1e-4f);
    FrustumPlane planes[6];
    own->camera->frustumPlanes(planes);
    // The camera stands at the origin looking down −z: the near and far planes lie at those
    // distances from it.
    EXPECT_NEAR(std::abs(planes[4].d), 0.16f, 1e-4f);
    EXPECT_NEAR(std::abs(planes[5].d), 120.0f, 1e-2f);
}

// Records the draws and depth-mask changes of the objects, and the modelview in force at each
// draw, and passes them on to the driver.
struct DrawLog {
    static std::string events;
    static std::vector<Mat4> modelviews;
    static void draw() {
        events += 'D';
        Mat4 m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
        modelviews.push_back(m);
    }
    static void drawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
        draw();
        defaultGlDispatch().drawElements(mode, count, type, indices);
    }
    static void drawArrays(GLenum mode, GLint first, GLsizei count) {
        draw();
        defaultGlDispatch().drawArrays(mode, first, count);
    }
    static void begin(GLenum mode) {
        draw();
        defaultGlDispatch().begin(mode);
    }
    static void depthMask(GLboolean flag) {
        events += flag ? 'T' : 'F';
        defaultGlDispatch().depthMask(flag);
    }
    static GlDispatch table() {
        GlDispatch t = defaultGlDispatch();
        t.drawElements = drawElements;
        t.drawArrays = drawArrays;
        t.begin = begin;
        t.depthMask = depthMask;
        return t;
    }
};
std::string DrawLog::events;
std::vector<Mat4> DrawLog::modelviews;

// An item's nine motion values: x, y, z (as the file writes it), heading, pitch, bank, scale.
using MotionValues = std::array<float, 9>;

std::string motionOf(const MotionValues& v) {
    return motionBlock({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
}

// Null objects each the parent of the next, the first without one.
std::string parentChain(const std::vector<MotionValues>& parents) {
    std::string text;
    for (std::size_t i = 0; i < parents.size(); ++i)
        text += "AddNullObject N\nObjectMotion " + motionOf(parents[i]) + "ParentObject " + std::to_string(i) + "\n";
    return text;
}

// Loads a view for an item to be placed under, which its GL set-up must multiply rather than
// replace, and returns what the modelview should then be: the view times the item's world matrix.
Mat4 loadViewOver(const Mat4& world) {
    Mat4 view, product;
    mat4Translation({0.5f, -1, -7}, view);
    mat4Multiply(view, world, product);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.data());
    return product;
}

// An object's draw multiplies the view by exactly its world matrix, whatever its angles,
// scale, pivot and parents: the drawing and the culling, flares and sprites that read
// worldMatrix place it alike.
TEST_F(SceneRendering, AnObjectIsDrawnWhereItsWorldMatrixPutsIt) {
    write("objects/tri.lwo", bigTriangle(litSurface(255, 255, 255)));
    using Values = MotionValues;
    const struct {
        std::string name;
        Values values;
        std::string pivot;            // the file's PivotPoint line
        std::vector<Values> parents;  // null objects from the root down to the drawn object's parent
    } cases[] = {
        {"heading", {0, 0, 0, 35, 0, 0, 1, 1, 1}, "", {}},
        {"pitch", {0, 0, 0, 0, 25, 0, 1, 1, 1}, "", {}},
        {"bank", {0, 0, 0, 0, 0, 30, 1, 1, 1}, "", {}},
        {"all three, placed", {1, -2, 3, 35, 25, 30, 1, 1, 1}, "", {}},
        {"scale", {0, 0, 0, 10, 20, 30, 2, 3, 0.5f}, "", {}},
        {"pivot", {1, 0, 0, 10, -20, 40, 1.5f, 1, 1}, "PivotPoint 0.5 -1 2\n", {}},
        {"parent", {1, 0, 2, 0, 0, 30, 1, 1, 1}, "", {{0, 2, 0, 20, 10, -15, 2, 2, 2}}},
        {"grandparent", {0, 1, 0, 5, 0, 50, 1, 1, 1}, "PivotPoint 0 0 1\n",
         {{3, 0, 0, -40, 0, 10, 1, 1, 1}, {0, 0, -1, 0, 60, -25, 1, 0.5f, 1}}},
    };
    for (const auto& c : cases) {
        auto scene = load(parentChain(c.parents) + "LoadObject tri.lwo\nObjectMotion " + motionOf(c.values) + c.pivot +
                          "ParentObject " + std::to_string(c.parents.size()) + "\n");
        for (auto& o : scene->objects) o->update(0);
        const SceneObject& object = *scene->objects.back();
        ASSERT_NE(object.mesh, nullptr) << c.name;

        Mat4 world, view;
        object.worldMatrix(world);
        const Mat4 expected = loadViewOver(world);
        glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
        DrawLog::modelviews.clear();
        {
            ScopedGlDispatch recording(DrawLog::table());
            object.draw(MeshPass::Opaque, 0);
        }
        ASSERT_FALSE(DrawLog::modelviews.empty()) << c.name;
        for (const Mat4& m : DrawLog::modelviews)
            for (int k = 0; k < 16; ++k) EXPECT_NEAR(m[k], expected[k], tolerance) << c.name << ", element " << k;
        Mat4 after;
        glGetFloatv(GL_MODELVIEW_MATRIX, after.m);
        EXPECT_EQ(std::vector<float>(after.m, after.m + 16), std::vector<float>(view.m, view.m + 16)) << c.name;
    }
}

// A spot light shines from where its world matrix puts the origin, down its −z: the lighting
// and the flares, which read worldMatrix, agree on where it is.
TEST_F(SceneRendering, ALightIsSetUpWhereItsWorldMatrixPutsIt) {
    const struct {
        std::string name;
        MotionValues values;
        std::vector<MotionValues> parents;
    } cases[] = {
        {"heading", {1, 2, 3, 35, 0, 0, 1, 1, 1}, {}},
        {"pitch", {1, 2, 3, 0, 25, 0, 1, 1, 1}, {}},
        {"all three", {-1, 0, 2, 35, 25, 30, 1, 1, 1}, {}},
        {"parent", {1, 0, 2, 20, -10, 0, 1, 1, 1}, {{0, 2, 0, 20, 10, -15, 2, 2, 2}}},
        {"grandparent", {0, 1, 0, 5, 40, 50, 1, 1, 1}, {{3, 0, 0, -40, 0, 10, 1, 1, 1}, {0, 0, -1, 0, 60, -25, 1, 0.5f, 1}}},
    };
    for (const auto& c : cases) {
        auto scene = load(parentChain(c.parents) + "AddLight\nLightMotion " + motionOf(c.values) +
                          "LightType 2\nConeAngle 30\nParentObject " + std::to_string(c.parents.size()) + "\n");
        for (auto& o : scene->objects) o->update(0);
        SceneLight& light = *scene->lights[0];
        light.update(0);
        Mat4 world;
        light.worldMatrix(world);
        const Mat4 toEye = loadViewOver(world);
        light.applyGl(0);
        GLfloat position[4], direction[3];
        glGetLightfv(GL_LIGHT0, GL_POSITION, position);
        glGetLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, direction);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(position[i], toEye.at(i, 3), tolerance) << c.name << ", position " << i;
            EXPECT_NEAR(direction[i], -toEye.at(i, 2), tolerance) << c.name << ", direction " << i;
        }
        EXPECT_NEAR(position[3], 1, tolerance) << c.name;
    }
}

TEST_F(SceneRendering, ObjectsOutsideTheViewAreNotDrawn) {
    write("objects/tri.lwo", bigTriangle(litSurface(255, 255, 255)));
    const struct {
        std::string name;
        float x, y, fileZ;
        bool drawn;
    } cases[] = {
        {"ahead", 0, 0, 5, true},
        {"behind the camera", 0, 0, -5, false},
        {"past the far plane", 0, 0, 70, false},
        {"far to the left", -50, 0, 5, false},
        {"straddling the left plane", -9, 0, 5, true},
    };
    for (const auto& c : cases) {
        auto scene = load(objectAt("tri.lwo", c.x, c.y, c.fileZ) + cameraLines() + "EnableLensFlare\n");
        DrawLog::events.clear();
        {
            ScopedGlDispatch recording(DrawLog::table());
            scene->render(0);
        }
        EXPECT_EQ(DrawLog::events.find('D') != std::string::npos, c.drawn) << c.name;
        EXPECT_EQ(currentObject, scene->objects[0].get()) << c.name;
    }
}

// A thousand objects drawn in one frame, chained each below the one before, or parented in
// a loop: culling, the three passes and the sprites' view share each object's world matrix,
// composed once (a loop's at three products a member), and every object is drawn.
TEST_F(SceneRendering, ChainedObjectsArePlacedOnceAFrame) {
    write("objects/tri.lwo", bigTriangle(litSurface(255, 255, 255)));
    constexpr int count = 1000;
    const struct {
        std::string name;
        std::function<std::string(int)> object;  // object i (from 0): the file's lines
        std::uint64_t mostProducts;
    } cases[] = {
        {"chain",
         [](int i) { return objectAt("tri.lwo", 0, 0, i == 0 ? 5.0f : 0.0f) + (i ? "ParentObject " + std::to_string(i) + "\n" : ""); },
         count - 1},
        // Each member one five-hundredth of a unit further; the whole loop puts each at 2.
        {"loop",
         [](int i) { return objectAt("tri.lwo", 0, 0, 0.002f) + "ParentObject " + std::to_string(i == 0 ? count : i) + "\n"; },
         3 * count},
    };
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < count; ++i) text += c.object(i);
        auto scene = load(text + cameraLines() + "EnableLensFlare\n");
        DrawLog::events.clear();
        const std::uint64_t before = worldMatrixProducts();
        {
            ScopedGlDispatch recording(DrawLog::table());
            scene->render(0);
        }
        EXPECT_LE(worldMatrixProducts() - before, c.mostProducts) << c.name;
        EXPECT_EQ(std::count(DrawLog::events.begin(), DrawLog::events.end(), 'D'), count) << c.name;
    }
}

TEST_F(SceneRendering, BlendedObjectsDrawWithoutDepthWrites) {
    write("objects/glow.lwo", tinyObject({{"Glow", {{-3, -3, 0}, {3, -3, 0}, {0, 3, 0}}, litSurface(255, 0, 0, 0x200)},
                                           {"Solid", {{-3, -3, 1}, {3, -3, 1}, {0, 3, 1}}, litSurface(0, 255, 0)}}));
    write("objects/solid.lwo", bigTriangle(litSurface(0, 0, 255)));
    auto scene = load(objectAt("glow.lwo", 0, 0, 5) + objectAt("solid.lwo", 0, 0, 6) + cameraLines() +
                      "EnableLensFlare\n");
    ASSERT_EQ(scene->blended, (std::vector<std::int32_t>{1, 0}));
    DrawLog::events.clear();
    {
        ScopedGlDispatch recording(DrawLog::table());
        scene->render(0);
    }
    // The blended object's opaque and additive surfaces between the mask's off and on, then
    // the plain object with depth writes back.
    EXPECT_EQ(DrawLog::events, "FDDTD");
}

TEST_F(SceneRendering, ALitObjectShowsItsColourTimesTheLight) {
    write("objects/tri.lwo", bigTriangle(litSurface(200, 100, 40)));
    const struct {
        std::string light;
        Rgb colour;
    } cases[] = {
        {"LightColor 255 255 255\nLgtIntensity 1\n", {200, 100, 40}},
        {"LightColor 255 255 255\nLgtIntensity 0.5\n", {100, 50, 20}},
        {"LightColor 0 255 0\nLgtIntensity 1\n", {0, 100, 0}},
        {"LightColor 255 255 255\nLgtIntensity 0\n", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto scene = load(objectAt("tri.lwo", 0, 0, 5) + "AddLight\nLightMotion " +
                          motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1}) + c.light + cameraLines() + "EnableLensFlare\n");
        clear(0, 0, 1);
        scene->render(0);
        const Rgb got = centre();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.colour[i], 3) << c.light << i;
        EXPECT_EQ(at(1, 1), (Rgb{0, 0, 255})) << "the background is left as cleared";
    }
}

TEST_F(SceneRendering, FogAndBackdrop) {
    write("objects/tri.lwo", bigTriangle(litSurface(200, 200, 200)));
    const std::string scene = objectAt("tri.lwo", 0, 0, 5) + "AmbientColor 255 255 255\nAmbIntensity 1\n" +
                              cameraLines() + "EnableLensFlare\nFogMinDist 0\nFogMaxDist 10\n"
                              "FogColor 0 0 100\nBackdropColor 0 200 0\n";
    const struct {
        std::string fog;
        Rgb background, object;
    } cases[] = {
        {"FogType 0\nBackdropFog 1\n", {255, 0, 0}, {200, 200, 200}},
        // Halfway between the fog's start and end: half the object, half the fog.
        {"FogType 1\nBackdropFog 0\n", {0, 0, 100}, {100, 100, 150}},
        {"FogType 1\nBackdropFog 1\n", {0, 200, 0}, {100, 200, 100}},
    };
    for (const auto& c : cases) {
        auto s = load(scene + c.fog);
        clear(1, 0, 0);
        s->render(0);
        const Rgb corner = at(1, 1), middle = centre();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(corner[i], c.background[i], 2) << c.fog << i;
            EXPECT_NEAR(middle[i], c.object[i], 3) << c.fog << i;
        }
        EXPECT_EQ(bool(glIsEnabled(GL_FOG)), c.fog[8] == '1') << c.fog;
    }
}

// The drawn area holds every pixel the meshes cover, and not many more: a placement the
// projection got wrong, or a box left out, would leave lit pixels outside it.
TEST_F(SceneRendering, TheDrawnAreaHoldsEveryPixelTheMeshesCover) {
    write("objects/small.lwo", tinyObject({{"S", {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}}, litSurface(200, 200, 200)}}));
    const std::string ambient = "AmbientColor 255 255 255\nAmbIntensity 1\n";
    const struct {
        const char* what;
        std::string objects;
    } cases[] = {
        {"in the middle", objectAt("small.lwo", 0, 0, 10)},
        {"up and to the left", objectAt("small.lwo", -2.5f, 1.5f, 8)},
        {"near, reaching past the right edge", objectAt("small.lwo", 2, -0.5f, 3)},
        {"two objects", objectAt("small.lwo", -2, -1, 9) + objectAt("small.lwo", 2, 1, 12)},
    };
    // The lit pixels as a box in window pixels, rows from the bottom.
    const auto litPixels = [this] {
        PixelBox box{width, height, 0, 0};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (at(x, y) == Rgb{0, 0, 0}) continue;
                const int row = height - 1 - y;
                box = {std::min(box.x0, x), std::min(box.y0, row), std::max(box.x1, x + 1),
                       std::max(box.y1, row + 1)};
            }
        return box;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = load(c.objects + ambient + cameraLines());
        clear();
        scene->render(0);
        const std::optional<ViewportArea> area = scene->drawnArea();
        ASSERT_TRUE(area);
        const PixelBox lit = litPixels();
        ASSERT_LT(lit.x0, lit.x1) << "the object is drawn";
        // The area in pixels, rounded outwards.
        const int x0 = int(std::floor(area->x0 * width)), x1 = int(std::ceil(area->x1 * width));
        const int y0 = int(std::floor(area->y0 * height)), y1 = int(std::ceil(area->y1 * height));
        EXPECT_LE(x0, lit.x0);
        EXPECT_LE(y0, lit.y0);
        EXPECT_GE(x1, std::min(width, lit.x1));
        EXPECT_GE(y1, std::min(height, lit.y1));
        // Triangles leave a box's corners empty, and a pixel is lit only when its centre is
        // covered: a few pixels of slack, no more.
        EXPECT_GE(x0, lit.x0 - 3);
        EXPECT_GE(y0, lit.y0 - 3);
        if (lit.x1 < width) EXPECT_LE(x1, lit.x1 + 3);
        if (lit.y1 < height) EXPECT_LE(y1, lit.y1 + 3);
    }
}

TEST_F(SceneRendering, TheDrawnAreaIsUnknownWhenMoreThanTheMeshesIsDrawn) {
    write("objects/small.lwo", tinyObject({{"S", {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}}, litSurface(200, 200, 200)}}));
    const std::string object = objectAt("small.lwo", 0, 0, 10) + cameraLines();
    const std::string flareBehind =
        "AddLight\nLightMotion " + motionBlock({0, 0, -50, 0, 0, 0, 1, 1, 1}) + "LgtIntensity 0\nLensFlare 1\n";
    const struct {
        const char* what;
        std::string file;
        bool known;
    } cases[] = {
        {"only the mesh", object, true},
        {"fog paints the whole screen", object + "FogType 1\nFogMinDist 0\nFogMaxDist 100\n", false},
        {"a light with a lens flare", object + flareBehind, false},
        {"the flare pass switched off", object + flareBehind + "EnableLensFlare\n", true},
        {"a mesh through the eye's plane", objectAt("small.lwo", 0, 0, 0) + cameraLines(), false},
    };
    for (const auto& c : cases) {
        auto scene = load(c.file);
        clear();
        scene->render(0);
        EXPECT_EQ(scene->drawnArea().has_value(), c.known) << c.what;
    }
    auto empty = load(cameraLines());
    empty->render(0);
    const std::optional<ViewportArea> none = empty->drawnArea();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->x0 > none->x1 && none->y0 > none->y1) << "nothing drawn covers no pixel";
}

}  // namespace
