#pragma once
// The one show the program plays: three parallel tracks (scene, picture, flash) under a
// single group, built once when the show starts.

#include "timeline/show.h"

#include <memory>
#include <vector>

class RewindMontage;
class Scene;
class Sequence;

class Production : public Show {
public:
    Production();

    // The show as the program plays it: built (its shared meshes moved to the fast vertex
    // memory as they load), then the driver warmed up with it.
    static std::unique_ptr<Production> buildAndWarmUp();

    // Draws the show's own effects, unseen in a corner of the back buffer behind the loading
    // picture, at the first moments of every section and overlay, so that the driver does its
    // first-use work (the variants of its pipeline a state needs, texture set-up) now rather
    // than in the middle of the show. What the effects carry from one frame to the next is
    // put back as construction left it, so the show draws what it would have drawn without.
    // Counts no frame.
    void warmUpDriver();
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
    // Every scene whose items the warm-up moves and puts back (the twin scene's pair keeps
    // nothing from frame to frame: it draws no flares and reads no item before updating it).
    std::vector<Scene*> scenes_;
    // Drawn only once by the warm-up: its trail depends on the frames before.
    RewindMontage* montage_ = nullptr;
};
