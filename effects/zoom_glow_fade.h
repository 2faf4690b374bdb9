#pragma once
// A section dissolving into four copies of itself that spread outwards around the centre
// while the whole fades to black over the length.

#include "effects/screen_copy.h"
#include "timeline/effect.h"

#include <memory>

class Texture;

class ZoomGlowFade : public Effect {
public:
    // `wrapped` is borrowed and rendered at time + timeOffset, continuing from where its own
    // slot ended. Creates screenCopyTexture, which this effect owns: the production builds
    // exactly one, before every other user of the texture.
    ZoomGlowFade(Effect* wrapped, int timeOffset, int length);
    // Deletes the shared texture's GL object, so it must run while the context is current.
    ~ZoomGlowFade() override;
    ZoomGlowFade(const ZoomGlowFade&) = delete;
    ZoomGlowFade& operator=(const ZoomGlowFade&) = delete;

    void render(int time) override;

    // The alpha of each of the four copies: a quarter at time 0, nothing at the length.
    static float alphaAt(int time, int length);
    // Copy 0 covers the screen; copy i reaches i × time / length / 4 beyond every edge.
    static ScreenRect copyCorners(int time, int length, int copy);

    static constexpr int copies = 4;

private:
    Effect* wrapped_;
    int timeOffset_;
    int length_;
    std::unique_ptr<Texture> screenCopy_;  // published as screenCopyTexture
};
