/*
 * Checks screenshots from the pixels in GL's back buffer to the files on disk. The fixture paints
 * a small offscreen frame, red above blue, and moves the process into a temporary folder, because
 * writeScreenshot writes to the working folder. The tests then decode the files with TurboJPEG and
 * libpng, so a picture that is upside down shows as swapped colours. Row flipping is checked first
 * on plain bytes, without a context.
 */
#include "app/screenshot.h"

#include "platform/screen_size.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"

#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A file that cannot be opened gives an empty vector, which the callers' size checks turn into a
// failure.
std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(FlipRows, SwapsRowsAndKeepsTheMiddleRowOfAnOddHeight) {
    std::vector<std::uint8_t> rows = {1, 1, 2, 2, 3, 3};  // three rows of one two-byte pixel
    flipRowsInPlace(rows.data(), 1, 3, 2);
    EXPECT_EQ(rows, (std::vector<std::uint8_t>{3, 3, 2, 2, 1, 1}));
    std::vector<std::uint8_t> four = {1, 2, 3, 4};
    flipRowsInPlace(four.data(), 1, 4, 1);
    EXPECT_EQ(four, (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        screenWidth = gl.width();
        screenHeight = gl.height();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        // Top half red, bottom half blue.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom, so the scissor box from y = 24 up to 48 is the upper
        // half; the blue cleared before stays below it.
        glScissor(0, gl.height() / 2, gl.width(), gl.height() / 2);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time dir goes.
    void TearDown() override { std::filesystem::current_path(previous); }

    TestGlContext gl{64, 48};
    TempDir dir;
    std::filesystem::path previous;
};

TEST_F(ScreenshotTest, JpegIsUprightAndNumbered) {
    writeScreenshot(0);
    writeScreenshot(1);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "screen1.jpg"));
    std::vector<std::uint8_t> jpeg = readFile(dir.path() / "screen0.jpg");
    ASSERT_FALSE(jpeg.empty());

    tjhandle decoder = tjInitDecompress();
    int w = 0, h = 0, sub = 0, colourspace = 0;
    ASSERT_EQ(tjDecompressHeader3(decoder, jpeg.data(), jpeg.size(), &w, &h, &sub, &colourspace), 0);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    EXPECT_EQ(sub, TJSAMP_420);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    // The 0 after the width is the pitch and means rows packed without padding, as rgb is sized.
    // JPEG is lossy, so the colours below are compared with margins.
    ASSERT_EQ(tjDecompress2(decoder, jpeg.data(), jpeg.size(), rgb.data(), w, 0, h, TJPF_RGB, 0), 0);
    tjDestroy(decoder);
    // The first row of the file is the top of the screen.
    EXPECT_GT(rgb[0], 240);
    EXPECT_LT(rgb[2], 16);
    // First pixel of the bottom row: 47 * 64 * 3 = 9024, with its blue byte at 9026.
    const std::size_t last = (static_cast<std::size_t>(h - 1) * w) * 3;
    EXPECT_LT(rgb[last], 16);
    EXPECT_GT(rgb[last + 2], 240);
}

// Screenshots of an earlier run, and other files named like them, stay: each new one takes
// the next free number and says where it went.
TEST_F(ScreenshotTest, EarlierScreenshotsAreNeverReplaced) {
    for (const char* name : {"screen0.jpg", "screen2.jpg", "screen3.jpg"}) dir.write(name, "earlier");
    const struct {
        int counter;
        const char* name;
    } cases[] = {{0, "screen1.jpg"}, {1, "screen4.jpg"}, {2, "screen5.jpg"}, {9, "screen9.jpg"}};
    // The cases share one folder, so their order matters: counter 1 finds screen1 written by the
    // case before and 2 and 3 from earlier, and takes 4; counter 2 then finds 2, 3 and 4 taken and
    // takes 5.
    for (const auto& c : cases) {
        const ScreenshotOutcome outcome = writeScreenshot(c.counter);
        const auto path = dir.path() / c.name;
        EXPECT_TRUE(outcome.written) << c.name;
        EXPECT_EQ(outcome.path, path.string());
        EXPECT_EQ(outcome.message, "screenshot written to " + path.string());
        EXPECT_EQ(outcome.note, std::string(c.name) + " written");
        EXPECT_GT(readFile(path).size(), 100u) << c.name;
    }
    // Still the seven bytes of the word written above; a JPEG would be far longer.
    for (const char* name : {"screen0.jpg", "screen2.jpg", "screen3.jpg"})
        EXPECT_EQ(readFile(dir.path() / name).size(), 7u) << name;
}

// A working folder files cannot be made in (removed here, which stops root too): nothing is
// written, and the reason is given.
TEST_F(ScreenshotTest, AScreenshotThatCannotBeWrittenSaysWhy) {
    const auto gone = dir.path() / "gone";
    std::filesystem::create_directories(gone);
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    const ScreenshotOutcome outcome = writeScreenshot(0);
    std::filesystem::current_path(dir.path());
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.message, "the screenshot is not written: cannot write in the working folder: " +
                                   std::string(std::strerror(ENOENT)));
    EXPECT_EQ(outcome.note, "screenshot not written");
}

// PNG is lossless, so the decoded bytes must equal the buffer exactly. The red first pixel shows
// that readBackBufferRgb returns the top row first.
TEST_F(ScreenshotTest, SnapshotPngMatchesTheBackBuffer) {
    std::vector<std::uint8_t> rgb = readBackBufferRgb(gl.width(), gl.height());
    ASSERT_TRUE(writePng("shot.png", rgb.data(), gl.width(), gl.height()));

    png_image image{};
    // libpng's simplified reader needs the version set and the rest of the structure zeroed before
    // its first call.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir.path() / "shot.png").c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> back(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
    EXPECT_EQ(back, rgb);
    EXPECT_EQ(back[0], 255);  // top row red
    EXPECT_FALSE(writePng((dir.path() / "missing" / "x.png").string(), rgb.data(), gl.width(), gl.height()));
}

}  // namespace
