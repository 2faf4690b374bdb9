// The archive the build wrote: every file the show names, every file its scenes and objects
// name in turn, nothing unused, the same bytes on every run, and scenes whose cameras
// frame what the effects draw and keep everything inside their far plane.

#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"
#include "tests/tools/scene_token_reader.h"
#include "tools/content/lws_writer.h"
#include "tools/content/production.h"

#include <gtest/gtest.h>

#include <algorithm>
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


// ------------------------------------------------------------------ composition

double valueAt(const LwValue& v, double frame) {
    if (const double* d = std::get_if<double>(&v)) return *d;
    const auto& k = std::get<EnvelopeCurve>(v).keys;
    if (frame <= k.front().frame) return k.front().value;
    for (std::size_t i = 1; i < k.size(); ++i)
        if (frame <= k[i].frame) {
            double u = (frame - k[i - 1].frame) / (k[i].frame - k[i - 1].frame);
            return k[i - 1].value + (k[i].value - k[i - 1].value) * u;
        }
    return k.back().value;
}

// What a scene's camera sees at a frame, with the player's field of view for its zoom.
struct View {
    V3 eye, forward, right, up;
    double tanH = 0, tanV = 0;
    bool shows(V3 p) const {
        V3 d = p - eye;
        double depth = dot(d, forward);
        return depth > 0 && std::fabs(dot(d, right)) / depth <= tanH && std::fabs(dot(d, up)) / depth <= tanV;
    }
};

View viewAt(const LwScene& s, double frame) {
    View v;
    v.eye = cameraPosition(s, frame);
    V3 forward = objectPosition(s, s.camera.target, frame) - v.eye;
    v.forward = scale(forward, 1 / length(forward));
    v.right = cross(V3{0, 1, 0}, v.forward);
    v.right = scale(v.right, 1 / length(v.right));
    v.up = cross(v.forward, v.right);
    const double zoom = valueAt(s.camera.zoom, frame);
    v.tanH = 1.6625 / zoom;
    v.tanV = 1.25 / zoom;
    return v;
}

const LwObject& objectNamed(const std::string& path) {
    static const std::vector<NamedObject> objects = productionObjects();
    for (const NamedObject& o : objects)
        if (o.path == path) return o.object;
    throw std::runtime_error("no object " + path);
}

V3 point(const Float3& p) { return {p[0], p[1], p[2]}; }

// Seen from close by, a glass screen's grille fills the frame with huge blobs: the hall's
// camera sees the screens only across the hall, never one within 8 units.
TEST(ShowScenes, HallCameraSeesTheGlassScreensOnlyFromAfar) {
    const LwScene& s = sceneNamed("scenka4c.lws").scene;
    double halfWidth = 0, halfHeight = 0;
    for (const Float3& p : objectNamed("objects/glass_screen.lwo").points) {
        halfWidth = std::max(halfWidth, std::fabs(static_cast<double>(p[0])));
        halfHeight = std::max(halfHeight, std::fabs(static_cast<double>(p[1])));
    }
    int screens = 0;
    for (std::size_t i = 0; i < s.objects.size(); ++i) {
        if (archivePathOfObjectWord(s.objects[i].objectPath) != "objects/glass_screen.lwo") continue;
        ++screens;
        const MotionValues& at = s.objects[i].motion.keys.front().values;
        const V3 centre{at[0], at[1], at[2]};
        const double h = at[3] / 57.29578;
        const V3 across{std::cos(h), 0, -std::sin(h)};
        double nearest = 1e9;
        for (double f = 0; f <= s.lastFrame; f += 5) {
            const View v = viewAt(s, f);
            for (int a = -4; a <= 4; ++a)
                for (int b = -2; b <= 2; ++b) {
                    const V3 p = centre + scale(across, halfWidth * a / 4) + V3{0, halfHeight * b / 2, 0};
                    if (v.shows(p)) nearest = std::min(nearest, length(p - v.eye));
                }
        }
        EXPECT_GE(nearest, 8) << "screen " << i + 1 << " seen from close by";
    }
    EXPECT_EQ(screens, 3);
}

// Edge-on, a ring reads as a stick, and two rings in one plane as one stick: the hall's inner
// ring turns out of the outer ring's plane and never comes back into it.
TEST(ShowScenes, HallRingsNeverLieInOnePlane) {
    const LwScene& s = sceneNamed("scenka4c.lws").scene;
    const LwSceneObject* inner = nullptr;
    for (const LwSceneObject& o : s.objects)
        if (o.parent && archivePathOfObjectWord(o.objectPath) == "objects/arch_ring.lwo" &&
            archivePathOfObjectWord(s.objects[static_cast<std::size_t>(o.parent - 1)].objectPath) == "objects/arch_ring.lwo")
            inner = &o;
    ASSERT_NE(inner, nullptr);
    const auto& k = inner->motion.keys;
    for (double f = 0; f <= k.back().frame; f += 2) {
        std::size_t i = 1;
        while (i + 1 < k.size() && f > k[i].frame) ++i;
        const double u = std::clamp((f - k[i - 1].frame) / (k[i].frame - k[i - 1].frame), 0.0, 1.0);
        auto angle = [&](int c) { return (k[i - 1].values[c] + (k[i].values[c] - k[i - 1].values[c]) * u) / 57.29578; };
        const double h = angle(3), p = angle(4), b = angle(5);
        // The ring's axis is its x axis; LightWave turns by bank, then pitch, then heading.
        V3 n{std::cos(b), std::sin(b), 0};
        n = {n.x, n.y * std::cos(p) - n.z * std::sin(p), n.y * std::sin(p) + n.z * std::cos(p)};
        n = {n.x * std::cos(h) + n.z * std::sin(h), n.y, -n.x * std::sin(h) + n.z * std::cos(h)};
        EXPECT_LT(std::fabs(n.x), std::cos(30 / 57.29578)) << "the rings' axes within 30 degrees at frame " << f;
    }
}

// The blob hangs over the middle of the stage, so the stage must be solid there: through a
// hole the stars show under the blob and the floor reads as missing.
TEST(ShowObjects, BlobStageIsSolidUnderTheBlob) {
    const LwObject& stage = objectNamed("objects/blob_stage.lwo");
    const double spots[][2] = {{1, 0.5}, {60, -30}, {-100, 80}, {0, 150}, {-250, -200}};
    for (const auto& spot : spots) {
        int covering = 0;
        for (const LwPolygon& face : stage.polygons) {
            bool left = false, right = false;
            for (std::size_t i = 0; i < face.points.size(); ++i) {
                const Float3& a = stage.points[face.points[i]];
                const Float3& b = stage.points[face.points[(i + 1) % face.points.size()]];
                const double side = (b[0] - a[0]) * (spot[1] - a[2]) - (b[2] - a[2]) * (spot[0] - a[0]);
                left = left || side > 1e-9;
                right = right || side < -1e-9;
            }
            covering += !(left && right);
        }
        EXPECT_GE(covering, 1) << "no stage at (" << spot[0] << ", " << spot[1] << ")";
    }
}

// The blob effect draws the blob in a box 120 units wide (±1.2, scaled 50) at the origin and
// fifteen beams 36 wide on a circle of radius 130 round it. From inside the circle the beams
// stand behind the blob instead of sweeping past the lens; near enough, the box fills most of
// the frame's width.
TEST(ShowScenes, BlobCameraStandsInsideTheBeamsCloseToTheBlob) {
    const LwScene& s = sceneNamed("scenes/scenka_7.lws").scene;
    for (double f = 0; f <= s.lastFrame; f += 10) {
        const View v = viewAt(s, f);
        EXPECT_LT(std::hypot(v.eye.x, v.eye.z), 130 - 18) << "among the beams at frame " << f;
        const double frameWidth = 2 * length(v.eye) * v.tanH;
        EXPECT_GE(120 / frameWidth, 0.6) << "the blob's box fills too little of the frame at frame " << f;
    }
}

// The sheet melts into the sky: wherever the camera sees the sheet's outline, the fog (the
// sky's colour) has closed over it, so no edge, corner or jagged horizon shows. The fog
// grows with the depth in front of the camera, not with the distance.
TEST(ShowScenes, SceneTenSheetOutlineLiesInFullFog) {
    const LwScene& s = sceneNamed("scenka_10.lws").scene;
    ASSERT_EQ(s.fog.type, 1);
    ASSERT_TRUE(s.fog.backdropFog);
    const LwObject& sheet = objectNamed(archivePathOfObjectWord(s.objects[0].objectPath));
    double minX = 1e9, maxX = -1e9, minZ = 1e9, maxZ = -1e9;
    for (const Float3& p : sheet.points) {
        minX = std::min(minX, static_cast<double>(p[0]));
        maxX = std::max(maxX, static_cast<double>(p[0]));
        minZ = std::min(minZ, static_cast<double>(p[2]));
        maxZ = std::max(maxZ, static_cast<double>(p[2]));
    }
    std::vector<V3> outline;
    for (const Float3& p : sheet.points)
        if (p[0] == minX || p[0] == maxX || p[2] == minZ || p[2] == maxZ) outline.push_back(point(p));
    ASSERT_GT(outline.size(), 8u);
    int unfogged = 0;
    for (double f = 0; f <= s.lastFrame; f += 15) {
        const View v = viewAt(s, f);
        const double fogEnd = valueAt(s.fog.maxDistance, f);
        for (const V3& local : outline) {
            const V3 p = local + objectPosition(s, 1, f);
            const double depth = dot(p - v.eye, v.forward);
            if (v.shows(p) && depth < fogEnd) {
                if (unfogged++ == 0) ADD_FAILURE() << "edge point (" << p.x << ", " << p.y << ", " << p.z << ") in view at "
                                                   << depth << " before the fog ends at " << fogEnd
                                                   << ", frame " << f;
            }
        }
    }
    EXPECT_EQ(unfogged, 0);
}

// The tall ripple's peak is round, not the apex of a four-sided pyramid: the sheet has points
// all round its top, within half a unit of its height.
TEST(ShowObjects, TallRippleHasARoundPeak) {
    const LwObject& tall = objectNamed("objects/wave_b.lwo");
    double top = -1e9;
    for (const Float3& p : tall.points) top = std::max(top, static_cast<double>(p[1]));
    int nearTop = 0;
    for (const Float3& p : tall.points) nearTop += p[1] > top - 0.5;
    EXPECT_GE(nearTop, 9);
}

// Past the floor's far edge the top of the relief's frame must show something: the ground
// round the floor, or the sky where the fog has closed over it; not the black of nothing.
TEST(ShowScenes, ReliefViewShowsGroundOrSkyPastTheFloor) {
    const LwScene& s = sceneNamed("scenes/final_height.lws").scene;
    const bool sky = s.fog.type != 0 && s.fog.backdropFog;
    double groundRadius = 0;
    for (const LwSceneObject& o : s.objects) {
        if (o.objectPath.empty()) continue;
        const LwObject& mesh = objectNamed(archivePathOfObjectWord(o.objectPath));
        for (const LwPolygon& face : mesh.polygons) {
            bool flat = face.points.size() >= 3;
            for (auto i : face.points) flat = flat && std::fabs(mesh.points[i][1]) < 0.05f;
            if (!flat) continue;
            for (auto i : face.points) groundRadius = std::max<double>(groundRadius, std::hypot(mesh.points[i][0], mesh.points[i][2]));
        }
    }
    for (double f = 0; f <= s.lastFrame; f += 30) {
        const View v = viewAt(s, f);
        for (double across : {-1.0, 0.0, 1.0}) {
            const V3 ray = v.forward + scale(v.right, across * v.tanH) + scale(v.up, v.tanV);
            if (ray.y >= 0) {
                EXPECT_TRUE(sky) << "the top of the frame looks into an unpainted sky at frame " << f;
                continue;
            }
            const V3 hit = v.eye + scale(ray, -v.eye.y / ray.y);
            const bool onGround = std::hypot(hit.x, hit.z) <= groundRadius;
            const bool fogged = sky && dot(hit - v.eye, v.forward) >= valueAt(s.fog.maxDistance, f);
            EXPECT_TRUE(onGround || fogged) << "nothing at (" << hit.x << ", " << hit.z << "), frame " << f;
        }
    }
}

}  // namespace
