#pragma once
// Fills a gap on a track: draws nothing.

#include "timeline/effect.h"

class Pause : public Effect {
public:
    void render(int) override {}
};
