#pragma once
// Short windows of earlier sections replayed one after another, each window's time running
// on a straight line from a start time to an end time (backwards, in the show), with a
// fading trail of the previous frames: every frame the new picture is drawn with the
// previous frame's result laid over it, and what comes out is both shown and kept as the
// next frame's previous picture.

#include "effects/dyn_array.h"
#include "effects/screen_copy.h"
#include "timeline/effect.h"

#include <memory>

class Texture;
class TrailBlend;

// The montage's windows: four arrays that grow together, one element per window.
class MontageWindows {
public:
    // Appends a window of `duration` ms during which `effect` (borrowed) runs from
    // `start` to `end` of its own time.
    void add(Effect* effect, int start, int end, int duration);

    struct Placement {
        Effect* effect;   // null: no window to draw (the failed read has reported it)
        int wrappedTime;  // the effect's time
    };
    // The window a local time falls in — a window includes its end time, and a time past the
    // last window stays in the last one and continues its line — and the wrapped time
    // there. A montage without windows gives a null effect without reading its other arrays.
    Placement at(int time) const;

    // The line through (windowStart, start) and (windowStart + duration, end) at `time`,
    // computed in float and truncated toward zero. A window of no length stays at `start`.
    static int lineTime(int windowStart, int duration, int start, int end, int time);

    int count() const { return effects_.count(); }

private:
    DynArray<Effect*> effects_;  // borrowed
    DynArray<int> durations_;
    DynArray<int> starts_;
    DynArray<int> ends_;
};

class RewindMontage : public Effect {
public:
    // Shares `screenCopy` (in the production, ZoomGlowFade::screenCopy()) and takes it as
    // both the first target and the first previous picture, and makes a texture of its own
    // to alternate with it. Without a shared texture the montage trails through its own
    // alone. The context must be current.
    explicit RewindMontage(std::shared_ptr<Texture> screenCopy = nullptr);
    // Its textures' GL objects (the shared one's when it is the last owner) and the trail's
    // program go with it, so it must go while the context is current.
    ~RewindMontage() override;
    RewindMontage(const RewindMontage&) = delete;
    RewindMontage& operator=(const RewindMontage&) = delete;

    void add(Effect* effect, int start, int end, int duration) { windows_.add(effect, start, end, duration); }
    // Expects increasing times: the trail's weight comes from the step since the last frame.
    void render(int time) override;

    const MontageWindows& windows() const { return windows_; }
    // The previous frame's weight after `elapsed` ms: halved every 333 ms. A step back in
    // time (the viewer seeking) gives more than 1, which the drawing clamps to 1: that frame
    // shows the previous picture.
    static float trailWeight(int elapsed);

private:
    MontageWindows windows_;
    int lastTime_ = 0;
    // Shared with the glows, which may go first: the trail keeps running through it.
    std::shared_ptr<Texture> shared_;
    ScreenCopy own_;
    // Each is shared_ or own_.
    Texture* target_;    // the current frame is copied into it
    Texture* previous_;  // holds the previous frame
    std::unique_ptr<TrailBlend> trail_;
    // The new picture, copied out for the trail's program; none where GL blends the trail.
    ScreenCopy fresh_;
};
