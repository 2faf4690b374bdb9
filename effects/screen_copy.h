#pragma once
// The screen copy the glow effects draw through: the wrapped effect is rendered into the
// lower-left 512-pixel-wide corner of the frame, copied into one shared 512 × 512 texture,
// the screen is cleared, and copies of the texture are added back over the whole screen.

#include <memory>

class Effect;
class Texture;

// Borrowed by the glows for the frame they draw: the production's ZoomGlowFade owns it and
// is built before any other user. Null while no ZoomGlowFade exists. Whoever draws with it
// across frames and may outlive the glow shares ZoomGlowFade::screenCopy() instead.
extern Texture* screenCopyTexture;

constexpr int screenCopyEdge = 512;

// Deletes the texture's GL object along with the texture, so the last owner of a screen copy
// frees it; that owner goes while the context is current.
struct ReleasingDelete {
    void operator()(Texture* texture) const;
};
using ScreenCopy = std::unique_ptr<Texture, ReleasingDelete>;

// A 512 × 512 RGBA render target with every texel zero. Load time only.
ScreenCopy createScreenCopyTexture();

// Lines of the capture viewport: the whole 480-line screen, else 512 (every other mode is
// taller than the texture).
int screenCopyHeight(int screenHeight);
// The texture coordinate of the capture's top line, so the copy maps the captured lines
// and nothing else over the screen.
float screenCopyTop(int screenHeight);

// A rectangle in the viewport fractions of drawScreenQuad: (0, 0) top left, (1, 1) bottom right.
struct ScreenRect {
    float x0, y0, x1, y1;
    bool operator==(const ScreenRect&) const = default;
};

// Renders `wrapped` at `time` into the 512-wide corner with colour, depth and stencil
// cleared first, copies the corner into screenCopyTexture, then restores the
// screenWidth × screenHeight viewport and clears all three buffers again.
void captureScreenCopy(Effect& wrapped, int time);

// Adds one upright copy of the capture over `corners` in the current colour, weighted by
// its alpha (GL_SRC_ALPHA, GL_ONE).
void drawScreenCopy(const ScreenRect& corners);

// Adds `count` copies, each over its corners and weighted by `alpha`, leaving the current
// colour white with that alpha. Where every copy covers the whole screen and the sum cannot
// saturate, the copies are averaged in one multitextured pass (coinciding copies sampled
// once) and added once with weight count × alpha (the screen has no alpha channel, so each
// copy's own alpha is 1 either way); otherwise one pass per copy.
void drawScreenCopies(const ScreenRect* corners, int count, float alpha);
