#pragma once
// Black over the whole screen, fading out over d ms.

#include "timeline/effect.h"

class FadeFromBlack : public Effect {
public:
    explicit FadeFromBlack(float duration) : duration_(duration) {}
    void render(int time) override;

private:
    float duration_;
};
