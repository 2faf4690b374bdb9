#include "app/interactive_loop.h"

#include "app/headless.h"
#include "app/screenshot.h"
#include "app/show_context.h"
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

Uint32 pushFocusEvent(Uint32 interval, void* eventType) {
    SDL_Event e{};
    e.type = static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(eventType));
    SDL_PushEvent(&e);
    return interval;
}

// Focus is taken back every 50 ms while the show runs full screen: a timer posts an event of
// its own, which the loop answers.
class FocusTimer {
public:
    FocusTimer() : event_(SDL_RegisterEvents(1)) {
        if (SDL_InitSubSystem(SDL_INIT_TIMER) == 0 && event_ != static_cast<Uint32>(-1))
            timer_ = SDL_AddTimer(50, &pushFocusEvent, reinterpret_cast<void*>(static_cast<std::uintptr_t>(event_)));
    }
    ~FocusTimer() {
        if (timer_) SDL_RemoveTimer(timer_);
    }
    FocusTimer(const FocusTimer&) = delete;
    FocusTimer& operator=(const FocusTimer&) = delete;

    Uint32 event() const { return event_; }

private:
    Uint32 event_;
    SDL_TimerID timer_ = 0;
};

// A word in the window's title for a few seconds, then the title as it was.
class TitleNote {
public:
    static constexpr Uint64 showMs = 3000;

    void show(const std::string& note) {
        SDL_Window* window = showWindow();
        if (!window) return;
        if (until_ == 0) title_ = SDL_GetWindowTitle(window);
        SDL_SetWindowTitle(window, (title_ + " - " + note).c_str());
        until_ = SDL_GetTicks64() + showMs;
    }
    void restoreWhenDue() {
        if (until_ == 0 || SDL_GetTicks64() < until_) return;
        if (SDL_Window* window = showWindow()) SDL_SetWindowTitle(window, title_.c_str());
        until_ = 0;
    }

private:
    std::string title_;
    Uint64 until_ = 0;
};

struct Loop {
    static constexpr int seekStepMs = 5000;
    FrameDriver* driver = nullptr;
    bool closing = false;
    bool appActive = true;
    bool fullscreen = false;
    Uint32 focusEvent = 0;
    TitleNote title;

    // Full screen hides the title, so where the picture went is said on standard error too.
    void screenshot(int counter) {
        const ScreenshotOutcome outcome = writeScreenshot(counter);
        std::fprintf(stderr, "quorvel: %s\n", outcome.message.c_str());
        title.show(outcome.note);
    }

    void handleKey(const SDL_KeyboardEvent& key) {
        if (key.keysym.sym == SDLK_ESCAPE) driver->escape();
        if (key.keysym.sym == SDLK_F11) driver->requestScreenshot();
        // A held Space would flicker between the two; held arrows keep seeking.
        if (key.keysym.sym == SDLK_SPACE && !key.repeat) driver->togglePause();
        if (key.keysym.sym == SDLK_LEFT) driver->seekBy(-seekStepMs);
        if (key.keysym.sym == SDLK_RIGHT) driver->seekBy(seekStepMs);
    }

    void handleWindow(const SDL_WindowEvent& window) {
        if (window.event == SDL_WINDOWEVENT_FOCUS_GAINED) appActive = true;
        if (window.event == SDL_WINDOWEVENT_FOCUS_LOST) appActive = false;
        // A show drawn offscreen keeps its size; the window's is only where it is placed.
        if (window.event == SDL_WINDOWEVENT_SIZE_CHANGED && !drawsOffscreen()) resize(window.data1, window.data2);
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            driver->escape();
            break;
        case SDL_KEYDOWN:
            handleKey(e.key);
            break;
        case SDL_WINDOWEVENT:
            handleWindow(e.window);
            break;
        default:
            if (e.type == focusEvent && fullscreen && showWindow()) SDL_RaiseWindow(showWindow());
            break;
        }
    }

    // Messages first; frames while nothing waits and the application is active; otherwise
    // block until something happens. Time and music go on meanwhile, unless the viewer
    // paused them: then the picture on screen stays until a seek asks for a new one. SIGINT
    // and SIGTERM end the loop too; their handler only records them, so the wait wakes now
    // and then to look.
    void run() {
        static constexpr int signalCheckMs = 100;
        SDL_Event e;
        while (!closing && !interruption()) {
            title.restoreWhenDue();
            if (SDL_PollEvent(&e)) {
                handle(e);
            } else if (appActive && driver->wantsFrame()) {
                driver->runFrame();
            } else if (SDL_WaitEventTimeout(&e, signalCheckMs)) {
                handle(e);
            }
        }
    }
};

}  // namespace

PlayOutcome playInteractive(FrameDriver::Services services, bool fullscreen) {
    services.seekable = true;
    Loop loop;
    loop.fullscreen = fullscreen;
    services.postClose = [&loop] { loop.closing = true; };
    services.writeScreenshot = [&loop](int counter) { loop.screenshot(counter); };
    FrameDriver driver(std::move(services));
    loop.driver = &driver;
    PlayOutcome outcome;
    {
        const FocusTimer focus;
        loop.focusEvent = focus.event();
        driver.setReady();
        loop.run();
    }
    driver.escape();
    driver.shutdown();
    if (driver.dataMissing()) {
        outcome.dataMissing = true;
        outcome.status = 1;
    }
    if (int signal = interruption()) outcome.status = reportInterruption(stderr, signal, driver.showTime());
    return outcome;
}
