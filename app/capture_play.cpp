#include "app/capture_play.h"

#include "app/capture.h"
#include "app/data_source.h"
#include "app/headless.h"
#include "app/screenshot.h"
#include "platform/archive.h"
#include "platform/window.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The soundtrack written for FFmpeg to read; removed when FFmpeg is done with it.
class TemporaryWav {
public:
    TemporaryWav() = default;
    ~TemporaryWav() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    TemporaryWav(const TemporaryWav&) = delete;
    TemporaryWav& operator=(const TemporaryWav&) = delete;

    // Writes the sound of `frames` video frames at `fps` from `first` on; false, with the
    // reason said, when it cannot.
    bool write(const Pcm& soundtrack, std::size_t first, std::uint64_t frames, int fps) {
        std::string note;
        const std::filesystem::path folder = temporaryFolder(&note);
        if (!note.empty()) std::fprintf(stderr, "quorvel: %s\n", note.c_str());
        removeStaleTemporaryWavs(folder);
        path_ = temporaryWavPath(folder, getpid()).string();
        if (writeWav(path_, soundtrack, first, captureSoundFrames(frames, fps))) return true;
        std::fprintf(stderr, "quorvel: cannot write the soundtrack to %s: %s\n", path_.c_str(), std::strerror(errno));
        return false;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The command line let them be replaced; frames of a longer capture left after this one's
// last would pass for part of it.
bool removeEarlierCapture(const std::string& folder) {
    for (const std::filesystem::path& file : earlierCaptureFiles(folder)) {
        std::error_code error;
        if (!std::filesystem::remove(file, error) && error) {
            std::fprintf(stderr, "quorvel: cannot remove %s: %s\n", file.c_str(), error.message().c_str());
            return false;
        }
    }
    return true;
}

class CaptureRun {
public:
    CaptureRun(const Options& options, VirtualClock& clock, int frameWidth, int frameHeight)
        : options_(options),
          clock_(clock),
          frameWidth_(frameWidth),
          frameHeight_(frameHeight),
          format_(captureFormatFor(options.capture)),
          fps_(options.captureFps),
          startMs_(static_cast<std::uint32_t>(options.startMs)),
          total_(captureFrameCount(startMs_, static_cast<std::uint32_t>(options.endMs), fps_)) {}

    int play(FrameDriver::Services services);

private:
    bool claimOutput();
    bool openSink();
    void frameRendered();
    void runFrames(FrameDriver& driver, FramePipeline& pipeline);
    int finish(std::uint64_t written);
    // Stopped before the first frame, FFmpeg leaves a file without a stream in it.
    void dropEmptyVideo(std::uint64_t written) const {
        if (written == 0) dropBrokenVideo();
    }
    // A video that does not play would pass for the capture; whatever FFmpeg left goes.
    bool dropBrokenVideo() const {
        std::error_code ignored;
        return format_ != CaptureFormat::PngFolder && std::filesystem::remove(options_.capture, ignored);
    }

    const Options& options_;
    VirtualClock& clock_;
    const int frameWidth_, frameHeight_;
    const CaptureFormat format_;
    const int fps_;
    const std::uint32_t startMs_;
    const std::uint64_t total_;
    // The PNG folder writes the sound when it finishes, from this.
    Pcm soundtrack_;
    // Before the sink, so it is held until the sink has finished with the output.
    OutputLock lock_;
    TemporaryWav temporaryWav_;
    std::unique_ptr<FrameSink> sink_;
    bool failed_ = false;
    bool closing_ = false;
};

// The command line found the output free, but another capture may have started into it
// since: the lock says, and once it is held what is there is checked again.
bool CaptureRun::claimOutput() {
    std::string why;
    if (lock_.acquire(options_.capture, format_, &why)) {
        if (options_.overwrite) return true;
        std::error_code error;
        if (format_ == CaptureFormat::PngFolder && !earlierCaptureFiles(options_.capture).empty())
            why = "it holds the frames of an earlier capture; --overwrite replaces them";
        else if (format_ != CaptureFormat::PngFolder &&
                 std::filesystem::exists(std::filesystem::symlink_status(options_.capture, error)))
            why = "it exists; --overwrite replaces it";
        else
            return true;
    }
    std::fprintf(stderr, "quorvel: cannot capture to %s: %s\n", options_.capture.c_str(), why.c_str());
    return false;
}

bool CaptureRun::openSink() {
    // What the viewer would hear: the music from the first frame's time, silence once the
    // audio is released, as long as the frames planned.
    soundtrack_ = readSoundtrack(options_.data, FrameDriver::audioEndMs);
    const Pcm& soundtrack = soundtrack_;
    const auto firstSoundFrame =
        static_cast<std::size_t>((std::uint64_t{startMs_} * static_cast<std::uint64_t>(soundtrack.rate) + 500) / 1000);
    if (format_ == CaptureFormat::PngFolder) {
        if (!removeEarlierCapture(options_.capture)) return false;
        sink_ = pngFolderSink(options_.capture, frameWidth_, frameHeight_, fps_, soundtrack, firstSoundFrame);
        return true;
    }
    if (!temporaryWav_.write(soundtrack, firstSoundFrame, total_, fps_)) return false;
    std::string why;
    sink_ = startFfmpeg(ffmpegArguments(format_, options_.capture, temporaryWav_.path(), frameWidth_, frameHeight_, fps_),
                        frameWidth_, frameHeight_, &why, [] { return interruption() != 0; });
    if (sink_) return true;
    std::fprintf(stderr, "quorvel: cannot capture to %s: %s\n", options_.capture.c_str(), why.c_str());
    return false;
}

void CaptureRun::runFrames(FrameDriver& driver, FramePipeline& pipeline) {
    const bool showProgress = isatty(STDERR_FILENO);
    const auto begin = std::chrono::steady_clock::now();
    auto lastReport = begin;
    SDL_Event e;
    for (std::uint64_t k = 0; k < total_ && !closing_ && !failed_ && !interruption(); ++k) {
        while (SDL_PollEvent(&e)) {
        }
        clock_.set(captureFrameOffset(k, fps_));
        driver.runFrame();
        const auto now = std::chrono::steady_clock::now();
        const std::uint64_t written = pipeline.written();
        if (showProgress && (now - lastReport > std::chrono::milliseconds(250) || written == total_)) {
            const double seconds = std::chrono::duration<double>(now - begin).count();
            std::fprintf(stderr, "\r%s  ", progressLine(written, total_, seconds > 0 ? written / seconds : 0).c_str());
            lastReport = now;
        }
    }
    if (showProgress) std::fputc('\n', stderr);
}

int CaptureRun::finish(std::uint64_t written) {
    // Closing FFmpeg's input lets it finish the file with what it got.
    const bool finished = sink_->finish();
    std::string failure = failed_ || !finished ? sink_->error() : std::string();
    // FFmpeg's exit status does not say that the file is there and whole.
    if (failure.empty() && written > 0 && format_ != CaptureFormat::PngFolder) {
        if (const std::string why = videoFileProblem(format_, options_.capture); !why.empty())
            failure = "the video FFmpeg left is not whole: " + why;
    }
    const int signal = interruption();
    if (!failure.empty()) {
        const bool removed = dropBrokenVideo();
        std::fprintf(stderr, "quorvel: the capture to %s failed: %s%s\n", options_.capture.c_str(), failure.c_str(),
                     removed ? "; what was written of it is removed" : "");
        return signal ? reportInterruption(stderr, signal, startMs_ + captureFrameOffset(written, fps_)) : 1;
    }
    if (written == 0 && format_ != CaptureFormat::PngFolder) {
        dropEmptyVideo(written);
        std::fprintf(stderr, "quorvel: no frame was captured; %s is not written\n", options_.capture.c_str());
    } else {
        std::fprintf(stderr, "quorvel: %llu frames at %d fps written to %s\n",
                     static_cast<unsigned long long>(written), fps_, options_.capture.c_str());
    }
    if (signal) return reportInterruption(stderr, signal, startMs_ + captureFrameOffset(written, fps_));
    return 0;
}

int CaptureRun::play(FrameDriver::Services services) {
    if (!claimOutput() || !openSink()) return 1;

    // Frame k + 1 renders while frame k goes to FFmpeg or into its PNG file.
    FramePipeline pipeline(*sink_,
                           static_cast<std::size_t>(frameWidth_) * static_cast<std::size_t>(frameHeight_) * 3);
    services.postClose = [this] { closing_ = true; };
    services.startMs = startMs_;
    services.frameRendered = [this, &pipeline](int) {
        std::uint8_t* frame = pipeline.nextFrame();
        if (!frame) {
            failed_ = true;
            return;
        }
        presentFrame();
        readBackBufferRows(frame, frameWidth_, frameHeight_);
        pipeline.submit();
    };

    FrameDriver driver(std::move(services));
    driver.setReady();
    driver.runFrame();  // builds the show at virtual time 0, which is show time startMs
    if (driver.dataMissing()) {
        reportDataMissing(options_.data);
        sink_->finish();
        dropEmptyVideo(pipeline.written());
        return 1;
    }
    if (archive) reportUnreadableFiles(stderr, archive->unreadable());

    runFrames(driver, pipeline);
    driver.escape();
    driver.shutdown();
    if (!pipeline.drain()) failed_ = true;
    return finish(pipeline.written());
}

}  // namespace

int playCapture(const Options& options, FrameDriver::Services services, VirtualClock& clock, int frameWidth,
                int frameHeight) {
    CaptureRun run(options, clock, frameWidth, frameHeight);
    return run.play(std::move(services));
}
