#include "app/capture.h"

#include "tests/support/png_size.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mp3.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

TEST(CaptureSchedule, FramesFallOnRoundedMillisecondsAndNeverDrift) {
    struct Offset {
        std::uint64_t k;
        int fps;
        std::uint32_t ms;
    } offsets[] = {
        {0, 60, 0},   {1, 60, 17},  {2, 60, 33},       {3, 60, 50},          {59, 60, 983},
        {60, 60, 1000}, {1, 24, 42}, {2, 24, 83},      {15180, 60, 253000},  {7, 7, 1000},
        {1, 7, 143},  {3, 7, 429},  {10000000, 30, 333333333},
    };
    for (const Offset& o : offsets) EXPECT_EQ(captureFrameOffset(o.k, o.fps), o.ms) << o.k << " at " << o.fps;

    struct Count {
        std::uint32_t start, end;
        int fps;
        std::uint64_t frames;
    } counts[] = {
        {0, 253000, 60, 15181},  // the last frame is the show's last moment
        {2000, 4000, 25, 51},    {0, 1000, 7, 8},    {0, 1000, 30, 31},
        {0, 16, 60, 1},          {0, 17, 60, 2},     {5000, 5000, 24, 1},
        {5000, 4999, 24, 0},
    };
    for (const Count& c : counts)
        EXPECT_EQ(captureFrameCount(c.start, c.end, c.fps), c.frames) << c.start << "-" << c.end << " at " << c.fps;

    // The sound lasts exactly as long as the frames.
    EXPECT_EQ(captureSoundFrames(51, 25), 51u * 1764);
    EXPECT_EQ(captureSoundFrames(15181, 60), 15181u * 735);
    EXPECT_EQ(captureSoundFrames(3, 24), 5513u);  // 5512.5 rounded
}

TEST(CaptureFrame, OnlyFramesNotIn4To3OrTooSmallForTheGlowCopiesAreDrawnOffscreen) {
    struct Case {
        int width, height;
        bool offscreen;
    } cases[] = {
        {640, 480, false},   {800, 600, false}, {1600, 1200, false}, {2880, 2160, false},
        {1920, 1080, true},  {1280, 1024, true},
        {320, 240, true},    {480, 360, true},  // narrower than the 512-pixel copies
        {600, 450, true},                       // fewer rows than a copy (only a 480-line screen copies 480)
    };
    for (const Case& c : cases)
        EXPECT_EQ(needsOffscreenTarget(c.width, c.height), c.offscreen) << c.width << "x" << c.height;
}

// Remembers each frame's first byte and the thread that wrote it; fails from frame `failAt`.
class RecordingSink final : public FrameSink {
public:
    explicit RecordingSink(std::size_t failAt = SIZE_MAX) : failAt_(failAt) {}
    bool write(const std::uint8_t* rgb) override {
        threads.push_back(std::this_thread::get_id());
        if (firsts.size() == failAt_) {
            error_ = "full";
            return false;
        }
        firsts.push_back(rgb[0]);
        return true;
    }
    bool finish() override { return true; }
    std::vector<std::uint8_t> firsts;
    std::vector<std::thread::id> threads;

private:
    std::size_t failAt_;
};

TEST(FramePipeline, FramesReachTheSinkInOrderFromAnotherThread) {
    RecordingSink sink;
    {
        FramePipeline pipeline(sink, 16, 3);
        for (std::uint8_t k = 0; k < 20; ++k) {
            std::uint8_t* frame = pipeline.nextFrame();
            ASSERT_NE(frame, nullptr);
            std::fill(frame, frame + 16, k);
            pipeline.submit();
        }
        EXPECT_TRUE(pipeline.drain());
        EXPECT_EQ(pipeline.written(), 20u);
    }
    std::vector<std::uint8_t> expected(20);
    for (std::size_t k = 0; k < expected.size(); ++k) expected[k] = static_cast<std::uint8_t>(k);
    EXPECT_EQ(sink.firsts, expected);
    // The renderer goes on while the sink writes.
    EXPECT_TRUE(std::none_of(sink.threads.begin(), sink.threads.end(),
                             [](std::thread::id id) { return id == std::this_thread::get_id(); }));
}

TEST(FramePipeline, AFailedWriteStopsTheCapture) {
    RecordingSink sink(3);
    FramePipeline pipeline(sink, 16, 2);
    int given = 0;
    // The renderer learns of the failure within the buffers still in flight.
    for (; given < 100; ++given) {
        std::uint8_t* frame = pipeline.nextFrame();
        if (!frame) break;
        frame[0] = static_cast<std::uint8_t>(given);
        pipeline.submit();
    }
    EXPECT_LT(given, 100);
    EXPECT_FALSE(pipeline.drain());
    EXPECT_EQ(pipeline.nextFrame(), nullptr);
    EXPECT_EQ(pipeline.written(), 3u);
    EXPECT_EQ(sink.firsts, (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(sink.threads.size(), 4u);  // nothing is written after the failure
}

TEST(CaptureFormat, TheExtensionChoosesTheContainer) {
    struct Case {
        const char* out;
        CaptureFormat format;
    } cases[] = {
        {"show.mp4", CaptureFormat::Mp4},         {"a/b/SHOW.MP4", CaptureFormat::Mp4},
        {"show.mkv", CaptureFormat::Mkv},         {"show.Mkv", CaptureFormat::Mkv},
        {"frames", CaptureFormat::PngFolder},     {"show.mp4/", CaptureFormat::PngFolder},
        {"show.avi", CaptureFormat::PngFolder},   {"mp4", CaptureFormat::PngFolder},
        // A video's extension alone: a video all the same, which the command line refuses as
        // a name, rather than a hidden folder of frames.
        {".mp4", CaptureFormat::Mp4},             {"a/.MKV", CaptureFormat::Mkv},
    };
    for (const Case& c : cases) EXPECT_EQ(captureFormatFor(c.out), c.format) << c.out;
}

// The value that follows `option` in the argument vector, or "" when it is missing.
std::string after(const std::vector<std::string>& args, const std::string& option, int nth = 0) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option && nth-- == 0) return args[i + 1];
    return {};
}

TEST(FfmpegArguments, NamesAreFilesAndTheCodecsFollowTheContainer) {
    const auto mp4 = ffmpegArguments(CaptureFormat::Mp4, "-i x.mp4", "/tmp/s.wav", 800, 600, 50);
    EXPECT_EQ(mp4.front(), "ffmpeg");
    // An output named like an option or a URL is still a file.
    EXPECT_EQ(mp4.back(), "file:-i x.mp4");
    EXPECT_EQ(after(mp4, "-i", 0), "pipe:0");
    EXPECT_EQ(after(mp4, "-i", 1), "file:/tmp/s.wav");
    EXPECT_EQ(after(mp4, "-video_size"), "800x600");
    EXPECT_EQ(after(mp4, "-framerate"), "50");
    EXPECT_EQ(after(mp4, "-c:v"), "libx264");
    EXPECT_EQ(after(mp4, "-crf"), "18");
    EXPECT_EQ(after(mp4, "-profile:v"), "high");
    EXPECT_EQ(after(mp4, "-pix_fmt"), "yuv420p");
    EXPECT_EQ(after(mp4, "-c:a"), "aac");
    EXPECT_EQ(after(mp4, "-b:a"), "192k");
    EXPECT_EQ(after(mp4, "-ar"), "48000");
    EXPECT_EQ(after(mp4, "-f", 2), "mp4");

    const auto mkv = ffmpegArguments(CaptureFormat::Mkv, "http://example.org/x.mkv", "s.wav", 640, 480, 60);
    EXPECT_EQ(mkv.back(), "file:http://example.org/x.mkv");
    EXPECT_EQ(after(mkv, "-c:a"), "flac");
    EXPECT_EQ(after(mkv, "-f", 2), "matroska");
    EXPECT_EQ(after(mkv, "-b:a"), "");
    EXPECT_EQ(after(mkv, "-ar"), "");  // FLAC keeps the soundtrack's own rate
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int count) {
    std::uint32_t v = 0;
    for (int i = count - 1; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The samples of a 16-bit WAV this program wrote (a 44-byte header).
std::vector<std::int16_t> wavSamples(const std::string& bytes) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(littleEndian(bytes, i, 2)));
    return samples;
}

TEST(WriteWav, HoldsTheFramesAskedForAndSilencePastTheEnd) {
    TempDir dir;
    Pcm pcm;
    pcm.samples = {1, -1, 2, -2, 3, -3, 4, -4};  // four frames
    const auto path = dir.path() / "s.wav";
    ASSERT_TRUE(writeWav(path.string(), pcm, 2, 5));
    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 44u + 5 * 4);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(littleEndian(bytes, 4, 4), 36u + 20);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(littleEndian(bytes, 20, 2), 1u);      // PCM
    EXPECT_EQ(littleEndian(bytes, 22, 2), 2u);      // stereo
    EXPECT_EQ(littleEndian(bytes, 24, 4), 44100u);
    EXPECT_EQ(littleEndian(bytes, 28, 4), 44100u * 4);
    EXPECT_EQ(littleEndian(bytes, 32, 2), 4u);
    EXPECT_EQ(littleEndian(bytes, 34, 2), 16u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(littleEndian(bytes, 40, 4), 20u);
    EXPECT_EQ(wavSamples(bytes), (std::vector<std::int16_t>{3, -3, 4, -4, 0, 0, 0, 0, 0, 0}));

    EXPECT_FALSE(writeWav((dir.path() / "missing" / "s.wav").string(), pcm, 0, 1));
}

TEST(ProgressLine, SaysPercentFramesRateAndTimeLeft) {
    EXPECT_EQ(progressLine(6300, 15181, 31.5), "capture:  41% 6300/15181 frames, 31.5 fps, 4:42 left");
    EXPECT_EQ(progressLine(0, 100, 0), "capture:   0% 0/100 frames");
    EXPECT_EQ(progressLine(100, 100, 12), "capture: 100% 100/100 frames, 12.0 fps, 0:00 left");
}

// A full disk, as /dev/full behaves: the file opens and every byte is refused. The frame that
// failed is the one named, also after the sound fails too, and no part of either is left.
TEST(ProgramOnPath, FindsOnlyAnExecutableFileInTheListedFolders) {
    TempDir dir;
    const auto tool = dir.write("bin/ffmpeg", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    dir.write("plain/ffmpeg", "not executable");
    std::filesystem::create_directories(dir.path() / "folder/ffmpeg");
    const std::string bin = (dir.path() / "bin").string();
    const std::string plain = (dir.path() / "plain").string();
    const std::string folder = (dir.path() / "folder").string();
    struct Case {
        std::string path;
        bool found;
    } cases[] = {
        {bin, true},
        {"/nonexistent:" + bin, true},
        {plain + "::" + bin, true},
        {plain, false},   // a file without the execute permission
        {folder, false},  // a folder of that name
        {"", false},
        {"/nonexistent", false},
    };
    for (const Case& c : cases) EXPECT_EQ(programOnPath("ffmpeg", c.path.c_str()), c.found) << c.path;
    EXPECT_FALSE(programOnPath("ffmpeg", nullptr));
}

TEST(PngFolderSink, AFrameThatCannotBeWrittenIsNamedAndLeavesNothing) {
    TempDir dir;
    const auto failing = dir.path() / "frame-000001.png";
    std::filesystem::create_symlink("/dev/full", failing);
    std::filesystem::create_symlink("/dev/full", dir.path() / "audio.wav");
    const Pcm silence;
    constexpr int width = 4, height = 2;
    const std::vector<std::uint8_t> rgb(width * height * 3, 100);
    const auto sink = pngFolderSink(dir.path().string(), width, height, 10, silence, 0);
    EXPECT_TRUE(sink->write(rgb.data()));
    EXPECT_FALSE(sink->write(rgb.data()));
    const std::string named = "cannot write " + failing.string() + ": " + std::strerror(ENOSPC);
    EXPECT_EQ(sink->error(), named);
    EXPECT_FALSE(sink->finish());
    EXPECT_EQ(sink->error(), named);

    EXPECT_TRUE(pngSize(dir.path() / "frame-000000.png"));
    for (const char* name : {"frame-000001.png", "audio.wav"})
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() / name))) << name;
}

// Two captures into the same output: the second is refused while the first holds it, and
// the lock goes with the first.
TEST(OutputLock, ASecondCaptureIsRefusedWhileTheFirstWrites) {
    TempDir dir;
    struct Case {
        std::string out;
        CaptureFormat format;
        std::filesystem::path lockFile;
    } cases[] = {
        {(dir.path() / "show.mp4").string(), CaptureFormat::Mp4, dir.path() / ".show.mp4.lock"},
        {(dir.path() / "frames").string(), CaptureFormat::PngFolder, dir.path() / "frames" / ".quorvel-capture.lock"},
    };
    std::filesystem::create_directories(dir.path() / "frames");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(captureLockPath(c.out, c.format), c.lockFile);
        std::string why;
        {
            OutputLock first;
            ASSERT_TRUE(first.acquire(c.out, c.format, &why)) << why;
            OutputLock second;
            EXPECT_FALSE(second.acquire(c.out, c.format, &why));
            EXPECT_EQ(why, "another capture (process " + std::to_string(getpid()) + ") is writing to it");
        }
        EXPECT_FALSE(std::filesystem::exists(c.lockFile));
        OutputLock later;
        EXPECT_TRUE(later.acquire(c.out, c.format, &why)) << why;
    }
    // A lock file left by a capture that was killed holds nothing.
    dir.write(".left.mkv.lock", "12345\n");
    OutputLock after;
    std::string why;
    EXPECT_TRUE(after.acquire((dir.path() / "left.mkv").string(), CaptureFormat::Mkv, &why)) << why;
}

// The smallest files of the two containers' shapes: boxes of MP4, elements of Matroska.
std::string box(const std::string& type, const std::string& payload) {
    const std::uint32_t size = static_cast<std::uint32_t>(8 + payload.size());
    std::string b = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return b + type + payload;
}
std::string element(std::initializer_list<int> id, const std::string& payload) {
    std::string e;
    for (int byte : id) e += char(byte);
    // An eight-byte size: 0x01 then seven bytes.
    e += char(0x01);
    for (int shift = 48; shift >= 0; shift -= 8) e += char(std::uint64_t(payload.size()) >> shift);
    return e + payload;
}

TEST(VideoFile, OnlyAWholeFileWithFramesPasses) {
    TempDir dir;
    const std::string ftyp = box("ftyp", "isom\0\0\2\0"), moov = box("moov", box("mvhd", std::string(100, '\0')));
    const std::string mdat = box("mdat", std::string(64, 'x'));
    const std::string header = element({0x1A, 0x45, 0xDF, 0xA3}, element({0x42, 0x82}, "matroska"));
    const std::string cluster = element({0x1F, 0x43, 0xB6, 0x75}, std::string(32, 'x'));
    const std::string info = element({0x15, 0x49, 0xA9, 0x66}, std::string(8, 'i'));
    const auto segment = [](const std::string& children) { return element({0x18, 0x53, 0x80, 0x67}, children); };
    std::string unclosed = segment(info + cluster);
    // All ones in the seven bytes of its size: a size not known, as a muxer that never
    // finished leaves it.
    for (std::size_t i = 5; i < 12; ++i) unclosed[i] = char(0xFF);
    struct Case {
        const char* what;
        CaptureFormat format;
        std::string bytes;  // none: no file
        const char* problem;  // part of the answer; empty when the file passes
    } cases[] = {
        {"an MP4 as FFmpeg leaves it", CaptureFormat::Mp4, ftyp + moov + mdat, ""},
        {"moov after the frames", CaptureFormat::Mp4, ftyp + mdat + moov, ""},
        {"no file", CaptureFormat::Mp4, "", "FFmpeg wrote no file"},
        {"an empty file", CaptureFormat::Mp4, std::string(), "it is empty"},
        {"not an MP4", CaptureFormat::Mp4, "not a video at all", "\"ftyp\""},
        {"cut inside the frames", CaptureFormat::Mp4, ftyp + moov + mdat.substr(0, 40), "runs past its end"},
        {"no moov", CaptureFormat::Mp4, ftyp + mdat, "no \"moov\""},
        {"no frames", CaptureFormat::Mp4, ftyp + moov + box("mdat", ""), "no frames"},
        {"a Matroska file", CaptureFormat::Mkv, header + segment(info + cluster), ""},
        {"no Cluster", CaptureFormat::Mkv, header + segment(info), "no frames"},
        {"a Segment cut short", CaptureFormat::Mkv, (header + segment(info + cluster)).substr(0, 60),
         "runs past its end"},
        {"not Matroska", CaptureFormat::Mkv, ftyp + moov + mdat, "EBML header"},
        {"an unclosed Segment", CaptureFormat::Mkv, header + unclosed, "never closed"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const auto path = dir.path() / ("video-" + std::to_string(++n));
        if (std::string(c.what) != "no file") dir.write(path.filename().string(), c.bytes);
        const std::string problem = videoFileProblem(c.format, path.string());
        if (*c.problem)
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        else
            EXPECT_EQ(problem, "") << c.what;
    }
}

// The environment of this process with `name` set to `value` (or taken out when null).
class Environment {
public:
    Environment(const std::string& name, const char* value) {
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, (name + "=").c_str(), name.size() + 1) != 0) strings_.emplace_back(*e);
        if (value) strings_.push_back(name + "=" + value);
        for (std::string& s : strings_) pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
    }
    char** get() { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// Runs the program itself on a small archive of a few seconds of music and reads what it
// wrote with FFmpeg's own prober.
class CaptureRun : public ::testing::Test {
protected:
    static constexpr int musicFrames = 3 * 44100;

    void SetUp() override {
        program = std::filesystem::path(QUORVEL_BUILD_DIR) / "quorvel";
        ASSERT_TRUE(std::filesystem::exists(program));
        archive = dir.path() / "small.vfs";
        int error = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        mp3 = encodeTestMp3(musicFrames);
        zip_file_add(z, "quorvel.mp3", zip_source_buffer(z, mp3.data(), mp3.size(), 0), 0);
        ASSERT_EQ(zip_close(z), 0);
    }

    // Starts `file` with `args` (no shell between), standard output and error into files.
    pid_t spawn(const std::string& file, const std::vector<std::string>& args, char** environment,
                const std::string& name) {
        std::vector<std::string> all = {file};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, (dir.path() / (name + ".out")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, (dir.path() / (name + ".err")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        if (posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environment) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&files);
        return pid;
    }
    static int wait(pid_t pid) {
        int raw = 0;
        if (pid <= 0 || waitpid(pid, &raw, 0) != pid) return -1;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    int capture(const std::vector<std::string>& args, char** environment = environ) {
        std::vector<std::string> all = {"--resolution", "640x480", "--data", archive.string()};
        all.insert(all.end(), args.begin(), args.end());
        return wait(spawn(program.string(), all, environment, "quorvel"));
    }
    std::string errors() const { return readFile(dir.path() / "quorvel.err"); }

    // ffprobe's description of a file, with the frames counted by decoding them.
    nlohmann::json probe(const std::filesystem::path& file) {
        const int status = wait(spawn("ffprobe",
                                      {"-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json",
                                       file.string()},
                                      environ, "ffprobe"));
        EXPECT_EQ(status, 0) << "ffprobe (scripts/deps.sh installs ffmpeg): " << readFile(dir.path() / "ffprobe.err");
        return nlohmann::json::parse(readFile(dir.path() / "ffprobe.out"), nullptr, false);
    }
    static const nlohmann::json* stream(const nlohmann::json& probed, const std::string& type) {
        if (!probed.contains("streams")) return nullptr;
        for (const auto& s : probed["streams"])
            if (s.value("codec_type", "") == type) return &s;
        return nullptr;
    }
    static double number(const nlohmann::json& j, const char* key) {
        return j.contains(key) ? std::atof(j[key].get<std::string>().c_str()) : -1;
    }

    TempDir dir;
    std::filesystem::path program, archive;
    std::vector<std::uint8_t> mp3;
};

TEST_F(CaptureRun, AVideoHoldsEveryFrameAndTheSoundForExactlyAsLong) {
    struct Case {
        const char* name;  // starts with '-': it must still be taken for a file
        const char* audioCodec;
        const char* sampleRate;
    } cases[] = {{"-show one.mp4", "aac", "48000"}, {"-show two.mkv", "flac", "44100"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = dir.path() / c.name;
        // From 2 s to 4 s of show time at 25 frames per second: 51 frames, 2.04 s.
        ASSERT_EQ(capture({"--capture=" + out.string(), "--start", "2000", "--end", "4000", "--fps", "25"}), 0)
            << errors();
        EXPECT_NE(errors().find("51 frames at 25 fps written"), std::string::npos) << errors();
        const nlohmann::json probed = probe(out);
        const nlohmann::json* video = stream(probed, "video");
        const nlohmann::json* audio = stream(probed, "audio");
        ASSERT_TRUE(video && audio) << probed.dump(1);
        EXPECT_EQ(video->value("codec_name", ""), "h264");
        EXPECT_EQ(video->value("profile", ""), "High");
        EXPECT_EQ(video->value("pix_fmt", ""), "yuv420p");
        EXPECT_EQ(video->value("width", 0), 640);
        EXPECT_EQ(video->value("height", 0), 480);
        EXPECT_EQ(video->value("r_frame_rate", ""), "25/1");
        EXPECT_EQ(video->value("nb_read_frames", ""), "51");
        EXPECT_EQ(audio->value("codec_name", ""), c.audioCodec);
        EXPECT_EQ(audio->value("sample_rate", ""), c.sampleRate);
        EXPECT_EQ(audio->value("channels", 0), 2);
        // Sound and pictures begin together.
        EXPECT_NEAR(number(*audio, "start_time"), number(*video, "start_time"), 0.001);
        // The container's duration is the longer of the two streams: the sound ends with the
        // pictures, within one AAC packet (23 ms).
        EXPECT_NEAR(number(probed["format"], "duration"), 2.04, 0.025);
    }
}

TEST_F(CaptureRun, AFolderHoldsNumberedFramesAndTheSoundFromTheStart) {
    const auto out = dir.path() / "frames";
    // From 2.5 s at 10 frames per second to 3.2 s: 8 frames; the music ends at 3 s.
    ASSERT_EQ(capture({"--capture", out.string(), "--start", "2500", "--end", "3200", "--fps", "10"}), 0) << errors();
    for (int k = 0; k < 8; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", k);
        const auto size = pngSize(out / name);
        ASSERT_TRUE(size) << name;
        EXPECT_EQ(size->width, 640u);
        EXPECT_EQ(size->height, 480u);
    }
    EXPECT_FALSE(std::filesystem::exists(out / "frame-000008.png"));

    // 0.8 s of sound: the music from 2.5 s, as the player decodes it, then silence.
    const std::vector<std::int16_t> samples = wavSamples(readFile(out / "audio.wav"));
    ASSERT_EQ(samples.size(), 2u * 35280);
    const Pcm music = decodeMp3(mp3.data(), mp3.size());
    ASSERT_EQ(music.frames(), static_cast<std::size_t>(musicFrames));
    const std::size_t first = 2 * 110250;
    EXPECT_TRUE(std::equal(samples.begin(), samples.begin() + 2 * 22050, music.samples.begin() + first));
    EXPECT_TRUE(std::all_of(samples.begin() + 2 * 22050, samples.end(), [](std::int16_t s) { return s == 0; }));
}

TEST_F(CaptureRun, WithoutFfmpegTheCaptureIsRefusedWithAReason) {
    const auto out = dir.path() / "show.mp4";
    Environment environment("PATH", (dir.path() / "no-programs-here").c_str());
    EXPECT_EQ(capture({"--capture", out.string(), "--end", "1000"}, environment.get()), 1);
    EXPECT_NE(errors().find("FFmpeg is not installed"), std::string::npos) << errors();
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A stand-in for FFmpeg: a shell script named ffmpeg in a folder put first on the PATH. It
// finds the output as its last argument, after "file:".
class StandInFfmpeg {
public:
    StandInFfmpeg(const TempDir& dir, const std::string& name, const std::string& body)
        : folder_(dir.path() / name) {
        const auto script = dir.write(name + "/ffmpeg", "#!/bin/sh\nfor a; do out=${a#file:}; done\n" + body);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        path_ = folder_.string() + ":" + (path ? path : "/usr/bin:/bin");
    }
    const std::string& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::string path_;
};

// FFmpeg's exit status is not the video: a capture is whole only when the file is there and
// has the parts of one. What is left of a broken one goes.
TEST_F(CaptureRun, AVideoFfmpegDidNotWriteWholeFailsTheCapture) {
    struct Case {
        const char* what;
        const char* script;
        const char* said;
    } cases[] = {
        {"reads every frame and writes nothing", "cat >/dev/null\nexit 0\n", "FFmpeg wrote no file"},
        {"writes what is no video", "cat >/dev/null\nprintf 'no video' >\"$out\"\nexit 0\n",
         "the video FFmpeg left is not whole: it does not begin with an \"ftyp\" box; what was written of it is "
         "removed"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StandInFfmpeg ffmpeg(dir, "stand-in-" + std::to_string(++run), c.script);
        Environment environment("PATH", ffmpeg.path().c_str());
        const auto out = dir.path() / ("show-" + std::to_string(run) + ".mp4");
        EXPECT_EQ(capture({"--capture", out.string(), "--end", "1000", "--fps", "10"}, environment.get()), 1);
        EXPECT_NE(errors().find(c.said), std::string::npos) << errors();
        EXPECT_EQ(errors().find("frames at 10 fps written"), std::string::npos) << errors();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// FFmpeg reports an error (a full disk) and reads on: the capture stops at once rather than
// rendering the rest of the show for nothing, and the broken file goes.
TEST_F(CaptureRun, TheCaptureStopsAtFfmpegsFirstError) {
    const auto count = dir.path() / "bytes-read";
    const StandInFfmpeg ffmpeg(dir, "stand-in",
                               "echo 'av_interleaved_write_frame(): No space left on device' >&2\n"
                               "printf 'part of a video' >\"$out\"\n"
                               "wc -c >'" + count.string() + "'\nexit 1\n");
    Environment environment("PATH", ffmpeg.path().c_str());
    const auto out = dir.path() / "show.mkv";
    // 101 frames of 640x480.
    EXPECT_EQ(capture({"--capture", out.string(), "--end", "10000", "--fps", "10"}, environment.get()), 1);
    EXPECT_NE(errors().find("No space left on device"), std::string::npos) << errors();
    EXPECT_NE(errors().find("the capture to " + out.string() + " failed: FFmpeg reported an error"), std::string::npos)
        << errors();
    EXPECT_FALSE(std::filesystem::exists(out));
    const long long read = std::atoll(readFile(count).c_str());
    EXPECT_LT(read, 5LL * 640 * 480 * 3) << "frames went on to FFmpeg after its error";
}

// An FFmpeg that stops reading does not hold the program: SIGINT and SIGTERM end the capture,
// FFmpeg with it, and nothing is left behind.
TEST_F(CaptureRun, AStuckFfmpegDoesNotHoldOffAStop) {
    struct Interruption {
        int signal, status;
        const char* name;
    } interruptions[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}};
    for (const Interruption& i : interruptions) {
        SCOPED_TRACE(i.name);
        const auto pidFile = dir.path() / (std::string("stand-in-") + i.name + ".pid");
        const StandInFfmpeg ffmpeg(dir, std::string("stand-in-") + i.name,
                                   "echo $$ >'" + pidFile.string() + ".part'\nmv '" + pidFile.string() + ".part' '" +
                                       pidFile.string() + "'\nexec sleep 600\n");
        const auto temporary = dir.path() / (std::string("tmp-") + i.name);
        std::filesystem::create_directories(temporary);
        Environment path("PATH", ffmpeg.path().c_str());
        std::vector<std::string> variables;
        for (char** e = path.get(); *e; ++e)
            if (std::strncmp(*e, "TMPDIR=", 7) != 0) variables.emplace_back(*e);
        variables.push_back("TMPDIR=" + temporary.string());
        std::vector<char*> environment;
        for (std::string& v : variables) environment.push_back(v.data());
        environment.push_back(nullptr);

        const auto out = dir.path() / (std::string("stuck-") + i.name + ".mp4");
        const pid_t pid = spawn(program.string(),
                                {"--resolution", "640x480", "--data", archive.string(), "--capture", out.string()},
                                environment.data(), "quorvel");
        ASSERT_GT(pid, 0);
        // The bound is for a loaded machine, not an expected duration.
        const auto until = [](auto condition) {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            for (;;) {
                if (condition()) return true;
                if (std::chrono::steady_clock::now() > limit) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        ASSERT_TRUE(until([&] { return std::filesystem::exists(pidFile); })) << errors();
        const pid_t standIn = static_cast<pid_t>(std::atoi(readFile(pidFile).c_str()));
        kill(pid, i.signal);
        int raw = 0;
        const bool ended = until([&] { return waitpid(pid, &raw, WNOHANG) == pid; });
        if (!ended) {
            kill(pid, SIGKILL);
            kill(standIn, SIGKILL);
            waitpid(pid, &raw, 0);
        }
        ASSERT_TRUE(ended) << "still running after " << i.name << ": " << errors();
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, i.status) << errors();
        // Stuck in a frame ("stopped taking frames") or, stopped before the first one, after
        // its input was closed.
        EXPECT_NE(errors().find("the capture to " + out.string() + " failed: FFmpeg "), std::string::npos) << errors();
        EXPECT_NE(errors().find(std::string("interrupted by ") + i.name), std::string::npos) << errors();
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the temporary soundtrack is left";
        EXPECT_FALSE(std::filesystem::exists(out));
        // The stand-in was the program's child: ended and waited for.
        EXPECT_EQ(kill(standIn, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// A capture while another holds the output (here this test) is refused before it writes.
TEST_F(CaptureRun, ACaptureIntoAnOutputAnotherIsWritingIsRefused) {
    const auto frames = dir.path() / "frames";
    const auto video = dir.path() / "show.mkv";
    std::filesystem::create_directories(frames);
    struct Case {
        std::filesystem::path out;
        CaptureFormat format;
    } cases[] = {{frames, CaptureFormat::PngFolder}, {video, CaptureFormat::Mkv}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        OutputLock held;
        std::string why;
        ASSERT_TRUE(held.acquire(c.out.string(), c.format, &why)) << why;
        EXPECT_EQ(capture({"--capture", c.out.string(), "--end", "1000", "--fps", "10", "--overwrite"}), 1);
        EXPECT_NE(errors().find("cannot capture to " + c.out.string() + ": another capture (process " +
                                std::to_string(getpid()) + ") is writing to it"),
                  std::string::npos)
            << errors();
        EXPECT_TRUE(earlierCaptureFiles(frames.string()).empty());
        EXPECT_FALSE(std::filesystem::exists(video));
    }
}

// Capturing again into the same folder: refused while it holds frames, and with --overwrite
// the folder holds this capture's frames only. Files of others stay.
TEST_F(CaptureRun, AFolderOfEarlierFramesIsReplacedOnlyWithOverwrite) {
    const auto out = dir.path() / "frames";
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    ASSERT_EQ(capture({"--capture", out.string(), "--end", "1000", "--fps", "10"}), 0) << errors();
    ASSERT_EQ(files().size(), 12u);  // 11 frames and the sound
    dir.write("frames/notes.txt", "mine");

    EXPECT_EQ(capture({"--capture", out.string(), "--end", "100", "--fps", "10"}), 2);
    EXPECT_NE(errors().find("--overwrite"), std::string::npos) << errors();
    EXPECT_EQ(files().size(), 13u);

    ASSERT_EQ(capture({"--capture", out.string(), "--end", "100", "--fps", "10", "--overwrite"}), 0) << errors();
    EXPECT_EQ(files(), (std::vector<std::string>{"audio.wav", "frame-000000.png", "frame-000001.png", "notes.txt"}));
    EXPECT_EQ(wavSamples(readFile(out / "audio.wav")).size(), 2u * 8820);
}

// TMPDIR naming no usable folder: the video's sound goes through /tmp, with a word why.
TEST_F(CaptureRun, AnUnusableTmpdirFallsBackToTmp) {
    const std::string file = dir.write("file", "x").string();
    struct Case {
        std::string tmpdir;
        const char* note;  // empty when nothing is said
    } cases[] = {
        {(dir.path() / "missing").string(), "is not a folder; the soundtrack goes to /tmp"},
        {file, "is not a folder; the soundtrack goes to /tmp"},
        {"", ""},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("TMPDIR=" + c.tmpdir);
        const auto out = dir.path() / ("show-" + std::to_string(++run) + ".mkv");
        Environment environment("TMPDIR", c.tmpdir.c_str());
        ASSERT_EQ(capture({"--capture", out.string(), "--end", "100", "--fps", "10"}, environment.get()), 0)
            << errors();
        EXPECT_NE(errors().find("2 frames at 10 fps written"), std::string::npos) << errors();
        if (*c.note)
            EXPECT_NE(errors().find("quorvel: TMPDIR \"" + c.tmpdir + "\" " + c.note), std::string::npos) << errors();
        else
            EXPECT_EQ(errors().find("TMPDIR"), std::string::npos) << errors();
    }
}

#ifdef QUORVEL_SHOW_ARCHIVE
// A frame wider than 4:3 holds the show at its full height, centred between black bars.
TEST_F(CaptureRun, AWideVideoHoldsTheShowBetweenBlackBars) {
    const auto out = dir.path() / "wide.mp4";
    // Two seconds of the hall scene, whose picture reaches every edge, at 5 frames a second.
    const int status = wait(spawn(program.string(),
                                  {"--resolution", "1920x1080", "--data", QUORVEL_SHOW_ARCHIVE, "--capture",
                                   out.string(), "--start", "20000", "--end", "22000", "--fps", "5"},
                                  environ, "quorvel"));
    ASSERT_EQ(status, 0) << errors();
    const nlohmann::json probed = probe(out);
    const nlohmann::json* video = stream(probed, "video");
    ASSERT_TRUE(video) << probed.dump(1);
    EXPECT_EQ(video->value("width", 0), 1920);
    EXPECT_EQ(video->value("height", 0), 1080);
    EXPECT_EQ(video->value("nb_read_frames", ""), "11");

    // The frame at 1 s, decoded to RGB.
    const auto rgb = dir.path() / "frame.rgb";
    ASSERT_EQ(wait(spawn("ffmpeg",
                         {"-v", "error", "-ss", "1", "-i", out.string(), "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", rgb.string()},
                         environ, "ffmpeg")),
              0)
        << readFile(dir.path() / "ffmpeg.err");
    const std::string pixels = readFile(rgb);
    ASSERT_EQ(pixels.size(), 1920u * 1080 * 3);
    // The brightest sample in each bar and the mean of the picture, over columns [x0, x1):
    // a few columns next to the picture are left out, where the encoder's blocks blur the
    // edge.
    const auto sample = [&](int x, int y, int c) {
        return int(static_cast<std::uint8_t>(pixels[(std::size_t(y) * 1920 + std::size_t(x)) * 3 + std::size_t(c)]));
    };
    const auto brightest = [&](int x0, int x1) {
        int most = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) most = std::max(most, sample(x, y, c));
        return most;
    };
    const auto mean = [&](int x0, int x1) {
        double sum = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) sum += sample(x, y, c);
        return sum / (1080.0 * (x1 - x0) * 3);
    };
    EXPECT_LE(brightest(0, 232), 4) << "left bar";
    EXPECT_LE(brightest(1688, 1920), 4) << "right bar";
    EXPECT_GT(mean(248, 1672), 40.0) << "the picture";
    // The picture reaches the bars: its outer columns are drawn too.
    EXPECT_GT(mean(240, 260), 10.0);
    EXPECT_GT(mean(1660, 1680), 10.0);
}
#endif

// A capture killed outright cannot remove its temporary sound; the next capture does, and
// leaves those of captures still running.
TEST_F(CaptureRun, TheSoundtrackOfAKilledCaptureIsRemovedByTheNext) {
    const auto temporary = dir.path() / "tmp";
    std::filesystem::create_directories(temporary);
    Environment environment("TMPDIR", temporary.c_str());
    const pid_t killed = spawn(program.string(),
                               {"--resolution", "640x480", "--data", archive.string(), "--capture",
                                (dir.path() / "killed.mp4").string()},
                               environment.get(), "killed");
    ASSERT_GT(killed, 0);
    const auto left = temporary / ("quorvel-capture-" + std::to_string(killed) + ".wav");
    // The bound is for a loaded machine, not an expected duration.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(left) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(left)) << readFile(dir.path() / "killed.err");
    kill(killed, SIGKILL);
    EXPECT_EQ(wait(killed), -1);
    ASSERT_TRUE(std::filesystem::exists(left));

    // This test process runs: a capture of its own would be under way.
    const auto running = temporary / ("quorvel-capture-" + std::to_string(getpid()) + ".wav");
    const auto unrelated = temporary / "quorvel-capture-notes.wav";
    for (const auto& keep : {running, unrelated}) std::ofstream(keep) << "x";

    ASSERT_EQ(capture({"--capture", (dir.path() / "next.mp4").string(), "--end", "100", "--fps", "10"},
                      environment.get()),
              0)
        << errors();
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temporary), std::filesystem::directory_iterator()), 2);
}

// Ctrl-C while the whole show is being captured: the program ends the video with the frames
// it has and says it was interrupted.
TEST_F(CaptureRun, AnInterruptedCaptureLeavesAPlayableVideoOfWhatWasWritten) {
    const auto out = dir.path() / "show.mp4";
    const pid_t pid = spawn(program.string(),
                            {"--resolution", "640x480", "--data", archive.string(), "--capture", out.string()},
                            environ, "quorvel");
    ASSERT_GT(pid, 0);
    // FFmpeg opens the file once the first frame has reached it. The bound is for a loaded
    // machine, not an expected duration.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(out)) << errors();
    kill(pid, SIGINT);
    EXPECT_EQ(wait(pid), 130) << errors();
    EXPECT_NE(errors().find("interrupted by SIGINT"), std::string::npos) << errors();

    const nlohmann::json probed = probe(out);
    const nlohmann::json* video = stream(probed, "video");
    const nlohmann::json* audio = stream(probed, "audio");
    ASSERT_TRUE(video && audio) << probed.dump(1);
    const int frames = std::atoi(video->value("nb_read_frames", "0").c_str());
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 15181);
    // The sound is cut with the pictures, not left running for the whole show.
    EXPECT_NEAR(number(probed["format"], "duration"), frames / 60.0, 0.05);
    EXPECT_NEAR(number(*audio, "duration"), frames / 60.0, 0.05);
}

}  // namespace
