#pragma once
// A white rectangle that brightens to opaque at half its duration and fades out again.

#include "timeline/effect.h"

class WhiteFlash : public Effect {
public:
    WhiteFlash(float duration, float x0, float y0, float x1, float y1)
        : duration_(duration), x0_(x0), y0_(y0), x1_(x1), y1_(y1) {}
    void render(int time) override;

private:
    float duration_;
    float x0_, y0_, x1_, y1_;
};
