/*
 * Turns drawn frames and a decoded soundtrack into a video made by an FFmpeg child process, or
 * into a folder of numbered PNG pictures with a WAV file. The drawing side fills buffers from
 * FramePipeline, whose own thread hands them to a FrameSink; finishing the sink completes the
 * output. Around that path, helpers compute frame times and sound lengths, lock the output against
 * a second capture, clear leftovers of dead processes, and check the structure of a finished
 * video.
 */
#include "app/capture.h"

#include "app/screenshot.h"
#include "effects/screen_copy.h"
#include "platform/archive.h"
#include "platform/frame_placement.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace {

// Sound frames per second, used both for the length arithmetic and for the WAV header, so the two
// agree.
constexpr int soundRate = 44100;

std::string lowerCase(std::string text) {
    // tolower takes values of unsigned char; a negative char passed directly would be undefined
    // behaviour.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether `name` is `prefix`, at least `minDigits` decimal digits, then `suffix`.
bool isNumberedName(const std::string& name, const std::string& prefix, std::size_t minDigits,
                    const std::string& suffix) {
    // This length test comes first so that the subtraction below cannot wrap and prefix and suffix
    // cannot overlap. For "frame-", 6 digits and ".png" the shortest name has 16 characters.
    if (name.size() < prefix.size() + minDigits + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Written by temporaryWavPath and looked for by removeStaleTemporaryWavs; both must use the same
// prefix.
constexpr const char* temporaryWavPrefix = "quorvel-capture-";

using SteadyClock = std::chrono::steady_clock;

// The processor time a process has used, in clock ticks, from /proc; -1 when it cannot be
// read.
long long processorTicks(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    if (!read) return -1;
    // The name in parentheses may hold spaces; the fields after it are counted from the state
    // (field 3): utime is field 14 and stime field 15.
    const char* p = std::strrchr(line, ')');
    if (!p) return -1;
    unsigned long long utime = 0, stime = 0;
    // The state and fields 4 to 13 are read without being stored. Suppressed fields are not
    // counted by sscanf, so 2 means that both times were found.
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return -1;
    return static_cast<long long>(utime + stime);
}

// Feeds raw frames to a running FFmpeg and owns its process and both pipe ends. Both ends are
// non-blocking, so waiting happens in poll(), with short limits that let a stop request or a
// message be noticed. Anything FFmpeg says makes the capture fail.
class FfmpegSink final : public FrameSink {
public:
    FfmpegSink(pid_t pid, int input, int messages, std::size_t frameBytes, std::function<bool()> stopRequested)
        : pid_(pid), input_(input), messages_(messages), frameBytes_(frameBytes),
          stopRequested_(std::move(stopRequested)) {}
    // finish() still reads messages while it waits for the process, so their pipe is closed after
    // it.
    ~FfmpegSink() override {
        finish();
        if (messages_ >= 0) ::close(messages_);
    }

    bool write(const std::uint8_t* rgb) override {
        // No frame is taken after finish() closed the input, or once FFmpeg has reported
        // something.
        if (input_ < 0 || spoke_) return false;
        std::size_t done = 0;
        while (done < frameBytes_) {
            const ssize_t n = ::write(input_, rgb + done, frameBytes_ - done);
            if (n > 0) {
                // A pipe may take just part of a frame; the next write goes on from the bytes
                // already accepted.
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) {
                // Saved first, because the reads and output in passOnMessages can change errno.
                const int error = errno;
                passOnMessages();
                error_ = std::string("FFmpeg stopped taking frames: ") + std::strerror(error);
                return false;
            }
            // The pipe is full: FFmpeg is busy, stuck, or has something to say.
            pollfd wait[2] = {{input_, POLLOUT, 0}, {messages_, POLLIN, 0}};
            // The limit of 100 ms brings the loop back even when neither pipe is ready, so that
            // stuck() gets its turn.
            poll(wait, messages_ >= 0 ? 2 : 1, 100);
            if (passOnMessages()) return saidError();
            if (stuck()) {
                stalled_ = true;
                error_ = "FFmpeg stopped taking frames";
                return false;
            }
        }
        // FFmpeg may have complained while it still accepted the whole frame, so messages are
        // looked for here as well.
        if (passOnMessages()) return saidError();
        return true;
    }

    // Closing the input tells FFmpeg that no more frames come; it then completes its file and
    // exits. The process is waited for once: pid_ becomes -1 afterwards, and later calls, such as
    // the destructor's, return the stored result.
    bool finish() override {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        if (pid_ <= 0) return finished_;
        int status = 0;
        pid_t got = 0;
        int ended = 0;  // the signals sent so far: none, SIGTERM, SIGKILL
        SteadyClock::time_point signalled;
        // With WNOHANG waitpid gives 0 while FFmpeg still runs, so the loop can pass on messages
        // and watch for a hang between the checks.
        while ((got = waitpid(pid_, &status, WNOHANG)) == 0 || (got < 0 && errno == EINTR)) {
            pollfd wait = {messages_, POLLIN, 0};
            // This is also the pause between two checks; with the message pipe closed, poll waits
            // on nothing for 50 ms.
            poll(&wait, messages_ >= 0 ? 1 : 0, 50);
            passOnMessages();
            if (ended == 0 && (stalled_ || stuck())) {
                // The negative number addresses the process group, which startFfmpeg creates with
                // FFmpeg as its leader.
                kill(-pid_, SIGTERM);
                ended = SIGTERM;
                signalled = SteadyClock::now();
            } else if (ended == SIGTERM && SteadyClock::now() - signalled > ffmpegIdleLimit) {
                // SIGTERM was given a full ffmpegIdleLimit to work; SIGKILL cannot be ignored, so
                // the wait comes to an end.
                kill(-pid_, SIGKILL);
                ended = SIGKILL;
            }
        }
        // Text written just before the exit may still be in the pipe, and it counts towards the
        // result below.
        while (passOnMessages()) {
        }
        pid_ = -1;
        // An exit status of 0 is not enough: a message or a signal sent from here also makes the
        // result a failure.
        finished_ = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !spoke_ && ended == 0;
        // An error recorded by write() is the earlier cause and is kept.
        if (!finished_ && error_.empty()) {
            if (ended != 0)
                error_ = "FFmpeg did not finish after the stop and was ended";
            else if (spoke_)
                error_ = "FFmpeg reported an error";
            else if (got > 0 && WIFEXITED(status))
                error_ = "FFmpeg failed with status " + std::to_string(WEXITSTATUS(status));
            else if (got > 0 && WIFSIGNALED(status))
                error_ = "FFmpeg was ended by signal " + std::to_string(WTERMSIG(status));
            else
                error_ = "FFmpeg could not be waited for";
        }
        return finished_;
    }

private:
    bool saidError() {
        error_ = "FFmpeg reported an error";
        return false;
    }

    // Copies what FFmpeg wrote on its standard error to ours; true when there was something.
    bool passOnMessages() {
        // A closed pipe has nothing more to give, and poll() leaves it out of its set.
        if (messages_ < 0) return false;
        bool any = false;
        char text[4096];
        for (;;) {
            const ssize_t n = ::read(messages_, text, sizeof text);
            if (n > 0) {
                any = true;
                spoke_ = true;
                std::fwrite(text, 1, static_cast<std::size_t>(n), stderr);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 bytes means that the other end is closed. An empty but open pipe gives
            // an error instead, and the descriptor is kept for the next call.
            if (n == 0) {
                ::close(messages_);
                messages_ = -1;
            }
            return any;
        }
    }

    // After a stop was asked for: whether FFmpeg has done no work for ffmpegIdleLimit. Before,
    // a slow FFmpeg is waited for as long as it takes.
    bool stuck() {
        // Without a stop request the processor time is not read and no idle time is counted.
        if (!stopRequested_ || !stopRequested_()) return false;
        const auto now = SteadyClock::now();
        const long long ticks = processorTicks(pid_);
        // The first call starts the watch, and a changed tick count starts the time again. When
        // /proc cannot be read, each call sees -1, which counts as no work.
        if (!watching_ || ticks != lastTicks_) {
            watching_ = true;
            lastTicks_ = ticks;
            lastWork_ = now;
        }
        return now - lastWork_ > ffmpegIdleLimit;
    }

    pid_t pid_;
    int input_;
    int messages_;
    std::size_t frameBytes_;
    std::function<bool()> stopRequested_;
    bool finished_ = false;
    bool spoke_ = false;    // FFmpeg said something, which at its error level is an error
    bool stalled_ = false;  // a write was given up
    bool watching_ = false;
    long long lastTicks_ = -1;
    SteadyClock::time_point lastWork_;
};

// Writes one picture for each frame, and the sound once the number of frames is known. The frame
// count serves as the number in the next file name and as the length of the sound.
class PngFolderSink final : public FrameSink {
public:
    PngFolderSink(std::string folder, int width, int height, int fps, const Pcm& sound, std::size_t firstSoundFrame)
        : folder_(std::move(folder)), width_(width), height_(height), fps_(fps), sound_(sound),
          firstSoundFrame_(firstSoundFrame),
          topFirst_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {}

    bool write(const std::uint8_t* rgb) override {
        // The caller's buffer is read-only, so the rows are turned over in a copy whose memory is
        // reused from frame to frame.
        std::copy(rgb, rgb + topFirst_.size(), topFirst_.begin());
        flipRowsInPlace(topFirst_.data(), width_, height_, 3);
        char name[32];
        // Six digits are a minimum: the first name is "frame-000000.png", and frame 1000000 simply
        // gets seven. Even a 20-digit number fits in the 32 bytes with its ending zero.
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frames_));
        const std::string path = (std::filesystem::path(folder_) / name).string();
        // Thousands of frames: the fastest compression keeps the files writing at the pace
        // of the show's drawing, for files about a fifth larger.
        errno = 0;
        if (!writePng(path, topFirst_.data(), width_, height_, 1)) {
            error_ = "cannot write " + path;
            // errno was cleared before the call; if it is still 0, the system gave no reason and
            // none is added.
            if (errno != 0) error_ += std::string(": ") + std::strerror(errno);
            return false;
        }
        // Counted after success, so a failed frame adds nothing to the length of the sound.
        ++frames_;
        return true;
    }

    // The frames written still get their sound; after a frame failed, that failure is the
    // one to report, whatever happens to the sound.
    bool finish() override {
        const std::string path = (std::filesystem::path(folder_) / "audio.wav").string();
        errno = 0;
        // The length follows the frames written, not those planned: 150 frames at 30 fps get
        // 220500 sound frames, which is 5 seconds.
        if (writeWav(path, sound_, firstSoundFrame_, captureSoundFrames(frames_, fps_))) return error_.empty();
        if (error_.empty()) {
            error_ = "cannot write " + path;
            if (errno != 0) error_ += std::string(": ") + std::strerror(errno);
        }
        return false;
    }

private:
    std::string folder_;
    int width_, height_, fps_;
    // A reference, not a copy: the sound must outlive the sink, up to the end of finish().
    const Pcm& sound_;
    std::size_t firstSoundFrame_;
    std::vector<std::uint8_t> topFirst_;
    std::uint64_t frames_ = 0;
};

// Appends the lowest byte first: 0x1234 in 2 bytes becomes 0x34, 0x12.
void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// The time of frame k in milliseconds from the start, rounded to the nearest. Each time is
// computed from k itself, so rounding does not add up: at 30 fps the frames stand at 0, 33, 67 and
// 100. fps is the divisor and must be above 0.
std::uint32_t captureFrameOffset(std::uint64_t k, int fps) {
    const std::uint64_t rate = static_cast<std::uint64_t>(fps);
    return static_cast<std::uint32_t>((k * 2000 + rate) / (2 * rate));
}

// Counts the frames whose rounded offset does not pass the end, the end itself included. An end
// before the start, or a rate that is not positive, gives 0.
std::uint64_t captureFrameCount(std::uint32_t startMs, std::uint32_t endMs, int fps) {
    if (endMs < startMs || fps <= 0) return 0;
    // round(k × 1000 / fps) ≤ d exactly when 2000 k < (2d + 1) fps.
    const std::uint64_t limit = (2 * std::uint64_t{endMs - startMs} + 1) * static_cast<std::uint64_t>(fps);
    // Dividing by 2000 and rounding up counts the k from 0 that satisfy the strict inequality. For
    // 100 ms at 30 fps the limit is 6030 and the result 4: offsets 0, 33, 67 and 100.
    return (limit + 1999) / 2000;
}

std::size_t captureSoundFrames(std::uint64_t frames, int fps) {
    const std::uint64_t rate = static_cast<std::uint64_t>(fps);
    // Half the rate is added to round to the nearest: one frame at 24 fps lasts 1837.5 sound
    // frames and gets 1838. fps must be above 0.
    return static_cast<std::size_t>((frames * soundRate + rate / 2) / rate);
}

bool needsOffscreenTarget(int width, int height) {
    const PictureRect picture = placePicture(width, height);
    // Either reason is enough: the placed picture does not have the size of the frame, or the
    // frame is smaller than the screen copy's dimensions.
    return picture.width != width || picture.height != height || width < screenCopyEdge ||
           height < screenCopyHeight(height);
}

CaptureFormat captureFormatFor(const std::string& out) {
    // Not path::extension(), which takes ".mp4" alone for a hidden file without one.
    const std::string name = std::filesystem::path(out).filename().string();
    // The last dot decides, in either case of letters: "show.final.MP4" is an MP4. A name without
    // a dot or with another ending, such as "clip.mov", is taken as a folder.
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lowerCase(name.substr(dot));
    if (extension == ".mp4") return CaptureFormat::Mp4;
    if (extension == ".mkv") return CaptureFormat::Mkv;
    return CaptureFormat::PngFolder;
}

// The order matters, since FFmpeg applies options to the input or output named next: the raw
// picture format belongs to the pipe, the WAV is the second input, and the encoder settings belong
// to the output. The "file:" prefix keeps a colon in a path from being read as a protocol.
std::vector<std::string> ffmpegArguments(CaptureFormat format, const std::string& out, const std::string& wav,
                                         int width, int height, int fps) {
    // The log level is tied to FfmpegSink, which treats any text on standard error as a failure;
    // the banner or a progress line would end the capture.
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
                                  "-f", "rawvideo", "-pixel_format", "rgb24",
                                  "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                  "-framerate", std::to_string(fps), "-i", "pipe:0",
                                  "-f", "wav", "-i", "file:" + wav,
                                  "-map", "0:v:0", "-map", "1:a:0",
                                  // OpenGL reads the bottom row first. Video sites and players take
                                  // untagged HD video for BT.709: the colours are converted and
                                  // tagged so, or every red and green would shift on the way.
                                  "-vf", "vflip,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                                  "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
                                  // CRF 18 keeps the one-pixel strokes of the credits' small text.
                                  "-c:v", "libx264", "-profile:v", "high", "-crf", "18", "-preset", "medium",
                                  "-pix_fmt", "yuv420p"};
    // Matroska gets lossless FLAC and MP4 gets AAC. The faststart flag puts the MP4's index before
    // its media, so that playback can begin before the whole file has arrived.
    if (format == CaptureFormat::Mkv) {
        a.insert(a.end(), {"-c:a", "flac", "-f", "matroska"});
    } else {
        // The sample rate video sites keep; the MP4 is uploaded as it is.
        a.insert(a.end(), {"-c:a", "aac", "-b:a", "192k", "-ar", "48000", "-movflags", "+faststart", "-f", "mp4"});
    }
    // The sound is made for every frame planned; a capture cut short has fewer.
    a.insert(a.end(), {"-shortest", "file:" + out});
    return a;
}

// Gives an empty Pcm when the archive cannot be mounted or has no soundtrack; writeWav then writes
// silence for it.
Pcm readSoundtrack(const std::string& dataPath, std::uint32_t audioEndMs) {
    Archive data;
    Pcm pcm;
    int handle = -1;
    const std::uint8_t* mp3 = nullptr;
    if (data.mount(dataPath.c_str()) == 0 && data.openWhole("quorvel.mp3", &handle, &mp3) == 0) {
        // The same limit the player decodes to.
        const std::size_t heard = static_cast<std::size_t>(std::uint64_t{audioEndMs} * soundRate / 1000 + 1);
        // An end at 2000 ms gives a limit of 88201 sound frames. The product is formed in 64 bits,
        // because 32 would overflow after about 97 seconds. The handle stays open until the
        // decoding is over.
        pcm = decodeMp3(mp3, static_cast<std::size_t>(data.size(handle)), heard);
        data.close(handle);
    }
    data.release();
    return pcm;
}

namespace {

// Writes a 44-byte header and then 16-bit stereo samples, gathered in blocks so that a long
// soundtrack is not built up in memory a second time.
bool writeWavInto(std::FILE* file, const Pcm& pcm, std::size_t first, std::size_t frames) {
    constexpr std::uint32_t channels = 2, bytesPerSample = 2;
    const std::uint64_t dataBytes = std::uint64_t{frames} * channels * bytesPerSample;
    std::vector<std::uint8_t> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, and the samples follow.
    putLittleEndian(bytes, static_cast<std::uint32_t>(36 + dataBytes), 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The size of the six format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    putLittleEndian(bytes, 16, 4);
    putLittleEndian(bytes, 1, 2);  // PCM
    putLittleEndian(bytes, channels, 2);
    putLittleEndian(bytes, soundRate, 4);
    putLittleEndian(bytes, soundRate * channels * bytesPerSample, 4);
    putLittleEndian(bytes, channels * bytesPerSample, 2);
    putLittleEndian(bytes, bytesPerSample * 8, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    putLittleEndian(bytes, static_cast<std::uint32_t>(dataBytes), 4);

    constexpr std::size_t chunkFrames = 16384;
    // The header is still in bytes on the first pass and leaves with the first block. The second
    // condition makes that pass happen even for 0 frames.
    for (std::size_t done = 0; done < frames || !bytes.empty();) {
        const std::size_t n = std::min(chunkFrames, frames - done);
        for (std::size_t i = done; i < done + n; ++i)
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t frame = first + i;
                // Past the end of the soundtrack the file goes on with silence, so its length is
                // the one asked for.
                const std::int16_t sample = frame < pcm.frames() ? pcm.samples[frame * channels + c] : 0;
                putLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
            }
        done += n;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
        bytes.clear();
    }
    // Buffered data may meet a full disk only here, so the flush is part of the result.
    return std::fflush(file) == 0;
}

}  // namespace

bool writeWav(const std::string& path, const Pcm& pcm, std::size_t first, std::size_t frames) {
    // The RIFF header holds the sizes in 32 bits.
    if (std::uint64_t{frames} * 4 > 0xffffffffu - 36) {
        // Set by hand, because no system call failed; PngFolderSink::finish adds the text of errno
        // to its message.
        errno = EFBIG;
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    return closeWrittenFile(file, path, writeWavInto(file, pcm, first, frames));
}

std::filesystem::path temporaryFolder(std::string* note) {
    namespace fs = std::filesystem;
    // An empty note means nothing to tell; it is filled in only when TMPDIR is set but not usable
    // as a folder.
    note->clear();
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as none, as for mktemp and the C library.
    if (!tmpdir || !*tmpdir) return "/tmp";
    std::error_code error;
    if (fs::is_directory(tmpdir, error)) return tmpdir;
    *note = std::string("TMPDIR \"") + tmpdir + "\" is not a folder; the soundtrack goes to /tmp";
    return "/tmp";
}

// The process number in the name lets a later run find out whether the file's owner still exists.
std::filesystem::path temporaryWavPath(const std::filesystem::path& folder, pid_t pid) {
    return folder / (temporaryWavPrefix + std::to_string(pid) + ".wav");
}

// Deletes temporary sound files whose process is gone and returns how many. A folder that cannot
// be read ends the loop through the error code, without an exception.
int removeStaleTemporaryWavs(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isNumberedName(name, temporaryWavPrefix, 1, ".wav")) continue;
        // The 4 is the length of ".wav": "quorvel-capture-812.wav" leaves "812".
        const std::string digits = name.substr(std::strlen(temporaryWavPrefix),
                                               name.size() - std::strlen(temporaryWavPrefix) - 4);
        errno = 0;
        const long long pid = std::strtoll(digits.c_str(), nullptr, 10);
        // Numbers too large for long long or for pid_t name no process. 0 must not get through,
        // because kill() would take it as the caller's own process group.
        if (errno != 0 || pid <= 0 || pid != static_cast<pid_t>(pid)) continue;
        // EPERM: the process runs, under another user.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        // A file that another run removed first, or that cannot be removed, is not counted.
        if (fs::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

std::vector<std::filesystem::path> earlierCaptureFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // These are the names PngFolderSink writes; other files in the folder are left out of the
        // list. The two places must change together.
        if (name == "audio.wav" || isNumberedName(name, "frame-", 6, ".png")) files.push_back(it->path());
    }
    // A directory is read in no particular order.
    std::sort(files.begin(), files.end());
    return files;
}

// For a folder the lock lies inside it, so the folder has to exist before the lock is taken. For
// "videos/show.mp4" it is "videos/.show.mp4.lock", beside the video.
std::filesystem::path captureLockPath(const std::string& out, CaptureFormat format) {
    const std::filesystem::path path(out);
    if (format == CaptureFormat::PngFolder) return path / ".quorvel-capture.lock";
    return path.parent_path() / ("." + path.filename().string() + ".lock");
}

bool OutputLock::acquire(const std::string& out, CaptureFormat format, std::string* why) {
    // An object holds one lock at most; an earlier one is given up before the new one is tried.
    release();
    const std::filesystem::path path = captureLockPath(out, format);
    // The capture before may remove the file between our open and our lock; the lock is
    // good only on the file that is still there by that name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // An existing file is no obstacle, since the flock and not the file marks the output as
        // taken. O_CLOEXEC matters for the lock: a child that inherited the descriptor would keep
        // it held after this process closed its own.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            *why = "cannot make its lock file " + path.string() + ": " + std::strerror(errno);
            return false;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            // Kept before pread and close, which may set errno themselves.
            const int error = errno;
            char holder[32] = {};
            // One byte less than the buffer is read, so the zeros it was filled with end the text
            // for strtoll.
            const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
            ::close(fd);
            if (error != EWOULDBLOCK) {
                *why = "cannot lock " + path.string() + ": " + std::strerror(error);
                return false;
            }
            // The holder may not have written its number yet; the message then goes without it.
            const long long pid = n > 0 ? std::strtoll(holder, nullptr, 10) : 0;
            *why = "another capture" + (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                   " is writing to it";
            return false;
        }
        struct stat held {}, named {};
        // Device and inode together identify a file. If the descriptor and the path differ, the
        // locked file has lost its name, and the next attempt opens the new one.
        if (fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            // Who holds it, for the message of the capture refused.
            const std::string pid = std::to_string(getpid()) + "\n";
            // Emptied first, or a short number would leave digits of a longer one behind it.
            if (ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
                // The lock holds without the number.
            }
            // The descriptor stays open, because closing it would drop the lock.
            fd_ = fd;
            path_ = path;
            return true;
        }
        ::close(fd);
    }
    *why = "cannot lock " + path.string() + ": it keeps being replaced";
    return false;
}

void OutputLock::release() {
    // Without a lock there is nothing to do, so a repeated call does not remove a lock file made
    // by another capture.
    if (fd_ < 0) return;
    // Removed while still held, so no later capture can lock the file on its way out.
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

namespace {

// Reads `count` bytes at `at`; false past the end.
bool readAt(std::ifstream& in, std::uint64_t at, char* bytes, std::size_t count) {
    // An earlier read past the end leaves the stream in a failed state, in which seeking would not
    // work.
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in.read(bytes, static_cast<std::streamsize>(count)));
}

std::uint64_t bigEndian(const char* bytes, int count) {
    std::uint64_t value = 0;
    // The cast keeps bytes from 0x80 up from being extended with their sign; 0x01, 0x02 gives 258.
    // At most 8 bytes fit.
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

// Steps from one top-level box to the next by their sizes, without looking into them. An empty
// result means that the boxes fill the file exactly and that both the index and some media are
// there.
std::string mp4Problem(std::ifstream& in, std::uint64_t fileSize) {
    bool movie = false, media = false;
    std::uint64_t at = 0;
    for (int box = 0; at < fileSize; ++box) {
        char header[16];
        if (!readAt(in, at, header, 8)) return "it ends inside a box";
        std::uint64_t size = bigEndian(header, 4), headerSize = 8;
        const std::string type(header + 4, 4);
        if (box == 0 && type != "ftyp") return "it does not begin with an \"ftyp\" box";
        // In this format a size of 1 announces a 64-bit size after the type, which makes the
        // header 16 bytes long.
        if (size == 1) {
            if (!readAt(in, at + 8, header + 8, 8)) return "it ends inside a box";
            size = bigEndian(header + 8, 8);
            headerSize = 16;
        } else if (size == 0) {
            size = fileSize - at;  // the last box runs to the end of the file
        }
        // A size below the header's own would keep the walk from moving on properly. Comparing
        // with the bytes left avoids the overflow that at + size could have.
        if (size < headerSize || size > fileSize - at) return "its \"" + type + "\" box runs past its end";
        movie = movie || type == "moov";
        // A box that consists of its header alone holds no frames.
        media = media || (type == "mdat" && size > headerSize);
        at += size;
    }
    if (!movie) return "it has no \"moov\" box";
    if (!media) return "it has no frames (no \"mdat\" box with data)";
    return {};
}

// An EBML number of 1 to `longest` bytes at `at`: an element's ID with its marker bit kept,
// or a size without it (all ones is an unknown size, given as UINT64_MAX).
bool readEbmlNumber(std::ifstream& in, std::uint64_t& at, int longest, bool keepMarker, std::uint64_t* value) {
    char first;
    if (!readAt(in, at, &first, 1)) return false;
    const auto lead = static_cast<std::uint8_t>(first);
    // The position of the first set bit in the leading byte gives the length: 0x1A is 00011010 in
    // binary, so the number has 4 bytes. A byte without such a bit within the limit is refused.
    int length = 1;
    while (length <= longest && !(lead & (0x80 >> (length - 1)))) ++length;
    if (length > longest) return false;
    char bytes[8] = {first};
    if (length > 1 && !readAt(in, at + 1, bytes + 1, static_cast<std::size_t>(length - 1))) return false;
    std::uint64_t number = bigEndian(bytes, length);
    if (!keepMarker) {
        // Each byte carries 7 bits of the size once the marker is gone: 0x82 means 2, while 0xFF
        // has its 7 bits set and means unknown.
        const std::uint64_t mask = (std::uint64_t{1} << (7 * length)) - 1;
        number &= mask;
        if (number == mask) number = UINT64_MAX;
    }
    // The position moves only when the whole number was read.
    at += static_cast<std::uint64_t>(length);
    *value = number;
    return true;
}

// Checks the EBML header, then walks the elements directly inside the Segment until it meets a
// Cluster, which holds the frames. An empty result means that one was found; what follows it is
// not read.
std::string matroskaProblem(std::ifstream& in, std::uint64_t fileSize) {
    constexpr std::uint64_t ebml = 0x1A45DFA3, segment = 0x18538067, cluster = 0x1F43B675;
    std::uint64_t at = 0, id = 0, size = 0;
    if (!readEbmlNumber(in, at, 4, true, &id) || id != ebml) return "it does not begin with an EBML header";
    if (!readEbmlNumber(in, at, 8, false, &size) || size == UINT64_MAX || size > fileSize - at)
        return "its EBML header runs past its end";
    at += size;
    if (!readEbmlNumber(in, at, 4, true, &id) || id != segment) return "it has no Segment";
    // An unknown size is refused here, since a finished file states how long its Segment is.
    if (!readEbmlNumber(in, at, 8, false, &size) || size == UINT64_MAX) return "its Segment was never closed";
    if (size > fileSize - at) return "its Segment runs past its end";
    const std::uint64_t end = at + size;
    while (at < end) {
        if (!readEbmlNumber(in, at, 4, true, &id) || !readEbmlNumber(in, at, 8, false, &size))
            return "it ends inside an element";
        // The first Cluster with content settles the question, so a long video is not walked to
        // its end.
        if (id == cluster && size > 0) return {};
        if (size == UINT64_MAX || size > end - at) return "an element of its Segment runs past its end";
        at += size;
    }
    return "it has no frames (no Cluster)";
}

}  // namespace

// Returns an empty text for a file that passes, otherwise the reason. It looks at the container's
// structure and decodes no picture, so it costs little even for a large file.
std::string videoFileProblem(CaptureFormat format, const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) return "FFmpeg wrote no file";
    if (!std::filesystem::is_regular_file(status)) return "it is not a file";
    const std::uint64_t size = std::filesystem::file_size(path, error);
    if (error) return "cannot read it: " + error.message();
    if (size == 0) return "it is empty";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot read it";
    return format == CaptureFormat::Mkv ? matroskaProblem(in, size) : mp4Problem(in, size);
}

std::string progressLine(std::uint64_t done, std::uint64_t total, double framesPerSecond) {
    // Rounded down, so 999 of 1000 frames show as 99 and not as 100. With nothing to do the line
    // shows 100, which also avoids a division by zero.
    const unsigned percent = total ? static_cast<unsigned>(done * 100 / total) : 100;
    char line[128];
    if (framesPerSecond > 0) {
        // The min keeps the unsigned subtraction from wrapping if more frames are done than
        // planned. With 3000 frames left at 40 fps this gives 75 seconds, shown as 1:15.
        const auto left = static_cast<unsigned long long>(static_cast<double>(total - std::min(done, total)) /
                                                          framesPerSecond + 0.5);
        std::snprintf(line, sizeof line, "capture: %3u%% %llu/%llu frames, %.1f fps, %llu:%02llu left", percent,
                      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                      framesPerSecond, left / 60, left % 60);
    } else {
        std::snprintf(line, sizeof line, "capture: %3u%% %llu/%llu frames", percent,
                      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
    }
    return line;
}

// Connects two pipes to a new FFmpeg: one carries frames to its standard input, the other brings
// back its standard error. On failure both pipes are closed, why holds the reason and the result
// is null.
std::unique_ptr<FrameSink> startFfmpeg(const std::vector<std::string>& arguments, int width, int height,
                                       std::string* why, std::function<bool()> stopRequested) {
    int frames[2], messages[2];
    if (pipe2(frames, O_CLOEXEC) != 0) {
        *why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    if (pipe2(messages, O_CLOEXEC) != 0) {
        *why = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(frames[0]);
        ::close(frames[1]);
        return nullptr;
    }
    // This end waits in poll(), where a stop can be seen, rather than in write().
    fcntl(frames[1], F_SETFL, fcntl(frames[1], F_GETFL) | O_NONBLOCK);
    // passOnMessages reads until the pipe is empty; on a blocking pipe that last read would wait
    // for FFmpeg's next message.
    fcntl(messages[0], F_SETFL, fcntl(messages[0], F_GETFL) | O_NONBLOCK);
    // A closed pipe is told by write() failing rather than by a signal that would end the
    // capture before the file is finished.
    std::signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The copies made by dup2 stay open in FFmpeg, while the originals close themselves through
    // O_CLOEXEC. Did FFmpeg inherit the writing end of its own input, it would never see that
    // input end.
    posix_spawn_file_actions_adddup2(&files, frames[0], 0);
    posix_spawn_file_actions_adddup2(&files, messages[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored in a started program, so SIGPIPE, ignored above, has to be
    // set back to its default for FFmpeg.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own keeps Ctrl-C in the terminal from reaching FFmpeg directly, so it can
    // still complete the file, and gives finish() a group to signal.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    // posix_spawnp wants pointers to writable characters, ended by a null pointer; the copies
    // provide them and live until the call is over.
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error number is the return value here, not errno.
    const int error = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    // The two pipe ends closed next are FFmpeg's. Kept open here, they would hide its exit:
    // write() would not fail and the messages would never reach their end.
    posix_spawnattr_destroy(&attributes);
    ::close(frames[0]);
    ::close(messages[1]);
    if (error != 0) {
        ::close(frames[1]);
        ::close(messages[0]);
        *why = error == ENOENT ? std::string("FFmpeg is not installed (no \"") + argv[0] + "\" on the PATH)"
                               : std::string("cannot start FFmpeg: ") + std::strerror(error);
        return nullptr;
    }
    // Three bytes per pixel, as in the rgb24 arguments: 1920 by 1080 makes 6220800 bytes. The size
    // must match the one given to FFmpeg, or its frames would shift.
    const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    return std::make_unique<FfmpegSink>(pid, frames[1], messages[0], frameBytes, std::move(stopRequested));
}

bool programOnPath(const std::string& program, const char* searchPath) {
    if (searchPath == nullptr) return false;
    const std::string path = searchPath;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = path.find(':', from);
        std::string folder = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        // An empty entry, as between the colons of "/usr/bin::/bin", means the current folder.
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        std::error_code error;
        // A folder can pass the X_OK test too, so the candidate must also be a regular file.
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        from = colon + 1;
    }
}

// Each buffer goes from the free list to the caller, into the queue, to the sink and back to the
// free list. At least one is made, or nextFrame would wait forever. The thread starts last, when
// the list is ready.
FramePipeline::FramePipeline(FrameSink& sink, std::size_t frameBytes, std::size_t buffers)
    : sink_(sink), buffers_(std::max<std::size_t>(buffers, 1), std::vector<std::uint8_t>(frameBytes)) {
    for (auto& b : buffers_) free_.push_back(b.data());
    thread_ = std::thread([this] { writeFrames(); });
}

FramePipeline::~FramePipeline() {
    // The writer leaves as soon as it sees stopping_, even with frames queued, so they are written
    // out first.
    drain();
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// Waits while the buffers are all in use, which slows drawing to the sink's pace and bounds the
// memory. A second call before submit gives the same buffer again. Null means that the sink
// failed.
std::uint8_t* FramePipeline::nextFrame() {
    std::unique_lock lock(mutex_);
    if (filling_) return filling_;
    changed_.wait(lock, [this] { return failed_ || !free_.empty(); });
    if (failed_) return nullptr;
    filling_ = free_.front();
    free_.pop_front();
    return filling_;
}

void FramePipeline::submit() {
    {
        std::lock_guard lock(mutex_);
        // Without a buffer from nextFrame there is nothing to queue.
        if (!filling_) return;
        queued_.push_back(filling_);
        filling_ = nullptr;
    }
    changed_.notify_all();
}

// Waits until the submitted frames are written or one has failed. failed_ is set after the sink's
// write has returned, so in both cases the sink is idle afterwards. A buffer still being filled is
// not waited for.
bool FramePipeline::drain() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return failed_ || (queued_.empty() && !writing_); });
    return !failed_;
}

std::uint64_t FramePipeline::written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

void FramePipeline::writeFrames() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || (!queued_.empty() && !failed_); });
        if (stopping_) return;
        std::uint8_t* frame = queued_.front();
        queued_.pop_front();
        // The frame is now in neither list; this flag is what tells drain that it is still on its
        // way.
        writing_ = true;
        // A write can take long, and with the mutex held nextFrame and submit would have to wait
        // for it.
        lock.unlock();
        const bool ok = sink_.write(frame);
        lock.lock();
        writing_ = false;
        if (ok) {
            ++written_;
            free_.push_back(frame);
        } else {
            // The frames still queued are dropped: the capture stops at the first failure.
            failed_ = true;
            queued_.clear();
        }
        // Both sides wait on the same condition: nextFrame for a free buffer or a failure, drain
        // for the last write.
        changed_.notify_all();
    }
}

// The sink refers to sound without copying it, so the caller keeps it alive as long as the sink.
std::unique_ptr<FrameSink> pngFolderSink(const std::string& folder, int width, int height, int fps,
                                         const Pcm& sound, std::size_t firstSoundFrame) {
    return std::make_unique<PngFolderSink>(folder, width, height, fps, sound, firstSoundFrame);
}
