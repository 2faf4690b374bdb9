/*
 * Translates a token of the scene file into its numeric code by searching a fixed table from the
 * top. The table holds handled and ignored words alike, so a caller can tell a word that is known
 * but unused from one that is not known at all.
 */
#include "scene/scene_keywords.h"

#include <cstring>

namespace {

struct KeywordEntry {
    const char* word;
    int code;
};

// The search does not depend on the order of the entries. A word missing here yields KwUnknown
// even if it has an enumerator, so a new keyword needs both.
constexpr KeywordEntry keywords[] = {
    {"LWSC", KwSignature},
    {"FirstFrame", KwFirstFrame},
    {"LastFrame", KwLastFrame},
    {"PreviewFirstFrame", KwPreviewFirstFrame},
    {"PreviewLastFrame", KwPreviewLastFrame},
    {"FramesPerSecond", KwFramesPerSecond},
    {"LoadObject", KwLoadObject},
    {"ObjectMotion", KwObjectMotion},
    {"AddNullObject", KwAddNullObject},
    {"PivotPoint", KwPivotPoint},
    {"ParentObject", KwParentObject},
    {"UnaffectedByFog", KwUnaffectedByFog},
    {"AmbientColor", KwAmbientColor},
    {"AmbIntensity", KwAmbIntensity},
    {"AddLight", KwAddLight},
    {"LightMotion", KwLightMotion},
    {"LightColor", KwLightColor},
    {"LgtIntensity", KwLgtIntensity},
    {"LightType", KwLightType},
    {"LightRange", KwLightRange},
    {"ConeAngle", KwConeAngle},
    {"EnableLensFlare", KwEnableLensFlare},
    {"GlobalFlareIntensity", KwGlobalFlareIntensity},
    {"TargetObject", KwTargetObject},
    {"LensFlare", KwLensFlare},
    {"FlareIntensity", KwFlareIntensity},
    {"CameraMotion", KwCameraMotion},
    {"ZoomFactor", KwZoomFactor},
    {"FogType", KwFogType},
    {"FogMinDist", KwFogMinDist},
    {"FogMaxDist", KwFogMaxDist},
    {"FogColor", KwFogColor},
    {"BackdropColor", KwBackdropColor},
    {"BackdropFog", KwBackdropFog},
    {"Metamorph", KwMetamorph},
    {"MorphTarget", KwMorphTarget},
    {"AddBone", 37},
    {"BoneName", 38},
    {"BoneActive", 39},
    {"BoneRestPosition", 40},
    {"BoneRestDirection", 41},
    {"BoneRestLength", 42},
    {"ScaleBoneStrength", 43},
    {"BoneStrength", 44},
    {"BoneMotion", 45},
    {"BoneLimitedRange", 46},
    {"BoneMinRange", 47},
    {"BoneMaxRange", 48},
    {"BoneFalloffType", 49},
};

}  // namespace

// "LightColor" gives 17, while "lightcolor" and "Light" both give 50. The null test comes first
// because strcmp needs two real strings.
int sceneKeywordCode(const char* token) {
    if (!token) return KwUnknown;
    for (const KeywordEntry& k : keywords)
        if (std::strcmp(token, k.word) == 0) return k.code;
    return KwUnknown;
}
