#pragma once
// A full-screen picture whose opacity follows a sine wave: sin(6.28 / period × t) ×
// amplitude + offset. Values above 1 or below 0 are clamped by GL, so a negative offset
// hides the picture for part of each period.

#include "timeline/effect.h"

class Texture;

class PulsePicture : public Effect {
public:
    PulsePicture(const char* fileName, float period, float offset, float amplitude);
    void render(int time) override;

    float alphaAt(int time) const;

private:
    Texture* picture_;  // the texture cache's
    float period_;
    float offset_;
    float amplitude_;
};
