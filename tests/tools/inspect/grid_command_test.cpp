// The inspector's grid command: each of the show's grid surfaces at its own settings, the
// relief's picture and the blend's envelope from the archive, and the sizes it refuses.

#include "tools/inspect/inspect_command.h"

#include "tests/texture/picture_fixtures.h"
#include "tests/tools/inspect/inspect_tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <sys/wait.h>

namespace {

// Runs the grid command through the command table and checks the report it fills: bounds, samples,
// settings, or the error text. The command takes the relief's picture and the blend's envelope
// from the archive that is in place when it runs, so a test sets up its archive and files before
// the first call. A helper turns kind, size and one time into a request and returns the report
// beside the command's success flag. The last two tests also start the built tool on the same
// folder, which ties exit status and printed output to the same command.
InspectReport inspectGrid(const std::string& kind, std::optional<int> size, double time, bool* ok) {
    InspectRequest request;
    request.name = kind;
    request.size = size;
    request.frames = {time};
    InspectReport report = InspectReport::object();
    *ok = findInspectCommand("grid")->run(request, report);
    return report;
}

// `end` is "min" or "max" and `axis` runs 0..2. The report is const, so [] cannot add a missing
// key; call this only on a report that is known to hold bounds.
double coordinate(const InspectReport& report, const char* end, int axis) {
    return report["bounds"][end][axis].get<double>();
}

// An envelope file whose one key holds `value` at every frame.
std::string constantEnvelope(float value) { return "LWEN\n1\n1\n1\n" + std::to_string(value) + " 0 0 0 0 0\n"; }

}  // namespace

TEST(InspectGrid, BuildsEachKindWithTheShowsSettings) {
    // `check` holds what is particular to one kind; the loop at the end holds what is true of
    // every kind in the table.
    struct Case {
        const char* kind;
        int size;
        double time;
        std::function<void(const InspectReport&)> check;
    };
    const Case cases[] = {
        // Amplitude 0.2 · sin(1.571) ≈ 0.2: every radius lies in 0.8 .. 1.2.
        {"sphere", 40, 1571, [](const InspectReport& r) {
             EXPECT_NEAR(r["settings"]["amplitude"].get<double>(), 0.2, 1e-4);
             for (int axis = 0; axis < 3; ++axis) {
                 EXPECT_GE(coordinate(r, "min", axis), -1.2 - 1e-5) << axis;
                 EXPECT_LE(coordinate(r, "max", axis), 1.2 + 1e-5) << axis;
                 // The two limits above would also pass for a shape shrunk to a point. Twice the
                 // smallest radius, 2 · 0.8 = 1.6, rules that out.
                 EXPECT_GT(coordinate(r, "max", axis) - coordinate(r, "min", axis), 1.6) << axis;
             }
             // The bounds limit each axis only from outside; the distance from the origin also
             // shows that no sampled vertex sinks below 0.8.
             for (const auto& s : r["samples"]) {
                 const auto& p = s["position"];
                 const double length = std::hypot(p[0].get<double>(), p[1].get<double>(), p[2].get<double>());
                 EXPECT_GE(length, 0.8 - 1e-5) << s;
                 EXPECT_LE(length, 1.2 + 1e-5) << s;
             }
         }},
        // Tube amplitude 0.1 · sin(2): the tube's radius swings between 0.4 ∓ a around the
        // ring. Size 40 samples θ = π/2 and the crest of the five tube waves, so z reaches
        // exactly the widest tube radius, symmetric about the ring's plane.
        {"torus", 40, 1000, [](const InspectReport& r) {
             // At 1000 ms a ≈ 0.0909 and ring ≈ 0.2796, so z should reach about 0.4909.
             const double a = 0.1 * std::sin(2.0), ring = 0.3 * std::sin(1.2);
             EXPECT_NEAR(r["settings"]["tubeAmplitude"].get<double>(), a, 1e-6);
             EXPECT_NEAR(r["settings"]["ringAmplitude"].get<double>(), ring, 1e-6);
             EXPECT_NEAR(coordinate(r, "max", 2), 0.4 + a, 1e-4);
             EXPECT_NEAR(coordinate(r, "min", 2), -(0.4 + a), 1e-4);
             // Across the ring only an outer limit is checked, 1 + 0.2796 + 0.4909 ≈ 1.7705, as
             // the ring's swing and the tube's crest need not meet at one vertex.
             for (int axis = 0; axis < 2; ++axis) {
                 EXPECT_LE(coordinate(r, "max", axis), 1 + ring + 0.4 + a + 1e-5) << axis;
                 EXPECT_GE(coordinate(r, "min", axis), -(1 + ring + 0.4 + a + 1e-5)) << axis;
             }
         }},
        {"flat", 10, 5000, [](const InspectReport& r) {
             EXPECT_EQ(r["bounds"]["min"], (InspectReport{0.0, 0.0, 0.0}));
             EXPECT_EQ(r["bounds"]["max"], (InspectReport{12.0, 0.0, 12.0}));
             // Sample 3 is vertex {n, n}, the far corner; the loop below pins that order.
             EXPECT_EQ(r["samples"][3]["position"], (InspectReport{12.0, 0.0, 12.0}));
             for (const auto& s : r["samples"]) EXPECT_EQ(s["normal"], (InspectReport{0.0, 1.0, 0.0})) << s;
         }},
        // The fixture picture is white: at 2000 ms the whole relief stands at the height
        // scale sin(1.57) · 0.4 ≈ 0.4, over 4 × 4.
        {"height-map", 16, 2000, [](const InspectReport& r) {
             // Without the picture the relief would lie at height 0, so the status tells a failed
             // read from a wrong height.
             EXPECT_EQ(r["settings"]["picture"]["status"], "read");
             EXPECT_NEAR(r["settings"]["heightScale"].get<double>(), 0.4, 1e-4);
             // Lowest and highest point agree, so the border vertices stand at the white height
             // like the rest.
             EXPECT_NEAR(coordinate(r, "min", 1), 0.4, 0.01);
             EXPECT_NEAR(coordinate(r, "max", 1), 0.4, 0.01);
             EXPECT_EQ(coordinate(r, "max", 0), 4.0);
             EXPECT_EQ(coordinate(r, "max", 2), 4.0);
         }},
        // Envelope value 0 gives the first child alone: the sphere, at its own settings.
        {"blend", 30, 1571, [](const InspectReport& r) {
             EXPECT_EQ(r["settings"]["envelope"]["status"], "read");
             EXPECT_EQ(r["settings"]["envelope"]["value"], 0.0);
             EXPECT_NEAR(r["settings"]["children"][0]["settings"]["amplitude"].get<double>(), 0.2, 1e-4);
             // 1.2 is the sphere's own outer limit from the first case, at the same 1571 ms.
             for (int axis = 0; axis < 3; ++axis) EXPECT_LE(coordinate(r, "max", axis), 1.2 + 1e-5) << axis;
         }},
    };
    fixtures::TestArchive files;
    // One byte per pixel, all 255, gives the white picture that the height-map case counts on.
    files.write("textures/we.jpg", fixtures::jpeg(fixtures::Bytes(16 * 16, 255), 16, 16, 1));
    files.write("motions/morph1.env", constantEnvelope(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        bool ok = false;
        const InspectReport report = inspectGrid(c.kind, c.size, c.time, &ok);
        ASSERT_TRUE(ok) << report.dump();
        // A grid of size n has n + 1 vertices along each side: size 40 gives 41 · 41 = 1681.
        EXPECT_EQ(report["vertices"], (c.size + 1) * (c.size + 1));
        // get<double> throws on a value that is not a number, so the type is asserted first.
        ASSERT_TRUE(report["maxNormalDeviation"].is_number()) << report["maxNormalDeviation"];
        EXPECT_LT(report["maxNormalDeviation"].get<double>(), 1e-5);
        const int n = c.size;
        // Four corners, then the centre. The sizes in the table are even, so n / 2 is the exact
        // middle: 30 gives {15, 15}. The pairs start with numbers, so the braces build an array of
        // arrays and not an object.
        const InspectReport corners = {{0, 0}, {0, n}, {n, 0}, {n, n}, {n / 2, n / 2}};
        ASSERT_EQ(report["samples"].size(), corners.size());
        for (std::size_t k = 0; k < corners.size(); ++k) EXPECT_EQ(report["samples"][k]["vertex"], corners[k]);
        c.check(report);
    }
}

// The envelope's value picks the child whose positions the blend takes; without the file
// it keeps 0, the first child.
TEST(InspectGrid, TheBlendFollowsItsEnvelopeFromTheArchive) {
    struct Case {
        const char* envelope;  // nullptr: no file
        const char* child;
        const char* status;
    };
    const Case cases[] = {
        {"0", "sphere", "read"},
        {"1", "torus", "read"},
        {nullptr, "sphere", "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.envelope ? c.envelope : "no envelope");
        // Each case gets its own archive, so an envelope written for one case cannot turn up in
        // the one that expects it missing.
        fixtures::TestArchive files;
        if (c.envelope) files.write("motions/morph1.env", constantEnvelope(std::stof(c.envelope)));
        bool ok = false;
        const InspectReport blend = inspectGrid("blend", 12, 2500, &ok);
        ASSERT_TRUE(ok) << blend.dump();
        // The child run as a kind of its own, at the same size and time, supplies the expected
        // values. They are compared exactly: at 0 or 1 the blend must add no rounding of its own.
        const InspectReport child = inspectGrid(c.child, 12, 2500, &ok);
        ASSERT_TRUE(ok) << child.dump();
        // Only part of the status is matched, which leaves room for further words around
        // "missing".
        EXPECT_NE(blend["settings"]["envelope"]["status"].get<std::string>().find(c.status), std::string::npos);
        // The torus stays listed as the second child with its settings, even when the envelope
        // picks the sphere.
        EXPECT_EQ(blend["settings"]["children"][1]["settings"], inspectGrid("torus", 12, 2500, &ok)["settings"]);
        EXPECT_EQ(blend["bounds"], child["bounds"]);
        for (std::size_t k = 0; k < child["samples"].size(); ++k)
            EXPECT_EQ(blend["samples"][k]["position"], child["samples"][k]["position"]) << k;
    }
}

// A missing picture is noted in the settings and does not fail the command. At 2000 ms a white
// picture would stand at about 0.4, so the height of 0 here comes from the missing file and not
// from the moment chosen.
TEST(InspectGrid, AMissingReliefPictureLeavesTheReliefFlat) {
    fixtures::TestArchive files;
    bool ok = false;
    const InspectReport report = inspectGrid("height-map", 8, 2000, &ok);
    ASSERT_TRUE(ok) << report.dump();
    EXPECT_NE(report["settings"]["picture"]["status"].get<std::string>().find("missing"), std::string::npos);
    EXPECT_EQ(report["bounds"]["min"], (InspectReport{0.0, 0.0, 0.0}));
    EXPECT_EQ(report["bounds"]["max"], (InspectReport{4.0, 0.0, 4.0}));
}

TEST(InspectGrid, RefusesUnknownKindsAndSizesTheGridWouldClamp) {
    struct Case {
        const char* arguments;
        const char* kind;
        std::optional<int> size;
        const char* says;
    };
    // Each row spells one request twice, as a command line and as kind and size, so change both
    // together. 0 and 256 are the first sizes outside the range on either side; an empty kind and
    // nullopt stand for an argument left out.
    const Case cases[] = {
        {"grid cube --size 10", "cube", 10, "unknown grid kind \"cube\"; the kinds are sphere, torus, flat, height-map, blend"},
        {"grid --size 10", "", 10, "no grid kind given; the kinds are sphere"},
        {"grid sphere --size 0", "sphere", 0, "grid size 0 is outside 1..255"},
        {"grid torus --size 256", "torus", 256, "grid size 256 is outside 1..255"},
        {"grid flat", "flat", std::nullopt, "needs --size N, 1..255"},
    };
    fixtures::TestArchive files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        bool ok = true;
        const InspectReport report = inspectGrid(c.kind, c.size, 0, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(report["error"].get<std::string>().find(c.says), std::string::npos) << report["error"];
        EXPECT_FALSE(report.contains("vertices"));
        int status = -1;
        // A refusal by the command itself prints nothing on standard output and ends with 1.
        EXPECT_EQ(runInspectTool(files.path(), c.arguments, &status), "");
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

TEST(InspectGrid, ToolPrintsTheGridAsOneJsonObject) {
    fixtures::TestArchive files;
    int status = -1;
    // parse throws on anything beyond a single JSON value, so stray text on standard output fails
    // the test here.
    const InspectReport report =
        InspectReport::parse(runInspectTool(files.path(), "grid flat --size 4 --at 250 --json", &status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report["command"], "grid");
    EXPECT_EQ(report["kind"], "flat");
    EXPECT_EQ(report["size"], 4);
    EXPECT_EQ(report["time"], 250);
    EXPECT_EQ(report["vertices"], 25);
    // Sample 4 is the centre vertex {2, 2}: half of the 12 units each way is 6.
    EXPECT_EQ(report["samples"][4]["position"], (InspectReport{6.0, 0.0, 6.0}));
}
