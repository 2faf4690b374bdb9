#include "app/capture.h"

#include "app/screenshot.h"
#include "effects/screen_copy.h"
#include "platform/archive.h"
#include "platform/frame_placement.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {

constexpr int soundRate = 44100;

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whether `name` is `prefix`, at least `minDigits` decimal digits, then `suffix`.
bool isNumberedName(const std::string& name, const std::string& prefix, std::size_t minDigits,
                    const std::string& suffix) {
    if (name.size() < prefix.size() + minDigits + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                       name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

constexpr const char* temporaryWavPrefix = "quorvel-capture-";

// Writes all of it, through interruptions by a signal and partial writes into a full pipe.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

class FfmpegSink final : public FrameSink {
public:
    FfmpegSink(pid_t pid, int input, std::size_t frameBytes) : pid_(pid), input_(input), frameBytes_(frameBytes) {}
    ~FfmpegSink() override { finish(); }

    bool write(const std::uint8_t* rgb) override {
        if (input_ < 0) return false;
        if (writeAll(input_, rgb, frameBytes_)) return true;
        error_ = std::string("FFmpeg stopped taking frames: ") + std::strerror(errno);
        return false;
    }

    bool finish() override {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
        if (pid_ <= 0) return finished_;
        int status = 0;
        pid_t got;
        do {
            got = waitpid(pid_, &status, 0);
        } while (got < 0 && errno == EINTR);
        pid_ = -1;
        finished_ = got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (!finished_) {
            if (got > 0 && WIFEXITED(status))
                error_ = "FFmpeg failed with status " + std::to_string(WEXITSTATUS(status));
            else if (got > 0 && WIFSIGNALED(status))
                error_ = "FFmpeg was ended by signal " + std::to_string(WTERMSIG(status));
            else
                error_ = "FFmpeg could not be waited for";
        }
        return finished_;
    }

private:
    pid_t pid_;
    int input_;
    std::size_t frameBytes_;
    bool finished_ = false;
};

class PngFolderSink final : public FrameSink {
public:
    PngFolderSink(std::string folder, int width, int height, int fps, const Pcm& sound, std::size_t firstSoundFrame)
        : folder_(std::move(folder)), width_(width), height_(height), fps_(fps), sound_(sound),
          firstSoundFrame_(firstSoundFrame),
          topFirst_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {}

    bool write(const std::uint8_t* rgb) override {
        std::copy(rgb, rgb + topFirst_.size(), topFirst_.begin());
        flipRowsInPlace(topFirst_.data(), width_, height_, 3);
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(frames_));
        const std::string path = (std::filesystem::path(folder_) / name).string();
        // Thousands of frames: the fastest compression keeps the files writing at the pace
        // of the show's drawing, for files about a fifth larger.
        errno = 0;
        if (!writePng(path, topFirst_.data(), width_, height_, 1)) {
            error_ = "cannot write " + path;
            if (errno != 0) error_ += std::string(": ") + std::strerror(errno);
            return false;
        }
        ++frames_;
        return true;
    }

    // The frames written still get their sound; after a frame failed, that failure is the
    // one to report, whatever happens to the sound.
    bool finish() override {
        const std::string path = (std::filesystem::path(folder_) / "audio.wav").string();
        errno = 0;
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
    const Pcm& sound_;
    std::size_t firstSoundFrame_;
    std::vector<std::uint8_t> topFirst_;
    std::uint64_t frames_ = 0;
};

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::uint32_t captureFrameOffset(std::uint64_t k, int fps) {
    const std::uint64_t rate = static_cast<std::uint64_t>(fps);
    return static_cast<std::uint32_t>((k * 2000 + rate) / (2 * rate));
}

std::uint64_t captureFrameCount(std::uint32_t startMs, std::uint32_t endMs, int fps) {
    if (endMs < startMs || fps <= 0) return 0;
    // round(k × 1000 / fps) ≤ d exactly when 2000 k < (2d + 1) fps.
    const std::uint64_t limit = (2 * std::uint64_t{endMs - startMs} + 1) * static_cast<std::uint64_t>(fps);
    return (limit + 1999) / 2000;
}

std::size_t captureSoundFrames(std::uint64_t frames, int fps) {
    const std::uint64_t rate = static_cast<std::uint64_t>(fps);
    return static_cast<std::size_t>((frames * soundRate + rate / 2) / rate);
}

bool needsOffscreenTarget(int width, int height) {
    const PictureRect picture = placePicture(width, height);
    return picture.width != width || picture.height != height || width < screenCopyEdge ||
           height < screenCopyHeight(height);
}

CaptureFormat captureFormatFor(const std::string& out) {
    // Not path::extension(), which takes ".mp4" alone for a hidden file without one.
    const std::string name = std::filesystem::path(out).filename().string();
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : lowerCase(name.substr(dot));
    if (extension == ".mp4") return CaptureFormat::Mp4;
    if (extension == ".mkv") return CaptureFormat::Mkv;
    return CaptureFormat::PngFolder;
}

std::vector<std::string> ffmpegArguments(CaptureFormat format, const std::string& out, const std::string& wav,
                                         int width, int height, int fps) {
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

Pcm readSoundtrack(const std::string& dataPath, std::uint32_t audioEndMs) {
    Archive data;
    Pcm pcm;
    int handle = -1;
    const std::uint8_t* mp3 = nullptr;
    if (data.mount(dataPath.c_str()) == 0 && data.openWhole("quorvel.mp3", &handle, &mp3) == 0) {
        // The same limit the player decodes to.
        const std::size_t heard = static_cast<std::size_t>(std::uint64_t{audioEndMs} * soundRate / 1000 + 1);
        pcm = decodeMp3(mp3, static_cast<std::size_t>(data.size(handle)), heard);
        data.close(handle);
    }
    data.release();
    return pcm;
}

namespace {

bool writeWavInto(std::FILE* file, const Pcm& pcm, std::size_t first, std::size_t frames) {
    constexpr std::uint32_t channels = 2, bytesPerSample = 2;
    const std::uint64_t dataBytes = std::uint64_t{frames} * channels * bytesPerSample;
    std::vector<std::uint8_t> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    putLittleEndian(bytes, static_cast<std::uint32_t>(36 + dataBytes), 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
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
    for (std::size_t done = 0; done < frames || !bytes.empty();) {
        const std::size_t n = std::min(chunkFrames, frames - done);
        for (std::size_t i = done; i < done + n; ++i)
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t frame = first + i;
                const std::int16_t sample = frame < pcm.frames() ? pcm.samples[frame * channels + c] : 0;
                putLittleEndian(bytes, static_cast<std::uint16_t>(sample), 2);
            }
        done += n;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
        bytes.clear();
    }
    return std::fflush(file) == 0;
}

}  // namespace

bool writeWav(const std::string& path, const Pcm& pcm, std::size_t first, std::size_t frames) {
    // The RIFF header holds the sizes in 32 bits.
    if (std::uint64_t{frames} * 4 > 0xffffffffu - 36) {
        errno = EFBIG;
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    return closeWrittenFile(file, path, writeWavInto(file, pcm, first, frames));
}

std::filesystem::path temporaryFolder(std::string* note) {
    namespace fs = std::filesystem;
    note->clear();
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as none, as for mktemp and the C library.
    if (!tmpdir || !*tmpdir) return "/tmp";
    std::error_code error;
    if (fs::is_directory(tmpdir, error)) return tmpdir;
    *note = std::string("TMPDIR \"") + tmpdir + "\" is not a folder; the soundtrack goes to /tmp";
    return "/tmp";
}

std::filesystem::path temporaryWavPath(const std::filesystem::path& folder, pid_t pid) {
    return folder / (temporaryWavPrefix + std::to_string(pid) + ".wav");
}

int removeStaleTemporaryWavs(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isNumberedName(name, temporaryWavPrefix, 1, ".wav")) continue;
        const std::string digits = name.substr(std::strlen(temporaryWavPrefix),
                                               name.size() - std::strlen(temporaryWavPrefix) - 4);
        errno = 0;
        const long long pid = std::strtoll(digits.c_str(), nullptr, 10);
        if (errno != 0 || pid <= 0 || pid != static_cast<pid_t>(pid)) continue;
        // EPERM: the process runs, under another user.
        if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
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
        if (name == "audio.wav" || isNumberedName(name, "frame-", 6, ".png")) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string progressLine(std::uint64_t done, std::uint64_t total, double framesPerSecond) {
    const unsigned percent = total ? static_cast<unsigned>(done * 100 / total) : 100;
    char line[128];
    if (framesPerSecond > 0) {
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

std::unique_ptr<FrameSink> startFfmpeg(const std::vector<std::string>& arguments, int width, int height,
                                       std::string* why) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    // A closed pipe is told by write() failing rather than by a signal that would end the
    // capture before the file is finished.
    std::signal(SIGPIPE, SIG_IGN);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fds[0], 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (error != 0) {
        ::close(fds[1]);
        *why = error == ENOENT ? std::string("FFmpeg is not installed (no \"") + argv[0] + "\" on the PATH)"
                               : std::string("cannot start FFmpeg: ") + std::strerror(error);
        return nullptr;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    return std::make_unique<FfmpegSink>(pid, fds[1], frameBytes);
}

bool programOnPath(const std::string& program, const char* searchPath) {
    if (searchPath == nullptr) return false;
    const std::string path = searchPath;
    std::size_t from = 0;
    for (;;) {
        const std::size_t colon = path.find(':', from);
        std::string folder = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) return false;
        from = colon + 1;
    }
}

FramePipeline::FramePipeline(FrameSink& sink, std::size_t frameBytes, std::size_t buffers)
    : sink_(sink), buffers_(std::max<std::size_t>(buffers, 1), std::vector<std::uint8_t>(frameBytes)) {
    for (auto& b : buffers_) free_.push_back(b.data());
    thread_ = std::thread([this] { writeFrames(); });
}

FramePipeline::~FramePipeline() {
    drain();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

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
        if (!filling_) return;
        queued_.push_back(filling_);
        filling_ = nullptr;
    }
    changed_.notify_all();
}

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
        writing_ = true;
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
        changed_.notify_all();
    }
}

std::unique_ptr<FrameSink> pngFolderSink(const std::string& folder, int width, int height, int fps,
                                         const Pcm& sound, std::size_t firstSoundFrame) {
    return std::make_unique<PngFolderSink>(folder, width, height, fps, sound, firstSoundFrame);
}
