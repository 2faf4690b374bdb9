#pragma once
// The swirl section: four rippling water layers of one picture, each a second ahead of the
// one below, and over them the swirl grid of the same picture, fading in and out with a
// period of about 12 s (invisible for half of it).

#include "grid/swirl_grid.h"
#include "effects/wave_plane.h"
#include "timeline/effect.h"

#include <array>
#include <memory>

class SwirlEffect : public Effect {
public:
    static constexpr const char* pictureName = "textures/bloby_srodek2.jpg";

    SwirlEffect();
    void render(int time) override;

    // 0.5 · sin(t · 0.0005233334), negative half the time.
    static float gridAlphaAt(int time);

    const SwirlGrid& grid() const { return *grid_; }

private:
    std::array<std::unique_ptr<WaveLayer>, 4> layers_;
    std::unique_ptr<SwirlGrid> grid_;
};
