// metaballs [--ball FILE:TYPE:STRENGTH ...] [--threshold T] [--box X0,X1,Y0,Y1,Z0,Z1]
// [--grid N] [--at FRAME] [--obj OUT.obj]: polygonises a metaball field exactly as the blob
// section does and reports the mesh: counts, the edges not shared by exactly two triangles
// (0 for a closed mesh), the separate pieces and the bounding box. Without --ball it takes
// the section's own balls and level; without --box and --grid, its box and grid.

#include "tools/inspect/inspect_command.h"
#include "tools/inspect/report_values.h"

#include "effects/blob_effect.h"
#include "grid/metaballs.h"
#include "platform/archive.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numeric>
#include <utility>

namespace {

// Grids beyond this hold more than 30 MB of field and edge cache for no reader's benefit.
constexpr int largestGrid = 128;
// Every ball adds to every grid point, so the work is balls × points: 64 balls on the largest
// grid take seconds, and the show's field has four.
constexpr std::size_t mostBalls = 64;

// One ball to add to the field, parsed from --ball or taken from the section's own list.
struct BallRequest {
    std::string file;
    int type = Sphere;
    float strength = 1.0f;
};

// FILE:TYPE:STRENGTH, split at the last two colons so the file may hold colons itself.
bool parseBall(const std::string& text, BallRequest& ball) {
    // For "a:b.mot:0:1.5" the last colon precedes 1.5 and the one before it precedes 0, which
    // leaves "a:b.mot" as the file. Refusing second == 0 also keeps second - 1 from wrapping round
    // to npos.
    const auto second = text.rfind(':');
    if (second == std::string::npos || second == 0) return false;
    const auto first = text.rfind(':', second - 1);
    if (first == std::string::npos || first == 0) return false;
    ball.file = text.substr(0, first);
    const char* typeBegin = text.data() + first + 1;
    const char* typeEnd = text.data() + second;
    // from_chars stops at the first character that is no digit, so the pointer check is what
    // refuses "1x"; an empty type, as in "f::1", comes back as an error.
    const auto type = std::from_chars(typeBegin, typeEnd, ball.type);
    if (type.ec != std::errc() || type.ptr != typeEnd) return false;
    const std::string strength = text.substr(second + 1);
    char* end = nullptr;
    ball.strength = std::strtof(strength.c_str(), &end);
    // A strength too large for a float comes back from strtof as infinity and is refused here.
    return !strength.empty() && *end == '\0' && std::isfinite(ball.strength);
}

struct MeshFacts {
    int openEdges = 0;
    int pieces = 0;
};

// Counts how many triangles use each edge, then merges vertices into pieces. A lone triangle gives
// three open edges and one piece; a tetrahedron's 12 edge uses fall on 6 edges, two each, so it
// has none open.
MeshFacts meshFacts(const Metaballs& mesh) {
    MeshFacts facts;
    const int* t = mesh.triangleData();
    const int indices = 3 * mesh.triangleCount();
    std::map<std::pair<int, int>, int> uses;
    // minmax puts the smaller index first, so 3-7 and 7-3 are the same edge whichever way a
    // triangle runs; the % 3 closes the triangle from its last corner to its first.
    for (int i = 0; i < indices; i += 3)
        for (int k = 0; k < 3; ++k) ++uses[std::minmax(t[i + k], t[i + (k + 1) % 3])];
    for (const auto& edge : uses)
        if (edge.second != 2) ++facts.openEdges;

    // Vertices joined by a triangle share a label; a piece is a label some triangle uses.
    std::vector<int> label(static_cast<std::size_t>(mesh.vertexCount()));
    std::iota(label.begin(), label.end(), 0);
    // Follows labels to the vertex that labels itself. The walk ends because only such top
    // vertices are ever relabelled, and each is pointed at another top or at itself.
    auto top = [&label](int v) {
        while (label[static_cast<std::size_t>(v)] != v) v = label[static_cast<std::size_t>(v)];
        return v;
    };
    for (int i = 0; i < indices; i += 3) {
        // With triangles 0,1,2 and 2,3,4, the first labels 1 and 2 with 0; in the second top(2) is
        // 0, so 3 and 4 join the same piece. Each top is looked up again after the previous
        // assignment, because that may have changed it.
        const int a = top(t[i]);
        label[static_cast<std::size_t>(top(t[i + 1]))] = a;
        label[static_cast<std::size_t>(top(t[i + 2]))] = a;
    }
    std::vector<bool> counted(label.size());
    for (int i = 0; i < indices; ++i) {
        const auto r = static_cast<std::size_t>(top(t[i]));
        if (!counted[r]) ++facts.pieces;
        counted[r] = true;
    }
    return facts;
}

InspectReport bounds(const Metaballs& mesh) {
    // Without vertices the limits would stay infinite, so an empty mesh reports null instead.
    if (mesh.vertexCount() == 0) return nullptr;
    Vec3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        const float* p = mesh.vertexData() + 3 * v;
        lo = Vec3{std::fmin(lo.x, p[0]), std::fmin(lo.y, p[1]), std::fmin(lo.z, p[2])};
        hi = Vec3{std::fmax(hi.x, p[0]), std::fmax(hi.y, p[1]), std::fmax(hi.z, p[2])};
    }
    return {{"min", reportVec3(lo)}, {"max", reportVec3(hi)}};
}

// Returns false when the file cannot be opened or written; a failed write can leave a partial file
// behind. The unique_ptr closes the file on every return.
bool writeObj(const Metaballs& mesh, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file) return false;
    std::fprintf(file.get(), "# Quorvel metaballs: %d vertices, %d triangles, counter-clockwise from outside\n",
                 mesh.vertexCount(), mesh.triangleCount());
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        const float* p = mesh.vertexData() + 3 * v;
        // Nine significant digits are enough to read a float back exactly.
        std::fprintf(file.get(), "v %.9g %.9g %.9g\n", p[0], p[1], p[2]);
    }
    for (int v = 0; v < mesh.vertexCount(); ++v) {
        const float* n = mesh.normalData() + 3 * v;
        std::fprintf(file.get(), "vn %.9g %.9g %.9g\n", n[0], n[1], n[2]);
    }
    const int* t = mesh.triangleData();
    for (int i = 0; i < mesh.triangleCount(); ++i) {
        // OBJ counts from 1, the mesh from 0. Position and normal share an index because both
        // lists are written in vertex order.
        const int a = t[3 * i] + 1, b = t[3 * i + 1] + 1, c = t[3 * i + 2] + 1;
        std::fprintf(file.get(), "f %d//%d %d//%d %d//%d\n", a, a, b, b, c, c);
    }
    // The deleter drops fclose's result, so buffered data is flushed and checked here; ferror also
    // remembers a failure of an earlier fprintf.
    return std::fflush(file.get()) == 0 && !std::ferror(file.get());
}

bool fail(InspectReport& report, const std::string& why) {
    report["error"] = why;
    return false;
}

// The options are checked before the mesh is built, so a refused request adds nothing but "error"
// to the report.
bool inspectMetaballs(const InspectRequest& request, InspectReport& report) {
    const int n = request.gridSize.value_or(blobGridSize);
    if (n < 2 || n > largestGrid)
        return fail(report, "grid size " + std::to_string(n) + " is outside 2.." + std::to_string(largestGrid) +
                                " points per axis");
    float box[6] = {-blobHalfEdge, blobHalfEdge, -blobHalfEdge, blobHalfEdge, -blobHalfEdge, blobHalfEdge};
    if (!request.box.empty()) {
        if (request.box.size() != 6) return fail(report, "--box takes six numbers: X0,X1,Y0,Y1,Z0,Z1");
        for (int k = 0; k < 6; ++k) box[k] = static_cast<float>(request.box[static_cast<std::size_t>(k)]);
        // The test runs on the floats, after narrowing: 1 and 1.00000000001 differ as doubles but
        // become the same float, which would leave the box with no width.
        for (int axis = 0; axis < 3; ++axis)
            if (!(box[2 * axis] < box[2 * axis + 1]) || !std::isfinite(box[2 * axis]) || !std::isfinite(box[2 * axis + 1]))
                return fail(report, "--box needs finite numbers with each minimum below its maximum");
    }
    if (request.frames.size() > 1) return fail(report, "--at takes one frame for the metaballs command");
    const double frame = request.frames.empty() ? 0.0 : request.frames[0];

    if (request.balls.size() > mostBalls)
        return fail(report, std::to_string(request.balls.size()) + " balls are more than the " +
                                std::to_string(mostBalls) + " the metaballs command polygonises");
    std::vector<BallRequest> balls;
    for (const std::string& text : request.balls) {
        BallRequest ball;
        if (!parseBall(text, ball))
            return fail(report, "--ball \"" + text + "\" is not FILE:TYPE:STRENGTH (TYPE an integer, STRENGTH a number)");
        // parseBall takes any int, so the range of types is enforced here.
        if (ball.type < Sphere || ball.type > Ring)
            return fail(report, "--ball \"" + text + "\" has type " + std::to_string(ball.type) +
                                    "; the types are 0 sphere, 1 rounded cube, 2 ring");
        balls.push_back(ball);
    }
    // Balls given with --ball replace the section's own; they are not added to them.
    if (balls.empty())
        for (const char* file : blobBallFiles) balls.push_back({file, Sphere, blobBallStrength});
    // This tests whether the option was given, not its value, so --threshold 0 is used as 0.
    const float threshold = request.threshold ? static_cast<float>(*request.threshold) : blobThreshold;

    Metaballs mesh(box[0], box[1], box[2], box[3], box[4], box[5], n);
    for (const BallRequest& ball : balls) mesh.addBall(ball.file.c_str(), ball.type, ball.strength);
    Envelope level;
    // setThreshold takes an envelope, so the fixed level is wrapped in a constant one.
    level.makeConstant(threshold);
    mesh.setThreshold(level);
    // The balls and the level are in place before this call, and the counts, bounds and centres
    // below are read after it.
    mesh.update(static_cast<float>(frame));

    InspectReport ballReports = InspectReport::array();
    // b indexes both lists: addBall was called once per entry of balls, in the same order.
    for (std::size_t b = 0; b < balls.size(); ++b) {
        const Motion& path = mesh.ballMotions[b];
        // A path that could not be read has no keys: its ball stays where it started.
        ballReports.push_back({{"file", balls[b].file},
                               {"type", balls[b].type},
                               {"strength", reportFloat(balls[b].strength)},
                               {"keys", path.numkeys},
                               {"centre", reportVec3(Vec3{path.values[0], path.values[1], path.values[2]})}});
    }
    report["balls"] = std::move(ballReports);
    report["threshold"] = reportFloat(threshold);
    report["box"] = InspectReport::array();
    // These are the floats the mesh was built with, not the doubles from the command line.
    for (float f : box) report["box"].push_back(reportFloat(f));
    report["grid"] = n;
    report["frame"] = frame;
    const MeshFacts facts = meshFacts(mesh);
    report["vertices"] = mesh.vertexCount();
    report["triangles"] = mesh.triangleCount();
    report["edgesNotSharedByTwoTriangles"] = facts.openEdges;
    report["pieces"] = facts.pieces;
    report["bounds"] = bounds(mesh);
    // The OBJ comes last, so when it cannot be written the report still holds the mesh facts
    // beside "error".
    if (!request.objPath.empty()) {
        if (!writeObj(mesh, request.objPath)) return fail(report, "cannot write \"" + request.objPath + "\"");
        report["obj"] = request.objPath;
    }
    return true;
}

// The false means no NAME is needed; this command never reads request.name.
const InspectCommandRegistration registration(
    {"metaballs",
     "polygonises metaballs as the blob section does (--ball FILE:TYPE:STRENGTH ..., --threshold, --box, --grid, "
     "--at FRAME, --obj OUT.obj): counts, open edges, pieces, bounds",
     false, &inspectMetaballs});

}  // namespace
