#pragma once
// Capture to video: the show played on the virtual clock at a fixed frame rate, every frame
// handed either to FFmpeg together with the soundtrack (one .mp4 or .mkv file) or written
// as numbered PNG files with the soundtrack beside them in "audio.wav".

#include "platform/audio.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Show time of frame k after the first, in ms: round(k × 1000 / fps), computed from k each
// time so that the frames never drift from the music.
std::uint32_t captureFrameOffset(std::uint64_t k, int fps);
// How many frames fall from startMs to endMs, both included.
std::uint64_t captureFrameCount(std::uint32_t startMs, std::uint32_t endMs, int fps);
// The sound that goes with `frames` frames (44100 Hz frames).
std::size_t captureSoundFrames(std::uint64_t frames, int fps);

// Whether a frame of `width` × `height` needs the show drawn into an offscreen target and
// placed: a frame that is not 4:3, or one too small for the glow effects' 512-pixel screen
// copies (the 640x480 mode copies only 480 rows).
bool needsOffscreenTarget(int width, int height);

enum class CaptureFormat { Mp4, Mkv, PngFolder };
// By the extension of the output, in any case (".mp4" alone too); anything else is a folder
// of pictures.
CaptureFormat captureFormatFor(const std::string& out);

// The argument vector of FFmpeg (the program name first): raw RGB frames of the given size,
// bottom row first, from its standard input, the sound from `wav`, H.264 with AAC (.mp4) or
// FLAC (.mkv) into `out`. Both paths go through the "file:" protocol, so no name is taken
// for an option, a URL or another protocol.
std::vector<std::string> ffmpegArguments(CaptureFormat format, const std::string& out, const std::string& wav,
                                         int width, int height, int fps);

// The soundtrack of the data as the viewer hears it: decoded like the player decodes it and
// cut where the audio is released. Empty when the data holds none that decodes.
Pcm readSoundtrack(const std::string& dataPath, std::uint32_t audioEndMs);

// The folder of the soundtrack FFmpeg reads while it makes a video: $TMPDIR when it names a
// folder, otherwise /tmp. When TMPDIR is set and passed over, `note` says why.
std::filesystem::path temporaryFolder(std::string* note);
// "quorvel-capture-<pid>.wav" in `folder`: the process that made it is in its name, so a
// later run can tell when it was left behind.
std::filesystem::path temporaryWavPath(const std::filesystem::path& folder, pid_t pid);
// Removes the temporary soundtracks in `folder` whose process no longer runs: those of a
// capture killed before it could remove its own. Returns how many went.
int removeStaleTemporaryWavs(const std::filesystem::path& folder);

// What an earlier capture into `folder` left there: numbered frames and audio.wav.
std::vector<std::filesystem::path> earlierCaptureFiles(const std::string& folder);

// The lock file of a capture's output: ".<name>.lock" beside a video, ".quorvel-capture.lock"
// in a folder of frames.
std::filesystem::path captureLockPath(const std::string& out, CaptureFormat format);

// A capture's claim on its output while it writes: an flock() on the lock file, so a second
// capture into the same video or folder is refused instead of mixing its frames in. The
// system lets the lock go with the process, so a killed capture holds nothing; the file
// itself is removed when the lock is given back.
class OutputLock {
public:
    OutputLock() = default;
    ~OutputLock() { release(); }
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // False with `why` set when another capture holds the output or the lock file cannot be
    // made.
    bool acquire(const std::string& out, CaptureFormat format, std::string* why);
    void release();

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

// Why the video FFmpeg left at `path` is not one that plays, or an empty string: missing,
// empty, or without the parts a whole file has (for MP4 the "ftyp", "moov" and a non-empty
// "mdat" box, filling the file exactly; for Matroska the EBML header and a Segment of known
// size, inside the file, holding a Cluster). FFmpeg's exit status alone does not say that
// the file was written.
std::string videoFileProblem(CaptureFormat format, const std::string& path);

// A 16-bit stereo 44100 Hz WAV file of `frames` frames of `pcm` from frame `first`, silence
// where the PCM has ended. False when it cannot be written, with errno telling why (when the
// system said); nothing is left of it then.
bool writeWav(const std::string& path, const Pcm& pcm, std::size_t first, std::size_t frames);

// "capture:  42% 6300/15181 frames, 31.5 fps, 4:41 left"
std::string progressLine(std::uint64_t done, std::uint64_t total, double framesPerSecond);

// Where the frames go. Frames are raw RGB, bottom row first, as OpenGL reads them.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // False when the frame could not be written; the capture stops then.
    virtual bool write(const std::uint8_t* rgb) = 0;
    // After the last frame: the output is made whole. False when that failed.
    virtual bool finish() = 0;
    // Why the last write or finish failed.
    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

// Whether an executable `program` lies in one of the folders of `searchPath` (a PATH value,
// folders separated by ':'; an empty entry is the working folder, as the shell takes it).
bool programOnPath(const std::string& program, const char* searchPath);

// How long FFmpeg may use no processor time, once a stop is asked for, before it is taken
// for stuck and ended.
constexpr std::chrono::milliseconds ffmpegIdleLimit{2000};

// FFmpeg is started with its standard input as a pipe of frames, in a process group of its
// own, so Ctrl-C at the terminal reaches only this program, which then ends the input and
// lets FFmpeg finish the file. Null with `why` set when FFmpeg cannot be started.
//
// At the error log level anything FFmpeg says is an error (a full disk, say): it is passed
// on to standard error and the next write fails, so the capture stops at the first one.
// Writes never block a stop: once `stopRequested` says so, an FFmpeg that takes no frames and
// does no work for ffmpegIdleLimit is given up, and finish() ends it (SIGTERM, then SIGKILL)
// instead of waiting for it.
std::unique_ptr<FrameSink> startFfmpeg(const std::vector<std::string>& arguments, int width, int height,
                                       std::string* why, std::function<bool()> stopRequested = {});

// Hands frames to a sink on a thread of its own, so the next frame renders while the last
// ones are encoded or written: the capture goes at the pace of the slower of the two. The
// renderer fills one of a few frame buffers, waiting only while all of them are queued.
class FramePipeline {
public:
    FramePipeline(FrameSink& sink, std::size_t frameBytes, std::size_t buffers = 3);
    // Waits for the queued frames; the sink is not finished.
    ~FramePipeline();
    FramePipeline(const FramePipeline&) = delete;
    FramePipeline& operator=(const FramePipeline&) = delete;

    // A buffer of frameBytes for the next frame, or null once the sink has failed.
    std::uint8_t* nextFrame();
    // Queues the buffer nextFrame() gave.
    void submit();
    // Waits until every queued frame went to the sink. False when a write failed; the
    // sink's error() says why.
    bool drain();
    // Frames the sink took.
    std::uint64_t written() const;

private:
    void writeFrames();

    FrameSink& sink_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::uint8_t*> free_, queued_;
    std::uint8_t* filling_ = nullptr;
    bool writing_ = false;  // the thread holds a frame taken from the queue
    bool failed_ = false;
    bool stopping_ = false;
    std::uint64_t written_ = 0;
    std::thread thread_;
};

// frame-000000.png, frame-000001.png, ... in `folder`, and at the end audio.wav with the
// sound of exactly the frames written, from frame `firstSoundFrame` of `sound`. A frame that
// cannot be written is removed and named in error(), which finish() then keeps.
std::unique_ptr<FrameSink> pngFolderSink(const std::string& folder, int width, int height, int fps,
                                         const Pcm& sound, std::size_t firstSoundFrame);
