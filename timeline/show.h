#pragma once
// The root of the effect tree: clears the screen, plays as a sequence, counts frames and
// can report the average frame rate when it is destroyed.

#include "timeline/sequence.h"

class Show : public Sequence {
public:
    ~Show() override;
    void render(int time) override;

    // The show goes on from `time` without playing what lies between: a start later than 0,
    // a seek, the loop's return. The report adds up the time of each stretch played.
    void jumpTo(int time);
    // While the viewer holds the show, a frame drawn again (after a seek, for a screenshot)
    // shows a moment nobody watched play: the report counts neither it nor its time.
    void hold(bool held) { held_ = held; }

    int frames() const { return frames_; }
    int lastTime() const { return lastTime_; }
    // The show time played up to the last counted frame, without the jumps.
    int playedTime() const { return played_ + lastTime_ - stretchStart_; }

    // frames × 1000 / played time, truncated; 0 when no time has passed.
    static int averageFps(int frames, int playedTime);

private:
    int frames_ = 0;
    int lastTime_ = 0;
    int stretchStart_ = 0;  // the time the stretch of the last frame began at
    int played_ = 0;        // the time of the stretches before it
    bool held_ = false;
};
