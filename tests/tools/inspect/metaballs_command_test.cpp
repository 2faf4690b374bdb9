// The inspector's metaballs command: the blob section's own field by default, any balls,
// level, box and grid when asked, an OBJ file of the mesh, and clear refusals.

#include "tools/inspect/inspect_command.h"

#include "tests/texture/picture_fixtures.h"
#include "tests/tools/inspect/inspect_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

// A motion file holding its ball at one point (z as a file writes it).
std::string stillBall(float x, float y, float z) {
    // Header of 9 channels and 1 key, then the three position values, three angles of 0, three
    // scales of 1, and a second line that begins with the key's frame, 0. With a single key the
    // ball stays put, so a test may ask for frame 12 or frame 3 and still expect this position.
    return "LWMO\n1\n9\n1\n" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) +
           " 0 0 0 1 1 1\n0 0 0 0 0\n";
}

// Runs the command in-process through the command table. The report comes back whether or not the
// command succeeded, so a refusal's "error" text can be read. The request carries no archive path,
// so each test sets up its TestArchive before calling this.
InspectReport inspect(const InspectRequest& request, bool* ok = nullptr) {
    InspectReport report = InspectReport::object();
    const bool result = findInspectCommand("metaballs")->run(request, report);
    if (ok) *ok = result;
    return report;
}

}  // namespace

TEST(InspectMetaballs, TakesTheBlobSectionsOwnFieldByDefault) {
    fixtures::TestArchive files;
    // Two pairs of balls 1.2 apart: at level 25 each pair is a sphere of radius 0.4.
    files.write("blob1.mot", stillBall(-0.6f, 0, 0));
    // blob2 lies exactly on blob1, and blob4 on blob3, so four balls make only two pieces: one
    // round x = -0.6, the other round x = 0.6.
    files.write("blob2.mot", stillBall(-0.6f, 0, 0));
    files.write("blob3.mot", stillBall(0.6f, 0, 0));
    files.write("blob4.mot", stillBall(0.6f, 0, 0));
    bool ok = false;
    // An empty request is the point here: the ball files, level, box and grid checked below must
    // all come from the command's own defaults.
    const InspectReport report = inspect(InspectRequest{}, &ok);
    ASSERT_TRUE(ok) << report.dump();
    EXPECT_EQ(report["balls"].size(), 4u);
    EXPECT_EQ(report["balls"][3]["file"], "blob4.mot");
    EXPECT_EQ(report["threshold"], 25.0);
    EXPECT_EQ(report["grid"], 16);
    EXPECT_EQ(report["box"], (InspectReport{-1.2, 1.2, -1.2, 1.2, -1.2, 1.2}));
    // Zero here means the mesh is closed. A surface cut off by the side of the box would leave
    // border edges that belong to a single triangle.
    EXPECT_EQ(report["edgesNotSharedByTwoTriangles"], 0);
    EXPECT_EQ(report["pieces"], 2);
    // Two closed pieces without holes: V − E + F = 2 each, with E = 3F / 2.
    const int triangles = report["triangles"];
    // Over two pieces V - E + F = 4, and E = 3F / 2, so V = 4 + F / 2. With 100 triangles that
    // would be 150 edges and 54 vertices.
    EXPECT_EQ(report["vertices"], triangles / 2 + 4);
    // 16 grid points along an axis make 15 cells, so a cell of the 2.4 wide box measures 0.16. The
    // bounds may be off by one cell at most.
    const double step = 2.4 / 15;
    // The left sphere reaches from -0.6 - 0.4 = -1.0 to -0.2, and the right one from 0.2 to 1.0.
    // The gap of 0.4 between them keeps the pieces apart.
    EXPECT_NEAR(report["bounds"]["min"][0].get<double>(), -1.0, step);
    EXPECT_NEAR(report["bounds"]["max"][0].get<double>(), 1.0, step);
    EXPECT_NEAR(report["bounds"]["max"][1].get<double>(), 0.4, step);
}

TEST(InspectMetaballs, WritesTheMeshItReportsAsObj) {
    fixtures::TestArchive files;
    files.write("one.mot", stillBall(0.1f, 0, 0));
    const std::string obj = (files.path() / "mesh.obj").string();
    InspectRequest request;
    // Each ball is FILE:TYPE:STRENGTH. The second file is never written, which tests that an
    // unreadable motion does not make the command fail.
    request.balls = {"one.mot:1:1", "nowhere.mot:0:2"};
    request.threshold = 25.0;
    request.box = {-1, 1, -1, 1, -1, 1};
    // 21 points along a side of length 2 give cells of 0.1.
    request.gridSize = 21;
    request.frames = {12};
    request.objPath = obj;
    bool ok = false;
    const InspectReport report = inspect(request, &ok);
    ASSERT_TRUE(ok) << report.dump();
    // The unreadable path leaves its ball at the origin, where it still counts.
    EXPECT_EQ(report["balls"][1]["keys"], 0);
    EXPECT_EQ(report["balls"][1]["centre"], (InspectReport{0.0, 0.0, 0.0}));
    EXPECT_EQ(report["balls"][0]["centre"], (InspectReport{0.1, 0.0, 0.0}));
    // The balls' centres are only 0.1 apart, so their fields join into one closed surface.
    EXPECT_EQ(report["pieces"], 1);
    EXPECT_EQ(report["edgesNotSharedByTwoTriangles"], 0);

    std::ifstream in(obj);
    int v = 0, vn = 0, f = 0;
    const int vertices = report["vertices"];
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        // The comparison gives 0 or 1, so each line adds to at most one of the counters.
        v += kind == "v";
        vn += kind == "vn";
        if (kind != "f") continue;
        ++f;
        for (std::string corner; words >> corner;) {
            // std::stoi stops at the first character that is not a digit, so "12//12" gives 12.
            // The whole corner is compared two lines below.
            const int index = std::stoi(corner);
            // OBJ counts vertices from 1, so index 0 is wrong and the vertex count itself is still
            // valid.
            EXPECT_TRUE(index >= 1 && index <= vertices) << line;
            // The form "n//n" names a position and a normal with no texture coordinate between
            // them. Both numbers agree because the mesh has one normal for each vertex.
            EXPECT_EQ(corner, std::to_string(index) + "//" + std::to_string(index)) << line;
        }
    }
    EXPECT_EQ(v, vertices);
    EXPECT_EQ(vn, vertices);
    EXPECT_EQ(f, report["triangles"]);
}

TEST(InspectMetaballs, RefusesWhatItCannotPolygonise) {
    fixtures::TestArchive files;
    struct Case {
        // Changes a fresh default request in the one respect that should be refused, so a refusal
        // can be traced to that change.
        std::function<void(InspectRequest&)> set;
        const char* says;
    };
    // No file is written for a.mot. A missing file alone is no reason to refuse, as the test above
    // shows, so the ball cases fail on their type, their form or their number. "a.mot:1" lacks the
    // strength, and "sphere" is not a numeric type. In the box of {-1, 1, 1, -1, -1, 1} it is the
    // second pair that runs backwards.
    const Case cases[] = {
        {[](InspectRequest& r) { r.gridSize = 1; }, "grid size 1 is outside 2..128"},
        {[](InspectRequest& r) { r.gridSize = 100000; }, "grid size 100000 is outside 2..128"},
        {[](InspectRequest& r) { r.box = {-1, 1, -1, 1, -1}; }, "six numbers"},
        {[](InspectRequest& r) { r.box = {-1, 1, 1, -1, -1, 1}; }, "minimum below its maximum"},
        {[](InspectRequest& r) { r.balls = {"a.mot:sphere:1"}; }, "is not FILE:TYPE:STRENGTH"},
        {[](InspectRequest& r) { r.balls = {"a.mot:1"}; }, "is not FILE:TYPE:STRENGTH"},
        {[](InspectRequest& r) { r.frames = {0, 5}; }, "one frame"},
        {[](InspectRequest& r) { r.balls = {"a.mot:0:1", "a.mot:3:1"}; }, "\"a.mot:3:1\" has type 3; the types are 0"},
        {[](InspectRequest& r) { r.balls = {"a.mot:-1:1"}; }, "has type -1"},
        {[](InspectRequest& r) { r.balls.assign(65, "a.mot:0:1"); }, "65 balls are more than the 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        InspectRequest request;
        c.set(request);
        // Starts as true so that the false expected below can only have come from the command.
        bool ok = true;
        const InspectReport report = inspect(request, &ok);
        EXPECT_FALSE(ok);
        EXPECT_NE(report["error"].get<std::string>().find(c.says), std::string::npos) << report["error"];
        // A refused request must not leave part of a mesh result beside its error.
        EXPECT_FALSE(report.contains("triangles"));
    }
}

TEST(InspectMetaballs, ToolTakesTheFieldFromItsCommandLine) {
    fixtures::TestArchive files;
    files.write("ring.mot", stillBall(0, 0, 0));
    int status = -1;
    // The same fields now pass through the tool's argument parsing, and its standard output must
    // parse as a single JSON document.
    const InspectReport report = InspectReport::parse(runInspectTool(
        files.path(), "metaballs --ball ring.mot:2:1 --threshold 10 --box -1,1,-1,1,-1,1 --grid 25 --at 3 --json",
        &status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report["grid"], 25);
    EXPECT_EQ(report["frame"], 3.0);
    EXPECT_EQ(report["balls"][0]["type"], 2);
    EXPECT_EQ(report["edgesNotSharedByTwoTriangles"], 0);
    // A ring round the y axis: as wide in x as in z, thin in y.
    const double width = report["bounds"]["max"][0].get<double>() - report["bounds"]["min"][0].get<double>();
    // 25 points over a length of 2 make cells of 2 / 24, about 0.083, so the tolerance of 0.1 is a
    // little more than one cell.
    EXPECT_NEAR(report["bounds"]["max"][2].get<double>() - report["bounds"]["min"][2].get<double>(), width, 0.1);
    EXPECT_LT(report["bounds"]["max"][1].get<double>() - report["bounds"]["min"][1].get<double>(), width / 2);

    // A grid size below 2 is refused as in the table above; the tool must turn that refusal into
    // exit status 1.
    runInspectTool(files.path(), "metaballs --grid 1", &status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
