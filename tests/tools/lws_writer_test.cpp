// Scene text: read back with the keyword grammar of the player's scene reader, a written
// scene yields the objects, lights, camera and settings it was built from.

#include "tests/tools/scene_token_reader.h"
#include "tools/content/lws_writer.h"
#include "tools/content/production.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds scene models, writes them as scene text and reads that text back with a separate token
// reader, so that a keyword the writer gets wrong shows up as a missing or changed item. This
// scene gives most of its settings values of their own, so that a mix-up between two fields is
// noticed. It feeds the item-by-item test; the others cover refused models, the mapping of object
// paths, and every scene returned by productionScenes. Parents and targets are numbers counted
// from 1 in the object list, with 0 for none.
LwScene smallScene() {
    LwScene s;
    s.firstFrame = 10;
    s.lastFrame = 50;
    // Both preview frames differ from the scene's own frames, so the test can tell which of the
    // two the reader ends up with.
    s.previewFirstFrame = 5;
    s.previewLastFrame = 40;
    s.framesPerSecond = 25;
    LwSceneObject hub;
    hub.nullName = "Pivot";
    s.objects.push_back(hub);
    LwSceneObject box;
    box.objectPath = "Objects\\Box.lwo";
    // The second key sets the last field of its spline settings, which is read back as the key's
    // linear flag.
    box.motion.keys = {motionKey(0, 1, 2, 3), motionKey(30, 4, 5, 6, 90, 0, 0, 1, {0, 0, 0, true})};
    box.pivot = std::array<float, 3>{0, 1, 0};
    box.parent = 1;
    box.metamorph = EnvelopeCurve{{{0, 0, {}}, {1, 60, {}}}, 1};
    // Refers to the third object, which is added only further down. The number is valid because
    // the scene is written after the list is complete.
    box.morphTarget = 3;
    LwBone bone;
    box.bones.push_back(bone);
    s.objects.push_back(box);
    LwSceneObject target;
    // An absolute path, which must survive writing and reading unchanged.
    target.objectPath = "C:\\Work\\Objects\\Box2.lwo";
    s.objects.push_back(target);
    s.ambientColor = {255, 128, 0};
    s.ambientIntensity = 0.4;
    // Left at its defaults, so it shows what an untouched light is written as: type 0 when read
    // back.
    LwSceneLight sun;
    s.lights.push_back(sun);
    LwSceneLight lamp;
    lamp.type = LwLightType::Point;
    lamp.range = 10.0;
    lamp.parent = 2;
    lamp.lensFlare = true;
    lamp.flareIntensity = 0.5;
    s.lights.push_back(lamp);
    LwSceneLight spot;
    spot.type = LwLightType::Spot;
    spot.target = 2;
    // Each key is a value and then its frame: 20 at frame 0, 40 at 30 and 20 again at 60. The
    // final 2 is the end behaviour.
    spot.coneAngle = EnvelopeCurve{{{20, 0, {}}, {40, 30, {}}, {20, 60, {}}}, 2};
    spot.intensity = 0.75;
    s.lights.push_back(spot);
    s.camera.target = 2;
    s.camera.parent = 1;
    s.camera.zoom = 2.5;
    // In order: fog type 1, a constant minimum distance of 2, a maximum distance that moves from
    // 30 to 40 over 90 frames, the fog colour, and the switch that applies fog to the backdrop.
    s.fog = {1, 2.0, EnvelopeCurve{{{30, 0, {}}, {40, 90, {}}}, 1}, {10, 20, 30}, true};
    s.backdropColor = {1, 2, 3};
    s.enableLensFlareKeyword = true;
    return s;
}

TEST(LwsWriter, WrittenSceneReadsBackItemByItem) {
    ReadScene r = readSceneText(writeLws(smallScene()));
    // The first frame comes from the preview range, 5 and not 10, while the last comes from the
    // scene's range, 50 and not 40.
    EXPECT_EQ(r.firstFrame, 5);
    EXPECT_EQ(r.lastFrame, 50);
    EXPECT_EQ(r.framesPerSecond, 25.0f);

    ASSERT_EQ(r.objects.size(), 3u);
    // A null object has no file, so its path reads back as an empty string.
    EXPECT_EQ(r.objects[0].path, "");
    EXPECT_EQ(r.objects[1].path, "Objects\\Box.lwo");
    EXPECT_EQ(r.objects[2].path, "C:\\Work\\Objects\\Box2.lwo");
    const ReadObject& box = r.objects[1];
    ASSERT_EQ(box.motion.frames, (std::vector<int>{0, 30}));
    // The first key has no linear flag and the second has one.
    EXPECT_EQ(box.motion.linear, (std::vector<int>{0, 1}));
    EXPECT_EQ(box.motion.channels, 9);
    EXPECT_EQ(box.motion.values[1][2], 6.0f);  // z as LightWave writes it; the reader negates it
    EXPECT_EQ(box.motion.values[1][3], 90.0f);
    EXPECT_TRUE(box.hasPivot);
    EXPECT_EQ(box.pivot[1], 1.0f);
    EXPECT_EQ(box.parent, 1);
    ASSERT_TRUE(box.hasMetamorph);
    EXPECT_EQ(box.metamorph.keys, 2);
    EXPECT_EQ(box.morphTarget, 3);

    EXPECT_EQ(r.ambient[1], 128);
    EXPECT_EQ(r.ambientIntensity.constant, 0.4);
    ASSERT_EQ(r.lights.size(), 3u);
    EXPECT_EQ(r.lights[0].type, 0);
    EXPECT_EQ(r.lights[1].type, 1);
    EXPECT_EQ(r.lights[1].range.constant, 10.0);
    EXPECT_EQ(r.lights[1].parent, 2);
    EXPECT_TRUE(r.lights[1].flare);
    EXPECT_EQ(r.lights[1].flareIntensity.constant, 0.5);
    EXPECT_EQ(r.lights[2].type, 2);
    EXPECT_EQ(r.lights[2].target, 2);
    ASSERT_TRUE(r.lights[2].cone.isEnvelope);
    EXPECT_EQ(r.lights[2].cone.values, (std::vector<float>{20, 40, 20}));
    EXPECT_EQ(r.lights[2].cone.endBehavior, 2);
    EXPECT_EQ(r.lights[2].intensity.constant, 0.75);

    ASSERT_TRUE(r.hasCamera);
    EXPECT_EQ(r.cameraTarget, 2);
    EXPECT_EQ(r.cameraParent, 1);
    EXPECT_EQ(r.zoom.constant, 2.5);
    EXPECT_EQ(r.fogType, 1);
    EXPECT_EQ(r.fogMin.constant, 2.0);
    EXPECT_TRUE(r.fogMax.isEnvelope);
    EXPECT_EQ(r.fogColor[2], 30);
    EXPECT_EQ(r.backdropFog, 1);
    EXPECT_EQ(r.backdrop[0], 1);
    // The reader turns its flare pass off when the scene contains the keyword that
    // enableLensFlareKeyword adds.
    EXPECT_TRUE(r.flarePassOff);
    // The bone's keywords are read past, as the player does.
    EXPECT_NE(std::find(r.skippedWords.begin(), r.skippedWords.end(), "AddBone"), r.skippedWords.end());
    EXPECT_NE(std::find(r.skippedWords.begin(), r.skippedWords.end(), "BoneMotion"), r.skippedWords.end());
}

TEST(LwsWriter, RefusesItemNumbersOutsideTheObjectList) {
    LwScene s;
    s.objects.push_back({});
    // The list holds one object, so 1 is the highest number allowed.
    s.camera.target = 2;
    EXPECT_THROW(writeLws(s), std::logic_error);
    // Puts the camera target back to none, so that the next refusal can only be due to the
    // negative parent.
    s.camera.target = 0;
    s.objects[0].parent = -1;
    EXPECT_THROW(writeLws(s), std::logic_error);
    s.objects[0].parent = 0;
    // The path contains a space. Scene text is read word by word, so the path would end at
    // "Objects\My".
    s.objects[0].objectPath = "Objects\\My Box.lwo";
    EXPECT_THROW(writeLws(s), std::logic_error);
}

TEST(LwsWriter, ObjectWordsMapToArchivePathsAsThePlayerRewritesThem) {
    // Whatever comes before the Objects folder is dropped, a bare file name gets the folder added,
    // and the file name keeps its capitals.
    const std::pair<const char*, const char*> cases[] = {
        {"Objects\\Ship.lwo", "objects/Ship.lwo"},
        {"C:\\Work\\Objects\\Ship.lwo", "objects/Ship.lwo"},
        {"Box.lwo", "objects/Box.lwo"},
    };
    for (const auto& [word, path] : cases) EXPECT_EQ(archivePathOfObjectWord(word), path);
}

// Every scene of the show reads back with the items its model describes.
TEST(LwsWriter, EveryShowSceneReadsBackAsModelled) {
    for (const NamedScene& named : productionScenes()) {
        SCOPED_TRACE(named.path);
        const LwScene& m = named.scene;
        ReadScene r = readSceneText(writeLws(m));
        ASSERT_EQ(r.objects.size(), m.objects.size());
        for (std::size_t i = 0; i < m.objects.size(); ++i) {
            // For null objects both sides are empty strings, so this comparison covers them too.
            EXPECT_EQ(r.objects[i].path, m.objects[i].objectPath);
            // Only the number of keys is compared here; the key values themselves are checked on
            // the small scene above.
            EXPECT_EQ(r.objects[i].motion.frames.size(), m.objects[i].motion.keys.size());
            EXPECT_EQ(r.objects[i].parent, m.objects[i].parent);
            EXPECT_EQ(r.objects[i].morphTarget, m.objects[i].morphTarget);
        }
        ASSERT_EQ(r.lights.size(), m.lights.size());
        EXPECT_LE(r.lights.size(), 8u) << "OpenGL has eight lights";
        for (std::size_t i = 0; i < m.lights.size(); ++i) {
            EXPECT_EQ(r.lights[i].type, static_cast<int>(m.lights[i].type));
            EXPECT_EQ(r.lights[i].target, m.lights[i].target);
            EXPECT_EQ(r.lights[i].parent, m.lights[i].parent);
            EXPECT_EQ(r.lights[i].flare, m.lights[i].lensFlare);
            // A cone is required only of spot lights, so other types are not checked for one.
            if (m.lights[i].type == LwLightType::Spot) {
                EXPECT_TRUE(r.lights[i].hasCone);
            }
        }
        ASSERT_TRUE(r.hasCamera);
        EXPECT_EQ(r.cameraMotion.frames.size(), m.camera.motion.keys.size());
        EXPECT_EQ(r.cameraTarget, m.camera.target);
        EXPECT_EQ(r.cameraParent, m.camera.parent);
    }
}

}  // namespace
