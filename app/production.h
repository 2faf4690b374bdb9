#pragma once
// The one show the program plays: three parallel tracks (scene, picture, flash) under a
// single group, built once when the show starts.

#include "timeline/show.h"

#include <memory>

class Sequence;

class Production : public Show {
public:
    Production();

    // The 3D sections, in order; the timedemo reports per section of this track.
    const Sequence& sceneTrack() const { return *sceneTrack_; }
    // Pulsing pictures and the credits, drawn over the scenes.
    const Sequence& pictureTrack() const { return *pictureTrack_; }
    // Flashes, picture clips, beat pictures and the logo, over everything.
    const Sequence& flashTrack() const { return *flashTrack_; }
    static const char* sceneSectionName(int index);

private:
    // Borrowed by the scene track's glow, owned here and freed with the production.
    std::unique_ptr<Effect> tunnel_;
    // Owned by the group below.
    Sequence* sceneTrack_ = nullptr;
    Sequence* pictureTrack_ = nullptr;
    Sequence* flashTrack_ = nullptr;
};
