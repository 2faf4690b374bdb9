/*
 * Turns scene text into a ReadScene in one forward pass over whitespace-separated tokens.
 * readSceneText takes the next token as a keyword, then value, motion, color and the number
 * readers consume that keyword's tokens through one shared TokenStream position. Nothing in the
 * text marks where a keyword's values end, so reading one token too many or too few would shift
 * everything after it. Objects and lights are appended as they appear, and later keywords fill in
 * the last one. A missing or malformed value throws, so no partial scene is returned.
 */
#include "tests/tools/scene_token_reader.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

std::vector<std::string> tokens(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

namespace {

// A cursor that only moves forward. integer() and real() fetch their token through word(), so its
// end check covers them too.
class TokenStream {
public:
    explicit TokenStream(const std::string& text) : tokens_(tokens(text)) {}
    bool atEnd() const { return at_ >= tokens_.size(); }
    std::string word() {
        if (atEnd()) throw std::runtime_error("scene ends inside a keyword's values");
        return tokens_[at_++];
    }
    int integer() {
        std::string t = word();
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, and anything left over rejects the
        // token: "12" passes, "12.5" stops at the dot and throws.
        if (t.empty() || *end != 0) throw std::runtime_error("not an integer: " + t);
        return static_cast<int>(v);
    }
    double real() {
        std::string t = word();
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        if (t.empty() || *end != 0) throw std::runtime_error("not a number: " + t);
        return v;
    }

private:
    std::vector<std::string> tokens_;
    std::size_t at_ = 0;
};

// Reads the five tokens that end every key: the frame, an integer flag and three numbers that are
// checked but not kept. Envelopes pass null for linear, so their flag is consumed and dropped.
void keyTail(TokenStream& in, std::vector<int>& frames, std::vector<int>* linear) {
    frames.push_back(in.integer());
    int l = in.integer();
    if (linear) linear->push_back(l);
    in.real();
    in.real();
    in.real();
}

ReadValue value(TokenStream& in) {
    ReadValue v;
    std::string w = in.word();
    // Any first token other than "(envelope)" must be the whole value, a single number.
    if (w != "(envelope)") {
        char* end = nullptr;
        v.constant = std::strtod(w.c_str(), &end);
        if (*end != 0) throw std::runtime_error("property value is neither a number nor (envelope): " + w);
        return v;
    }
    v.isEnvelope = true;
    if (in.integer() != 1) throw std::runtime_error("an envelope block has one channel");
    v.keys = in.integer();
    // Each envelope key takes six tokens, its value and the five of keyTail, so two keys take
    // twelve.
    for (int k = 0; k < v.keys; ++k) {
        v.values.push_back(static_cast<float>(in.real()));
        keyTail(in, v.frames, nullptr);
    }
    // This word is consumed unchecked; it only has to be there for the next token to be the end
    // behaviour.
    in.word();
    v.endBehavior = in.integer();
    return v;
}

ReadMotion motion(TokenStream& in) {
    ReadMotion m;
    in.word();  // the motion's name
    m.channels = in.integer();
    int keys = in.integer();
    // A motion key takes fourteen tokens, nine channel values and the five of keyTail. The nine
    // are fixed and do not depend on m.channels.
    for (int k = 0; k < keys; ++k) {
        std::vector<float> values;
        for (int c = 0; c < 9; ++c) values.push_back(static_cast<float>(in.real()));
        m.values.push_back(values);
        keyTail(in, m.frames, &m.linear);
    }
    in.word();
    m.endBehavior = in.integer();
    return m;
}

void color(TokenStream& in, int out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = in.integer();
}

}  // namespace

ReadScene readSceneText(const std::string& text) {
    TokenStream in(text);
    ReadScene s;
    // ParentObject and TargetObject can follow an object, a light or the camera, so the kind
    // started last decides who receives them.
    enum class Current { None, Object, Light, Camera } current = Current::None;
    while (!in.atEnd()) {
        std::string k = in.word();
        // Looked up again for every keyword because push_back can move the elements. Branches that
        // add an element must not use these pointers afterwards, which is why LoadObject goes
        // through back().
        ReadObject* object = s.objects.empty() ? nullptr : &s.objects.back();
        ReadLight* light = s.lights.empty() ? nullptr : &s.lights.back();
        // The preview keywords can only widen the range read so far: after FirstFrame 10, a
        // preview start of 5 gives 5 and one of 20 leaves 10. A later FirstFrame overwrites
        // either.
        if (k == "FirstFrame") s.firstFrame = in.integer();
        else if (k == "LastFrame") s.lastFrame = in.integer();
        else if (k == "PreviewFirstFrame") s.firstFrame = std::min(s.firstFrame, in.integer());
        else if (k == "PreviewLastFrame") s.lastFrame = std::max(s.lastFrame, in.integer());
        else if (k == "FramesPerSecond") s.framesPerSecond = static_cast<float>(in.real());
        else if (k == "LoadObject") {
            s.objects.push_back({});
            s.objects.back().path = in.word();
            current = Current::Object;
        } else if (k == "AddNullObject") {
            s.objects.push_back({});
            current = Current::Object;
        } else if (k == "ObjectMotion") {
            // Values are read before the owner is tested, here and in the branches below, so a
            // keyword with no object or light to apply to still uses up its tokens.
            ReadMotion m = motion(in);
            if (object) object->motion = m;
        } else if (k == "PivotPoint") {
            float p[3];
            for (float& v : p) v = static_cast<float>(in.real());
            if (object) {
                object->hasPivot = true;
                for (int i = 0; i < 3; ++i) object->pivot[i] = p[i];
            }
        } else if (k == "ParentObject") {
            int p = in.integer();
            if (current == Current::Object && object) object->parent = p;
            if (current == Current::Light && light) light->parent = p;
            if (current == Current::Camera) s.cameraParent = p;
        } else if (k == "TargetObject") {
            // After an object the target is read and dropped, since only lights and the camera
            // store one.
            int t = in.integer();
            if (current == Current::Light && light) light->target = t;
            if (current == Current::Camera) s.cameraTarget = t;
        } else if (k == "AmbientColor") color(in, s.ambient);
        else if (k == "AmbIntensity") {
            s.ambientIntensity = value(in);
            s.hasAmbientIntensity = true;
        } else if (k == "AddLight") {
            s.lights.push_back({});
            current = Current::Light;
        } else if (k == "LightMotion") {
            ReadMotion m = motion(in);
            if (light) light->motion = m;
        } else if (k == "LightColor") {
            int c[3];
            color(in, c);
            if (light)
                for (int i = 0; i < 3; ++i) light->color[i] = c[i];
        } else if (k == "LgtIntensity" || k == "LightRange" || k == "ConeAngle" || k == "FlareIntensity") {
            ReadValue v = value(in);
            if (!light) continue;
            if (k == "LgtIntensity") light->intensity = v, light->hasIntensity = true;
            if (k == "LightRange") light->range = v, light->hasRange = true;
            if (k == "ConeAngle") light->cone = v, light->hasCone = true;
            if (k == "FlareIntensity") light->flareIntensity = v, light->hasFlareIntensity = true;
        } else if (k == "LightType") {
            int t = in.integer();
            if (light) light->type = t;
        } else if (k == "LensFlare") {
            if (light) light->flare = true;
        } else if (k == "EnableLensFlare") s.flarePassOff = true;
        else if (k == "GlobalFlareIntensity") {
            // Only the keyword's presence is recorded; its value is parsed to move past it.
            value(in);
            s.hasGlobalFlare = true;
        } else if (k == "CameraMotion") {
            s.hasCamera = true;
            s.cameraMotion = motion(in);
            current = Current::Camera;
        } else if (k == "ZoomFactor") {
            s.zoom = value(in);
            s.hasZoom = true;
        } else if (k == "FogType") s.fogType = in.integer();
        else if (k == "FogMinDist") s.fogMin = value(in), s.hasFogMin = true;
        else if (k == "FogMaxDist") s.fogMax = value(in), s.hasFogMax = true;
        else if (k == "FogColor") color(in, s.fogColor);
        else if (k == "BackdropColor") color(in, s.backdrop);
        else if (k == "BackdropFog") s.backdropFog = in.integer();
        else if (k == "Metamorph") {
            ReadValue v = value(in);
            if (object) object->metamorph = v, object->hasMetamorph = true;
        } else if (k == "MorphTarget") {
            int t = in.integer();
            if (object) object->morphTarget = t;
        } else {
            // The values of an unhandled keyword arrive here too, one per pass, so an unknown word
            // followed by two numbers adds three entries.
            s.skippedWords.push_back(k);
        }
    }
    return s;
}
