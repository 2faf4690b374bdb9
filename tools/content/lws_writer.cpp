/*
 * Builds the text of a scene in memory from plain data; nothing here touches a file. Small helpers
 * turn one value, colour, object or light into finished text, and writeLws joins the pieces in a
 * fixed order: frame range, objects, ambient light, lights, camera, then backdrop, fog and view
 * settings. Items refer to objects by number, so the helpers for objects and lights also take the
 * object count and check against it. Data that can't be written raises std::logic_error, and the
 * caller then gets no text at all.
 */
#include "tools/content/lws_writer.h"

#include <stdexcept>

namespace {

// Gives what follows a keyword and its space. A number ends its own line here; an envelope puts
// "(envelope)" on the keyword's line and its block below, so the block has to bring its own last
// newline.
std::string valueText(const LwValue& value) {
    if (const double* number = std::get_if<double>(&value)) return formatNumber(*number) + "\n";
    // std::get throws if the variant holds anything else, so a third kind of LwValue would need
    // its own branch above.
    return "(envelope)\n" + envelopeBlockText(std::get<EnvelopeCurve>(value), "  ");
}

std::string colorText(const Rgb8& c) {
    // All three components are checked before any is written; 0 and 255 pass, 256 throws.
    for (int v : c)
        if (v < 0 || v > 255) throw std::logic_error("colour components are 0..255");
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + "\n";
}

std::string floats3Text(const std::array<float, 3>& v) {
    return formatNumber(v[0]) + " " + formatNumber(v[1]) + " " + formatNumber(v[2]) + "\n";
}

void checkItemNumber(int number, std::size_t objectCount, const char* what) {
    // Numbers count from 1 and 0 means none, so a number equal to the count is valid: with 3
    // objects, 0 to 3 pass, while -1 and 4 throw.
    if (number < 0 || static_cast<std::size_t>(number) > objectCount)
        throw std::logic_error(std::string(what) + " names a missing object");
}

std::string objectText(const LwSceneObject& o, std::size_t objectCount) {
    checkItemNumber(o.parent, objectCount, "ParentObject");
    checkItemNumber(o.target, objectCount, "TargetObject");
    // Checked even when no metamorph is set, although the number is written only along with one.
    checkItemNumber(o.morphTarget, objectCount, "MorphTarget");
    std::string t;
    if (o.objectPath.empty()) {
        t += "AddNullObject " + o.nullName + "\n";
    } else {
        // The path follows its keyword as a single word, so a blank, tab or newline inside it
        // would cut it short.
        if (o.objectPath.find_first_of(" \t\n") != std::string::npos) throw std::logic_error("paths are one word");
        t += "LoadObject " + o.objectPath + "\n";
    }
    t += "ShowObject 6 7\n";
    t += "ObjectMotion (unnamed)\n" + motionBlockText(o.motion, "  ");
    // This asks whether a weight is present, not whether it is non-zero: a weight of 0.0 still
    // writes the morph lines. The int fields work the other way, and 0 leaves their line out.
    if (o.metamorph) {
        t += "Metamorph " + valueText(*o.metamorph);
        if (o.morphTarget) t += "MorphTarget " + std::to_string(o.morphTarget) + "\n";
        t += "MorphSurfaces 0\n";
    }
    if (o.target) t += "TargetObject " + std::to_string(o.target) + "\n";
    if (o.pivot) t += "PivotPoint " + floats3Text(*o.pivot);
    if (o.parent) t += "ParentObject " + std::to_string(o.parent) + "\n";
    if (o.unaffectedByFog) t += "UnaffectedByFog\n";
    t += "ShadowOptions 7\n";
    // Only the name, rest pose and motion come from the bone; the strength, range and falloff
    // lines are the same for each one.
    for (const LwBone& b : o.bones) {
        t += "\nAddBone\nBoneName " + b.name + "\nShowBone 1 -1\nBoneActive 1\n";
        t += "BoneRestPosition " + floats3Text(b.restPosition);
        t += "BoneRestDirection " + floats3Text(b.restDirection);
        t += "BoneRestLength " + formatNumber(b.restLength) + "\n";
        t += "ScaleBoneStrength 1\nBoneStrength 1\nBoneLimitedRange\nBoneMinRange 0\nBoneMaxRange 1\n";
        t += "BoneFalloffType 2\n";
        t += "BoneMotion (unnamed)\n" + motionBlockText(b.motion, "  ");
    }
    return t + "\n";
}

std::string lightText(const LwSceneLight& l, std::size_t objectCount) {
    // A light's parent and target are object numbers too, never positions in the list of lights.
    checkItemNumber(l.parent, objectCount, "ParentObject");
    checkItemNumber(l.target, objectCount, "TargetObject");
    std::string t = "AddLight\nLightName " + l.name + "\nShowLight 0 7\n";
    t += "LightMotion (unnamed)\n" + motionBlockText(l.motion, "  ");
    if (l.target) t += "TargetObject " + std::to_string(l.target) + "\n";
    if (l.parent) t += "ParentObject " + std::to_string(l.parent) + "\n";
    t += "LightColor " + colorText(l.color);
    t += "LgtIntensity " + valueText(l.intensity);
    // The enum's values go straight into the file, Spot as 2, so renumbering LwLightType would
    // change the output.
    t += "LightType " + std::to_string(static_cast<int>(l.type)) + "\n";
    // A range set on a distant light is dropped without an error, as is a cone or edge angle on a
    // light that is not a spot.
    if (l.type != LwLightType::Distant) {
        t += "Falloff 0\n";
        if (l.range) t += "LightRange " + valueText(*l.range);
    }
    if (l.type == LwLightType::Spot) {
        if (l.coneAngle) t += "ConeAngle " + valueText(*l.coneAngle);
        // Unlike the cone angle, the edge angle is written for every spot, as 5 when unset.
        t += "EdgeAngle " + formatNumber(l.edgeAngle.value_or(5.0)) + "\n";
    }
    if (l.lensFlare) {
        t += "LensFlare\n";
        if (l.flareIntensity) t += "FlareIntensity " + valueText(*l.flareIntensity);
        t += "FlareDissolve 0\nLensFlareFade 4\nLensFlareOptions 7\nFlareRandStreakInt 0.05\n";
    }
    t += "ShadowCasting 1\n";
    return t + "\n";
}

}  // namespace

std::string writeLws(const LwScene& scene) {
    const std::size_t n = scene.objects.size();
    std::string t = "LWSC\n1\n\n";
    t += "FirstFrame " + std::to_string(scene.firstFrame) + "\n";
    t += "LastFrame " + std::to_string(scene.lastFrame) + "\n";
    t += "FrameStep 1\n";
    if (scene.previewFirstFrame) t += "PreviewFirstFrame " + std::to_string(*scene.previewFirstFrame) + "\n";
    if (scene.previewLastFrame) t += "PreviewLastFrame " + std::to_string(*scene.previewLastFrame) + "\n";
    t += "PreviewFrameStep 1\n";
    t += "FramesPerSecond " + formatNumber(scene.framesPerSecond) + "\n\n";

    // The order of this vector is the numbering: objects[0] is number 1. Sorting or skipping
    // objects here would point parents and targets at the wrong ones.
    for (const LwSceneObject& o : scene.objects) t += objectText(o, n);

    t += "AmbientColor " + colorText(scene.ambientColor);
    t += "AmbIntensity " + valueText(scene.ambientIntensity);
    if (scene.enableLensFlareKeyword) t += "EnableLensFlare 1\n";
    if (scene.globalFlareIntensity) t += "GlobalFlareIntensity " + valueText(*scene.globalFlareIntensity);
    t += "\n";
    for (const LwSceneLight& l : scene.lights) t += lightText(l, n);

    const LwSceneCamera& c = scene.camera;
    checkItemNumber(c.parent, n, "ParentObject");
    checkItemNumber(c.target, n, "TargetObject");
    t += "ShowCamera 1 2\n";
    t += "CameraMotion (unnamed)\n" + motionBlockText(c.motion, "  ");
    if (c.target) t += "TargetObject " + std::to_string(c.target) + "\n";
    if (c.parent) t += "ParentObject " + std::to_string(c.parent) + "\n";
    t += "ZoomFactor " + valueText(c.zoom);
    t += "RenderMode 2\nRayTraceEffects 0\nResolution 1\nLimitedRegion 0\nSegmentMemory 2200000\n";
    t += "Antialiasing 0\nAdaptiveSampling 1\nAdaptiveThreshold 8\nFilmSize 2\nFieldRendering 0\n";
    t += "MotionBlur 0\nDepthOfField 0\n\n";

    t += "SolidBackdrop 1\n";
    t += "BackdropColor " + colorText(scene.backdropColor);
    t += "ZenithColor 0 40 80\nSkyColor 120 180 240\nGroundColor 50 40 30\nNadirColor 100 80 60\n";
    t += "FogType " + std::to_string(scene.fog.type) + "\n";
    // With type 0 the distances and colour are left out, but BackdropFog below is written either
    // way.
    if (scene.fog.type != 0) {
        t += "FogMinDist " + valueText(scene.fog.minDistance);
        t += "FogMaxDist " + valueText(scene.fog.maxDistance);
        t += "FogColor " + colorText(scene.fog.color);
    }
    t += "BackdropFog " + std::to_string(scene.fog.backdropFog ? 1 : 0) + "\n";
    t += "DitherIntensity 1\nAnimatedDither 0\n\n";
    t += "ViewMode 5\nViewAimpoint 0 0 0\nViewDirection 0 -0.349066 0\nViewZoomFactor 2\n";
    t += "LayoutGrid 6\nGridSize 1\nShowMotionPath 1\nShowSafeAreas 0\nShowBGImage 0\nShowFogRadius 0\n";
    t += "ShowRedraw 0\n";
    return t;
}

std::string archivePathOfObjectWord(const std::string& word) {
    // For "Objects\ring.lwo" the backslash is at 7, so the name starts at 8 and the result is
    // "objects/ring.lwo". A word without a backslash is kept whole, and a forward slash does not
    // count as a separator.
    std::size_t slash = word.find_last_of('\\');
    return "objects/" + (slash == std::string::npos ? word : word.substr(slash + 1));
}
