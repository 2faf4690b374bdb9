// The object and curve commands of the inspector, through its command table and the tool.

#include "tools/inspect/inspect_command.h"

#include "tests/lwo/lwob_bytes.h"
#include "tests/texture/picture_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace {

// Reads small LWOB objects, envelopes and motions out of a temporary archive and checks the
// reports made from them. Most tests write their files first and then go through this helper,
// which finds a command by name, fills in a request and returns the report even when the command
// fails, with the outcome in ok. The last test starts the real tool instead, to cover its command
// line and exit status. The builders below supply object bytes whose counts, flags and bounds the
// tests state as literal numbers.
InspectReport run(const char* command, const std::string& name, std::vector<double> frames, bool* ok) {
    const InspectCommand* c = findInspectCommand(command);
    // EXPECT and not ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void. The null check on the line that sets ok covers an unknown command.
    EXPECT_NE(c, nullptr) << command;
    InspectReport report = InspectReport::object();
    InspectRequest request;
    request.name = name;
    request.frames = std::move(frames);
    *ok = c && c->run(request, report);
    return report;
}

// Builds an object with two surfaces that share points 2 and 3. Hull has a colour picture and a
// FLAG value; Glow has a luminosity picture and no FLAG, so the flags reported for it come from
// reading alone.
std::string twoSurfaceObject() {
    LwobBytes polys;
    // The last argument is the surface number, which counts from 1 in the order of SRFS: 1 is Hull
    // and 2 is Glow.
    polygon(polys, {0, 1, 2, 3}, 1);
    polygon(polys, {2, 3, 4}, 2);
    return lwobFile(LwobBytes()
                        .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 2, -4}}))
                        .chunk("SRFS", namesBody({"Hull", "Glow"}))
                        .chunk("POLS", polys)
                        .chunk("SURF", lwString("Hull")
                                           .sub("CTEX", lwString("Planar Image Map"))
                                           .sub("TIMG", lwString("Images\\hull.jpg"))
                                           .sub("TSIZ", vec3Body(1, 1, 1))
                                           .sub("FLAG", u16Body(0x100)))
                        .chunk("SURF", lwString("Glow")
                                           .sub("LTEX", lwString("Planar Image Map"))
                                           .sub("TIMG", lwString("glow.png"))));
}

// Builds an object whose polygons have one point each, which is what makes the reader treat the
// surface as particles.
std::string particleObject() {
    LwobBytes polys;
    for (std::uint16_t i = 0; i < 2; ++i) polygon(polys, {i}, 1);
    return lwobFile(LwobBytes()
                        .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 1, 1}}))
                        .chunk("SRFS", namesBody({"Sparks"}))
                        .chunk("POLS", polys)
                        .chunk("SURF", lwString("Sparks")
                                           .sub("CTEX", lwString("Planar Image Map"))
                                           .sub("TIMG", lwString("spark.png"))
                                           .sub("TSIZ", vec3Body(0.2f, 0.2f, 0.2f))));
}

// Archive names, surface names and picture paths are raw bytes; the JSON form replaces the
// bytes that are not UTF-8 with U+FFFD instead of giving up on the whole report.
TEST(InspectJson, BytesThatAreNotUtf8AreReplaced) {
    // The three bytes of U+FFFD in UTF-8.
    const std::string replacement = "\xEF\xBF\xBD";
    fixtures::TestArchive files;
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    // The byte 0xFF never occurs in UTF-8. The escape ends at the full stop, since that is not a
    // hexadecimal digit.
    const std::string objectName = "objects/ship\xff.lwo";
    files.write(objectName, lwobFile(LwobBytes()
                                         .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))
                                         .chunk("SRFS", namesBody({"Hull\xe9"}))
                                         .chunk("POLS", polys)
                                         .chunk("SURF", lwString("Hull\xe9")
                                                            .sub("CTEX", lwString("Planar Image Map"))
                                                            .sub("TIMG", lwString("Images\\p\xc3(.jpg"))
                                                            .sub("TSIZ", vec3Body(1, 1, 1)))));
    // Writes the report as JSON text and parses it again, so the checks see what a reader of the
    // tool's output would see.
    auto json = [](const InspectReport& report) {
        std::string text;
        EXPECT_NO_THROW(text = reportAsJson(report));
        return InspectReport::parse(text);
    };
    bool ok = false;

    InspectReport listing = run("ls", "", {}, &ok);
    listing["archive"] = "/data\xfe.vfs";  // the --data path, as the tool adds it
    const InspectReport listed = json(listing);
    ASSERT_EQ(listed["files"].size(), 1u);
    EXPECT_EQ(listed["files"][0], "objects/ship" + replacement + ".lwo");
    EXPECT_EQ(listed["archive"], "/data" + replacement + ".vfs");

    // The file is looked up under its raw bytes. Replacement happens only when the report is
    // written, so a name with bad bytes can still be opened.
    InspectReport object = run("object", objectName, {}, &ok);
    EXPECT_TRUE(ok);
    const InspectReport read = json(object);
    EXPECT_EQ(read["file"], "objects/ship" + replacement + ".lwo");
    ASSERT_EQ(read["surfaces"].size(), 1u);
    EXPECT_EQ(read["surfaces"][0]["name"], "Hull" + replacement);
    // 0xC3 opens a two-byte sequence, but "(" cannot continue it. Only the 0xC3 is replaced and
    // the "(" stays. The Images folder has also become textures, with a forward slash.
    EXPECT_EQ(read["surfaces"][0]["pictures"]["color"], "textures/p" + replacement + "(.jpg");

    // A NAME that is not UTF-8 and names nothing: the error report is still JSON.
    InspectReport missing = run("curve", "motions/\xc0\xaf.mot", {}, &ok);
    EXPECT_FALSE(ok);
    // 0xC0 is never valid, and 0xAF is a continuation byte with nothing before it, so each gets
    // its own replacement character.
    EXPECT_EQ(json(missing)["file"], "motions/" + replacement + replacement + ".mot");
}

TEST(InspectObject, SurfacesInOrderWithPicturesAndBox) {
    fixtures::TestArchive files;
    files.write("objects/ship.lwo", twoSurfaceObject());
    files.write("objects/sparks.lwo", particleObject());
    // This file exists but holds plain text, so the loop at the end covers both a malformed object
    // and a missing one.
    files.write("objects/text.lwo", "not an object");
    bool ok = false;
    InspectReport ship = run("object", "objects/ship.lwo", {}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ship["surfaceCount"], 2);
    const InspectReport& hull = ship["surfaces"][0];
    EXPECT_EQ(hull["name"], "Hull");
    EXPECT_EQ(hull["vertices"], 4);
    // The four-cornered polygon is split into two triangles.
    EXPECT_EQ(hull["triangles"], 2);
    // The file's FLAG holds 0x100; the lowest bit is added while reading.
    EXPECT_EQ(hull["flags"], "0x101");
    EXPECT_EQ(hull["pictures"], (InspectReport{{"color", "textures/hull.jpg"}}));
    EXPECT_EQ(hull["particles"], false);
    const InspectReport& glow = ship["surfaces"][1];
    EXPECT_EQ(glow["flags"], "0x808");
    EXPECT_EQ(glow["pictures"]["luminosity"], "textures/glow.png");
    EXPECT_EQ(ship["bounds"]["minimum"], (InspectReport{0.0, 0.0, 0.0}));
    // The z of -4 in the file is negated on reading and becomes the maximum of 4, which leaves 0
    // as the minimum. The y of 2 comes from the same point.
    EXPECT_EQ(ship["bounds"]["maximum"], (InspectReport{1.0, 2.0, 4.0}));

    InspectReport sparks = run("object", "objects/sparks.lwo", {}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(sparks["surfaces"][0]["particles"], true);
    // The file stores 0.2 as a 32-bit float, which differs from the double 0.2. The equality holds
    // only if the report rounds the value to its short decimal form.
    EXPECT_EQ(sparks["surfaces"][0]["pointSize"], 0.2);
    // This surface has no FLAG sub-chunk, so both bits were set while reading.
    EXPECT_EQ(sparks["surfaces"][0]["flags"], "0x201");

    for (const char* bad : {"objects/text.lwo", "objects/missing.lwo"}) {
        InspectReport report = run("object", bad, {}, &ok);
        EXPECT_FALSE(ok) << bad;
        EXPECT_TRUE(report.contains("error")) << bad;
    }
}

TEST(InspectCurve, KeysAndValuesAtTheFramesAsked) {
    fixtures::TestArchive files;
    // One channel and two keys, each given as a value and then a frame: 0 at frame 0 and 1 at
    // frame 30. The text stops after the keys and names no end behaviour, so the 2 expected below
    // is what the reader assumes.
    files.write("motions/fade.env", "LWEN 1 1 2\n0 0 0 0 0 0\n1 30 0 0 0 0\n");
    files.write("motions/fly.MOT", "LWMO 1 9 1\n1 2 3 10 20 30 1 1 1 0 0 0 0 0\n");
    bool ok = false;
    InspectReport fade = run("curve", "motions/fade.env", {15, 45, 60}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(fade["kind"], "envelope");
    EXPECT_EQ(fade["endBehavior"], 2);
    EXPECT_EQ(fade["keyCount"], 2);
    EXPECT_EQ(fade["keys"][1]["frame"], 30);
    EXPECT_EQ(fade["keys"][1]["value"], 1.0);
    // Frame 15 lies halfway between the keys, so the value is halfway from 0 to 1.
    EXPECT_EQ(fade["at"][0]["value"], 0.5);
    EXPECT_EQ(fade["at"][1]["value"], 0.5);  // repeats every 30 frames
    // Frame 60 is a whole number of repeats, and there the curve gives its last key's value, 1,
    // and not the 0 it starts from.
    EXPECT_EQ(fade["at"][2]["value"], 1.0);

    // The extension is in capitals here, and the curve must still be recognised as a motion.
    InspectReport fly = run("curve", "motions/fly.MOT", {100}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(fly["kind"], "motion");
    // The file holds z = 3; positions have their z negated on reading.
    EXPECT_EQ(fly["keys"][0]["values"]["z"], -3.0);
    // With a single key the motion holds its values at every frame, here long after frame 0. The
    // heading keeps its sign, unlike z.
    EXPECT_EQ(fly["at"][0]["values"]["heading"], 10.0);

    InspectReport missing = run("curve", "motions/none.env", {0}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(missing.contains("error"));
}

TEST(InspectCurve, ToolTakesTheFramesAsAList) {
    fixtures::TestArchive files;
    files.write("motions/fade.env", "LWEN 1 1 2\n0 0 0 0 0 0\n1 30 0 0 0 0\n");
    // Standard error is dropped so that only the JSON reaches the pipe.
    const std::string command = std::string(QUORVEL_INSPECT_TOOL) + " --data " + files.path().string() +
                                " curve motions/fade.env --at 0,15,30 --json 2>/dev/null";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    // pclose waits for the tool to end and returns its wait status, from which WEXITSTATUS takes
    // the exit code.
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const InspectReport report = InspectReport::parse(out);
    ASSERT_EQ(report["at"].size(), 3u);
    EXPECT_EQ(report["at"][1]["frame"], 15.0);
    EXPECT_EQ(report["at"][1]["value"], 0.5);
}

}  // namespace
