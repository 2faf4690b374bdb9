#pragma once
// Two LightWave scenes played together in one frame — an object and the room around it —
// with a soft halo round the object: a low-resolution copy of the object scene is added
// six times, each a little larger, but only on pixels the object does not cover, which the
// stencil buffer marks.

#include "effects/screen_copy.h"
#include "platform/gl/scoped_scissor.h"
#include "timeline/effect.h"

#include <memory>
#include <optional>

class Scene;
class Texture;

class TwinSceneGlow : public Effect {
public:
    // The show's pair, "scenes/rura.lws" (the object) and "scenes/wnetrze.lws" (the room).
    TwinSceneGlow();
    // Both scenes at unit scale 100.
    TwinSceneGlow(const char* objectScene, const char* roomScene);
    // Deletes the halo texture's GL object, so it must run while the context is current.
    ~TwinSceneGlow() override;
    TwinSceneGlow(const TwinSceneGlow&) = delete;
    TwinSceneGlow& operator=(const TwinSceneGlow&) = delete;

    // Both scenes at the same time. Needs a stencil buffer: without one every pixel counts
    // as outside the object and the halo also lies over it.
    void render(int time) override;

    // Copy i reaches 0.005 × i beyond every edge; copy 0 lines up with the screen.
    static ScreenRect copyCorners(int copy);

    static constexpr int copies = 6;
    static constexpr int haloEdge = 256;
    static constexpr float haloAlpha = 0.3f;

    // The pixels of a width × height screen the halo can brighten at the latest render: its
    // source's drawn area, widened by the filter and by the copies' reach. Nothing when the
    // object scene cannot bound what it drew, or the source's background is not black.
    std::optional<PixelBox> haloReach(int width, int height) const;

private:
    // Adds the six copies over the screen in the current stencil test, leaving the colour
    // white at the copies' alpha.
    void drawHaloCopies();

    std::unique_ptr<Scene> object_;
    std::unique_ptr<Scene> room_;
    std::unique_ptr<Texture> halo_;
};
