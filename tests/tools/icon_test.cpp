// The program's icon: a tile with transparent corners and an opaque middle at every size,
// edges that fade in alpha without darkening, the warm sun in the middle, and the builder's
// --icon output read back by ImageMagick.

#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"
#include "tools/content/icon.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

TEST(Icon, IsAnOpaqueTileWithTransparentCornersAndSoftEdges) {
    for (int size : {16, 48, 256, 1024}) {
        SCOPED_TRACE(size);
        const Canvas icon = paintIcon(size);
        ASSERT_EQ(icon.width(), size);
        ASSERT_EQ(icon.height(), size);
        for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
            EXPECT_EQ(icon.at(x, y).a, 0.0f) << x << "," << y;
        EXPECT_EQ(icon.at(size / 2, size / 2).a, 1.0f);
        // The sun, just above the middle, is warm; the sky above it is dark.
        const Color sun = icon.at(size / 2, size * 7 / 16), sky = icon.at(size / 2, size / 8);
        EXPECT_GT(sun.r, 0.8f);
        EXPECT_GT(sun.r, sun.b + 0.3f);
        EXPECT_LT(sky.r + sky.g + sky.b, 0.6f);

        // The round corners fade in alpha through partial values. Where the light rim is
        // wider than a pixel their colour is the rim's (red 0.42 on the dark sky), not faded
        // towards black with their coverage.
        int partial = 0, darkened = 0;
        for (int y = 0; y < size / 2; ++y)
            for (int x = 0; x < size / 2; ++x) {
                const Color& p = icon.at(x, y);
                if (p.a > 0.0f && p.a < 1.0f) {
                    ++partial;
                    if (size >= 256 && p.r < 0.38f) ++darkened;
                }
            }
        EXPECT_GE(partial, 1);
        EXPECT_EQ(darkened, 0) << "of " << partial << " partly covered pixels";
    }
}

TEST(Icon, RefusesSizesOutsideTheRange) {
    for (int size : {0, 15, 1025, -48}) EXPECT_THROW(paintIcon(size), std::invalid_argument) << size;
}

TEST(Icon, BuilderWritesThePngAtTheAskedSize) {
    if (!haveProgram("identify")) GTEST_SKIP() << "ImageMagick is not installed (scripts/deps.sh --test)";
    TempDir dir;
    const auto file = dir.path() / "quorvel.png";
    CommandResult built = runCommand(shellQuote(contentToolPath()) + " --quiet --icon " +
                                     shellQuote(file.string()) + " --icon-size 48 2>&1");
    ASSERT_EQ(built.exitCode, 0) << built.output;
    CommandResult read = runCommand("identify -format '%m %wx%h %[channels]' " + shellQuote(file.string()) + " 2>&1");
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_EQ(read.output, "PNG 48x48 srgba") << read.output;

    CommandResult refused = runCommand(shellQuote(contentToolPath()) + " --icon " + shellQuote(file.string()) +
                                       " --icon-size 8 2>&1");
    EXPECT_NE(refused.exitCode, 0);
}

}  // namespace
