#pragma once
// A grid that morphs between other grids of the same size: its envelope's value v picks
// child trunc(v) and the next one and blends them by the fraction of v. Each of its hooks
// runs only the same hook of the two children, so a child that fills its tangent arrays in
// the other order (a TorusGrid) contributes the tangentsU of its previous update.

#include "anim/envelope.h"
#include "grid/grid_surface.h"

#include <vector>

class BlendGrid : public GridSurface {
public:
    BlendGrid(GridRenderKind kind, int n);
    ~BlendGrid() = default;

    // Borrows the child. A child of another grid size is not added: its arrays would not
    // line up with this grid's.
    void addChild(GridSurface* child);
    // Keeps a copy of the envelope.
    void setBlendEnvelope(const Envelope& envelope) { blendEnvelope.copyFrom(envelope); }

    void computePositions(int time) override;
    void tangentStageA(int time) override;
    void tangentStageB(int time) override;

    Envelope blendEnvelope;
    std::vector<GridSurface*> children;

private:
    enum class Hook { Positions, StageA, StageB };
    void blend(Hook hook, int time, std::vector<float> GridSurface::*array);
};
