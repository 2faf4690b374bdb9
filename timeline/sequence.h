#pragma once
// Plays its children one after another, each for a stated duration.

#include "timeline/effect.h"

#include <memory>
#include <vector>

class Sequence : public Effect {
public:
    void add(std::unique_ptr<Effect> child, int duration);

    // A child's window is closed at its end: at t equal to the first duration the first
    // child still draws, with local time equal to its duration. Past the sum of all
    // durations the last child keeps drawing with a growing local time; t < 0 draws nothing.
    void render(int time) override;

    int count() const { return static_cast<int>(children_.size()); }
    int duration(int index) const { return durations_[static_cast<std::size_t>(index)]; }
    Effect* child(int index) const { return children_[static_cast<std::size_t>(index)].get(); }
    // Which child draws at time t, and at which local time; -1 when nothing draws.
    int childAt(int time, int* localTime) const;

private:
    std::vector<std::unique_ptr<Effect>> children_;
    std::vector<int> durations_;
};
