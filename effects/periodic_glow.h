#pragma once
// A section with a regular pulse of horizontal smear: it plays plainly for a while, then
// for the glow time two copies of it are pulled apart sideways and back together.

#include "effects/screen_copy.h"
#include "timeline/effect.h"

class PeriodicGlow : public Effect {
public:
    // `wrapped` is borrowed and rendered at the wrapper's own time. Each period is
    // plainTime ms drawn directly, then glowTime ms of glow whose stretch rises from 0 to
    // amplitude at its middle and falls back.
    PeriodicGlow(Effect* wrapped, int plainTime, int glowTime, float amplitude);
    void render(int time) override;

    struct Phase {
        bool plain;     // draw the wrapped effect directly
        float stretch;  // otherwise: how far the copies reach beyond the side edges
        bool operator==(const Phase&) const = default;
    };
    static Phase phaseAt(int time, int plainTime, int glowTime, float amplitude);
    // Copy 0 reaches `stretch` beyond the right edge, copy 1 beyond the left edge.
    static ScreenRect copyCorners(float stretch, int copy);

    static constexpr int copies = 2;

private:
    Effect* wrapped_;
    int plainTime_;
    int glowTime_;
    float amplitude_;
};
