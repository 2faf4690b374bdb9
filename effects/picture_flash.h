#pragma once
// A picture added onto a screen rectangle, brightening to full at half its duration and
// fading out again.

#include "timeline/effect.h"

class Texture;

class PictureFlash : public Effect {
public:
    PictureFlash(const char* fileName, float duration, float x0, float y0, float x1, float y1);
    void render(int time) override;

private:
    float duration_;
    Texture* picture_;  // the texture cache's
    float x0_, y0_, x1_, y1_;
};
