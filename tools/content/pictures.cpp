// The production's pictures: overlays, flares, the textures of effects and of object
// surfaces. All are painted in code from one palette and a handful of motifs (soft glows,
// rings, horizon gradients, DejaVu lettering).

#include "tools/content/font_renderer.h"
#include "tools/content/image_codecs.h"
#include "tools/content/palette.h"
#include "tools/content/production.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <variant>

namespace {

using namespace palette;

constexpr float kTau = 6.2831853f;

using Painted = std::variant<Canvas, IndexedImage>;

struct PictureJob {
    ShowPicture picture;
    std::function<Painted(FontRenderer&, int w, int h)> paint;
};

// ------------------------------------------------------------------ shared motifs

// Text centred on (cx, cy) with a soft glow of its own colour behind it.
void title(Canvas& c, FontRenderer& fonts, const std::string& text, FontFace face, int size, float cx, float cy,
           Color color, float glow = 0.8f, float tracking = 0.0f, bool additive = false) {
    const int pad = size / 2 + 4;
    Mask mask = fonts.renderLine(text, face, size, tracking, pad);
    int left = static_cast<int>(cx - mask.width * 0.5f), top = static_cast<int>(cy - mask.height * 0.5f);
    if (glow > 0) {
        Mask halo = mask;
        halo.blur(std::max(2, size / 6));
        c.paintMask(halo, left, top, {color.r, color.g, color.b, glow}, true);
    }
    c.paintMask(mask, left, top, color, additive);
}

// A dusk sky: ink at the top through indigo and violet to a rose-amber horizon.
void duskSky(Canvas& c, float horizon) {
    for (int y = 0; y < c.height(); ++y) {
        float t = static_cast<float>(y) / c.height() / horizon;
        Color col;
        if (t < 0.45f) col = mix(color(kInk), color(kIndigo), t / 0.45f);
        else if (t < 0.8f) col = mix(color(kIndigo), color(kViolet), (t - 0.45f) / 0.35f);
        else if (t < 1.0f) col = mix(color(kViolet), color(kRose), (t - 0.8f) / 0.2f);
        else col = mix(color(kRose), color(kInk), std::min(1.0f, (t - 1.0f) * 3.0f));
        for (int x = 0; x < c.width(); ++x) c.at(x, y) = col;
    }
}

void stars(Canvas& c, int count, std::uint32_t seed, float maxY = 1.0f) {
    for (int i = 0; i < count; ++i) {
        float x = hashUnit(seed + i * 3) * c.width(), y = hashUnit(seed + i * 3 + 1) * c.height() * maxY;
        float b = 0.3f + 0.7f * hashUnit(seed + i * 3 + 2);
        c.addGlow(x, y, 1.5f + 2.5f * b, scaled(color(kIce), b), 2.0f);
    }
}

// Horizontal scan lines that fade the lower part of a sun disc, the show's recurring emblem.
void stripedSun(Canvas& c, float cx, float cy, float r) {
    for (int y = std::max(0, static_cast<int>(cy - r)); y < std::min(c.height(), static_cast<int>(cy + r) + 1); ++y) {
        float v = (y - (cy - r)) / (2 * r);
        Color col = mix(color(kAmber), color(kRose), v);
        float gapPeriod = 14.0f - 8.0f * v;
        bool gap = v > 0.45f && std::fmod(y - cy, gapPeriod) < (v - 0.45f) * 10.0f;
        for (int x = std::max(0, static_cast<int>(cx - r)); x < std::min(c.width(), static_cast<int>(cx + r) + 1); ++x) {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0 && !gap) c.at(x, y) = mix(c.at(x, y), col, cover);
        }
    }
    c.addGlow(cx, cy, r * 2.2f, {1.0f, 0.55f, 0.45f, 0.35f}, 2.5f);
}

float smoothstep(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// ------------------------------------------------------------------ overlays

Painted loadingPicture(FontRenderer& fonts, int w, int h) {
    Canvas c(w, h);
    duskSky(c, 1.25f);
    stars(c, 90, 11, 0.6f);
    stripedSun(c, w * 0.5f, h * 0.62f, h * 0.2f);
    c.rect(0, h * 0.74f, w, h, mix(color(kInk), color(kIndigo), 0.5f));
    for (int i = 0; i < 9; ++i) {  // reflections on the water
        float y = h * (0.76f + i * 0.025f);
        c.rect(w * 0.5f - (60 - i * 5), y, w * 0.5f + (60 - i * 5), y + 2, {1.0f, 0.6f, 0.45f, 0.5f - i * 0.05f});
    }
    title(c, fonts, "QUORVEL", FontFace::SansBold, 84, w * 0.5f, h * 0.22f, color(kCream), 0.9f, 10);
    title(c, fonts, "a velmar production", FontFace::Serif, 22, w * 0.5f, h * 0.34f, color(kIce), 0.4f, 2);
    title(c, fonts, "loading", FontFace::Mono, 16, w * 0.5f, h * 0.92f, color(kAmber), 0.6f, 6);
    c.vignette(0.5f);
    return c;
}

// Clip vignettes: flashed additively into a quarter of the screen for one second, so they
// are bold and bright: a burst of light of the clip's colour fills the quarter behind a
// motif drawn in thick strokes, and every edge of the picture stays black so the quarter
// never shows its border.
Painted clipPicture(int index, FontRenderer& fonts, int w, int h) {
    Canvas c(w, h);
    const float cx = w * 0.5f, cy = h * 0.5f;
    const auto burst = [&](std::uint32_t rgb) {
        c.addGlow(cx, cy, h * 0.5f, scaled(color(rgb), 0.8f), 1.2f, static_cast<float>(w) / h);
        c.addGlow(cx, cy, h * 0.3f, scaled(color(kCream), 0.35f), 2.0f);
    };
    switch (index) {
    case 1:  // concentric ripples
        burst(kTeal);
        for (int i = 1; i <= 6; ++i) c.addRing(cx, cy, i * 16.0f, 3.2f, scaled(color(kIce), 1.1f - i * 0.1f));
        c.addGlow(cx, cy, 44, color(kCream), 1.5f);
        break;
    case 2:  // the sun emblem
        burst(kRose);
        stripedSun(c, cx, cy + 6, 80);
        break;
    case 3:  // a letter among stars
        burst(kViolet);
        stars(c, 60, 33);
        title(c, fonts, "Q", FontFace::SansBold, 170, cx, cy, color(kRose), 1.3f, 0.0f, true);
        title(c, fonts, "Q", FontFace::SansBold, 170, cx, cy, scaled(color(kCream), 0.5f), 0.0f, 0.0f, true);
        break;
    case 4:  // a bundle of waves
        burst(kViolet);
        for (int k = 0; k < 9; ++k)
            for (int x = 0; x < w; ++x) {
                float y = cy + std::sin(x * 0.03f + k * 0.5f) * (20 + k * 6) * std::sin(x * 0.0098f + 0.3f);
                c.addGlow(static_cast<float>(x), y, 5.0f, scaled(mix(color(kTeal), color(kIce), k / 8.0f), 0.45f), 1);
            }
        break;
    case 5: {  // a floor grid running to the horizon
        burst(kAmber);
        for (int i = -8; i <= 8; ++i)
            for (int y = static_cast<int>(cy); y < h; ++y) {
                float t = (y - cy) / (h - cy);
                c.addGlow(cx + i * 40 * t, static_cast<float>(y), 3.0f, scaled(color(kRose), 0.8f + 0.4f * t), 1);
            }
        for (int j = 0; j < 8; ++j) {
            float t = std::pow(j / 8.0f, 2.0f);
            c.rect(0, cy + t * (h - cy), w, cy + t * (h - cy) + 3.0f, scaled(color(kRose), 0.9f));
        }
        c.addGlow(cx, cy, 110, color(kAmber), 2.5f);
        break;
    }
    case 6:  // a flower of circles
        burst(kRose);
        for (int k = 0; k < 6; ++k) {
            float a = k * kTau / 6;
            c.addRing(cx + 36 * std::cos(a), cy + 36 * std::sin(a), 36, 3.0f, scaled(color(kAmber), 0.9f));
        }
        c.addRing(cx, cy, 74, 3.0f, color(kCream));
        break;
    default:  // the group's name
        burst(kAmber);
        title(c, fonts, "velmar", FontFace::SerifBold, 72, cx, cy, color(kAmber), 1.2f, 4);
        c.rect(cx - 110, cy + 44, cx + 110, cy + 48, color(kRose));
        break;
    }
    // Black edges: the picture is a quad cut out of the screen.
    c.forEach([&](int x, int y, const Color& p) {
        const float edge = std::min({x + 0.5f, w - x - 0.5f, y + 0.5f, h - y - 0.5f});
        return scaled(p, smoothstep(0.0f, 14.0f, edge));
    });
    return c;
}

const char* const kBeatWords[4] = {"pulse", "glow", "drift", "shine"};
const std::uint32_t kBeatColors[4] = {kTeal, kAmber, kRose, kIce};

// The mask narrowed to `factor` of its width, each new column the average of the columns it
// covers.
Mask narrowed(const Mask& mask, float factor) {
    Mask out(std::max(1, static_cast<int>(std::lround(mask.width * factor))), mask.height);
    const float step = static_cast<float>(mask.width) / out.width;
    for (int x = 0; x < out.width; ++x) {
        const float from = x * step, to = from + step;
        for (int y = 0; y < mask.height; ++y) {
            float sum = 0;
            for (int sx = static_cast<int>(from); sx < std::min(mask.width, static_cast<int>(std::ceil(to))); ++sx) {
                const float cover = std::min(to, sx + 1.0f) - std::max(from, static_cast<float>(sx));
                sum += mask.at(sx, y) * cover;
            }
            out.at(x, y) = sum / step;
        }
    }
    return out;
}

// The beat pictures are stretched sideways by the music: at the loudest kick of their
// section (a level of about 0.94) a picture is drawn about 3.2 times the screen's width. The
// word is narrow and tall at rest, then, so that it swells to wide letters on a kick and
// still stays inside the frame.
constexpr float kBeatPeakStretch = 3.2f;

Painted beatPicture(int index, FontRenderer& fonts, int w, int h) {
    Canvas c(w, h);
    Color col = color(kBeatColors[index]);
    for (int i = 0; i < 5; ++i)  // light bars behind the word
        c.rect(0, h * (0.2f + i * 0.15f), w, h * (0.2f + i * 0.15f) + 3, scaled(col, 0.15f + 0.05f * i));
    const int size = h * 2 / 5, pad = size / 2 + 4;
    const float condense = 0.5f;
    Mask mask = narrowed(fonts.renderLine(kBeatWords[index], FontFace::SansBold, size, 4, pad), condense);
    // Everything drawn, glow included, fits in the middle 1 / kBeatPeakStretch of the width.
    const int blurRadius = std::max(2, size / 10);
    const float glowReach = 2.0f * blurRadius;  // where three box passes leave little light
    const float allowed = w / kBeatPeakStretch * 0.92f, wide = mask.width - 2 * pad * condense + 2 * glowReach;
    if (wide > allowed) mask = narrowed(mask, allowed / wide);
    const int left = (w - mask.width) / 2, top = (h - mask.height) / 2;
    Mask halo = mask;
    halo.blur(blurRadius);
    c.paintMask(halo, left, top, {col.r, col.g, col.b, 1.2f}, true);
    c.paintMask(mask, left, top, col);
    return c;
}

Painted logoPicture(FontRenderer& fonts, int w, int h) {
    Canvas c(w, h);
    c.verticalGradient({color(kInk), color(kIndigo), color(kInk)});
    stripedSun(c, w * 0.5f, h * 0.42f, h * 0.16f);
    title(c, fonts, "Quorvel", FontFace::SerifBold, 96, w * 0.5f, h * 0.7f, color(kCream), 0.7f, 3);
    title(c, fonts, "by Velmar", FontFace::Serif, 30, w * 0.5f, h * 0.83f, color(kAmber), 0.5f, 4);
    c.vignette(0.6f);
    return c;
}

// A postcard: sun over the sea between two headlands.
Painted postcardPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    duskSky(c, 0.7f);
    stars(c, 50, 77, 0.4f);
    stripedSun(c, w * 0.5f, h * 0.56f, h * 0.22f);
    const float sea = h * 0.7f;
    for (int x = 0; x < w; ++x) {
        float left = sea - std::max(0.0f, 90 - x * 0.5f) - 10 * std::sin(x * 0.05f);
        float right = sea - std::max(0.0f, (x - w + 180) * 0.6f) - 8 * std::sin(x * 0.07f);
        float top = std::min(left, right);
        for (int y = static_cast<int>(top); y < static_cast<int>(sea); ++y) c.at(x, y) = color(kInk);
        for (int y = static_cast<int>(sea); y < h; ++y) {
            float t = (y - sea) / (h - sea);
            Color water = mix(color(kViolet), color(kInk), t);
            float glint = std::exp(-std::pow((x - w * 0.5f) / (40 + 80 * t), 2.0f)) *
                          (0.5f + 0.5f * std::sin(y * 1.3f + x * 0.05f));
            c.at(x, y) = mix(water, color(kAmber), glint * 0.6f * (1 - t));
        }
    }
    c.vignette(0.4f);
    return c;
}

// 2-D metaballs with contour lines, the motif of the blob section.
Painted blobPoster(FontRenderer& fonts, int w, int h) {
    Canvas c(w, h, color(kInk));
    const float balls[5][3] = {{0.35f, 0.4f, 0.13f}, {0.6f, 0.35f, 0.1f}, {0.55f, 0.62f, 0.14f}, {0.3f, 0.68f, 0.08f},
                               {0.72f, 0.55f, 0.07f}};
    c.forEach([&](int x, int y, const Color& old) {
        float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h, f = 0;
        for (const auto& b : balls) f += b[2] * b[2] / ((u - b[0]) * (u - b[0]) + (v - b[1]) * (v - b[1]) + 1e-4f);
        float inside = smoothstep(0.95f, 1.05f, f);
        float contour = std::exp(-std::pow((std::fmod(f, 0.25f) - 0.125f) * 40.0f, 2.0f)) * (f < 1 ? 0.6f : 0.0f);
        Color body = mix(color(kRose), color(kAmber), std::clamp((f - 1) * 0.3f, 0.0f, 1.0f));
        Color col = mix(old, body, inside);
        col = mix(col, color(kTeal), contour * (1 - inside));
        return col;
    });
    title(c, fonts, "liquid", FontFace::SerifBold, 54, w * 0.5f, h * 0.88f, color(kCream), 0.6f, 4);
    return c;
}

// Text with its left end (align 0), centre (0.5) or right end (1) at x, centred on cy,
// with a soft glow of its own colour.
void textAt(Canvas& c, FontRenderer& fonts, const std::string& text, FontFace face, int size, float x, float cy,
            float align, Color color, float glow, float tracking = 0.0f) {
    const int pad = size / 2 + 4;
    Mask mask = fonts.renderLine(text, face, size, tracking, pad);
    const float inkWidth = mask.width - 2.0f * pad;
    const int left = static_cast<int>(x - align * inkWidth) - pad, top = static_cast<int>(cy - mask.height * 0.5f);
    if (glow > 0) {
        Mask halo = mask;
        halo.blur(std::max(2, size / 6));
        c.paintMask(halo, left, top, {color.r, color.g, color.b, glow}, true);
    }
    c.paintMask(mask, left, top, color);
}

// The credits: painted 4:3, as the plane shows them. The plane takes each texel's
// brightness as its alpha, so black is clear and the scene beneath plays on; a soft band
// of dark grey behind the lettering dims the scene just enough to keep the text readable.
// The plane overfills the screen a little and ripples, so everything keeps clear of the edges.
Painted creditsPicture(FontRenderer& fonts, int w, int h) {
    Canvas c(w, h);
    // The band: feathered on every side so that no edge of it reads as a line.
    const float left = w * 0.17f, right = w * 0.83f, top = h * 0.05f, bottom = h * 0.83f, feather = h * 0.07f;
    c.forEach([&](int x, int y, const Color&) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float inside = smoothstep(left - feather, left + feather, px) * smoothstep(right + feather, right - feather, px) *
                             smoothstep(top - feather, top + feather, py) * smoothstep(bottom + feather, bottom - feather, py);
        const float grey = 0.32f * inside;
        return Color{grey * 0.9f, grey * 0.92f, grey, 1};
    });

    textAt(c, fonts, "Quorvel", FontFace::SerifBold, 66, w * 0.5f, h * 0.15f, 0.5f, color(kCream), 0.35f, 2);
    c.rect(w * 0.38f, h * 0.235f, w * 0.62f, h * 0.235f + 2, mix(color(kRose), color(kCream), 0.4f));
    struct Line {
        const char* role;
        const char* name;
    };
    // Capitals and names without descenders: every ink box centres on its line.
    const Line lines[] = {{"CODE", "Orrin Tal"}, {"MUSIC", "Sefa Marr"}, {"GRAPHICS", "Ilse Varn"},
                          {"3D", "Kestrel"}, {"SUPPORT", "the Velmar crew"}};
    // Roles in a light amber: a darker colour would be a fainter alpha.
    const Color role = mix(color(kAmber), color(kCream), 0.45f);
    float y = h * 0.34f;
    for (const Line& l : lines) {
        textAt(c, fonts, l.role, FontFace::MonoBold, 17, w * 0.43f, y, 1.0f, role, 0.15f, 3);
        textAt(c, fonts, l.name, FontFace::SerifBold, 27, w * 0.48f, y, 0.0f, mix(color(kIce), color(kCream), 0.3f), 0.15f, 1);
        y += h * 0.085f;
    }
    textAt(c, fonts, "velmar 1997", FontFace::Mono, 15, w * 0.5f, h * 0.775f, 0.5f, color(kCream), 0.15f, 4);
    return c;
}

// ------------------------------------------------------------------ flares (additive sprites)

Painted flarePicture(int index, FontRenderer&, int w, int h) {
    Canvas c(w, h);
    const float cx = w * 0.5f, cy = h * 0.5f, r = w * 0.5f;
    switch (index) {
    case 5:  // sits on the light: a hot core with four rays
        c.addGlow(cx, cy, r, {1.0f, 0.85f, 0.6f, 0.8f}, 3);
        c.addGlow(cx, cy, r * 0.25f, color(kCream), 1.5f);
        c.addGlow(cx, cy, r, {1.0f, 0.8f, 0.6f, 0.7f}, 8, 0.06f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float dx = std::fabs(x + 0.5f - cx), dy = std::fabs(y + 0.5f - cy);
                float ray = std::exp(-dy / 1.5f) * std::max(0.0f, 1 - dx / r) + std::exp(-dx / 1.5f) * std::max(0.0f, 1 - dy / r);
                Color& p = c.at(x, y);
                p.r += ray * 0.8f;
                p.g += ray * 0.7f;
                p.b += ray * 0.55f;
            }
        break;
    case 4:  // a thin halo ring
        c.addRing(cx, cy, r * 0.7f, r * 0.05f, {0.4f, 0.8f, 0.85f, 0.8f});
        c.addGlow(cx, cy, r * 0.7f, {0.2f, 0.3f, 0.5f, 0.3f}, 1);
        break;
    case 3:  // a soft hexagon
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
                float a = std::atan2(dy, dx), d = std::hypot(dx, dy);
                float edge = std::cos(kTau / 12) / std::cos(std::fmod(a + kTau, kTau / 6) - kTau / 12);
                float k = smoothstep(0.7f * edge, 0.6f * edge, d) * (0.3f + 0.4f * d);
                c.at(x, y) = {0.9f * k, 0.4f * k, 0.55f * k, 1};
            }
        break;
    case 2:  // a small bright ring
        c.addRing(cx, cy, r * 0.45f, r * 0.08f, {0.9f, 0.7f, 0.35f, 0.9f});
        break;
    default:  // a soft dot
        c.addGlow(cx, cy, r * 0.8f, {0.5f, 0.8f, 0.9f, 0.9f}, 2);
        break;
    }
    return c;
}

// ------------------------------------------------------------------ effect textures

// The relief's floor and the relief itself: polished dark stone in two close tones, with
// thin grout. Quiet on purpose: the raised words take the floor's pattern with them, so
// they read only by their shading, which a loud checker would break up.
Painted checkerPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        bool light = ((x * 2 / w) + (y * 2 / h)) % 2 == 0;
        float n = tileFbm(x * 8.0f / w, y * 8.0f / h, 8, 4, 5);
        Color base = light ? mix(color(kIndigo), color(kViolet), 0.75f) : mix(color(kIndigo), color(kViolet), 0.45f);
        Color col = scaled(base, 0.9f + 0.25f * n);
        int ex = std::min(x % (w / 2), w / 2 - 1 - x % (w / 2)), ey = std::min(y % (h / 2), h / 2 - 1 - y % (h / 2));
        if (std::min(ex, ey) < 1) col = mix(col, color(kAmber), 0.35f);  // grout between the squares
        return col;
    });
    return c;
}

Painted detailPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        float n = tileFbm(x * 16.0f / w, y * 16.0f / h, 16, 4, 21);
        float pits = tileNoise(x * 32.0f / w, y * 32.0f / h, 32, 99);
        float v = std::clamp(0.35f + 0.5f * n - 0.25f * smoothstep(0.75f, 0.9f, pits), 0.0f, 1.0f);
        return Color{v, v, v, 1};
    });
    return c;
}

Painted marblePicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
        float n = tileFbm(u * 4, v * 4, 4, 5, 97);
        float band = 0.5f + 0.5f * std::sin((u + v) * kTau * 2 + n * 6);
        Color col = band < 0.5f ? mix(color(kViolet), color(kRose), band * 2) : mix(color(kRose), color(kAmber), band * 2 - 1);
        return scaled(col, 0.8f + 0.3f * n);
    });
    return c;
}

// White capitals on black for the relief: the red channel becomes height. Capitals keep
// their shapes at the relief's coarse sampling (every fifth pixel), where lower case runs
// together. The strokes are fattened and given shoulders about two samples wide: each
// letter has a flat top and sides steep enough to draw its outline from above, yet no
// steeper than the floor's texture can follow.
Painted wordPicture(const char* word, FontRenderer& fonts, int w, int h) {
    Canvas c(w, h);
    // As large as the picture holds, leaving room for the shoulders.
    int size = static_cast<int>(h * 0.6f);
    Mask mask = fonts.renderLine(word, FontFace::SansBold, size, 6, 24);
    if (mask.width > w * 0.96f) {
        size = static_cast<int>(size * w * 0.96f / mask.width);
        mask = fonts.renderLine(word, FontFace::SansBold, size, 6, 24);
    }
    mask.blur(2);
    for (float& v : mask.values) v = smoothstep(0.2f, 0.45f, v);
    mask.blur(5);
    int left = (w - mask.width) / 2, top = (h - mask.height) / 2;
    c.paintMask(mask, left, top, {1, 1, 1, 1}, true);
    c.forEach([](int, int, const Color& p) {
        float v = std::min(1.0f, p.r);
        return Color{v, v * 0.95f, v * 0.9f, 1};
    });
    // The relief lays the picture's rows along +z and its columns along +x, and its camera
    // looks along +z from the side of the first row: stored turned half round, the word
    // stands the right way up and reads left to right on the floor.
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) std::swap(c.at(x, y), c.at(w - 1 - x, h - 1 - y));
    return c;
}

Painted sphereMapPicture(FontRenderer&, int w, int h) {
    // A sphere map is the environment seen in a mirror ball: the dusk sky wraps around the
    // disc, horizon low, with a bright window of light near the top left.
    Canvas c(w, h, color(kInk));
    c.forEach([&](int x, int y, const Color&) {
        float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
        float d = std::hypot(dx, dy);
        float elevation = -dy;  // up in the picture is up in the world
        Color sky = elevation > 0 ? mix(color(kRose), color(kIndigo), std::min(1.0f, elevation * 1.4f))
                                  : mix(color(kAmber), color(kInk), std::min(1.0f, -elevation * 1.8f));
        sky = scaled(sky, 0.6f + 0.4f * (1 - d * d));
        return d > 1 ? color(kInk) : sky;
    });
    c.addGlow(w * 0.33f, h * 0.3f, w * 0.18f, color(kCream), 2.5f);
    c.addGlow(w * 0.7f, h * 0.62f, w * 0.1f, color(kTeal), 2);
    return c;
}

// The blob's sphere map: liquid lit from its edges. Smooth everywhere (the blob's facets
// show wherever the map changes fast), teal and violet face-on, warming to rose and amber
// towards the rim, one soft window of light high on the left. Mid-toned: dark, the white
// streaks rising from every edge draw the mesh as a wireframe over it; light, they burn
// it out, since the blob is drawn with the map alone and the streaks add on top.
Painted blobSphereMapPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h, color(kInk));
    c.forEach([&](int x, int y, const Color&) {
        const float dx = (x + 0.5f) / w * 2 - 1, dy = (y + 0.5f) / h * 2 - 1;
        const float d = std::min(1.0f, std::hypot(dx, dy));
        const float below = smoothstep(-0.6f, 0.9f, dy);
        Color col = mix(mix(color(kTeal), color(kViolet), 0.5f), mix(color(kViolet), color(kRose), 0.3f), below);
        col = mix(col, mix(color(kRose), color(kAmber), below), 0.85f * smoothstep(0.5f, 1.0f, d));
        const float window = std::exp(-(std::pow(dx + 0.38f, 2.0f) + std::pow(dy + 0.42f, 2.0f)) / 0.05f);
        return mix(col, color(kIce), 0.7f * window);
    });
    return c;
}

Painted laserPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        float s = std::fabs((x + 0.5f) / w * 2 - 1), t = (y + 0.5f) / h;
        float across = std::exp(-s * s * 18) + 0.6f * std::exp(-s * s * 120);
        float along = std::sin(t * 3.14159f);
        float k = across * (0.35f + 0.65f * along);
        return Color{0.45f * k + 0.6f * std::exp(-s * s * 200) * along, 0.85f * k, 0.95f * k, 1};
    });
    return c;
}

// The gap between the nearest and the second-nearest of one jittered point per cell, on a
// torus of cells × cells (x and y in cells): 0 on the borders between cells.
float tileCellGap(float x, float y, int cells, std::uint32_t seed) {
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    float nearest = 1e9f, second = 1e9f;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int gx = cx + dx, gy = cy + dy;
            const std::uint32_t cell = static_cast<std::uint32_t>(((gx % cells) + cells) % cells) * 7919u +
                                       static_cast<std::uint32_t>(((gy % cells) + cells) % cells) * 104729u + seed;
            const float px = gx + 0.15f + 0.7f * hashUnit(cell * 2u), py = gy + 0.15f + 0.7f * hashUnit(cell * 2u + 1u);
            const float d = std::hypot(x - px, y - py);
            if (d < nearest) {
                second = nearest;
                nearest = d;
            } else if (d < second) {
                second = d;
            }
        }
    return second - nearest;
}

// Water seen from below: two nets of caustic light, warped and crossing, over deep indigo
// and violet, with the striped sun wavering through the surface in the middle. The water
// layers stretch the picture once over the screen and ripple it, so it fades to the deep
// water colour toward its borders: an edge folded into view never reads as a line. The
// swirl wraps the same picture round its whirlpools many times, where the faded borders
// become dark rings and spokes drawn into each whirlpool.
Painted swirlPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    const Color deep = mix(color(kInk), color(kIndigo), 0.55f);
    c.forEach([&](int x, int y, const Color&) {
        const float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
        const float depth = tileFbm(u * 3, v * 3, 3, 4, 311);
        const float warpX = tileFbm(u * 4, v * 4, 4, 3, 312) - 0.5f, warpY = tileFbm(u * 4, v * 4, 4, 3, 313) - 0.5f;
        const float wide = tileCellGap(u * 5 + warpX * 1.4f, v * 5 + warpY * 1.4f, 5, 314);
        const float fine = tileCellGap(u * 9 - warpY * 2.0f, v * 9 + warpX * 2.0f, 9, 315);
        const float lineWide = std::pow(1 - smoothstep(0.0f, 0.22f, wide), 2.5f);
        const float lineFine = std::pow(1 - smoothstep(0.0f, 0.16f, fine), 3.0f) * 0.55f;
        const float light = std::clamp(lineWide + lineFine, 0.0f, 1.4f);
        Color base = mix(color(kInk), color(kIndigo), 0.5f + 0.5f * depth);
        base = mix(base, color(kViolet), smoothstep(0.4f, 0.75f, depth) * 0.85f);

        // The sun above the surface, its disc bent by the same warp as the light nets; the
        // layers stretch the square picture to 4:3, so it is painted narrow to show round.
        const float sx = (u - 0.5f + warpX * 0.03f) * 4.0f / 3.0f, sy = v - 0.5f + warpY * 0.03f;
        const float d = std::hypot(sx, sy), radius = 0.1f;
        const float disc = smoothstep(radius + 0.006f, radius - 0.006f, d);
        const float stripe = sy > 0.0f && std::fmod(sy * 70.0f, 1.0f) < sy / radius * 0.8f ? 1.0f : 0.0f;
        const Color sun = mix(color(kCream), mix(color(kAmber), color(kRose), std::clamp(sy / radius + 0.3f, 0.0f, 1.0f)),
                              smoothstep(-radius, radius * 0.2f, sy));
        const float halo = std::pow(std::max(0.0f, 1 - d / (radius * 3.2f)), 2.2f);
        base = mix(base, mix(color(kRose), color(kAmber), 0.4f), halo * 0.75f);
        base = mix(base, sun, disc * (1 - stripe * 0.85f));

        Color col = mix(base, color(kTeal), std::min(1.0f, light) * 0.85f * (1 - disc * 0.6f));
        col = mix(col, color(kIce), smoothstep(0.6f, 1.2f, light) * 0.7f);
        col = mix(col, color(kCream), smoothstep(1.0f, 1.4f, light) * 0.6f);
        const float border = smoothstep(0.0f, 0.3f, std::min(u, 1 - u)) * smoothstep(0.0f, 0.3f, std::min(v, 1 - v));
        return mix(deep, col, border);
    });
    return c;
}

// ------------------------------------------------------------------ object surface textures

Painted panelPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        float n = tileFbm(x * 8.0f / w, y * 8.0f / h, 8, 3, 401);
        Color base = scaled(mix(color(kIndigo), color(kViolet), 0.4f), 0.9f + 0.3f * n);
        bool seam = x % (w / 4) < 2 || y % (h / 4) < 2;
        bool rivet = (x % (w / 4) - 8) * (x % (w / 4) - 8) + (y % (h / 4) - 8) * (y % (h / 4) - 8) < 6;
        if (seam) base = scaled(base, 0.5f);
        if (rivet) base = color(kCream);
        return base;
    });
    return c;
}

Painted stripesPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    const std::uint32_t bands[5] = {kRose, kAmber, kCream, kTeal, kViolet};
    c.forEach([&](int x, int, const Color&) { return color(bands[(x * 5 / w) % 5]); });
    return c;
}

Painted captionPicture(const char* text, FontFace face, FontRenderer& fonts, int w, int h) {
    Canvas c(w, h);
    title(c, fonts, text, face, static_cast<int>(h * 0.55f), w * 0.5f, h * 0.5f, color(kCream), 1.0f, 4);
    c.rect(w * 0.2f, h * 0.86f, w * 0.8f, h * 0.86f + 2, color(kRose));
    return c;
}

Painted wallTilesPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        int row = y / (h / 4);
        int shifted = x + (row % 2) * (w / 8);
        bool grout = (y % (h / 4)) < 2 || (shifted % (w / 4)) < 2;
        float n = tileFbm(x * 4.0f / w, y * 4.0f / h, 4, 3, 501 + row);
        Color tile = mix(color(kIndigo), color(kTeal), 0.25f + 0.2f * n);
        return grout ? color(kInk) : tile;
    });
    return c;
}

Painted glassPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h, Color{0, 0, 0, 0});
    c.forEach([&](int x, int y, const Color&) {
        float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
        bool frame = u < 0.06f || u > 0.94f || v < 0.06f || v > 0.94f || std::fabs(u - 0.5f) < 0.02f;
        Color col = frame ? color(kCream) : mix(color(kTeal), color(kIce), v);
        col.a = frame ? 1.0f : 0.35f;
        return col;
    });
    return c;
}

IndexedImage mosaicPicture(int w, int h, int firstIndex, std::uint32_t seed) {
    IndexedImage image{w, h, {}, {}};
    const std::uint32_t colors[8] = {kInk, kIndigo, kViolet, kRose, kAmber, kCream, kTeal, kIce};
    image.palette.assign(static_cast<std::size_t>(firstIndex), {0, 0, 0});
    for (std::uint32_t col : colors) image.palette.push_back(bytes(col));
    const int cell = 16;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int cx = x / cell, cy = y / cell;
            bool grout = x % cell == 0 || y % cell == 0;
            int pick = static_cast<int>(hash32(static_cast<std::uint32_t>(cx * 131 + cy * 7919) ^ seed) % 6) + 1;
            // a diamond of warm tiles in the middle of every 4 x 4 block
            int bx = cx % 4, by = cy % 4;
            if ((bx == 1 || bx == 2) && (by == 1 || by == 2)) pick = 3 + (bx + by) % 2;
            image.indices.push_back(static_cast<std::uint8_t>(firstIndex + (grout ? 0 : pick)));
        }
    return image;
}

Painted grilleMask(FontRenderer&, int w, int h) {
    // Transparency map: white is see-through (the player inverts the mask brightness),
    // black solid — a grille of round holes.
    Canvas c(w, h);
    const int cell = w / 8;
    c.forEach([&](int x, int y, const Color&) {
        float dx = (x % cell) - cell * 0.5f + 0.5f, dy = (y % cell) - cell * 0.5f + 0.5f;
        float hole = smoothstep(cell * 0.36f, cell * 0.3f, std::hypot(dx, dy));
        return Color{hole, hole, hole, 1};
    });
    return c;
}

Painted glowBandsGrey(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int, int y, const Color&) {
        float v = std::pow(0.5f + 0.5f * std::cos(y * kTau * 6 / h), 8.0f);
        float q = std::floor(v * 6) / 6;  // stepped, so runs compress well
        return Color{q, q, q, 1};
    });
    return c;
}

Painted particlePicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.addGlow(w * 0.5f, h * 0.5f, w * 0.5f, color(kIce), 2.5f);
    c.addGlow(w * 0.5f, h * 0.5f, w * 0.15f, color(kCream), 1.5f);
    return c;
}

Painted skyBandPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    duskSky(c, 0.85f);
    stars(c, 120, 601, 0.6f);
    for (int x = 0; x < w; ++x) {  // a tileable mountain line around the full circle
        float ridge = h * (0.72f - 0.08f * tileFbm(x * 8.0f / w, 0.5f, 8, 3, 603));
        for (int y = static_cast<int>(ridge); y < h; ++y) c.at(x, y) = color(kInk);
    }
    return c;
}

Painted planetPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
        float n = tileFbm(u * 8, v * 4, 8, 4, 701);
        float band = 0.5f + 0.5f * std::sin(v * 22 + n * 5);
        Color col = mix(color(kAmber), color(kRose), band);
        return mix(col, color(kCream), std::pow(n, 3.0f) * 0.8f);
    });
    return c;
}

Painted rippleBump(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        float v = 0.5f + 0.25f * std::sin(x * kTau * 8 / w) * std::sin(y * kTau * 8 / h) +
                  0.25f * tileFbm(x * 8.0f / w, y * 8.0f / h, 8, 3, 801);
        return Color{v, v, v, 1};
    });
    return c;
}

Painted crystalPicture(FontRenderer&, int w, int h) {
    Canvas c(w, h);
    c.forEach([&](int x, int y, const Color&) {
        float u = static_cast<float>(x) / w, v = static_cast<float>(y) / h;
        float facet = std::fabs(std::sin((u * 3 + v * 2) * kTau)) * std::fabs(std::sin((u * 2 - v * 3) * kTau));
        return mix(color(kViolet), color(kIce), std::pow(facet, 0.6f));
    });
    return c;
}

// The table of every picture: archive path, size, encoding and painter. Sizes are chosen
// to include squares and oblongs, powers of two and not.
std::vector<PictureJob> pictureJobs() {
    using F = PictureFormat;
    std::vector<PictureJob> jobs = {
        {{"textures/Loading.jpg", 640, 480, F::Jpeg}, loadingPicture},
        {{"ZDQ_velmar_logo1.jpg", 640, 480, F::Jpeg}, logoPicture},
        {{"babe.jpg", 400, 300, F::Jpeg}, postcardPicture},
        {{"ZDQ_for_bloby_512.jpg", 512, 512, F::Jpeg}, blobPoster},
        {{"ZDQ_Quorvel_credits.jpg", 640, 480, F::Jpeg}, creditsPicture},
        {{"textures/szachownica.jpg", 128, 128, F::Jpeg}, checkerPicture},
        {{"textures/detail.jpg", 256, 256, F::JpegGrey}, detailPicture},
        {{"textures/30-09-97.jpg", 256, 256, F::Jpeg}, marblePicture},
        {{"textures/we.jpg", 256, 256, F::Jpeg}, [](FontRenderer& f, int w, int h) { return wordPicture("WE", f, w, h); }},
        {{"textures/love.jpg", 256, 256, F::Jpeg}, [](FontRenderer& f, int w, int h) { return wordPicture("LOVE", f, w, h); }},
        {{"textures/you.jpg", 256, 256, F::Jpeg}, [](FontRenderer& f, int w, int h) { return wordPicture("YOU", f, w, h); }},
        {{"textures/bloby.jpg", 256, 256, F::Jpeg}, blobSphereMapPicture},
        {{"textures/laser.jpg", 48, 256, F::Jpeg}, laserPicture},
        {{"textures/bloby_srodek2.jpg", 512, 512, F::Jpeg}, swirlPicture},
        // surfaces of the objects
        {{"textures/panel.jpg", 256, 256, F::Jpeg}, panelPicture},
        {{"textures/chrome.jpg", 128, 128, F::Jpeg}, sphereMapPicture},
        {{"textures/stripes.png", 200, 100, F::Png}, stripesPicture},
        {{"textures/cap_velmar.png", 512, 128, F::Png},
         [](FontRenderer& f, int w, int h) { return captionPicture("velmar", FontFace::SerifBold, f, w, h); }},
        {{"textures/cap_presents.png", 512, 128, F::Png},
         [](FontRenderer& f, int w, int h) { return captionPicture("presents", FontFace::Serif, f, w, h); }},
        {{"textures/cap_quorvel.png", 512, 128, F::PngRgba},
         [](FontRenderer& f, int w, int h) { return captionPicture("QUORVEL", FontFace::SansBold, f, w, h); }},
        {{"textures/wall_tiles.tga", 256, 128, F::TgaTrueColor}, wallTilesPicture},
        {{"textures/glass.tga", 96, 96, F::TgaTrueColorRle}, glassPicture},
        {{"textures/mosaic.tga", 128, 128, F::TgaMapped}, [](FontRenderer&, int w, int h) -> Painted { return mosaicPicture(w, h, 2, 1); }},
        {{"textures/mosaic_rle.tga", 160, 96, F::TgaMappedRle}, [](FontRenderer&, int w, int h) -> Painted { return mosaicPicture(w, h, 0, 2); }},
        {{"textures/grille.tga", 128, 128, F::TgaGrey}, grilleMask},
        {{"textures/glowbands.tga", 64, 128, F::TgaGreyRle}, glowBandsGrey},
        {{"textures/spark.jpg", 64, 64, F::Jpeg}, particlePicture},
        {{"textures/skyband.jpg", 512, 128, F::Jpeg}, skyBandPicture},
        {{"textures/planet.jpg", 256, 128, F::Jpeg}, planetPicture},
        {{"textures/ripple.jpg", 128, 128, F::Jpeg}, rippleBump},
        {{"textures/crystal.jpg", 128, 128, F::Jpeg}, crystalPicture},
    };
    for (int i = 1; i <= 7; ++i)
        jobs.push_back({{"clip" + std::to_string(i) + ".jpg", 320, 240, F::Jpeg},
                        [i](FontRenderer& f, int w, int h) { return clipPicture(i, f, w, h); }});
    for (int i = 0; i < 4; ++i)
        jobs.push_back({{"beat" + std::to_string(i) + ".jpg", 512, 384, F::Jpeg},
                        [i](FontRenderer& f, int w, int h) { return beatPicture(i, f, w, h); }});
    for (int i = 1; i <= 5; ++i)
        jobs.push_back({{"flares/flare0" + std::to_string(i) + ".jpg", 128, 128, F::Jpeg},
                        [i](FontRenderer& f, int w, int h) { return flarePicture(i, f, w, h); }});
    return jobs;
}

Bytes encodePicture(const ShowPicture& picture, const Painted& painted) {
    if (const IndexedImage* indexed = std::get_if<IndexedImage>(&painted)) {
        if (picture.format == PictureFormat::TgaMapped) return encodeTga(*indexed, {false, false, "", false, 2});
        if (picture.format == PictureFormat::TgaMappedRle) return encodeTga(*indexed, {true, true, "", true, 0});
        throw std::logic_error("a palette picture must be stored as colour-mapped TGA: " + picture.path);
    }
    const Canvas& c = std::get<Canvas>(painted);
    if (c.width() != picture.width || c.height() != picture.height) throw std::logic_error("painted size differs: " + picture.path);
    switch (picture.format) {
    case PictureFormat::Jpeg: return encodeJpeg(c.toRgb8(), 90);
    case PictureFormat::JpegGrey: return encodeJpeg(c.toGray8(), 90);
    case PictureFormat::Png: return encodePng(c.toRgb8());
    case PictureFormat::PngRgba: return encodePng(c.toRgba8());
    case PictureFormat::TgaTrueColor: return encodeTga(c.toRgb8(), {false, false, "", false, 0});
    case PictureFormat::TgaTrueColorRle: return encodeTga(c.toRgba8(), {true, true, "Quorvel glass", true, 0});
    case PictureFormat::TgaGrey: return encodeTga(c.toGray8(), {false, true, "", false, 0});
    case PictureFormat::TgaGreyRle: return encodeTga(c.toGray8(), {true, false, "", false, 0});
    default: throw std::logic_error("a colour-mapped TGA needs a palette picture: " + picture.path);
    }
}

}  // namespace

std::vector<ShowPicture> productionPictures() {
    std::vector<ShowPicture> pictures;
    for (const PictureJob& job : pictureJobs()) pictures.push_back(job.picture);
    return pictures;
}

ContentPack buildPictures() {
    FontRenderer fonts;
    ContentPack pack;
    for (const PictureJob& job : pictureJobs())
        pack.add(job.picture.path, encodePicture(job.picture, job.paint(fonts, job.picture.width, job.picture.height)));
    return pack;
}
