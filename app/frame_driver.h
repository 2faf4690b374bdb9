#pragma once
// The frame driver: builds the show on its first call, starts the music, then renders the
// show at the time elapsed since the music started, releases the audio after 246000 ms
// and ends the show after 253000 ms.
//
// It reaches the data and the sound through the same globals the loaders and the effects
// read, `archive` and `audio` (either may be null: no data, no sound); tests point them at
// their own.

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

    int frameCount() const { return frameCount_; }
    bool audioActive() const { return audioActive_; }
    Show* root() const { return root_.get(); }
    std::uint32_t startTime() const { return startTime_; }
    // The data held none of the files the show asked for: the show was dropped at start-up
    // and the window asked to close; the caller reports it.
    bool dataMissing() const { return dataMissing_; }
    int screenshotCounter() const { return screenshotCounter_; }

private:
    void startUp();
    void endShow();

    Services s_;
    bool ready_ = false;
    int frameCount_ = 0;
    std::uint32_t startTime_ = 0;
    std::unique_ptr<Show> root_;
    bool audioActive_ = false;
    bool screenshotRequested_ = false;
    int screenshotCounter_ = 0;
    bool dataMissing_ = false;
};
