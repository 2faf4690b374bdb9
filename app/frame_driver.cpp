#include "app/frame_driver.h"

#include "platform/archive.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/diagnostics.h"
#include "timeline/show.h"

#include <future>

#include <algorithm>

FrameDriver::FrameDriver(Services services)
    : s_(std::move(services)), playback_(*s_.clock), rewindable_(s_.loop || s_.seekable) {}

FrameDriver::~FrameDriver() = default;

void FrameDriver::runFrame() {
    if (!ready_) return;

    if (frameCount_ == 0) {
        startUp();
    } else {
        std::uint32_t elapsed = playback_.showTime();
        if (s_.loop && elapsed > showEndMs && root_) {
            seekTo(0);
            elapsed = 0;
        }
        if (rewindable_) {
            followMusic();
        } else if (elapsed > audioEndMs) {
            if (audio) audio->free();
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
        redraw_ = false;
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
    if (archive) archive->mount(s_.dataPath.c_str());

    // The soundtrack goes to the audio straight from the archive's copy, which is closed once
    // decoded: the MP3 is held in memory once. A player that takes decoded sound gets it from
    // a thread of its own, which decodes while the show is built on this one.
    int music = -1;
    const std::uint8_t* mp3 = nullptr;
    const bool haveMusic = archive && archive->openWhole("quorvel.mp3", &music, &mp3) == 0;
    const std::size_t mp3Size = haveMusic ? static_cast<std::size_t>(archive->size(music)) : 0;
    std::future<Pcm> decoding;
    if (haveMusic && audio && audio->takesPcm())
        decoding = std::async(std::launch::async,
                              [mp3, mp3Size, limit = audio->longestFrames()] { return decodeMp3(mp3, mp3Size, limit); });

    if (s_.buildShow) root_ = s_.buildShow();

    if (archive && archive->filesRead() == 0) {
        // Not one file of the show could be read: a black, silent show would tell the viewer
        // nothing.
        dataMissing_ = true;
        if (decoding.valid()) decoding.wait();  // it reads the archive's copy
        archive->release();
        escape();
        return;
    }

    if (audio) {
        audio->init(44100);
        audio->start();
        audioActive_ = true;
    }
    musicStream = 0;
    if (!haveMusic) {
        showMessage("The soundtrack \"quorvel.mp3\" cannot be read: the show plays without sound.\n");
    } else if (audio) {
        musicStream = decoding.valid() ? audio->createStreamFromPcm(decoding.get())
                                       : audio->createStreamFromMemory(mp3, mp3Size);
        if (musicStream == 0) {
            showMessage("The soundtrack \"quorvel.mp3\" cannot be decoded: the show plays without sound.\n");
        } else if (s_.startMs == 0) {
            musicRunning_ = audio->play(musicStream, true);
        } else {
            // Moved before it plays, so not a moment of the beginning is heard.
            audio->setPosition(musicStream, s_.startMs);
            musicRunning_ = audio->play(musicStream, false);
        }
    }
    if (archive) {
        archive->close(music);
        archive->unmount();
        archive->release();
    }
    playback_.start(s_.startMs);
    if (root_) root_->jumpTo(static_cast<int>(s_.startMs));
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
    if (audioActive_ && audio) audio->free();
    audioActive_ = false;
}

void FrameDriver::togglePause() {
    if (!started()) return;
    if (playback_.paused())
        playback_.resume();
    else
        playback_.pause();
    if (root_) root_->hold(playback_.paused());
    followMusic();
}

void FrameDriver::seekBy(int deltaMs) {
    if (!started()) return;
    const long long target = static_cast<long long>(playback_.showTime()) + deltaMs;
    seekTo(static_cast<std::uint32_t>(std::clamp<long long>(target, 0, showEndMs)));
}

void FrameDriver::seekTo(std::uint32_t showMs) {
    playback_.seek(showMs);
    if (root_) root_->jumpTo(static_cast<int>(showMs));
    if (audioActive_ && audio && musicStream) audio->setPosition(musicStream, showMs);
    redraw_ = true;
    followMusic();
}

void FrameDriver::followMusic() {
    if (!audioActive_ || !audio || musicStream == 0) return;
    const bool wanted = !playback_.paused() && playback_.showTime() <= audioEndMs;
    if (wanted == musicRunning_) return;
    if (wanted)
        audio->play(musicStream, false);
    else
        audio->pause(musicStream);
    musicRunning_ = wanted;
}
