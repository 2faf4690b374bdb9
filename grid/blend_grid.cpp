/*
 * Morphs a grid by running one hook on two neighbouring children and mixing the array that hook
 * stands for into its own. The three overrides all go through blend, which evaluates the envelope
 * anew on every call, so the hooks of one update need the same time to agree on the children.
 */
#include "grid/blend_grid.h"

#include <algorithm>
#include <cmath>

BlendGrid::BlendGrid(GridRenderKind renderKind, int n) : GridSurface(renderKind, n) {}

void BlendGrid::addChild(GridSurface* child) {
    if (child && child->gridSize() == gridSize()) children.push_back(child);
}

void BlendGrid::computePositions(int time) { blend(Hook::Positions, time, &GridSurface::positions); }
void BlendGrid::tangentStageA(int time) { blend(Hook::StageA, time, &GridSurface::tangentsU); }
void BlendGrid::tangentStageB(int time) { blend(Hook::StageB, time, &GridSurface::tangentsV); }

void BlendGrid::blend(Hook hook, int time, std::vector<float> GridSurface::*array) {
    blendEnvelope.evaluate(static_cast<double>(time) * 0.03);
    const float v = blendEnvelope.value;
    if (children.empty()) return;

    const int count = static_cast<int>(children.size());
    // With four children, v = 1.25 mixes 0.75 of child 1 with 0.25 of child 2. At v = 9.6 both
    // picks are child 3 and the weights 0.4 and 0.6 add up to it; a negative v gives child 0
    // alone.
    const int a = std::clamp(static_cast<int>(v), 0, count - 1);
    const int b = a + 1 < count ? a + 1 : a;
    const float f = v < 0.0f ? 0.0f : v - std::floor(v);

    const auto run = [hook, time](GridSurface* child) {
        switch (hook) {
        case Hook::Positions: child->computePositions(time); break;
        case Hook::StageA: child->tangentStageA(time); break;
        case Hook::StageB: child->tangentStageB(time); break;
        }
    };
    run(children[a]);
    // Past the last child both picks are the same grid: it is worked out once.
    if (b != a) run(children[b]);

    const std::vector<float>& from = children[a]->*array;
    const std::vector<float>& to = children[b]->*array;
    std::vector<float>& out = this->*array;
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = from[k] * (1.0f - f) + to[k] * f;
}
