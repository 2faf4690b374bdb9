// The scene file reader: keyword codes, what each keyword stores, which item it reaches,
// object paths, the light limit, envelope and constant values, and words it must skip.

#include "scene/scene_keywords.h"
#include "scene/scene_reader.h"
#include "tests/scene/scene_test_support.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The expected codes run from 0 to 49 with 8 left out, and 50 is the answer for any word that is
// no keyword. Renumbering a keyword breaks this table.
TEST(SceneKeywords, EveryTokenMapsToItsCode) {
    const struct {
        const char* token;
        int code;
    } cases[] = {
        {"LWSC", 0},           {"FirstFrame", 1},         {"LastFrame", 2},        {"PreviewFirstFrame", 3},
        {"PreviewLastFrame", 4}, {"FramesPerSecond", 5}, {"LoadObject", 6},       {"ObjectMotion", 7},
        {"AddNullObject", 9},  {"PivotPoint", 10},        {"ParentObject", 11},    {"UnaffectedByFog", 12},
        {"AmbientColor", 13},  {"AmbIntensity", 14},      {"AddLight", 15},        {"LightMotion", 16},
        {"LightColor", 17},    {"LgtIntensity", 18},      {"LightType", 19},       {"LightRange", 20},
        {"ConeAngle", 21},     {"EnableLensFlare", 22},   {"GlobalFlareIntensity", 23}, {"TargetObject", 24},
        {"LensFlare", 25},     {"FlareIntensity", 26},    {"CameraMotion", 27},    {"ZoomFactor", 28},
        {"FogType", 29},       {"FogMinDist", 30},        {"FogMaxDist", 31},      {"FogColor", 32},
        {"BackdropColor", 33}, {"BackdropFog", 34},       {"Metamorph", 35},       {"MorphTarget", 36},
        {"AddBone", 37},       {"BoneName", 38},          {"BoneActive", 39},      {"BoneRestPosition", 40},
        {"BoneRestDirection", 41}, {"BoneRestLength", 42}, {"ScaleBoneStrength", 43}, {"BoneStrength", 44},
        {"BoneMotion", 45},    {"BoneLimitedRange", 46},  {"BoneMinRange", 47},    {"BoneMaxRange", 48},
        {"BoneFalloffType", 49},
        // Whole tokens, case-sensitive; numbers and near misses are unknown.
        {"lwsc", 50},          {"LoadObjects", 50},       {"Load", 50},            {"FIRSTFRAME", 50},
        {"1", 50},             {"(envelope)", 50},        {"", 50},                {"ShadowType", 50},
    };
    for (const auto& c : cases) EXPECT_EQ(sceneKeywordCode(c.token), c.code) << c.token;
    // A null token is answered like an unknown word, so a caller need not test for it first.
    EXPECT_EQ(sceneKeywordCode(nullptr), 50);
}

// The part after the last backslash is put behind "objects/"; a word without a backslash is kept
// whole. So "a/b\c/d.lwo" loses "a/b" but keeps "c/d.lwo", and a word ending in a backslash leaves
// the bare prefix.
TEST(ObjectPaths, BackslashPathsKeepTheirLastPartBehindObjects) {
    const struct {
        const char* word;
        const char* path;
    } cases[] = {
        {"Objects\\Box.lwo", "objects/Box.lwo"},
        {"C:\\Work\\Objects\\Ship.lwo", "objects/Ship.lwo"},
        {"Box.lwo", "objects/Box.lwo"},
        {"objects/Box.lwo", "objects/objects/Box.lwo"},  // forward slashes are not separators
        {"a/b\\c/d.lwo", "objects/c/d.lwo"},
        {"Objects\\", "objects/"},
        {"", "objects/"},
    };
    for (const auto& c : cases) EXPECT_EQ(objectArchivePath(c.word), c.path) << c.word;
}

TEST(ObjectPaths, ARewrittenPathIsCutToTheWordBuffer) {
    const std::string longName(400, 'x');
    const std::string path = objectArchivePath(longName.c_str());
    // The prefix and 400 letters make 408 characters, more than the buffer takes. One byte of it
    // is kept back for the terminator, and the cut falls at the end, so the prefix survives.
    EXPECT_EQ(path.size(), static_cast<std::size_t>(sceneWordBytes - 1));
    EXPECT_EQ(path.substr(0, 9), "objects/x");
}

using SceneReaderTest = SceneFiles;

TEST_F(SceneReaderTest, ASignatureAloneGivesTheDefaults) {
    // The version number is no keyword and is passed over like any unknown word.
    auto scene = load("LWSC\n1\n");
    EXPECT_TRUE(scene->objects.empty());
    EXPECT_EQ(scene->lightCount(), 0);
    EXPECT_EQ(scene->camera, nullptr);
    EXPECT_EQ(scene->firstFrame, 0);
    EXPECT_EQ(scene->lastFrame, 0);
    EXPECT_FLOAT_EQ(scene->framesPerSecond, 30.0f);
    EXPECT_EQ(scene->flarePassEnabled, 1);
    EXPECT_FLOAT_EQ(scene->unitScale, 1.0f);
    // The fourth component starts at 0 and becomes 1 once AmbientColor is read, as the scene-wide
    // cases below show.
    EXPECT_FLOAT_EQ(scene->ambientColor[3], 0.0f);
    // An envelope's `value` is only filled in by evaluate(), so each check evaluates first. Frame
    // 5 is arbitrary, as the default is the same at every frame.
    scene->ambientIntensity.evaluate(5);
    EXPECT_FLOAT_EQ(scene->ambientIntensity.value, 0.0f);
    scene->globalFlareIntensity.evaluate(5);
    EXPECT_FLOAT_EQ(scene->globalFlareIntensity.value, 1.0f);
    EXPECT_FLOAT_EQ(scene->fogColor[0], 1.0f);
    EXPECT_FLOAT_EQ(scene->backdropColor[3], 1.0f);
    // Reading makes no GL call; the first render fetches the flare textures.
    for (Texture* t : scene->flareTextures) EXPECT_EQ(t, nullptr);
    scene->fetchFlareTextures();
    for (Texture* t : scene->flareTextures) EXPECT_NE(t, nullptr);
}

TEST_F(SceneReaderTest, AMissingFileGivesAnEmptySceneWithoutCamera) {
    // Built directly, since load() would write a scene file first. The unit scale comes from the
    // caller, not the file, and so holds even when nothing is read.
    Scene scene("scenes/missing.lws", 2.0f);
    EXPECT_TRUE(scene.objects.empty());
    EXPECT_EQ(scene.camera, nullptr);
    EXPECT_TRUE(scene.blended.empty());
    EXPECT_FLOAT_EQ(scene.unitScale, 2.0f);
}

// The preview keywords take the smaller first frame and the larger last frame: 10 and 5 give 5, 50
// and 40 give 50. With nothing else in the file they are compared with the defaults of 0, so a
// last preview frame of -1 leaves 0.
TEST_F(SceneReaderTest, PreviewFramesOnlyWidenTheRange) {
    const struct {
        std::string text;
        int first, last;
    } cases[] = {
        {"FirstFrame 10 LastFrame 50 PreviewFirstFrame 5 PreviewLastFrame 40", 5, 50},
        {"FirstFrame 10 LastFrame 50 PreviewFirstFrame 20 PreviewLastFrame 60", 10, 60},
        {"PreviewFirstFrame -3 PreviewLastFrame -1", -3, 0},
        {"PreviewFirstFrame 5 FirstFrame 10", 10, 0},  // a later FirstFrame sets it outright
    };
    for (const auto& c : cases) {
        auto scene = load(c.text);
        EXPECT_EQ(scene->firstFrame, c.first) << c.text;
        EXPECT_EQ(scene->lastFrame, c.last) << c.text;
    }
}

// One keyword line and what it must leave in the scene.
struct KeywordCase {
    std::string text;
    // The scene is passed as non-const because evaluating an envelope stores its result in the
    // envelope.
    std::function<void(Scene&)> check;
};

TEST_F(SceneReaderTest, SceneWideKeywordsStoreTheirValues) {
    const KeywordCase cases[] = {
        {"FramesPerSecond 25", [](Scene& s) { EXPECT_FLOAT_EQ(s.framesPerSecond, 25.0f); }},
        {"AmbientColor 255 128 0",
         [](Scene& s) {
             EXPECT_FLOAT_EQ(s.ambientColor[0], 1.0f);
             // Colours are written from 0 to 255 and stored from 0 to 1: 128 / 255 = 0.50196.
             EXPECT_NEAR(s.ambientColor[1], 0.50196f, 1e-5f);
             EXPECT_FLOAT_EQ(s.ambientColor[2], 0.0f);
             EXPECT_FLOAT_EQ(s.ambientColor[3], 1.0f);
         }},
        {"AmbIntensity 0.4",
         [](Scene& s) {
             s.ambientIntensity.evaluate(100);
             EXPECT_FLOAT_EQ(s.ambientIntensity.value, 0.4f);
             // A plain number is stored as an envelope of one key, which is why frame 100 gives
             // the same value as any other.
             EXPECT_EQ(s.ambientIntensity.numkeys, 1);
         }},
        {"EnableLensFlare 1 FramesPerSecond 24",
         [](Scene& s) {
             EXPECT_EQ(s.flarePassEnabled, 0);  // the keyword switches the pass off
             EXPECT_FLOAT_EQ(s.framesPerSecond, 24.0f);  // the 1 was skipped as a word
         }},
        {"GlobalFlareIntensity 0.25",
         [](Scene& s) {
             s.globalFlareIntensity.evaluate(0);
             EXPECT_FLOAT_EQ(s.globalFlareIntensity.value, 0.25f);
         }},
        {"FogType 1 FogMinDist 2.5 FogMaxDist 40 FogColor 0 51 255 BackdropColor 255 0 0 BackdropFog 1",
         [](Scene& s) {
             // Six keywords stand on one line: the reader goes by words, and line breaks mean no
             // more than spaces.
             EXPECT_EQ(s.fogType, 1);
             s.fogMinDist.evaluate(0);
             s.fogMaxDist.evaluate(0);
             EXPECT_FLOAT_EQ(s.fogMinDist.value, 2.5f);
             EXPECT_FLOAT_EQ(s.fogMaxDist.value, 40.0f);
             EXPECT_NEAR(s.fogColor[1], 0.2f, 1e-6f);
             EXPECT_FLOAT_EQ(s.fogColor[2], 1.0f);
             EXPECT_FLOAT_EQ(s.backdropColor[0], 1.0f);
             EXPECT_FLOAT_EQ(s.backdropColor[1], 0.0f);
             EXPECT_EQ(s.backdropFog, 1);
         }},
        {"AmbIntensity notanumber",
         [](Scene& s) {
             // A word that is no number reads as 0, and the envelope still gets a usable value.
             s.ambientIntensity.evaluate(0);
             EXPECT_FLOAT_EQ(s.ambientIntensity.value, 0.0f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh scene for each case, so no value can leak from one keyword into the next.
        auto scene = load("LWSC 1\n" + c.text + "\n");
        c.check(*scene);
    }
}

TEST_F(SceneReaderTest, LightKeywordsReachTheMostRecentLight) {
    const KeywordCase cases[] = {
        {"AddLight LightColor 255 0 51",
         [](Scene& s) {
             const SceneLight& l = *s.lights[0];
             EXPECT_FLOAT_EQ(l.color[0], 1.0f);
             EXPECT_FLOAT_EQ(l.color[1], 0.0f);
             EXPECT_NEAR(l.color[2], 0.2f, 1e-6f);
             EXPECT_FLOAT_EQ(l.color[3], 1.0f);
         }},
        {"AddLight",  // no colour and no type: a white distant light
         [](Scene& s) {
             const SceneLight& l = *s.lights[0];
             EXPECT_FLOAT_EQ(l.color[0], 1.0f);
             EXPECT_FLOAT_EQ(l.color[1], 1.0f);
             EXPECT_FLOAT_EQ(l.color[2], 1.0f);
             EXPECT_EQ(l.type, SceneLight::Distant);
             EXPECT_EQ(l.glLight, GL_LIGHT0);
             EXPECT_EQ(l.hasFlare, 0);
             // No cone key exists until ConeAngle is read, while intensity and range have default
             // values.
             EXPECT_EQ(l.coneAngle.numkeys, 0);
             // The light is const here and evaluate() changes the envelope, so copies are
             // evaluated instead.
             Envelope intensity, range;
             intensity.copyFrom(l.intensity);
             range.copyFrom(l.range);
             intensity.evaluate(9);
             range.evaluate(9);
             EXPECT_FLOAT_EQ(intensity.value, 1.0f);
             EXPECT_FLOAT_EQ(range.value, 0.0f);
         }},
        {"AddLight LightType 2 LightRange 10 LensFlare FlareIntensity 0.5",
         [](Scene& s) {
             SceneLight& l = *s.lights[0];
             EXPECT_EQ(l.type, 2);
             l.range.evaluate(0);
             EXPECT_FLOAT_EQ(l.range.value, 10.0f);
             // LensFlare takes no value: the word after it is already the next keyword, and
             // FlareIntensity must still be recognised.
             EXPECT_EQ(l.hasFlare, 1);
             l.flareIntensity.evaluate(0);
             EXPECT_FLOAT_EQ(l.flareIntensity.value, 0.5f);
         }},
        {"AddLight LgtIntensity 0.75",
         [](Scene& s) {
             SceneLight& l = *s.lights[0];
             EXPECT_EQ(l.intensity.numkeys, 1);
             l.intensity.evaluate(50);
             EXPECT_FLOAT_EQ(l.intensity.value, 0.75f);
         }},
        {"AddLight LgtIntensity (envelope)\n1\n3\n0.0 0 0 0 0 0\n1.0 10 0 0 0 0\n0.5 20 0 0 0 0\nEndBehavior 1\n"
         "LightType 1",
         [](Scene& s) {
             SceneLight& l = *s.lights[0];
             EXPECT_EQ(l.intensity.numkeys, 3);
             // The length runs to the last key's frame, 20, and does not count the keys, of which
             // there are 3.
             EXPECT_EQ(l.intensity.steps, 20);
             EXPECT_EQ(l.intensity.end_behavior, 1);
             // Frame 10 falls exactly on the second key, so the result is that key's value
             // whatever curve joins the keys.
             l.intensity.evaluate(10);
             EXPECT_FLOAT_EQ(l.intensity.value, 1.0f);
             EXPECT_EQ(l.type, 1);  // reading went on after the block
         }},
        {"AddLight ConeAngle 30",
         [](Scene& s) {
             SceneLight& l = *s.lights[0];
             EXPECT_EQ(l.coneAngle.numkeys, 1);
             l.coneAngle.evaluate(3);
             EXPECT_FLOAT_EQ(l.coneAngle.value, 30.0f);
         }},
        {"AddLight ConeAngle (envelope)\n1\n2\n10 0 0 0 0 0\n40 30 0 0 0 0\nEndBehavior 1\n"
         "AddLight ConeAngle 5",
         [](Scene& s) {
             // Both lights read their cone through the reader's one envelope; the first
             // keeps its own copy.
             SceneLight& first = *s.lights[0];
             EXPECT_EQ(first.coneAngle.numkeys, 2);
             // Frame 30 is the first light's last key, with the value 40. If both lights shared
             // one envelope, the second light's 5 would show up here.
             first.coneAngle.evaluate(30);
             EXPECT_FLOAT_EQ(first.coneAngle.value, 40.0f);
             s.lights[1]->coneAngle.evaluate(30);
             EXPECT_FLOAT_EQ(s.lights[1]->coneAngle.value, 5.0f);
         }},
        {"AddLight LightMotion " + motionBlock({1, 2, 3, 45, 0, 0, 1, 1, 1}) + "AddLight LightColor 0 0 0",
         [](Scene& s) {
             ASSERT_EQ(s.lightCount(), 2);
             SceneLight& l = *s.lights[0];
             EXPECT_EQ(l.motion.numkeys, 1);
             // `values` holds the channels of the frame last evaluated, so update() has to run
             // before they are read.
             l.update(0);
             // The sign of z is turned on reading, 3 to -3, while the heading in channel 3 stays
             // at 45.
             EXPECT_FLOAT_EQ(l.values[2], -3.0f);
             EXPECT_FLOAT_EQ(l.values[3], 45.0f);
             EXPECT_FLOAT_EQ(s.lights[1]->color[0], 0.0f);
             // The second light's black must not reach back to the first, which keeps its default
             // white.
             EXPECT_FLOAT_EQ(l.color[0], 1.0f);
             EXPECT_EQ(s.lights[1]->glLight, GL_LIGHT1);
         }},
        {"LightColor 0 0 0 LgtIntensity 0.5 LensFlare LightType 2 AddLight",  // before any light
         [](Scene& s) {
             const SceneLight& l = *s.lights[0];
             // Light keywords read before any AddLight are dropped, not saved up, so the light
             // that follows has plain defaults.
             EXPECT_FLOAT_EQ(l.color[0], 1.0f);
             EXPECT_EQ(l.type, 0);
             EXPECT_EQ(l.hasFlare, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto scene = load(c.text);
        // The checks index lights[0] without looking, so a case that produced no light has to stop
        // here.
        ASSERT_GE(scene->lightCount(), 1);
        c.check(*scene);
    }
}

TEST_F(SceneReaderTest, ObjectKeywordsReachTheMostRecentObjectWhateverCameAfter) {
    // A light and a camera stand between object B and its keywords. Pivot, morph and motion still
    // go to the last object, unlike ParentObject, which follows the item read last of any kind.
    auto scene = load("LoadObject A.lwo\n"
                      "LoadObject Objects\\B.lwo\n"
                      "AddLight\n"
                      "CameraMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1}) +
                      "PivotPoint 1 2 3\n"
                      "Metamorph 0.5\n"
                      "MorphTarget 1\n"
                      "ObjectMotion " + motionBlock({4, 5, 6, 0, 0, 0, 2, 2, 2}));
    ASSERT_EQ(scene->objects.size(), 2u);
    const SceneObject& a = *scene->objects[0];
    SceneObject& b = *scene->objects[1];
    EXPECT_EQ(*a.meshPath, "objects/A.lwo");
    EXPECT_EQ(*b.meshPath, "objects/B.lwo");
    EXPECT_FLOAT_EQ(b.pivot.x, 1.0f);
    EXPECT_FLOAT_EQ(b.pivot.y, 2.0f);
    // The pivot's z changes sign just as positions do, so that both stay in the same space.
    EXPECT_FLOAT_EQ(b.pivot.z, -3.0f);
    // The target is stored as the file writes it, counted from 1, which leaves 0 free to mean no
    // morph.
    EXPECT_EQ(b.morphTarget, 1);
    b.morphEnvelope.evaluate(0);
    EXPECT_FLOAT_EQ(b.morphEnvelope.value, 0.5f);
    EXPECT_EQ(b.motion.numkeys, 1);
    // Object A must stay at its defaults: values stored in the wrong object would show here.
    EXPECT_EQ(a.motion.numkeys, 0);
    EXPECT_FLOAT_EQ(a.pivot.x, 0.0f);
    EXPECT_EQ(a.morphTarget, 0);
}

TEST_F(SceneReaderTest, ObjectKeywordsBeforeAnyObjectReadTheirValuesAndChangeNothing) {
    // With no object to take them, the envelope and motion blocks must still be read to their
    // ends. The frame rate in last place shows that the reader came out of both in step with the
    // words. ZoomFactor is dropped too, for want of a camera.
    auto scene = load("PivotPoint 1 2 3 Metamorph (envelope) 1 1 0.5 0 0 0 0 0 EndBehavior 1 MorphTarget 4 "
                      "ObjectMotion " + motionBlock({1, 1, 1, 0, 0, 0, 1, 1, 1}) + "ZoomFactor 3.2 FramesPerSecond 12");
    EXPECT_TRUE(scene->objects.empty());
    EXPECT_FLOAT_EQ(scene->framesPerSecond, 12.0f);
}

TEST_F(SceneReaderTest, NullObjectsAreObjectsWithoutPathAndTheirNameIsSkipped) {
    // The last null object is named LWSC, itself a keyword. A name is consumed as a plain word, so
    // it never reaches the keyword table.
    auto scene = load("AddNullObject Pivot\nLoadObject Box.lwo\nAddNullObject LWSC\n");
    ASSERT_EQ(scene->objects.size(), 3u);
    // The absent path is what marks a null object. Its mesh stays null, whereas an object whose
    // file is missing gets an empty mesh.
    EXPECT_FALSE(scene->objects[0]->meshPath.has_value());
    EXPECT_EQ(scene->objects[0]->mesh, nullptr);
    EXPECT_TRUE(scene->objects[1]->meshPath.has_value());
    EXPECT_FALSE(scene->objects[2]->meshPath.has_value());
    EXPECT_EQ(scene->objects[1]->morphInvolved, 0);
}

TEST_F(SceneReaderTest, ParentAndTargetGoToTheItemReadLast) {
    enum Item { None, Object, Light, Camera };
    const std::string camera = "CameraMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1});
    const struct {
        std::string text;
        // The item expected to receive each keyword. Whatever exists but is not named here must
        // keep its index at 0, so a value that goes to two items, or to the wrong one, fails.
        Item parentOf, targetOf;
    } cases[] = {
        {"LoadObject A.lwo ParentObject 2 TargetObject 3", Object, None},  // an object's target is dropped
        {"LoadObject A.lwo AddLight ParentObject 2 TargetObject 3", Light, Light},
        {"LoadObject A.lwo " + camera + "ParentObject 2 TargetObject 3", Camera, Camera},
        {"ParentObject 2 TargetObject 3 LoadObject A.lwo", None, None},
        {camera + "LoadObject A.lwo ParentObject 2 TargetObject 3", Object, None},
        {"LoadObject A.lwo AddLight " + camera + "AddNullObject N ParentObject 2 TargetObject 3", Object, None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto scene = load(c.text);
        ASSERT_FALSE(scene->objects.empty());
        // The last object is the one checked: in the final case that is the null object read after
        // the camera, not A.lwo.
        const SceneObject& object = *scene->objects.back();
        // Null when the case has no light, which sends the checks below to their else branch.
        const SceneLight* light = scene->lightCount() ? scene->lights[0].get() : nullptr;
        const SceneCamera* cam = scene->camera.get();
        EXPECT_EQ(object.parentIndex, c.parentOf == Object ? 2 : 0);
        if (light) {
            EXPECT_EQ(light->parentIndex, c.parentOf == Light ? 2 : 0);
            EXPECT_EQ(light->targetIndex, c.targetOf == Light ? 3 : 0);
        } else {
            // Guards the table itself: a row that expects a light but whose text makes none would
            // otherwise pass unchecked.
            EXPECT_NE(c.parentOf, Light);
        }
        if (cam) {
            EXPECT_EQ(cam->parentIndex, c.parentOf == Camera ? 2 : 0);
            EXPECT_EQ(cam->targetIndex, c.targetOf == Camera ? 3 : 0);
        } else {
            EXPECT_NE(c.parentOf, Camera);
        }
    }
}

TEST_F(SceneReaderTest, ASecondCameraReplacesTheFirstAndZoomNeedsACamera) {
    // The first ZoomFactor comes before any camera and is lost. The second CameraMotion starts
    // from a new camera, so the parent and the zoom of 3.2 given to the first go with it.
    auto scene = load("ZoomFactor 5\n"
                      "CameraMotion " + motionBlock({1, 0, 0, 0, 0, 0, 1, 1, 1}) + "ParentObject 1 ZoomFactor 3.2\n"
                      "CameraMotion " + motionBlock({7, 0, 0, 0, 0, 0, 1, 1, 1}));
    ASSERT_NE(scene->camera, nullptr);
    SceneCamera& camera = *scene->camera;
    EXPECT_EQ(camera.parentIndex, 0);
    camera.zoom.evaluate(0);
    // The new camera's default zoom, neither the 5 nor the 3.2.
    EXPECT_FLOAT_EQ(camera.zoom.value, 1.0f);
    camera.update(0);
    EXPECT_FLOAT_EQ(camera.x, 7.0f);
}

TEST_F(SceneReaderTest, TheThirtyThirdLightAndEverythingAfterItChangeNothing) {
    std::string text;
    // Each light's green is its own number, so the loop below can tell that every light sits in
    // its place and kept its colour: light 31 has 31 / 255.
    for (int i = 0; i < 32; ++i) text += "AddLight LightColor 0 " + std::to_string(i) + " 0 LightType 1\n";
    text += "LoadObject A.lwo\n";
    // The refused light is followed by each keyword a light can take, with values unlike the
    // defaults, so any that lands on light 32 can be seen.
    text += "AddLight LightColor 255 255 255 LightType 2 LgtIntensity 0.1 ConeAngle 80 LightRange 3 LensFlare "
            "FlareIntensity 9 ParentObject 1 TargetObject 1 LightMotion " + motionBlock({5, 5, 5, 0, 0, 0, 1, 1, 1});
    text += "AddLight LightColor 255 255 255 ParentObject 1\n";
    auto scene = load(text);
    ASSERT_EQ(scene->lightCount(), 32);
    EXPECT_EQ(scene->objects[0]->parentIndex, 0);  // the refused light took ParentObject away from the object
    for (int i = 0; i < 32; ++i) {
        SceneLight& l = *scene->lights[i];
        EXPECT_EQ(l.glLight, GL_LIGHT0 + static_cast<std::uint32_t>(i));
        // The scene keeps all 32 lights, but only the first glLightLimit of them have an OpenGL
        // light behind them. Code that uses glLight has to ask this first.
        EXPECT_EQ(l.hasGlLight(), i < SceneLight::glLightLimit);
        EXPECT_NEAR(l.color[1], i / 255.0f, 1e-6f);
        EXPECT_FLOAT_EQ(l.color[0], 0.0f);
        EXPECT_EQ(l.type, 1);
    }
    // The last accepted light is where stray keywords would land, as light keywords go to the most
    // recent one.
    SceneLight& last = *scene->lights[31];
    EXPECT_EQ(last.parentIndex, 0);
    EXPECT_EQ(last.targetIndex, 0);
    EXPECT_EQ(last.hasFlare, 0);
    EXPECT_EQ(last.motion.numkeys, 0);
    EXPECT_EQ(last.coneAngle.numkeys, 0);
    last.intensity.evaluate(0);
    // The default of 1, not the 0.1 meant for the refused light.
    EXPECT_FLOAT_EQ(last.intensity.value, 1.0f);
}

TEST_F(SceneReaderTest, BoneKeywordsAndTheirValuesAreSkipped) {
    // The bone's motion block has the same layout as an object's, and its numbers must run past as
    // unknown words. ShadowOptions is in no table at all and is skipped the same way.
    auto scene = load("LWSC 1\nLoadObject A.lwo\n"
                      "AddBone\nBoneName Bone\nBoneRestPosition 0 1 2\nBoneRestDirection 0 0 0\n"
                      "BoneRestLength 1.5\nBoneActive 1\nScaleBoneStrength 1\nBoneStrength 1\n"
                      "BoneMotion (unnamed)\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n"
                      "BoneLimitedRange 1 BoneMinRange 0 BoneMaxRange 2 BoneFalloffType 3\n"
                      "UnaffectedByFog\nShadowOptions 7\nFramesPerSecond 25\n");
    ASSERT_EQ(scene->objects.size(), 1u);
    const SceneObject& o = *scene->objects[0];
    // Nothing of the bone reached the object: a bone motion taken for an object motion would leave
    // a key here.
    EXPECT_EQ(o.motion.numkeys, 0);
    EXPECT_FLOAT_EQ(o.pivot.x, 0.0f);
    EXPECT_EQ(o.parentIndex, 0);
    EXPECT_EQ(scene->lightCount(), 0);
    EXPECT_EQ(scene->camera, nullptr);
    // The frame rate is the last line, so finding it shows that reading got through everything
    // above.
    EXPECT_FLOAT_EQ(scene->framesPerSecond, 25.0f);
}

TEST_F(SceneReaderTest, OverlongWordsAreCutAndReadingGoesOn) {
    const std::string huge(5000, 'q');
    // Both long words are well past the word buffer: one is unknown and one is a path, and the
    // FirstFrame behind them must still be recognised.
    auto scene = load(huge + " LoadObject " + std::string(600, 'n') + " FirstFrame 7");
    EXPECT_EQ(scene->firstFrame, 7);
    ASSERT_EQ(scene->objects.size(), 1u);
    EXPECT_EQ(scene->objects[0]->meshPath->size(), static_cast<std::size_t>(sceneWordBytes - 1));
}

TEST_F(SceneReaderTest, TruncatedFilesKeepWhatWasRead) {
    // Each text stops inside an item. The item comes into being with its keyword, so a LoadObject
    // without a name still counts as an object, and a motion cut after three numbers still leaves
    // a camera.
    const struct {
        std::string text;
        std::size_t objects;
        int lights;
        bool camera;
    } cases[] = {
        {"LoadObject", 1, 0, false},
        {"AddLight LightColor 255", 0, 1, false},
        {"LoadObject A.lwo ObjectMotion (unnamed) 9 500000000 1 2", 1, 0, false},
        {"CameraMotion (unnamed) 9 3 0 0 0", 0, 0, true},
        {"AddLight LgtIntensity (envelope) 1 99999999 0.5 0", 0, 1, false},
        {"AddLight ConeAngle (envelope) 1 -5", 0, 1, false},
        {"AddLight ConeAngle", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Some of these blocks claim up to 500000000 keys, or -5 of them. Reserving room for the
        // claim before reading would exhaust memory or ask for a negative size.
        auto scene = load(c.text);
        EXPECT_EQ(scene->objects.size(), c.objects);
        EXPECT_EQ(scene->lightCount(), c.lights);
        EXPECT_EQ(scene->camera != nullptr, c.camera);
        // Key slots never outnumber what the file could hold.
        const int most = static_cast<int>(c.text.size());
        // Every key takes at least one character of text, so the length of the text is a generous
        // upper bound for the slots.
        for (auto& o : scene->objects) EXPECT_LE(o->motion.num_allocated_frames, most);
        for (auto& l : scene->lights) EXPECT_LE(l->intensity.num_allocated_frames, most);
        if (scene->camera) {
            EXPECT_LE(scene->camera->motion.num_allocated_frames, most);
        }
    }
}

TEST_F(SceneReaderTest, BlocksPromisingMoreKeysThanTheyHoldKeepOnlyTheKeysRead) {
    // Each block claims a hundred million keys and holds one; a scene of many such items
    // must not keep the slots the claims asked for.
    const std::string oneKey = "0 0 0 0 0 0 1 1 1 0 0 0 0 0";
    std::string text;
    for (int i = 0; i < 50; ++i) {
        // After one full key, of nine channels and five further numbers, comes the word
        // EndBehavior where the claim promises another key. That word ends the key list.
        text += "AddNullObject N ObjectMotion (unnamed) 9 100000000 " + oneKey + " EndBehavior 1\n";
        text += "Metamorph (envelope) 1 100000000 0.5 0 0 0 0 0 EndBehavior 1\n";
    }
    text += "AddLight ConeAngle (envelope) 1 100000000 30 0 0 0 0 0 EndBehavior 1\n";
    text += "CameraMotion (unnamed) 9 100000000 " + oneKey + " EndBehavior 1\n";
    auto scene = load(text);
    // All fifty items must arrive: a reader that swallowed the next item while looking for missing
    // keys would come up short.
    ASSERT_EQ(scene->objects.size(), 50u);
    for (const auto& o : scene->objects) {
        EXPECT_EQ(o->motion.numkeys, 1);
        // Room is cut back to the keys really read. Checking numkeys alone would not show memory
        // still held for the claim.
        EXPECT_EQ(o->motion.num_allocated_frames, 1);
        // The end behaviour is still read, so the word that ended the key list was not lost.
        EXPECT_EQ(o->motion.end_behavior, 1);
        EXPECT_EQ(o->morphEnvelope.num_allocated_frames, 1);
    }
    EXPECT_EQ(scene->lights[0]->coneAngle.num_allocated_frames, 1);
    EXPECT_EQ(scene->camera->motion.num_allocated_frames, 1);
    // With one key left, a frame past it gives that key's value.
    scene->objects[0]->morphEnvelope.evaluate(3);
    EXPECT_FLOAT_EQ(scene->objects[0]->morphEnvelope.value, 0.5f);
}

// Every number a scene can carry, written as something that is not finite: each is refused
// like a word that is not a number and reads as 0, so no item is placed, timed or lit by
// infinities or NaN.
TEST_F(SceneReaderTest, NumbersThatAreNotFiniteReadAsZero) {
    // The five numbers that follow a key's channels, then the word that closes the block.
    const std::string keyTail = " 0 0 0 0 0 EndBehavior 1";
    const KeywordCase cases[] = {
        {"FramesPerSecond nan", [](Scene& s) { EXPECT_EQ(s.framesPerSecond, 0.0f); }},
        {"FramesPerSecond -inf", [](Scene& s) { EXPECT_EQ(s.framesPerSecond, 0.0f); }},
        {"FramesPerSecond 1e39", [](Scene& s) { EXPECT_EQ(s.framesPerSecond, 0.0f); }},
        {"CameraMotion (unnamed) 9 1 0 0 0 0 0 0 1 1 1 0 0 0 0 0 EndBehavior 1 ZoomFactor nan",
         [](Scene& s) {
             s.camera->zoom.evaluate(0);
             // NaN is equal to nothing, itself included, so this exact comparison fails if one
             // gets through.
             EXPECT_EQ(s.camera->zoom.value, 0.0f);
         }},
        {"AmbIntensity infinity",
         [](Scene& s) {
             s.ambientIntensity.evaluate(0);
             EXPECT_EQ(s.ambientIntensity.value, 0.0f);
         }},
        {"AddNullObject N PivotPoint nan 2 inf", [](Scene& s) {
             const Vec3& p = s.objects[0]->pivot;
             // Only the refused numbers turn to 0: y, between them, keeps its 2.
             EXPECT_EQ(p.x, 0.0f);
             EXPECT_EQ(p.y, 2.0f);
             // The sign of z is turned on reading, and a negative zero still compares equal to 0.
             EXPECT_EQ(p.z, 0.0f);
         }},
        {"AddLight ConeAngle nan",
         [](Scene& s) {
             s.lights[0]->coneAngle.evaluate(0);
             EXPECT_EQ(s.lights[0]->coneAngle.value, 0.0f);
         }},
        {"AddLight LgtIntensity (envelope) 1 1 inf 0 0 nan -nan 1e400 EndBehavior 1",
         [](Scene& s) {
             const EnvelopeKey& k = s.lights[0]->intensity.keys[0];
             EXPECT_EQ(k.value, 0.0f);
             // These three are doubles, so the case writes 1e400, which is too large even for a
             // double; 1e39 above is only too large for a float.
             EXPECT_EQ(k.tens, 0.0);
             EXPECT_EQ(k.cont, 0.0);
             EXPECT_EQ(k.bias, 0.0);
         }},
        {"AddNullObject N ObjectMotion (unnamed) 9 1 1 nan 3 inf 5 -inf 7 8 NAN" + keyTail,
         [](Scene& s) {
             const MotionKey& k = s.objects[0]->motion.keys[0];
             // A refused word still uses up its channel, so the good numbers around it keep their
             // places: 3 lands in z, as -3, and 7 and 8 in channels 6 and 7.
             const float want[motionChannelCount] = {1, 0, -3, 0, 5, 0, 7, 8, 0};
             for (int c = 0; c < motionChannelCount; ++c) EXPECT_EQ(k.values[c], want[c]) << "channel " << c;
             EXPECT_EQ(s.objects[0]->motion.end_behavior, 1);  // the key kept its length
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto scene = load("LWSC 1\n" + c.text + "\n");
        c.check(*scene);
    }
}

// A file that is no scene, ends inside an item or leaves the scene without a camera (and so
// undrawn) is named once through the archive, as damaged pictures and objects are; what a
// text file holds is still read, a binary one gives nothing.
TEST_F(SceneReaderTest, DamagedScenesAreNamed) {
    const std::string camera = "CameraMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1});
    struct Case {
        const char* what;
        std::string text;
        const char* reason;  // null: nothing to name
        // Kept apart from the reason, because a file cut short is named and still gives the camera
        // it held.
        bool hasCamera;
    };
    // Texts with NUL bytes are built with an explicit length, as a plain literal would end at the
    // first NUL. Two of the binary cases hold a complete camera block, one after and one before
    // the odd bytes, and still expect no camera: binary content rejects the whole file, not just
    // the part it stands in.
    const Case cases[] = {
        {"whole", "LWSC\n1\n\nFirstFrame 1\nAddNullObject N\n" + camera + "ZoomFactor 3.2\n", nullptr, true},
        {"whole without the signature", "AddNullObject N\n" + camera, nullptr, true},
        {"no camera", "LWSC\n1\n\nAddNullObject N\nObjectMotion " + motionBlock({0, 0, 0, 0, 0, 0, 1, 1, 1}),
         "has no camera: nothing of it is drawn", false},
        {"cut inside the camera's keys", "LWSC\n1\nCameraMotion (unnamed)\n9\n2\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n1 2",
         "cut short", true},
        {"cut before the end behaviour", "LWSC\n1\nCameraMotion (unnamed)\n9\n1\n0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n",
         "cut short", true},
        {"cut after a keyword", "LWSC\n1\n" + camera + "ZoomFactor", "cut short", true},
        {"cut inside an envelope", "LWSC\n1\n" + camera + "ZoomFactor (envelope)\n1\n2\n3.2\n0 0 0 0 0\n",
         "cut short", true},
        {"no scene words", "Hello, this is a letter.\n", "not a LightWave scene", false},
        {"UTF-16", std::string("L\0W\0S\0C\0\n\0" "1\0\n\0", 14) + camera, "not a LightWave scene", false},
        {"NUL-filled", std::string(64, '\0'), "not a LightWave scene", false},
        {"binary after the signature", "LWSC\n1\n" + camera + std::string("\x01\x02\xff\x7f", 4),
         "not a LightWave scene", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(archive_.mount(dir_.path().c_str()), 0);  // starts the list of unreadable files anew
        auto scene = load(c.text);
        EXPECT_EQ(scene->camera != nullptr, c.hasCamera);
        // A null reason means the list has to stay empty, and there is no entry to compare.
        if (!c.reason) {
            EXPECT_TRUE(archive_.unreadable().empty());
            continue;
        }
        // Exactly one entry, so the file is named once even where more than one thing is wrong
        // with it. A failure stops here, before the entry is indexed.
        ASSERT_EQ(archive_.unreadable().size(), 1u);
        EXPECT_EQ(archive_.unreadable()[0].name, "scenes/test.lws");
        EXPECT_EQ(archive_.unreadable()[0].reason, c.reason);
    }
}

}  // namespace
