#pragma once
// A picture that fades in until 2000 ms before d, stays until d, then fades out over 3000 ms.
// It keeps drawing (invisibly) after that.

#include "timeline/effect.h"

class Texture;

class LogoFade : public Effect {
public:
    LogoFade(const char* fileName, float duration, float x0, float y0, float x1, float y1);
    void render(int time) override;

    // The logo's opacity at local time t; negative after the fade-out (GL clamps it).
    static float alphaAt(float t, float duration);

private:
    float duration_;
    Texture* picture_;  // the texture cache's
    float x0_, y0_, x1_, y1_;
};
