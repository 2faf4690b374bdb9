#pragma once
// The one show the program plays: three parallel tracks (scene, picture, flash) under a
// single group, built once when the show starts.

#include "timeline/show.h"

class Sequence;

class Production : public Show {
public:
    Production();

    // The 3D sections, in order; the timedemo reports per section of this track.
    const Sequence& sceneTrack() const { return *sceneTrack_; }
    static const char* sceneSectionName(int index);

private:
    Sequence* sceneTrack_ = nullptr;  // owned by the group below
};
