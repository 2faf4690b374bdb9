// The laser blob's streaks and the blob section on an offscreen context: one streak per
// mesh edge with the music-driven length, the blob in front of its scene, and the fifteen
// beams on their circle, turned towards the camera.

#include "effects/blob_effect.h"

#include "grid/laser_blob.h"
#include "tests/support/metaball_test_support.h"
#include "tests/scene/scene_render_support.h"
#include "tests/support/fixed_level_audio.h"
#include "tests/support/scoped_override.h"
#include "tests/texture/picture_fixtures.h"
#include "texture/texture_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// The level word of the music stream, and the streak length it gives (before the ×50).
struct LevelCase {
    std::uint32_t word;
    float length;
};

}  // namespace

TEST(LaserBlob, OneStreakPerMeshEdgeAsLongAsTheMusicIsLoud) {
    FixedLevelAudio fake;
    const ScopedOverride music(audio, &fake);
    const ScopedOverride stream(musicStream, 7);
    // Silence: 0.1⁴ + 0.4; full scale on both channels: 1.1⁴ + 0.4.
    for (const LevelCase& c : {LevelCase{0, 0.4001f}, LevelCase{128u | 128u << 16, 1.8641f}, LevelCase{64u, 0.41500625f}}) {
        SCOPED_TRACE(c.word);
        fake.level = c.word;
        LaserBlob blob(-1.2f, 1.2f, -1.2f, 1.2f, -1.2f, 1.2f, 16, nullptr);
        blob.addBall(still(-0.15f, 0, 0), Sphere, 1.0f);
        blob.addBall(still(0.2f, 0.1f, 0), Sphere, 0.8f);
        Envelope level;
        level.makeConstant(25.0f);
        blob.setThreshold(level);
        blob.update(0.0f);
        ASSERT_EQ(openOrMiswoundEdges(blob), 0);
        const int triangles = blob.triangleCount();
        EXPECT_EQ(blob.streakCount() * 2, 3 * triangles);
        EXPECT_GE(blob.streakCapacity(), 3 * triangles);

        std::set<std::pair<int, int>> edges;
        const int* t = blob.triangleData();
        for (int i = 0; i < 3 * triangles; i += 3)
            for (int k = 0; k < 3; ++k) edges.insert(std::minmax(t[i + k], t[i + (k + 1) % 3]));
        // Each streak starts on one mesh edge, and no edge twice.
        std::set<std::pair<int, int>> streaked;
        for (int s = 0; s < blob.streakCount(); ++s) {
            const float* q = blob.streakPositions() + 12 * s;
            int ends[2] = {-1, -1};
            for (int e = 0; e < 2; ++e)
                for (int v = 0; v < blob.vertexCount(); ++v)
                    if (std::equal(q + 3 * e, q + 3 * e + 3, blob.vertexData() + 3 * v)) ends[e] = v;
            ASSERT_TRUE(ends[0] >= 0 && ends[1] >= 0) << "streak " << s;
            EXPECT_TRUE(streaked.insert(std::minmax(ends[0], ends[1])).second) << "streak " << s;
            // The tips stand out along the normals, b's tip after b, a's last.
            for (int e = 0; e < 2; ++e) {
                const float* base = blob.vertexData() + 3 * ends[e];
                const float* normal = blob.normalData() + 3 * ends[e];
                const float* tip = q + (e == 0 ? 9 : 6);
                for (int a = 0; a < 3; ++a) EXPECT_NEAR(tip[a], base[a] + c.length * normal[a], 1e-4f);
            }
            const float* colour = blob.streakColors() + 16 * s;
            EXPECT_EQ(std::vector<float>(colour, colour + 16),
                      (std::vector<float>{1, 1, 1, 0.2f, 1, 1, 1, 0.2f, 1, 1, 1, 0, 1, 1, 1, 0}));
        }
        EXPECT_EQ(streaked, edges);
    }
}

TEST(BlobEffect, FifteenBeamsOnTheirCircleTurnedTowardsTheCamera) {
    const Vec3 first = BlobEffect::beamBase(0, 0);
    EXPECT_NEAR(first.x, 0.0f, 1e-4f);
    EXPECT_NEAR(first.z, 130.0f, 1e-4f);
    struct Case {
        int beam, time;
        float angle;
    };
    // Spaced 6.28 / 15 apart; the circle turns by 0.000628 radians per millisecond.
    for (const Case& c : {Case{1, 0, 0.4186667f}, Case{14, 0, 5.8613333f}, Case{0, 2500, 1.57f}, Case{0, 10005, 6.28314f}}) {
        SCOPED_TRACE(c.beam);
        const Vec3 p = BlobEffect::beamBase(c.beam, c.time);
        EXPECT_NEAR(p.x, 130.0f * std::sin(c.angle), 1e-3f);
        EXPECT_NEAR(p.y, 0.0f, 1e-6f);
        EXPECT_NEAR(p.z, 130.0f * std::cos(c.angle), 1e-3f);
    }
    const Vec3 camera{40.0f, 300.0f, -90.0f};
    for (int j = 0; j < BlobEffect::beamCount; ++j) {
        SCOPED_TRACE(j);
        Vec3 q[4];
        BlobEffect::beamCorners(j, 700, camera, q);
        const Vec3 p = BlobEffect::beamBase(j, 700);
        // Top edge 1800 above the base, bottom edge 1800 below, 36 wide, level.
        EXPECT_NEAR(q[0].y, 1800.0f, 1e-3f);
        EXPECT_NEAR(q[1].y, 1800.0f, 1e-3f);
        EXPECT_NEAR(q[2].y, -1800.0f, 1e-3f);
        EXPECT_NEAR(q[3].y, -1800.0f, 1e-3f);
        const Vec3 across{q[1].x - q[0].x, q[1].y - q[0].y, q[1].z - q[0].z};
        EXPECT_NEAR(vec3Length(across), 36.0f, 1e-3f);
        EXPECT_NEAR(q[2].x - q[3].x, across.x, 1e-3f);
        EXPECT_NEAR(q[2].z - q[3].z, across.z, 1e-3f);
        EXPECT_NEAR((q[0].x + q[1].x) / 2, p.x, 1e-3f);
        EXPECT_NEAR((q[0].z + q[1].z) / 2, p.z, 1e-3f);
        // Facing the camera about the vertical: across is square to the horizontal view line.
        EXPECT_NEAR(across.x * (camera.x - p.x) + across.z * (camera.z - p.z), 0.0f, 0.05f);
    }
}

namespace {

constexpr std::uint8_t blobRed = 170;
constexpr std::uint8_t beamBlue = 200;

std::string solidJpeg(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    fixtures::Bytes pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {r, g, b});
    return fixtures::jpeg(pixels, 16, 16, 3);
}

// The section's files: every ball at the origin, a camera 60 units in front of it, a lit
// green triangle 30 units behind it whose apex ends just above the middle of the view.
class BlobSection : public RenderedScene {
protected:
    void SetUp() override {
        RenderedScene::SetUp();
        for (const char* file : blobBallFiles) write(file, "LWMO\n1\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n");
        write("textures/bloby.jpg", solidJpeg(blobRed, 0, 0));
        write("textures/laser.jpg", solidJpeg(0, 0, beamBlue));
        write("objects/wall.lwo",
              tinyObject({{"Wall", {{-300, -300, 30}, {0, 10, 30}, {300, -300, 30}}, litSurface(0, 255, 0)}}));
    }
    void TearDown() override {
        textureCache.release();
        RenderedScene::TearDown();
    }
    void writeScene() {
        write("scenes/scenka_7.lws", objectAt("Objects\\wall.lwo", 0, 0, 0) + "AddLight\nLightMotion " +
                                         motionBlock({0, 0, -100, 0, 0, 0, 1, 1, 1}) +
                                         "LightColor 255 255 255\nLgtIntensity 1\nLightType 1\n" +
                                         cameraLines(motionBlock({0, 0, -60, 0, 0, 0, 1, 1, 1})));
    }
    // As writeScene, with the camera carried 60 units in front of the origin by a null object
    // that stands at the origin until it is first placed.
    void writeCarriedCameraScene() {
        write("scenes/scenka_7.lws", objectAt("Objects\\wall.lwo", 0, 0, 0) + "AddNullObject Carrier\nObjectMotion " +
                                         motionBlock({0, 0, -60, 0, 0, 0, 1, 1, 1}) + "AddLight\nLightMotion " +
                                         motionBlock({0, 0, -100, 0, 0, 0, 1, 1, 1}) +
                                         "LightColor 255 255 255\nLgtIntensity 1\nLightType 1\n" + cameraLines() +
                                         "ParentObject 2\n");
    }
    // Blue well over the grey the streaks add.
    static bool isBeam(const Rgb& c) { return c[2] > c[0] + 100 && c[2] > c[1] + 100; }
    static bool isGap(const Rgb& c) { return c[2] < c[0] + 20; }
};

}  // namespace

// Drawn right after it is built, and after another section has rendered a scene of another
// unit scale, whose near plane would lie far beyond the blob: the blob is seen through its own
// scene's frustum either way.
TEST_F(BlobSection, TheBlobStandsBeforeItsSceneAmongTheBeams) {
    writeScene();
    BlobEffect effect;
    ASSERT_NE(effect.scene().camera, nullptr);
    const auto otherSection = load(cameraLines(), 10000.0f);
    for (bool afterOtherScene : {false, true}) {
        SCOPED_TRACE(afterOtherScene ? "after another scene" : "right after it is built");
        if (afterOtherScene) otherSection->render(0);
        clear();
        effect.render(0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // The blob covers the middle of the view in its own texture's colour, though the scene's
        // wall, drawn after it, lies behind the same pixels.
        const Rgb middle = centre();
        EXPECT_GT(middle[0], 140) << middle[0] << " " << middle[1] << " " << middle[2];
        EXPECT_LT(middle[1], middle[0] - 60);
        // The wall below the blob.
        const Rgb wall = at(width / 2, height - 4);
        EXPECT_GT(wall[1], wall[0] + 60) << wall[0] << " " << wall[1] << " " << wall[2];
        // Above the wall, beams 7 and 8 stand behind the blob about 2.8 pixels either side of
        // the middle column of this 64-pixel view, beam 9 six pixels further left, with gaps
        // between them.
        for (int x : {35, 29, 23}) EXPECT_TRUE(isBeam(at(x, 3))) << x;
        for (int x : {32, 26}) EXPECT_TRUE(isGap(at(x, 3))) << x;
        EXPECT_EQ(effect.blob().triangleCount() * 3, effect.blob().streakCount() * 2);
    }
}

// Building the section draws nothing, yet its first frame is already the one it draws at that
// time ever after: the camera, carried by an object, stands in place from the start.
TEST_F(BlobSection, BuildingDrawsNothingAndTheFirstFrameIsInPlace) {
    writeCarriedCameraScene();
    clear(0.2f, 0.4f, 0.6f);
    const std::vector<std::uint8_t> before = gl.readRgba();
    BlobEffect effect;
    ASSERT_NE(effect.scene().camera, nullptr);
    EXPECT_EQ(gl.readRgba(), before) << "drawn while built";

    clear();
    effect.render(0);
    const std::vector<std::uint8_t> first = gl.readRgba();
    const Rgb middle = centre();
    EXPECT_GT(middle[0], 140) << "the blob in the middle of the view";
    clear();
    effect.render(0);
    EXPECT_EQ(gl.readRgba(), first) << "the first frame differs from the same time drawn again";
}

TEST_F(BlobSection, WithoutItsSceneNothingIsDrawn) {
    BlobEffect effect;  // no "scenes/scenka_7.lws"
    EXPECT_EQ(effect.scene().camera, nullptr);
    clear(0.2f, 0.4f, 0.6f);
    effect.render(1000);
    EXPECT_EQ(centre(), (Rgb{51, 102, 153}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
