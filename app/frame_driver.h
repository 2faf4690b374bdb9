#pragma once
// The frame driver: builds the show on its first call, starts the music, then renders the
// show at the time elapsed since the music started, releases the audio after 246000 ms
// and ends the show after 253000 ms.
//
// Beyond that the show may start at a later moment, play again from the start instead of
// ending (loop), and be paused and moved by the viewer. Where time can go back (the loop,
// the viewer's controls) the music is only silenced after 246000 ms, not released, so it
// can play again; the sound is the same.
//
// It reaches the data and the sound through the same globals the loaders and the effects
// read, `archive` and `audio` (either may be null: no data, no sound); tests point them at
// their own.

#include "app/playback_clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Clock;
class Show;

class FrameDriver {
public:
    static constexpr std::uint32_t audioEndMs = 246000;
    static constexpr std::uint32_t showEndMs = 253000;

    // Everything the driver reaches outside itself; tests replace each part.
    struct Services {
        const Clock* clock = nullptr;
        std::string dataPath = "data.vfs";
        std::function<std::unique_ptr<Show>()> buildShow;
        std::function<void()> swapBuffers;
        std::function<void()> postClose;                  // ask the loop to close the window
        std::function<void(int counter)> writeScreenshot;
        std::function<void(int elapsed)> frameRendered;   // after drawing, before the swap
        std::uint32_t startMs = 0;  // the show time of the first frame; the music starts there too
        bool loop = false;          // after the end the show plays again from its start
        bool seekable = false;      // the viewer may seek: time can go back
    };

    explicit FrameDriver(Services services);
    ~FrameDriver();

    // Window creation is complete; until then runFrame does nothing.
    void setReady() { ready_ = true; }
    void runFrame();

    // Esc: the show ends at once (its destructor may show the frame-rate report).
    void escape();
    // F11: the next frame that gets to its swap is written to a file.
    void requestScreenshot() { screenshotRequested_ = true; }
    // Window destruction: the audio is released if it still plays.
    void shutdown();

    // Space: stops or resumes picture and music together. Nothing before the show plays.
    void togglePause();
    bool paused() const { return playback_.paused(); }
    // Left and Right: the show and the music jump by `deltaMs`, kept within the show.
    void seekBy(int deltaMs);
    // Whether a frame is worth drawing: not while paused, except one after each seek, so
    // the new moment shows, and one for an F11 screenshot.
    bool wantsFrame() const { return !playback_.paused() || redraw_ || screenshotRequested_; }
    std::uint32_t showTime() const { return playback_.showTime(); }

    int frameCount() const { return frameCount_; }
    bool audioActive() const { return audioActive_; }
    Show* root() const { return root_.get(); }
    std::uint32_t startTime() const { return playback_.startTime(); }
    // The data held none of the files the show asked for: the show was dropped at start-up
    // and the window asked to close; the caller reports it.
    bool dataMissing() const { return dataMissing_; }
    int screenshotCounter() const { return screenshotCounter_; }

private:
    void startUp();
    void endShow();
    void seekTo(std::uint32_t showMs);
    // Plays the music while the show runs before the audio's end, holds it otherwise.
    void followMusic();
    bool started() const { return frameCount_ > 0 && root_ != nullptr; }

    Services s_;
    bool ready_ = false;
    int frameCount_ = 0;
    PlaybackClock playback_;
    bool rewindable_ = false;
    bool musicRunning_ = false;
    bool redraw_ = false;
    std::unique_ptr<Show> root_;
    bool audioActive_ = false;
    bool screenshotRequested_ = false;
    int screenshotCounter_ = 0;
    bool dataMissing_ = false;
};
