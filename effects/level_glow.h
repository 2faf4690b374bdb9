#pragma once
// A section smeared sideways in time with the music: four copies of it, each stretched a
// little further beyond the side edges as the soundtrack gets louder.

#include "effects/screen_copy.h"
#include "timeline/effect.h"

class LevelGlow : public Effect {
public:
    // `wrapped` is borrowed and rendered at time + timeOffset.
    LevelGlow(Effect* wrapped, int timeOffset);
    void render(int time) override;

    // The stretch step for a music level: only the part above 0.2 counts, squared.
    static float stretchFor(float level);
    // Copy i reaches i × stretch beyond both side edges; top and bottom stay on the screen's.
    static ScreenRect copyCorners(float stretch, int copy);

    static constexpr int copies = 4;

private:
    Effect* wrapped_;
    int timeOffset_;
};
