#pragma once
// The picture-relief section: a LightWave scene with, in its camera space, a chequered
// bump-mapped floor and a relief rising out of the floor in the shape of a picture and
// sinking back — "we", then "love", then "you".

#include "grid/flat_grid.h"
#include "grid/height_map_grid.h"
#include "scene/scene.h"
#include "texture/image.h"
#include "timeline/effect.h"

#include <memory>

class ReliefFloorScene : public Effect {
public:
    // Which picture the relief shows at a time and how high it stands: each rises from flat
    // to its peak and back over its phase — "we" to 0.4 over 0 to 4 s, "love" to 0.8 over 4
    // to 10 s, "you" to 0.67 over 10 to 18 s; after 18 s the last one sinks below the floor.
    struct Phase {
        int picture;  // 0 we, 1 love, 2 you
        float heightScale;
    };
    static Phase phaseAt(int time);
    static constexpr const char* pictureFiles[3] = {"textures/we.jpg", "textures/love.jpg", "textures/you.jpg"};

    // Loads the scene and the three pictures and builds both grids with the best bump kind
    // the driver draws (3, else 5, else plain lit). A picture that cannot be read leaves the
    // relief flat during its phase.
    ReliefFloorScene();

    void render(int time) override;

    Scene scene;
    FlatGrid floor;
    std::unique_ptr<Image> pictureWe;
    HeightMapGrid relief;
    std::unique_ptr<Image> pictureLove;
    std::unique_ptr<Image> pictureYou;

private:
    Image* picture(int index) const;
};
