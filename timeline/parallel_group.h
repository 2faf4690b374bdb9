#pragma once
// Draws all its children at the same time, in insertion order.

#include "timeline/effect.h"

#include <memory>
#include <vector>

class ParallelGroup : public Effect {
public:
    void add(std::unique_ptr<Effect> child);
    // Every child gets the same time, negative times included.
    void render(int time) override;

    int count() const { return static_cast<int>(children_.size()); }
    Effect* child(int index) const { return children_[static_cast<std::size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<Effect>> children_;
};
