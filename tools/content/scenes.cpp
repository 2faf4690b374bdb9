// The show's LightWave scenes, as data: each scene lists its objects, lights and camera
// with their keyed motions. Positions are LightWave coordinates (the camera looks along +z
// at heading 0); times are frames at 30 per second. Compositions are first drafts meant to
// be reworked once every section can be watched.

#include "tools/content/palette.h"
#include "tools/content/production.h"

#include <cmath>

namespace {

using namespace palette;

constexpr float kDegrees = 57.29578f;

// The hall: the camera circles inside the ring of glass screens.
constexpr float kHallCameraRadius = 13, kHallScreenRadius = 17.5f;

// ------------------------------------------------------------------ building blocks

struct At {
    int frame;
    float x, y, z;
    float heading = 0, pitch = 0, bank = 0, scale = 1;
    CurveShape shape = {};
};

MotionCurve path(std::initializer_list<At> keys, int endBehavior = 1) {
    MotionCurve m;
    m.endBehavior = endBehavior;
    for (const At& k : keys) m.keys.push_back(motionKey(k.frame, k.x, k.y, k.z, k.heading, k.pitch, k.bank, k.scale, k.shape));
    return m;
}

// A circle about the y axis round (centre), `degrees` of turn from `startDegrees` over
// `frames`, rising from y0 to y1, keyed every `step` frames.
MotionCurve orbit(Float3 centre, float radius, float y0, float y1, float startDegrees, float degrees, int frames, int step) {
    MotionCurve m;
    for (int f = 0; f <= frames; f += step) {
        float u = static_cast<float>(f) / frames;
        float a = (startDegrees + degrees * u) / kDegrees;
        m.keys.push_back(motionKey(f, centre[0] + radius * std::cos(a), y0 + (y1 - y0) * u, centre[2] + radius * std::sin(a)));
    }
    return m;
}

// Constant turning: whole turns of heading, pitch and bank per period, on straight
// segments so the rate stays even, repeated forever without a jump.
MotionCurve spin(Float3 at, int headingTurns, int pitchTurns, int bankTurns, int periodFrames, float scale = 1) {
    MotionCurve m;
    m.endBehavior = 2;
    m.keys.push_back(motionKey(0, at[0], at[1], at[2], 0, 0, 0, scale));
    CurveShape straight{0, 0, 0, true};
    m.keys.push_back(motionKey(periodFrames, at[0], at[1], at[2], 360.0f * headingTurns, 360.0f * pitchTurns,
                               360.0f * bankTurns, scale, straight));
    return m;
}

EnvelopeCurve envelope(std::initializer_list<LwEnvelopeKey> keys, int endBehavior = 1) {
    EnvelopeCurve e;
    e.keys = keys;
    e.endBehavior = endBehavior;
    return e;
}

LwSceneObject object(const std::string& word, MotionCurve motion) {
    LwSceneObject o;
    o.objectPath = word;
    o.motion = std::move(motion);
    return o;
}

LwSceneObject null(const std::string& name, MotionCurve motion) {
    LwSceneObject o;
    o.nullName = name;
    o.motion = std::move(motion);
    return o;
}

LwSceneLight distant(const std::string& name, float heading, float pitch, std::uint32_t rgb, LwValue intensity) {
    LwSceneLight l;
    l.name = name;
    l.motion = stillMotion(0, 0, 0, heading, pitch, 0);
    l.color = rgb8(rgb);
    l.intensity = std::move(intensity);
    l.type = LwLightType::Distant;
    return l;
}

LwSceneLight point(const std::string& name, MotionCurve motion, std::uint32_t rgb, LwValue intensity, LwValue range) {
    LwSceneLight l;
    l.name = name;
    l.motion = std::move(motion);
    l.color = rgb8(rgb);
    l.intensity = std::move(intensity);
    l.type = LwLightType::Point;
    l.range = std::move(range);
    return l;
}

LwSceneLight spot(const std::string& name, MotionCurve motion, int target, std::uint32_t rgb, LwValue intensity,
                  LwValue range, LwValue cone) {
    LwSceneLight l = point(name, std::move(motion), rgb, std::move(intensity), std::move(range));
    l.type = LwLightType::Spot;
    l.target = target;
    l.coneAngle = std::move(cone);
    return l;
}

// ------------------------------------------------------------------ the opening (0 - 61.7 s)
// A colonnade on a mosaic floor under a low sun; the morphing blob hangs in front of the
// camera at (2.2, 0, -43) and the spiral ribbons stand round the middle.

LwScene opening() {
    LwScene s;
    s.lastFrame = 1851;
    s.previewFirstFrame = 0;
    s.previewLastFrame = 1851;
    s.objects.push_back(null("Focus", stillMotion(1.5f, 0, -30)));                              // 1
    s.objects.push_back(object("Objects\\floor_disc.lwo", stillMotion(0, 0, 10)));              // 2
    LwSceneObject sunDisc = object("Objects\\sun_disc.lwo", stillMotion(26, 12, 88));
    sunDisc.unaffectedByFog = true;
    s.objects.push_back(sunDisc);                                                                // 3
    for (int k = 0; k < 8; ++k) {                                                                // 4..11
        // No pillar stands behind the blob, nor just beyond it, while the camera rises at the
        // start: the last one, nearest its line of sight, stands a little further aside.
        float a = (k * 45.0f + 1.0f + (k == 7 ? 20.0f : 0.0f)) / kDegrees;
        s.objects.push_back(object("C:\\Velmar\\Quorvel\\Objects\\pillar.lwo",
                                   stillMotion(34 * std::cos(a), 0, 14 + 30 * std::sin(a), k * 15.0f)));
    }
    s.ambientColor = rgb8(kIndigo);
    s.ambientIntensity = envelope({{0.1f, 0, {}}, {0.35f, 900, {}}, {0.2f, 1851, {}}});
    s.globalFlareIntensity = 0.9;
    s.lights.push_back(distant("Key", 20, 35, kCream, 0.9));
    LwSceneLight sun = point("SunLamp", stillMotion(26, 14, 84), kAmber, 1.2, 220.0);
    sun.lensFlare = true;
    sun.flareIntensity = envelope({{0.0f, 0, {}}, {0.0f, 120, {}}, {1.0f, 420, {}}});
    s.lights.push_back(sun);
    s.lights.push_back(spot("RoseSpot", stillMotion(-24, 28, -30), 1, kRose,
                            envelope({{0.4f, 0, {}}, {1.0f, 600, {}}, {0.6f, 1200, {}}, {1.0f, 1851, {}}}), 120.0,
                            envelope({{25.0f, 0, {}}, {40.0f, 900, {0.5, 0, 0, false}}, {25.0f, 1851, {}}})));
    // Close behind the blob (about 12 units off), the colonnade and ribbons beyond it. The
    // camera changes its line on the music's phrases (16 s, 8 bars): a slow rise out of the
    // dark, low from the right, high on the right, low on the left under the title, from
    // above, close and low, and back to the middle for the fade.
    s.camera.motion = path({{0, -5, 4, -58},
                            {240, -3, 5, -58},
                            {486, 6, 1, -56},
                            {726, 8, 6, -53},
                            {966, -7, 0.5f, -55},
                            {1206, -4, 7, -58},
                            {1446, 2, -1, -54},
                            {1686, 6, 5, -57},
                            {1851, 0, 3, -56}});
    s.camera.target = 1;
    s.camera.zoom = 3.2;
    s.backdropColor = rgb8(kInk);
    s.fog = {1, 110.0, 240.0, rgb8(kInk), false};
    return s;
}

// Captions over the opening, drawn with a fresh depth buffer: plates slide in, hold and
// leave. The flare pass is switched off here.
LwScene captions() {
    LwScene s;
    s.lastFrame = 1851;
    s.enableLensFlareKeyword = true;
    LwSceneObject rig = null("CaptionRig", path({{0, 0, 0, 0, 0, 0, -2}, {600, 0, 0, 0, 0, 0, 2}, {1200, 0, 0, 0, 0, 0, -2}}, 2));
    s.objects.push_back(rig);                                                                     // 1
    CurveShape hold{0, 0, 0, true};
    CurveShape ease{1, 0, 0, false};  // comes to rest on the key, without overshooting it
    LwSceneObject velmar = object("Objects\\cap_velmar.lwo",
                                  path({{0, -30, -3.5f, 5}, {45, -30, -3.5f, 5, 0, 0, 0, 1, hold}, {90, 0, -3.5f, 5},
                                        {240, 0.5f, -3.5f, 5}, {290, 30, -3.5f, 5}}));
    velmar.parent = 1;
    s.objects.push_back(velmar);                                                                  // 2
    LwSceneObject presents = object("Objects\\cap_presents.lwo",
                                    path({{0, 0, -14, 5}, {300, 0, -14, 5, 0, 0, 0, 1, hold}, {345, 0, -3.5f, 5},
                                          {480, 0, -3.2f, 4.5f}, {530, 0, -3.5f, -14}}));
    presents.parent = 1;
    s.objects.push_back(presents);                                                                // 3
    // The title rises from below into the lower third, large and close, clear of the sun's
    // flare, which keeps to the upper half of the frame while the title holds.
    LwSceneObject quorvel = object("Objects\\cap_quorvel.lwo",
                                   path({{0, 0, -25, 40}, {870, 0, -25, 40, 0, 0, 0, 1, hold}, {960, 0, -2.6f, 2.5f, 0, 0, 0, 1, ease},
                                         {1290, 0, -2.5f, 2.2f, 0, 0, 0, 1, ease}, {1350, 0, -16, 2.2f, 0, 30}}));
    s.objects.push_back(quorvel);                                                                 // 4
    s.ambientIntensity = 0.3;
    s.lights.push_back(distant("Front", 0, 10, kCream, 1.0));
    s.camera.motion = stillMotion(0, 0, -10);
    return s;
}

// ------------------------------------------------------------------ the hall (63.7 - 79.2 s)

// The gem at the middle of a slow gyroscope: the outer ring banks and turns with the
// spinner, the inner ring swings round across it, so the pair never lies flat in one plane
// (edge-on, a single ring reads as a stick). The glass screens stand outside the camera's
// circle, so they are only ever seen across the hall, never from just behind.
LwScene hall() {
    LwScene s;
    s.lastFrame = 480;
    s.objects.push_back(null("Spinner", spin({0, 1, 0}, 1, 0, 0, 600)));                        // 1
    s.objects.push_back(object("Objects\\gem.lwo", spin({0, 1, 0}, -2, 0, 1, 900)));            // 2
    LwSceneObject ringA = object("Objects\\arch_ring.lwo", spin({0, 0, 0}, 0, 0, 1, 360));
    ringA.parent = 1;
    s.objects.push_back(ringA);                                                                   // 3
    // Banked 60 degrees out of the outer ring's plane before it turns, so the two rings are
    // never closer than 60 degrees to one plane.
    CurveShape straight{0, 0, 0, true};
    LwSceneObject ringB = object("Objects\\arch_ring.lwo", path({{0, 0, 1, 0, 0, 0, 60, 0.7f},
                                                                   {240, 0, 1, 0, 360, 0, 60, 0.7f, straight}}, 2));
    ringB.parent = 3;
    ringB.pivot = std::array<float, 3>{0, 1, 0};
    s.objects.push_back(ringB);                                                                   // 4
    s.objects.push_back(object("Objects\\hall_floor.lwo", stillMotion(0, 0, 0)));                 // 5
    for (int k = 0; k < 3; ++k) {                                                                  // 6..8
        float a = (90 + k * 120.0f) / kDegrees;
        s.objects.push_back(object("Objects\\glass_screen.lwo",
                                   stillMotion(kHallScreenRadius * std::cos(a), 1, kHallScreenRadius * std::sin(a),
                                               -(90 + k * 120.0f) + 90)));
    }
    // Dark between the lights, so the gem and the rings model: a warm key low from one
    // side, a cold rim from the other, the gem's own glow and the searching spot.
    s.ambientColor = rgb8(kViolet);
    s.ambientIntensity = envelope({{0.06f, 0, {}}, {0.14f, 240, {}}, {0.06f, 480, {}}});
    s.lights.push_back(distant("Key", 55, 25, kCream, 1.0));
    s.lights.push_back(distant("Rim", -125, 15, kTeal, 0.7));
    LwSceneLight gemLight = point("GemLight", stillMotion(0, 4, 0), kAmber, 1.0,
                                  envelope({{6.0f, 0, {}}, {12.0f, 240, {}}, {6.0f, 480, {}}}, 2));
    gemLight.lensFlare = true;
    gemLight.flareIntensity = 0.8;
    s.lights.push_back(gemLight);
    s.lights.push_back(spot("Searcher", orbit({0, 0, 0}, 11, 9, 9, 0, 180, 480, 60), 2, kRose,
                            envelope({{0.6f, 0, {}}, {1.2f, 15, {}}, {0.6f, 30, {}}}, 2), 30.0,
                            envelope({{18.0f, 0, {}}, {35.0f, 240, {}}, {18.0f, 480, {}}})));
    s.camera.motion = orbit({0, 0, 0}, kHallCameraRadius, 3.5f, 5.5f, 250, 200, 480, 40);
    s.camera.target = 2;
    s.camera.zoom = 3.0;
    s.backdropColor = rgb8(kIndigo);
    s.fog = {1, 14.0, 42.0, rgb8(kInk), true};
    return s;
}

// ------------------------------------------------------------------ twin scene (79.2 - 94.2 s)
// Two scenes played together: the knot alone, and the room around it. Both share the
// camera; only the knot scene's pixels get the halo, so the knot is lit to shine against
// the dimmer room. One continuous move: from high in a corner, where the room, its lamps
// and its floor show round the knot, a quarter turn down and in until the knot and its
// halo fill the frame for the cut to the blob.

// A point light's range for full strength at `distance` (the player's attenuation is
// range / (0.25 × distance²)).
double rangeFor(float distance) { return 0.25 * distance * distance; }

MotionCurve twinCamera() {
    MotionCurve m;
    for (int f = 0; f <= 450; f += 30) {
        const float u = static_cast<float>(f) / 450;
        const float ease = u * u * (3 - 2 * u);
        const float a = (-125 + 95 * ease) / kDegrees;
        const float radius = 1850 - 780 * ease;
        m.keys.push_back(motionKey(f, radius * std::cos(a), 820 - 520 * ease, radius * std::sin(a)));
    }
    return m;
}

LwScene knotScene() {
    LwScene s;
    s.lastFrame = 450;
    s.objects.push_back(null("KnotCentre", stillMotion(0, 200, 0)));                              // 1
    s.objects.push_back(object("Objects\\tube_knot.lwo", spin({0, 200, 0}, 1, 1, 0, 450)));      // 2
    LwSceneObject bands = object("Objects\\knot_bands.lwo", stillMotion(0, 0, 0));
    bands.parent = 2;
    s.objects.push_back(bands);                                                                    // 3
    s.ambientColor = rgb8(kViolet);
    s.ambientIntensity = 0.35;
    s.lights.push_back(distant("Key", -35, 35, kCream, 1.0));
    // Rose from above and behind the knot, teal from inside its loops.
    s.lights.push_back(point("Rim", stillMotion(300, 1100, 700), kRose, 1.0, rangeFor(1000)));
    s.lights.push_back(point("Inner", stillMotion(0, 200, 0), kTeal, 1.0, rangeFor(260)));
    s.camera.motion = twinCamera();
    s.camera.target = 1;
    return s;
}

LwScene roomScene() {
    LwScene s;
    s.lastFrame = 450;
    s.objects.push_back(null("KnotCentre", stillMotion(0, 200, 0)));                              // 1
    s.objects.push_back(object("Objects\\room.lwo", stillMotion(0, 0, 0)));                       // 2
    s.objects.push_back(object("Objects\\lamps.lwo", stillMotion(0, 0, 0)));                      // 3
    s.ambientColor = rgb8(kIndigo);
    s.ambientIntensity = 0.3;
    // Under the four lamp panels, bright on the floor below them and falling off to the
    // corners and the far walls.
    for (int k = 0; k < 4; ++k) {
        float x = (k % 2 ? 1 : -1) * 1000.0f, z = (k / 2 ? 1 : -1) * 1000.0f;
        s.lights.push_back(point("Lamp" + std::to_string(k + 1), stillMotion(x, 850, z), k % 2 ? kAmber : kRose, 0.8,
                                 rangeFor(1500)));
    }
    // The far end of the room sinks into the dark.
    s.backdropColor = rgb8(kInk);
    s.fog = {1, 1500.0, 4600.0, rgb8(kInk), true};
    s.camera.motion = twinCamera();
    s.camera.target = 1;
    return s;
}

// ------------------------------------------------------------------ blob backdrop (94.2 - 110.2 s)
// The blob (scaled 50 at the origin) and the fifteen beams (radius 130, 3600 tall) are
// drawn by the effect; the scene gives the stage, the stars and the camera.

LwScene blobStageScene() {
    LwScene s;
    s.lastFrame = 480;
    s.objects.push_back(null("Centre", stillMotion(0, 0, 0)));                                    // 1
    s.objects.push_back(object("Objects\\stars.lwo", spin({0, 0, 0}, 1, 0, 0, 5400)));             // 2
    s.objects.push_back(object("Objects\\blob_stage.lwo", spin({0, 0, 0}, -1, 0, 0, 1800)));       // 3
    s.ambientIntensity = 0.2;
    s.lights.push_back(distant("Key", 30, 30, kCream, 1.0));
    s.lights.push_back(point("Under", stillMotion(0, -60, 0), kTeal, 1.2, 500.0));
    // Inside the cage of beams (radius 130), so they stand behind the blob instead of
    // sweeping past the lens, and close enough that the blob fills about a third of the
    // frame. A new line every four seconds: high over the stage, low with the stage's rim
    // on the horizon, from above looking down, low again, and out for the cut.
    MotionCurve camera;
    const float keys[5][4] = {{240, 110, 70, 2.5f}, {285, 100, 12, 2.0f}, {335, 100, 95, 2.6f}, {385, 95, 22, 2.1f},
                              {430, 110, 55, 2.6f}};  // degrees round the blob, distance, height, zoom
    EnvelopeCurve zoom;
    for (int k = 0; k < 5; ++k) {
        const float a = keys[k][0] / kDegrees;
        camera.keys.push_back(motionKey(k * 120, keys[k][1] * std::cos(a), keys[k][2], keys[k][1] * std::sin(a)));
        zoom.keys.push_back({keys[k][3], k * 120, {}});
    }
    s.camera.motion = camera;
    s.camera.target = 1;
    s.camera.zoom = zoom;
    return s;
}

// ------------------------------------------------------------------ scene ten (110.2 - 126.2 s)
// A sheet that morphs from gentle waves to a tall ripple under a ringed planet, at dusk.
// The fog takes the sky's colour and closes just short of the sheet's far edge wherever the
// camera is, so the sheet melts into the sky with no edge and no horizon line; the planet
// hangs over the middle of the sheet, nearer than the fog.

LwScene sceneTen() {
    LwScene s;
    s.lastFrame = 480;
    LwSceneObject sheet = object("Objects\\wave_a.lwo", stillMotion(0, 0, 8));
    sheet.metamorph = envelope({{0.0f, 0, {}}, {0.0f, 30, {}}, {1.0f, 200, {0, 0, 0.3, false}}, {1.0f, 300, {}},
                                {0.2f, 420, {0, 0, 0, true}}, {0.0f, 480, {}}});
    sheet.morphTarget = 2;
    LwBone bone;
    bone.name = "SheetSpine";
    bone.restDirection = {0, 90, 0};
    bone.restLength = 6;
    sheet.bones.push_back(bone);
    s.objects.push_back(sheet);                                                                   // 1
    // The morph target stays out of sight far below the floor; it is only a shape.
    s.objects.push_back(object("Objects\\wave_b.lwo", stillMotion(0, -500, 8)));                  // 2
    s.objects.push_back(object("Objects\\planet.lwo", spin({2, 7.5f, 16}, 1, 0, 0, 900)));         // 3
    LwSceneObject ring = object("Objects\\planet_ring.lwo", stillMotion(0, 0, 0, 0, 62, 18));
    ring.parent = 3;
    s.objects.push_back(ring);                                                                    // 4
    // Where the camera looks: along the sheet at first, onto the peak while it stands, and
    // up towards the planet at the end.
    s.objects.push_back(null("Look", path({{0, 2, 1, 14}, {150, 0, 1.5f, 10}, {300, 0, 0.5f, 8}, {480, 3, 5, 20}})));  // 5
    s.ambientColor = rgb8(kViolet);
    s.ambientIntensity = 0.12;
    // Low warm light from the left front, a cold rim from behind that catches the crests,
    // and the planet's glow pulsing over the peak.
    s.lights.push_back(distant("Dusk", -50, 18, kRose, 1.2));
    s.lights.push_back(distant("Rim", 165, 10, kTeal, 0.8));
    s.lights.push_back(point("PlanetGlow", stillMotion(0, 12, 24), kAmber,
                             envelope({{0.5f, 0, {}}, {1.3f, 240, {}}, {0.5f, 480, {}}}), 40.0));
    // Low over the left of the sheet, rising and closing on the peak while it grows, over
    // it from the right while it stands, and back out to the planet for the white flash.
    s.camera.motion = path({{0, -9, 2.5f, -12}, {120, -5, 3.5f, -7}, {240, 3, 5, -2}, {360, 8, 8, 1}, {480, 2, 6, -11}});
    // The fog ends a unit short of the nearest point of the sheet's outline the camera can
    // see at each moment, and starts ten units before that, behind the planet.
    const float fogEnds[9] = {38, 36, 34, 34.5f, 29.5f, 27, 27.2f, 34.5f, 41.5f};
    EnvelopeCurve fogEnd, fogStart;
    for (int k = 0; k < 9; ++k) {
        fogEnd.keys.push_back({fogEnds[k], k * 60, {0, 0, 0, true}});
        fogStart.keys.push_back({fogEnds[k] - 10, k * 60, {0, 0, 0, true}});
    }
    s.camera.target = 5;
    s.camera.zoom = envelope({{3.0f, 0, {}}, {2.6f, 240, {}}, {2.8f, 360, {}}, {3.2f, 480, {}}});
    s.backdropColor = rgb8(kViolet);
    s.fog = {1, fogStart, fogEnd, rgb8(kViolet), true};
    return s;
}

// ------------------------------------------------------------------ the tunnel (150.2 - 178.2 s)
// The camera rides a dolly through a ribbed tunnel; lit satellites circle the axis.

LwScene tunnelScene() {
    LwScene s;
    s.lastFrame = 840;
    CurveShape straight{0, 0, 0, true};
    s.objects.push_back(null("Dolly", path({{0, 0, 0, -40}, {840, 0, 0, 30, 0, 0, 0, 1, straight}})));   // 1
    // The tunnel rides with the dolly, so its far end stays inside the far plane; its
    // lining scrolls past instead (TVEL).
    LwSceneObject tube = object("Objects\\tunnel.lwo", stillMotion(0, 0, 0));
    tube.parent = 1;
    s.objects.push_back(tube);                                                                   // 2
    s.objects.push_back(null("OrbitNear", spin({0, 0, -5}, 0, 0, 1, 180)));                     // 3
    s.objects.push_back(null("OrbitFar", spin({0, 0, 15}, 0, 0, -1, 240)));                     // 4
    const int hubs[4] = {3, 3, 4, 4};
    const float sides[4] = {2.6f, -2.6f, 2.3f, -2.3f};
    for (int k = 0; k < 4; ++k) {                                                                  // 5..8
        LwSceneObject sat = object("Objects\\satellite.lwo", spin({sides[k], 0, 0}, 1, 0, 0, 120, 0.8f));
        sat.parent = hubs[k];
        s.objects.push_back(sat);
    }
    // The last stretch (from about 171 s, once the dolly has passed both hubs): two more
    // rings of lit satellites wait further down the tunnel, then drift ahead of the camera
    // more slowly than it rides, so it closes in on them up to the final flash. They start
    // inside the far plane.
    const auto lateHub = [&](const char* name, float startZ, float endZ, int bankTurns) {
        return null(name, path({{0, 0, 0, startZ}, {540, 0, 0, startZ, 0, 0, 216.0f * bankTurns, 1, straight},
                                {840, 0, 0, endZ, 0, 0, 360.0f * bankTurns, 1, straight}}));
    };
    s.objects.push_back(lateHub("OrbitLast", 26, 38, 2));                                         // 9
    s.objects.push_back(lateHub("OrbitEnd", 27.5f, 52, -3));                                       // 10
    const struct {
        int hub;
        float x, y, scale;
    } late[5] = {{9, 2.1f, 0, 1.1f}, {9, -1.05f, 1.8f, 1.1f}, {9, -1.05f, -1.8f, 1.1f}, {10, 2.4f, 0.6f, 1.0f},
                 {10, -2.4f, -0.6f, 1.0f}};
    for (const auto& l : late) {                                                                   // 11..15
        LwSceneObject sat = object("Objects\\satellite.lwo", spin({l.x, l.y, 0}, 1, 1, 0, 150, l.scale));
        sat.parent = l.hub;
        s.objects.push_back(sat);
    }
    s.ambientColor = rgb8(kViolet);
    s.ambientIntensity = 0.25;
    s.lights.push_back(distant("Fill", 0, 0, kIndigo, 0.5));
    // Each satellite light rides its satellite; the flared ones shine through the glow.
    const auto satelliteLight = [&s](const char* name, int parent, std::uint32_t rgb, LwValue intensity, double range,
                                     double flare = 0) {
        LwSceneLight l = point(name, stillMotion(0, 0, 0), rgb, std::move(intensity), range);
        l.parent = parent;
        if (flare > 0) {
            l.lensFlare = true;
            l.flareIntensity = flare;
        }
        s.lights.push_back(std::move(l));
    };
    satelliteLight("SatLightA", 5, kTeal, envelope({{0.5f, 0, {}}, {1.5f, 45, {}}, {0.5f, 90, {}}}, 2), 6.0, 0.6);
    satelliteLight("SatLightB", 7, kRose, 1.2, 6.0);
    satelliteLight("SatLightC", 11, kAmber, envelope({{0.8f, 0, {}}, {1.6f, 30, {}}, {0.8f, 60, {}}}, 2), 7.0, 0.7);
    satelliteLight("SatLightD", 14, kTeal, 1.4, 7.0);
    LwSceneLight head = point("HeadLamp", stillMotion(0, 0.5f, 1), kCream, 0.8,
                              envelope({{8.0f, 0, {}}, {14.0f, 420, {}}, {8.0f, 840, {}}}));
    head.parent = 1;
    s.lights.push_back(head);
    s.camera.motion = path({{0, 0.6f, 0.3f, 0}, {120, -0.6f, -0.2f, 0, 6, 0, 8}, {240, 0.5f, 0.4f, 0, -5, 2, -6},
                            {360, -0.4f, -0.3f, 0, 4, -2, 10}, {480, 0.6f, 0.2f, 0, -6, 0, -4},
                            {600, -0.5f, 0.3f, 0, 5, 1, 6}, {720, 0.4f, -0.3f, 0, -3, -1, -8}, {840, 0, 0, 0}});
    s.camera.parent = 1;
    return s;
}

// ------------------------------------------------------------------ scene nine (181.2 s on)
// Crystal shards round a shining hub over a lit floor, in dusk fog. Played forwards from
// 0 to 26 s and rewound from 20 s to -2 s in the montage.

LwScene shardsScene() {
    LwScene s;
    s.lastFrame = 780;
    s.objects.push_back(object("Objects\\hub.lwo", spin({0, 3, 0}, 1, 0, 0, 360)));             // 1
    for (int k = 0; k < 5; ++k) {                                                                  // 2..6
        float a = k * 72.0f / kDegrees, r = 8 + k % 2 * 2.5f, y = 1 + (k % 3) * 1.5f;
        LwSceneObject shard = object("Objects\\shard.lwo",
                                     path({{0, r * std::cos(a), y - 1, r * std::sin(a), k * 40.0f, 20, -15},
                                           {390, r * std::cos(a + 0.6f), y + 1.5f, r * std::sin(a + 0.6f), k * 40.0f + 90, -10, 15},
                                           {780, r * std::cos(a + 1.2f), y - 0.5f, r * std::sin(a + 1.2f), k * 40.0f + 180, 20, -15}}));
        shard.target = 1;  // LightWave lets objects aim at the hub; the player reads past it
        s.objects.push_back(shard);
    }
    s.objects.push_back(object("Objects\\grid_floor.lwo", stillMotion(0, 0, 0)));                // 7
    s.ambientColor = rgb8(kViolet);
    s.ambientIntensity = 0.2;
    s.lights.push_back(distant("Key", -20, 40, kCream, 0.8));
    // Just above the hub, so the hub does not hide its flare.
    LwSceneLight core = point("Core", stillMotion(0, 6, 0), kAmber, 1.2, 20.0);
    core.lensFlare = true;
    core.flareIntensity = envelope({{0.6f, 0, {}}, {1.0f, 390, {}}, {0.6f, 780, {}}});
    s.lights.push_back(core);
    s.lights.push_back(spot("Beam", stillMotion(14, 18, -10), 1, kTeal, 1.0, 40.0,
                            envelope({{12.0f, 0, {}}, {30.0f, 390, {-0.5, 0, 0, false}}, {12.0f, 780, {}}})));
    // Low and close: the shards stand against the dark sky, the lit floor below them.
    s.camera.motion = orbit({0, 0, 0}, 20, 3, 6, 250, 120, 780, 60);
    s.camera.target = 1;
    s.camera.zoom = envelope({{2.6f, 0, {}}, {3.2f, 780, {}}});
    s.backdropColor = rgb8(kInk);
    s.fog = {1, 45.0, 120.0, rgb8(kInk), false};
    return s;
}

// ------------------------------------------------------------------ the relief (234.2 - 248.2 s)
// The effect raises the words on a 12 x 12 floor round the origin; the scene frames it
// from above and lights it.

LwScene reliefScene() {
    LwScene s;
    s.lastFrame = 420;
    s.objects.push_back(null("Middle", stillMotion(0, 0, -0.2f)));                             // 1
    s.objects.push_back(object("Objects\\light_posts.lwo", stillMotion(0, 0, 0)));               // 2
    s.objects.push_back(object("Objects\\sky_dome.lwo", spin({0, 0, 0}, 1, 0, 0, 3600)));          // 3
    s.ambientColor = rgb8(kIndigo);
    s.ambientIntensity = 0.3;
    s.lights.push_back(distant("Key", 20, 55, kCream, 0.85));
    s.lights.push_back(point("Warm", path({{0, -4, 4, 3}, {420, 4, 4, 3}}), kAmber, 1.0, 9.0));
    s.lights.push_back(spot("Cool", stillMotion(5, 7, -4), 1, kTeal, 0.8, 20.0, 38.0));
    // High and looking steeply down, so the words read by their outlines and the floor
    // fills the frame to its top; close enough that the 4 x 4 relief fills the middle of the
    // picture; a slow truck across the section. The camera stands on the side from which the
    // pictures' words read the right way round.
    s.camera.motion = path({{0, 1.0f, 6.2f, 3.4f}, {420, -1.0f, 6.0f, 3.4f}});
    s.camera.target = 1;
    s.camera.zoom = 3.0;
    // The ground fades into a night sky before the dome, so the top of the frame is sky,
    // not a black hole past the floor's edge.
    s.backdropColor = rgb8(kInk);
    s.fog = {1, 11.0, 26.0, rgb8(kInk), true};
    return s;
}

}  // namespace

std::vector<NamedScene> productionScenes() {
    return {
        {"scenes/scenka_5.lws", 3.0f, opening()},
        {"scenes/napisy_ms_scenka1.lws", 1.0f, captions()},
        {"scenka4c.lws", 1.0f, hall()},
        {"scenes/rura.lws", 100.0f, knotScene()},
        {"scenes/wnetrze.lws", 100.0f, roomScene()},
        {"scenes/scenka_7.lws", 45.0f, blobStageScene()},
        {"scenka_10.lws", 1.0f, sceneTen()},
        {"scenka_ba.lws", 1.2f, tunnelScene()},
        {"scenka_9.lws", 2.5f, shardsScene()},
        {"scenes/final_height.lws", 1.0f, reliefScene()},
    };
}
