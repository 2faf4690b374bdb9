// The built files against readers we did not write: ImageMagick identifies every picture
// with its intended format and size; OpenSceneGraph's LWO reader loads every object with
// the faces and surfaces the builder meant.

#include "tests/support/temp_dir.h"
#include "tests/tools/content_test_support.h"
#include "tools/content/production.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::string formatName(PictureFormat f) {
    switch (f) {
    case PictureFormat::Jpeg:
    case PictureFormat::JpegGrey: return "JPEG";
    case PictureFormat::Png:
    case PictureFormat::PngRgba: return "PNG";
    default: return "TGA";
    }
}

int countOf(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

TEST(ExternalReaders, ImageMagickIdentifiesEveryPictureWithItsIntendedSize) {
    if (!haveProgram("identify")) GTEST_SKIP() << "ImageMagick is not installed (scripts/deps.sh --test)";
    ASSERT_FALSE(builtFiles().empty());
    TempDir dir;
    for (const ShowPicture& picture : productionPictures()) {
        SCOPED_TRACE(picture.path);
        ASSERT_EQ(builtFiles().count(picture.path), 1u);
        auto file = dir.path() / picture.path;
        writeFile(file, builtFiles().at(picture.path));
        CommandResult r = runCommand("identify -format '%m %wx%h' " + shellQuote(file.string()) + " 2>&1");
        EXPECT_EQ(r.exitCode, 0);
        std::ostringstream expected;
        expected << formatName(picture.format) << " " << picture.width << "x" << picture.height;
        EXPECT_EQ(r.output, expected.str());
    }
}

TEST(ExternalReaders, OpenSceneGraphLoadsEveryObjectWithItsFacesAndSurfaces) {
    if (!haveProgram("osgconv")) GTEST_SKIP() << "OpenSceneGraph is not installed (scripts/deps.sh --test)";
    ASSERT_FALSE(builtFiles().empty());
    TempDir dir;
    int checked = 0;
    for (const NamedObject& named : productionObjects()) {
        SCOPED_TRACE(named.path);
        const LwCounts counts = countPolygons(named.object);
        // OpenSceneGraph's LWOB reader miscounts the bytes of detail polygons and runs off
        // the end of the POLS chunk; objects that carry them are checked by the player's
        // reader only.
        if (counts.details > 0) continue;
        auto in = dir.path() / "object.lwo";
        auto out = dir.path() / "object.osgt";
        std::filesystem::remove(out);
        writeFile(in, builtFiles().at(named.path));
        // Without the optimiser every polygon stays its own primitive set and every used
        // surface its own geometry.
        CommandResult r = runCommand("OSG_OPTIMIZER=OFF osgconv " + shellQuote(in.string()) + " " +
                                     shellQuote(out.string()) + " >/dev/null 2>&1; cat " + shellQuote(out.string()));
        ASSERT_FALSE(r.output.empty()) << "osgconv wrote nothing";
        const int faceSurfaces = counts.faces > 0 ? counts.surfacesUsed : 0;  // particles make no geometry
        EXPECT_EQ(countOf(r.output, "osg::Geometry"), faceSurfaces);
        EXPECT_EQ(countOf(r.output, "osg::DrawArrays") + countOf(r.output, "osg::DrawElements"), counts.faces);
        ++checked;
    }
    EXPECT_GE(checked, 20);
}

}  // namespace
