#pragma once
// The root of the effect tree: clears the screen, plays as a sequence, counts frames and
// can report the average frame rate when it is destroyed.

#include "timeline/sequence.h"

class Show : public Sequence {
public:
    ~Show() override;
    void render(int time) override;

    int frames() const { return frames_; }
    int lastTime() const { return lastTime_; }

    // frames × 1000 / last time, truncated; 0 when no time has passed.
    static int averageFps(int frames, int lastTime);

private:
    int frames_ = 0;
    int lastTime_ = 0;
};
