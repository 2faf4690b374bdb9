#pragma once
// A reference reader for the builder's tests: walks LightWave scene text by the keyword
// grammar the player's scene reader follows (each handled keyword reads exactly its own
// tokens, every other token is skipped) and records what it found. Numbers must be
// complete numbers; anything malformed throws.

#include <string>
#include <vector>

struct ReadValue {
    bool isEnvelope = false;
    double constant = 0;
    int keys = 0;
    std::vector<float> values;
    std::vector<int> frames;
    int endBehavior = 0;
};

struct ReadMotion {
    int channels = 0;
    int endBehavior = 0;
    std::vector<std::vector<float>> values;  // nine per key, as written
    std::vector<int> frames, linear;
};

struct ReadObject {
    std::string path;  // empty for a null object
    ReadMotion motion;
    bool hasPivot = false;
    float pivot[3] = {0, 0, 0};
    int parent = 0;
    bool hasMetamorph = false;
    ReadValue metamorph;
    int morphTarget = 0;
};

struct ReadLight {
    ReadMotion motion;
    int color[3] = {-1, -1, -1};
    int type = -1;
    int parent = 0, target = 0;
    bool hasIntensity = false, hasRange = false, hasCone = false, flare = false, hasFlareIntensity = false;
    ReadValue intensity, range, cone, flareIntensity;
};

struct ReadScene {
    int firstFrame = 0, lastFrame = 0;
    float framesPerSecond = 30;
    std::vector<ReadObject> objects;
    std::vector<ReadLight> lights;
    bool hasCamera = false;
    ReadMotion cameraMotion;
    int cameraParent = 0, cameraTarget = 0;
    bool hasZoom = false;
    ReadValue zoom;
    int ambient[3] = {-1, -1, -1};
    bool hasAmbientIntensity = false;
    ReadValue ambientIntensity;
    bool flarePassOff = false;
    bool hasGlobalFlare = false;
    int fogType = 0, backdropFog = 0;
    bool hasFogMin = false, hasFogMax = false;
    ReadValue fogMin, fogMax;
    int fogColor[3] = {-1, -1, -1}, backdrop[3] = {-1, -1, -1};
    std::vector<std::string> skippedWords;  // every token the grammar does not handle
};

ReadScene readSceneText(const std::string& text);

std::vector<std::string> tokens(const std::string& text);
