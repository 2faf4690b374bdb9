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
    // slot ended. Creates screenCopyTexture and publishes it: the production builds exactly
    // one, before every other user of the texture.
    ZoomGlowFade(Effect* wrapped, int timeOffset, int length);
    // Withdraws screenCopyTexture. The texture's GL object goes with its last owner, so that
    // one must go while the context is current.
    ~ZoomGlowFade() override;
    ZoomGlowFade(const ZoomGlowFade&) = delete;
    ZoomGlowFade& operator=(const ZoomGlowFade&) = delete;

    void render(int time) override;

    // The texture published as screenCopyTexture, for a user that keeps drawing with it
    // whichever of the two goes first.
    const std::shared_ptr<Texture>& screenCopy() const { return screenCopy_; }

    // The alpha of each of the four copies: a quarter at time 0, nothing at the length.
    static float alphaAt(int time, int length);
    // Copy 0 covers the screen; copy i reaches i × time / length / 4 beyond every edge.
    static ScreenRect copyCorners(int time, int length, int copy);

    static constexpr int copies = 4;

private:
    Effect* wrapped_;
    int timeOffset_;
    int length_;
    std::shared_ptr<Texture> screenCopy_;  // published as screenCopyTexture
};
