/*
 * Owns its children and renders them in turn, skipping null ones.
 */
#include "timeline/parallel_group.h"

void ParallelGroup::add(std::unique_ptr<Effect> child) { children_.push_back(std::move(child)); }

void ParallelGroup::render(int time) {
    for (auto& child : children_)
        if (child) child->render(time);
}
