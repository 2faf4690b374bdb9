#pragma once
// A full-screen picture added over the frame with the flash's rise and fall, stretched
// sideways beyond both screen edges while the music is loud.

#include "timeline/effect.h"

class Texture;

class BeatPicture : public Effect {
public:
    BeatPicture(const char* fileName, float duration);
    void render(int time) override;

    // How far the picture reaches beyond each side edge, in screen widths, for a music level.
    static float stretchFor(float level);

private:
    float duration_;
    Texture* picture_;  // the texture cache's
};
