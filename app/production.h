#pragma once
// The one show the program plays: three parallel tracks (scene, picture, flash) under a
// single group, built once when the show starts.

#include "timeline/show.h"

#include <memory>
#include <vector>

class Sequence;

class Production : public Show {
public:
    Production();

    // Draws a throwaway copy of the show, unseen behind the loading picture, at the first
    // moments of every section and overlay, so that the driver does its first-use work (the
    // variants of its pipeline a state needs, texture set-up) now rather than in the middle
    // of the show. The copy shares the cached textures and meshes with the show that is
    // built after it, and is gone before that show is built, so nothing the show draws is
    // changed by it.
    static void warmUpDriver();
    // The show times the warm-up draws: the first frames of every child of every track and
    // the middle of each 3D section, sorted, without repeats.
    std::vector<int> warmUpTimes() const;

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
