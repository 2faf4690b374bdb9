// The archive the build wrote: every file the show names, every file its scenes and objects
// name in turn, nothing unused, the same bytes on every run, and scenes whose cameras
// frame what the effects draw and keep everything inside their far plane.

#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"
#include "tests/tools/scene_token_reader.h"
#include "tools/content/lws_writer.h"
#include "tools/content/production.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

namespace {

// Every data file the player's script and effects open, as they name it.
const char* const kNamedByTheShow[] = {
    "quorvel.mp3", "textures/Loading.jpg",
    "clip1.jpg", "clip2.jpg", "clip3.jpg", "clip4.jpg", "clip5.jpg", "clip6.jpg", "clip7.jpg",
    "beat0.jpg", "beat1.jpg", "beat2.jpg", "beat3.jpg", "ZDQ_velmar_logo1.jpg", "babe.jpg",
    "ZDQ_for_bloby_512.jpg", "ZDQ_Quorvel_credits.jpg",
    "scenka4c.lws", "scenka_10.lws", "scenka_ba.lws", "scenka_9.lws", "scenes/rura.lws", "scenes/wnetrze.lws",
    "scenes/scenka_7.lws", "scenes/scenka_5.lws", "scenes/napisy_ms_scenka1.lws", "scenes/final_height.lws",
    "blob1.mot", "blob2.mot", "blob3.mot", "blob4.mot", "motions/morph1.env",
    "textures/bloby.jpg", "textures/laser.jpg", "textures/bloby_srodek2.jpg", "textures/detail.jpg",
    "textures/30-09-97.jpg", "textures/we.jpg", "textures/love.jpg", "textures/you.jpg", "textures/szachownica.jpg",
    "flares/flare01.jpg", "flares/flare02.jpg", "flares/flare03.jpg", "flares/flare04.jpg", "flares/flare05.jpg",
};

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Picture paths an object's surfaces request: TIMG as the player rewrites it, RIMG as written.
std::vector<std::string> picturesOf(const Bytes& object) {
    std::vector<std::string> out;
    for (const Chunk& c : lwobChunks(object)) {
        if (c.tag != "SURF") continue;
        for (const Chunk& sub : surfaceSubChunks(object, c, nullptr)) {
            if (sub.tag != "TIMG" && sub.tag != "RIMG") continue;
            std::string s = BigEndianReader(object, sub.begin, sub.begin + sub.size).lwString();
            if (sub.tag == "RIMG") {
                out.push_back(s);
            } else {
                std::size_t slash = s.find_last_of('\\');
                out.push_back("textures/" + (slash == std::string::npos ? s : s.substr(slash + 1)));
            }
        }
    }
    return out;
}

class BuiltArchive : public ::testing::Test {
protected:
    void SetUp() override {
        if (builtFiles().empty()) FAIL() << "no readable archive at " << builtArchivePath() << " (the build writes it)";
    }
};

TEST_F(BuiltArchive, HoldsEveryFileTheShowNames) {
    for (const char* name : kNamedByTheShow) EXPECT_EQ(builtFiles().count(name), 1u) << name;
}

TEST_F(BuiltArchive, HoldsEveryObjectAndPictureItsScenesAndObjectsNameAndNothingElse) {
    std::set<std::string> wanted(std::begin(kNamedByTheShow), std::end(kNamedByTheShow));
    for (const auto& [name, bytes] : builtFiles()) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".lws") != 0) continue;
        for (const ReadObject& o : readSceneText(text(bytes)).objects)
            if (!o.path.empty()) {
                std::string path = archivePathOfObjectWord(o.path);
                EXPECT_EQ(builtFiles().count(path), 1u) << name << " loads " << path;
                wanted.insert(path);
            }
    }
    for (const auto& [name, bytes] : builtFiles()) {
        if (name.rfind("objects/", 0) != 0) continue;
        for (const std::string& picture : picturesOf(bytes)) {
            EXPECT_EQ(builtFiles().count(picture), 1u) << name << " asks for " << picture;
            wanted.insert(picture);
        }
    }
    for (const auto& entry : builtFiles()) EXPECT_EQ(wanted.count(entry.first), 1u) << entry.first << " is not used";
}

TEST_F(BuiltArchive, IsTheSameBytesOnEveryRunSortedAndDatedOnce) {
    TempDir dir;
    auto again = dir.path() / "again.vfs";
    ASSERT_EQ(runCommand(shellQuote(contentToolPath()) + " -q --archive " + shellQuote(again.string())).exitCode, 0);
    std::ifstream a(builtArchivePath(), std::ios::binary), b(again, std::ios::binary);
    std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
    EXPECT_TRUE(first == second) << "two runs wrote different archives";

    std::vector<ArchiveEntry> entries = readArchive(again);
    ASSERT_FALSE(entries.empty());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        if (i > 0) {
            EXPECT_LT(entries[i - 1].name, entries[i].name);
        }
        EXPECT_EQ(entries[i].dosDate, ((1997 - 1980) << 9) | (9 << 5) | 30);
        EXPECT_EQ(entries[i].dosTime, 12 << 11);
        const std::string& n = entries[i].name;
        bool compressed = n.find(".jpg") != std::string::npos || n.find(".png") != std::string::npos ||
                          n.find(".mp3") != std::string::npos;
        EXPECT_EQ(entries[i].stored, compressed);
    }
}

TEST_F(BuiltArchive, OutFolderHoldsTheSameFiles) {
    TempDir dir;
    auto folder = dir.path() / "pack";
    ASSERT_EQ(runCommand(shellQuote(contentToolPath()) + " -q --out " + shellQuote(folder.string())).exitCode, 0);
    std::size_t count = 0;
    for (const auto& file : std::filesystem::recursive_directory_iterator(folder)) {
        if (!file.is_regular_file()) continue;
        ++count;
        std::string name = std::filesystem::relative(file.path(), folder).generic_string();
        ASSERT_EQ(builtFiles().count(name), 1u) << name;
        EXPECT_EQ(std::filesystem::file_size(file.path()), builtFiles().at(name).size()) << name;
    }
    EXPECT_EQ(count, builtFiles().size());
}

// The show drives every path of the readers: across all scenes every keyword the scene
// reader acts on appears, and across all objects every SURF sub-chunk the surface reader
// handles, every texture channel and every projection on every axis.
TEST_F(BuiltArchive, ScenesUseEveryKeywordTheSceneReaderHandles) {
    std::set<std::string> seen;
    for (const auto& [name, bytes] : builtFiles())
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lws") == 0)
            for (const std::string& t : tokens(text(bytes))) seen.insert(t);
    const char* const handled[] = {
        "LWSC", "FirstFrame", "LastFrame", "PreviewFirstFrame", "PreviewLastFrame", "FramesPerSecond", "LoadObject",
        "ObjectMotion", "AddNullObject", "PivotPoint", "ParentObject", "UnaffectedByFog", "AmbientColor",
        "AmbIntensity", "AddLight", "LightMotion", "LightColor", "LgtIntensity", "LightType", "LightRange",
        "ConeAngle", "EnableLensFlare", "GlobalFlareIntensity", "TargetObject", "LensFlare", "FlareIntensity",
        "CameraMotion", "ZoomFactor", "FogType", "FogMinDist", "FogMaxDist", "FogColor", "BackdropColor",
        "BackdropFog", "Metamorph", "MorphTarget", "AddBone", "BoneName", "BoneActive", "BoneRestPosition",
        "BoneRestDirection", "BoneRestLength", "ScaleBoneStrength", "BoneStrength", "BoneMotion", "BoneLimitedRange",
        "BoneMinRange", "BoneMaxRange", "BoneFalloffType", "(envelope)",
    };
    for (const char* keyword : handled) EXPECT_EQ(seen.count(keyword), 1u) << keyword;
}

TEST_F(BuiltArchive, ObjectsUseEverySurfaceSubChunkChannelAndProjection) {
    std::set<std::string> tags, projections;
    for (const auto& [name, bytes] : builtFiles()) {
        if (name.rfind("objects/", 0) != 0) continue;
        for (const Chunk& c : lwobChunks(bytes)) {
            if (c.tag != "SURF") continue;
            std::string projection;
            for (const Chunk& sub : surfaceSubChunks(bytes, c, nullptr)) {
                tags.insert(sub.tag);
                BigEndianReader r(bytes, sub.begin, sub.begin + sub.size);
                if (sub.tag.size() == 4 && sub.tag.compare(1, 3, "TEX") == 0) projection = r.lwString();
                if (sub.tag == "TFLG") {
                    std::uint16_t axis = r.u16() & 3;
                    projections.insert(projection + (axis == 1 ? " X" : axis == 2 ? " Y" : " Z"));
                }
            }
        }
    }
    for (const char* tag : {"COLR", "FLAG", "VLUM", "VDIF", "VSPC", "VRFL", "VTRN", "CTEX", "DTEX", "STEX", "LTEX", "BTEX",
                            "RTEX", "TTEX", "RIMG", "TIMG", "TFLG", "TSIZ", "TCTR", "TFAL", "TVEL", "TFP0", "TFP1", "TWRP"})
        EXPECT_EQ(tags.count(tag), 1u) << tag;
    for (const char* kind : {"Planar", "Cylindrical", "Spherical"})
        for (const char* axis : {" X", " Y", " Z"})
            EXPECT_EQ(projections.count(std::string(kind) + " Image Map" + axis), 1u) << kind << axis;
}

// ------------------------------------------------------------------ scene geometry

struct V3 {
    double x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 scale(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// Position keys of a motion interpolated linearly (the spline stays close to its keys for
// these gentle paths), held past the last key.
V3 positionAt(const MotionCurve& m, double frame) {
    const auto& k = m.keys;
    auto pos = [](const LwMotionKey& key) { return V3{key.values[0], key.values[1], key.values[2]}; };
    if (frame <= k.front().frame) return pos(k.front());
    for (std::size_t i = 1; i < k.size(); ++i)
        if (frame <= k[i].frame) {
            double u = (frame - k[i - 1].frame) / (k[i].frame - k[i - 1].frame);
            return pos(k[i - 1]) + scale(pos(k[i]) - pos(k[i - 1]), u);
        }
    return pos(k.back());
}

V3 objectPosition(const LwScene& s, int number, double frame) {
    const LwSceneObject& o = s.objects[static_cast<std::size_t>(number - 1)];
    V3 p = positionAt(o.motion, frame);
    return o.parent ? p + objectPosition(s, o.parent, frame) : p;  // parents' turns ignored
}

V3 cameraPosition(const LwScene& s, double frame) {
    V3 p = positionAt(s.camera.motion, frame);
    return s.camera.parent ? p + objectPosition(s, s.camera.parent, frame) : p;
}

double firstValue(const LwValue& v) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    return std::get<EnvelopeCurve>(v).keys.front().value;
}

const NamedScene& sceneNamed(const std::string& path) {
    static const std::vector<NamedScene> scenes = productionScenes();
    for (const NamedScene& s : scenes)
        if (s.path == path) return s;
    throw std::runtime_error("no scene " + path);
}

TEST(ShowScenes, KeepEveryObjectInsideTheCamerasFarPlane) {
    std::map<std::string, const LwObject*> meshes;
    const std::vector<NamedObject> objects = productionObjects();
    for (const NamedObject& o : objects) meshes[o.path] = &o.object;
    for (const NamedScene& named : productionScenes()) {
        SCOPED_TRACE(named.path);
        const LwScene& s = named.scene;
        const double far = named.unitScale * 60.0;
        std::set<int> morphShapes;  // morph targets are shapes only, parked out of sight
        for (const LwSceneObject& o : s.objects)
            if (o.morphTarget) morphShapes.insert(o.morphTarget);
        for (std::size_t i = 0; i < s.objects.size(); ++i) {
            const LwSceneObject& o = s.objects[i];
            if (o.objectPath.empty() || morphShapes.count(static_cast<int>(i) + 1)) continue;
            const LwObject& mesh = *meshes.at(archivePathOfObjectWord(o.objectPath));
            const float scaleFactor = o.motion.keys.front().values[6];
            // An object that never turns is measured point by point; one that turns (or
            // hangs from a parent) by the sphere round its origin.
            bool still = o.parent == 0;
            for (const LwMotionKey& k : o.motion.keys) still = still && k.values[3] == 0 && k.values[4] == 0 && k.values[5] == 0;
            double r = 0;
            for (const Float3& p : mesh.points) r = std::max(r, length({p[0], p[1], p[2]}) * scaleFactor);
            double worst = 0;
            for (double f = 0; f <= s.lastFrame; f += 15) {
                V3 at = objectPosition(s, static_cast<int>(i) + 1, f), eye = cameraPosition(s, f);
                if (!still) {
                    worst = std::max(worst, length(at - eye) + r);
                    continue;
                }
                for (const Float3& p : mesh.points)
                    worst = std::max(worst, length(at + scale({p[0], p[1], p[2]}, scaleFactor) - eye));
            }
            EXPECT_LE(worst, far) << o.objectPath << " reaches past the far plane";
        }
    }
}

// Points the effects draw in a scene's camera space (LightWave coordinates, z as the file
// has it) that the scene's camera must show for the whole section.
TEST(ShowScenes, CamerasFrameTheGeometryTheirEffectsDraw) {
    struct Case {
        const char* scene;
        V3 point;
        const char* what;
    };
    const Case cases[] = {
        {"scenes/scenka_5.lws", {2.2, 0, -43}, "the morphing blob"},
        {"scenes/scenka_5.lws", {1.8, 0, 0}, "the spiral ribbons' middle"},
        {"scenes/scenka_7.lws", {0, 0, 0}, "the metaball blob"},
        {"scenes/final_height.lws", {-2, 0, -2}, "the relief's far corner"},
        {"scenes/final_height.lws", {2, 0, 2}, "the relief's near corner"},
        {"scenes/final_height.lws", {0, 0, -6}, "the floor's far edge"},
        {"scenes/rura.lws", {0, 200, 0}, "the knot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + ": " + c.what);
        const LwScene& s = sceneNamed(c.scene).scene;
        ASSERT_NE(s.camera.target, 0);
        const double zoom = firstValue(s.camera.zoom);
        const double tanH = 1.6625 / zoom, tanV = 1.25 / zoom;
        for (double f = 0; f <= s.lastFrame; f += 30) {
            V3 eye = cameraPosition(s, f);
            V3 forward = objectPosition(s, s.camera.target, f) - eye;
            forward = scale(forward, 1 / length(forward));
            V3 right = cross(V3{0, 1, 0}, forward);
            right = scale(right, 1 / length(right));
            V3 up = cross(forward, right);
            V3 d = c.point - eye;
            double depth = dot(d, forward);
            ASSERT_GT(depth, 0) << "behind the camera at frame " << f;
            EXPECT_LE(std::fabs(dot(d, right)) / depth, tanH) << "off the side at frame " << f;
            EXPECT_LE(std::fabs(dot(d, up)) / depth, tanV) << "off the top or bottom at frame " << f;
        }
    }
}

TEST(ShowScenes, ReliefCameraLooksDownOnTheFloor) {
    const LwScene& s = sceneNamed("scenes/final_height.lws").scene;
    for (double f = 0; f <= s.lastFrame; f += 30) {
        V3 view = objectPosition(s, s.camera.target, f) - cameraPosition(s, f);
        double pitch = std::atan2(-view.y, std::hypot(view.x, view.z)) * 57.2958;
        EXPECT_GT(pitch, 25) << "frame " << f;
        EXPECT_LT(pitch, 60) << "frame " << f;
    }
}

}  // namespace
