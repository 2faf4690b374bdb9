#pragma once
// The words of the LightWave scene language the reader knows. Every token maps to a code:
// the handled keywords 1 to 36, the recognised but ignored ones 0, 12 and 37 to 49 (the
// signature, "UnaffectedByFog" and the bone keywords), any other token 50. No keyword has
// code 8. Comparison is exact and case-sensitive over the whole token.

enum SceneKeyword {
    KwSignature = 0,  // "LWSC"
    KwFirstFrame = 1,
    KwLastFrame = 2,
    KwPreviewFirstFrame = 3,
    KwPreviewLastFrame = 4,
    KwFramesPerSecond = 5,
    KwLoadObject = 6,
    KwObjectMotion = 7,
    KwAddNullObject = 9,
    KwPivotPoint = 10,
    KwParentObject = 11,
    KwUnaffectedByFog = 12,
    KwAmbientColor = 13,
    KwAmbIntensity = 14,
    KwAddLight = 15,
    KwLightMotion = 16,
    KwLightColor = 17,
    KwLgtIntensity = 18,
    KwLightType = 19,
    KwLightRange = 20,
    KwConeAngle = 21,
    KwEnableLensFlare = 22,
    KwGlobalFlareIntensity = 23,
    KwTargetObject = 24,
    KwLensFlare = 25,
    KwFlareIntensity = 26,
    KwCameraMotion = 27,
    KwZoomFactor = 28,
    KwFogType = 29,
    KwFogMinDist = 30,
    KwFogMaxDist = 31,
    KwFogColor = 32,
    KwBackdropColor = 33,
    KwBackdropFog = 34,
    KwMetamorph = 35,
    KwMorphTarget = 36,
    KwAddBone = 37,
    KwBoneFalloffType = 49,  // the last of the bone keywords, 37 to 49
    KwUnknown = 50,
};

// The code of a NUL-terminated token; null counts as unknown.
int sceneKeywordCode(const char* token);
