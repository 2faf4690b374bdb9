#include "app/frame_driver.h"

#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "timeline/show.h"

FrameDriver::FrameDriver(Services services) : s_(std::move(services)) {}

FrameDriver::~FrameDriver() = default;

void FrameDriver::runFrame() {
    const std::uint32_t now = s_.clock->nowMs();
    if (!ready_) return;

    if (frameCount_ == 0) {
        startUp();
    } else {
        const std::uint32_t elapsed = now - startTime_;
        if (elapsed > audioEndMs) {
            if (s_.audio) s_.audio->free();
            audioActive_ = false;
        }
        if (elapsed > showEndMs) {
            endShow();
            return;
        }
        // After Esc the root is gone and the window is closing: nothing more to draw.
        if (!root_) return;
        root_->render(static_cast<int>(elapsed));
        if (s_.frameRendered) s_.frameRendered(static_cast<int>(elapsed));
    }

    ++frameCount_;
    if (screenshotRequested_) {
        if (s_.writeScreenshot) s_.writeScreenshot(screenshotCounter_);
        screenshotRequested_ = false;
        ++screenshotCounter_;
    }
    if (s_.swapBuffers) s_.swapBuffers();
}

void FrameDriver::startUp() {
    Archive* data = s_.archive;
    if (data) data->mount(s_.dataPath.c_str());
    if (s_.buildShow) root_ = s_.buildShow();

    if (s_.audio) {
        s_.audio->init(44100);
        s_.audio->start();
        audioActive_ = true;
    }

    int handle = -1;
    if (data && data->open("quorvel.mp3", &handle) == 0) {
        musicBuffer_.resize(static_cast<std::size_t>(data->size(handle)));
        data->read(handle, static_cast<int>(musicBuffer_.size()), musicBuffer_.data());
        data->close(handle);
    }
    if (s_.audio) {
        // A missing soundtrack gives no stream: the show plays silently on the clock.
        musicStream = s_.audio->createStreamFromMemory(musicBuffer_.data(), musicBuffer_.size());
        s_.audio->play(musicStream, true);
    }
    if (data) {
        data->unmount();
        data->release();
    }
    startTime_ = s_.clock->nowMs();
}

void FrameDriver::endShow() {
    if (root_) {
        root_.reset();
        if (s_.postClose) s_.postClose();
    }
}

void FrameDriver::escape() {
    root_.reset();
    if (s_.postClose) s_.postClose();
}

void FrameDriver::shutdown() {
    if (audioActive_ && s_.audio) s_.audio->free();
    audioActive_ = false;
}
