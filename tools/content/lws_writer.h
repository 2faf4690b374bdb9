#pragma once
// LightWave 5 scene files (.lws, signature "LWSC"). A scene is described as plain data —
// objects, lights, camera, scene-wide settings — and written as the keyword text LightWave
// saves, including display and render keywords that the player reads past.

#include "tools/content/curve_text.h"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A property that LightWave writes either as a number or as "(envelope)" and a block.
using LwValue = std::variant<double, EnvelopeCurve>;

using Rgb8 = std::array<int, 3>;

// A bone of an object's skeleton; the player skips bones word by word.
struct LwBone {
    std::string name = "Bone";
    std::array<float, 3> restPosition{0, 0, 0};
    std::array<float, 3> restDirection{0, 0, 0};
    float restLength = 1;
    MotionCurve motion = stillMotion(0, 0, 0);
};

struct LwSceneObject {
    // "LoadObject" with this path word as LightWave saved it (e.g. "Objects\\ring.lwo");
    // empty for a null object, which is written as "AddNullObject" with nullName.
    std::string objectPath;
    std::string nullName = "Null";
    MotionCurve motion = stillMotion(0, 0, 0);
    std::optional<std::array<float, 3>> pivot;
    int parent = 0;                     // 1-based object number, 0 none
    int target = 0;                     // objects may carry a target too; the player drops it
    std::optional<LwValue> metamorph;   // morph weight 0..1
    int morphTarget = 0;                // 1-based object number
    bool unaffectedByFog = false;
    std::vector<LwBone> bones;
};

enum class LwLightType { Distant = 0, Point = 1, Spot = 2 };

struct LwSceneLight {
    std::string name = "Light";
    MotionCurve motion = stillMotion(0, 0, 0);
    int parent = 0;
    int target = 0;
    Rgb8 color{255, 255, 255};
    LwValue intensity = 1.0;
    LwLightType type = LwLightType::Distant;
    std::optional<LwValue> range;        // point and spot lights: distance of quarter strength
    std::optional<LwValue> coneAngle;    // spot lights, degrees
    std::optional<double> edgeAngle;     // spot lights, read past by the player
    bool lensFlare = false;
    std::optional<LwValue> flareIntensity;
};

struct LwSceneCamera {
    MotionCurve motion = stillMotion(0, 0, -10);
    int parent = 0;
    int target = 0;
    LwValue zoom = 3.2;
};

struct LwFog {
    int type = 0;                      // 0 off, 1 linear
    LwValue minDistance = 0.0;
    LwValue maxDistance = 1.0;
    Rgb8 color{0, 0, 0};
    bool backdropFog = false;
};

struct LwScene {
    int firstFrame = 1;
    int lastFrame = 60;
    std::optional<int> previewFirstFrame;
    std::optional<int> previewLastFrame;
    float framesPerSecond = 30;
    std::vector<LwSceneObject> objects;
    Rgb8 ambientColor{255, 255, 255};
    LwValue ambientIntensity = 0.25;
    std::optional<LwValue> globalFlareIntensity;
    bool enableLensFlareKeyword = false;   // "EnableLensFlare" switches the player's flare pass off
    std::vector<LwSceneLight> lights;
    LwSceneCamera camera;
    Rgb8 backdropColor{0, 0, 0};
    LwFog fog;
};

std::string writeLws(const LwScene& scene);

// The archive path the player derives from a "LoadObject" word: the part after the last
// backslash, under "objects/".
std::string archivePathOfObjectWord(const std::string& word);
