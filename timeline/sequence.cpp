/*
 * Finds the child for a given time by subtracting the durations of those before it, then draws
 * that child with the time left over.
 */
#include "timeline/sequence.h"

void Sequence::add(std::unique_ptr<Effect> child, int duration) {
    children_.push_back(std::move(child));
    durations_.push_back(duration);
}

int Sequence::childAt(int time, int* localTime) const {
    if (time < 0 || children_.empty()) return -1;
    std::size_t i = 0;
    // The last duration is not compared, so the last child takes whatever time remains. With
    // durations 10 and 20, time 15 gives child 1 at local time 5.
    while (i + 1 < children_.size() && time > durations_[i]) {
        time -= durations_[i];
        ++i;
    }
    if (localTime) *localTime = time;
    return static_cast<int>(i);
}

void Sequence::render(int time) {
    int local = 0;
    int i = childAt(time, &local);
    if (i >= 0 && children_[static_cast<std::size_t>(i)]) children_[static_cast<std::size_t>(i)]->render(local);
}
