// The marching-cubes tables checked against what they stand for, row by row: which edges a
// cube index cuts, which triangles a row may hold, and that two cells sharing a face cut it
// the same way, so that the surfaces they make meet without cracks.

#include "grid/marching_cubes_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

bool inside(int cube, int corner) { return (cube >> corner & 1) != 0; }

int edgeBetween(int a, int b) {
    for (int e = 0; e < 12; ++e) {
        const auto* c = marchingCubesEdgeCorners[e];
        if ((c[0] == a && c[1] == b) || (c[0] == b && c[1] == a)) return e;
    }
    return -1;
}

int cornerAt(int x, int y, int z) {
    for (int c = 0; c < 8; ++c) {
        const auto* o = marchingCubesCorners[c];
        if (o[0] == x && o[1] == y && o[2] == z) return c;
    }
    return -1;
}

// The triangles of a row as edge triples.
std::vector<std::array<int, 3>> rowTriangles(int cube) {
    std::vector<std::array<int, 3>> triangles;
    const std::int8_t* row = marchingCubesTriangleTable[cube];
    for (int t = 0; t + 2 < 16 && row[t] >= 0; t += 3) triangles.push_back({row[t], row[t + 1], row[t + 2]});
    return triangles;
}

// The row's directed edges that no triangle runs back along: its open border.
std::set<std::pair<int, int>> border(int cube) {
    std::multiset<std::pair<int, int>> directed;
    for (const auto& t : rowTriangles(cube))
        for (int k = 0; k < 3; ++k) directed.insert({t[k], t[(k + 1) % 3]});
    std::set<std::pair<int, int>> open;
    for (const auto& d : directed)
        if (!directed.count({d.second, d.first})) open.insert(d);
    return open;
}

// The corners of the face where coordinate `axis` equals `side`.
std::vector<int> faceCorners(int axis, int side) {
    std::vector<int> corners;
    for (int c = 0; c < 8; ++c)
        if (marchingCubesCorners[c][axis] == side) corners.push_back(c);
    return corners;
}

bool edgeOnFace(int edge, const std::vector<int>& corners) {
    const auto* c = marchingCubesEdgeCorners[edge];
    return std::count(corners.begin(), corners.end(), c[0]) && std::count(corners.begin(), corners.end(), c[1]);
}

}  // namespace

TEST(MarchingCubesTables, TheNumberingIsTheUnitCube) {
    std::set<std::array<int, 3>> corners;
    for (const auto& c : marchingCubesCorners) corners.insert({c[0], c[1], c[2]});
    EXPECT_EQ(corners.size(), 8u);
    // Every edge joins two corners one step apart, and no edge comes twice.
    std::set<std::pair<int, int>> edges;
    for (const auto& e : marchingCubesEdgeCorners) {
        const auto* a = marchingCubesCorners[e[0]];
        const auto* b = marchingCubesCorners[e[1]];
        EXPECT_EQ(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 1);
        edges.insert(std::minmax(int(e[0]), int(e[1])));
    }
    EXPECT_EQ(edges.size(), 12u);
    EXPECT_EQ(cornerAt(0, 0, 1), 0);
    EXPECT_EQ(cornerAt(0, 0, 0), 3);
    EXPECT_EQ(cornerAt(1, 1, 0), 6);
}

TEST(MarchingCubesTables, RowsAreThoseOfThePublishedTable) {
    // Rows of the widely published triangle table (Bloyd's, as Bourke gives it), for the
    // same corner and edge numbering: which diagonal splits each polygon, and the order
    // of the triangles and their edges, are the published ones.
    struct Row {
        int cube;
        std::vector<int> edges;
    };
    const Row rows[] = {
        {0, {}},
        {3, {1, 8, 3, 9, 8, 1}},
        {6, {9, 2, 10, 0, 2, 9}},
        {7, {2, 8, 3, 2, 10, 8, 10, 9, 8}},
        {25, {11, 4, 7, 11, 2, 4, 2, 0, 4}},
        {60, {9, 5, 8, 8, 5, 7, 10, 1, 3, 10, 3, 11}},
        {90, {0, 1, 9, 4, 7, 8, 2, 3, 11, 5, 10, 6}},
        {105, {0, 8, 2, 2, 8, 11, 4, 9, 10, 4, 10, 6}},
        {150, {4, 11, 8, 4, 6, 11, 0, 2, 9, 2, 10, 9}},
        {165, {6, 11, 7, 1, 2, 10, 0, 8, 3, 4, 9, 5}},
        {214, {0, 2, 5, 0, 5, 9, 2, 11, 5, 4, 5, 8, 11, 8, 5}},
        {254, {0, 3, 8}},
    };
    for (const Row& r : rows) {
        std::vector<int> actual;
        for (int k = 0; k < 16 && marchingCubesTriangleTable[r.cube][k] >= 0; ++k)
            actual.push_back(marchingCubesTriangleTable[r.cube][k]);
        EXPECT_EQ(actual, r.edges) << "cube " << r.cube;
    }
}

TEST(MarchingCubesTables, TheEdgeTableNamesExactlyTheEdgesWhoseCornersDiffer) {
    for (int cube = 0; cube < 256; ++cube) {
        unsigned expected = 0;
        for (int e = 0; e < 12; ++e)
            if (inside(cube, marchingCubesEdgeCorners[e][0]) != inside(cube, marchingCubesEdgeCorners[e][1]))
                expected |= 1u << e;
        EXPECT_EQ(marchingCubesEdgeTable[cube], expected) << "cube " << cube;
    }
}

TEST(MarchingCubesTables, EachRowUsesAllAndOnlyItsCutEdgesAndEndsInMinusOne) {
    for (int cube = 0; cube < 256; ++cube) {
        const std::int8_t* row = marchingCubesTriangleTable[cube];
        int used = 0;
        while (used < 16 && row[used] >= 0) ++used;
        ASSERT_LT(used, 16) << "cube " << cube << ": at most five triangles, then −1";
        EXPECT_EQ(used % 3, 0) << "cube " << cube;
        for (int k = used; k < 16; ++k) EXPECT_EQ(row[k], -1) << "cube " << cube;
        unsigned edges = 0;
        for (int k = 0; k < used; ++k) {
            ASSERT_LE(row[k], 11) << "cube " << cube;
            edges |= 1u << row[k];
        }
        EXPECT_EQ(edges, marchingCubesEdgeTable[cube]) << "cube " << cube;
        for (const auto& t : rowTriangles(cube))
            EXPECT_TRUE(t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) << "cube " << cube;
    }
}

TEST(MarchingCubesTables, EachRowIsOneConsistentlyWoundSheetOpenOnlyAcrossTheCubeFaces) {
    for (int cube = 0; cube < 256; ++cube) {
        // No edge is run along twice in the same direction: the row's triangles agree on
        // which side is in front.
        std::set<std::pair<int, int>> directed;
        for (const auto& t : rowTriangles(cube))
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(directed.insert({t[k], t[(k + 1) % 3]}).second) << "cube " << cube;
        for (const auto& [a, b] : border(cube)) {
            bool onAFace = false;
            for (int axis = 0; axis < 3; ++axis)
                for (int side = 0; side < 2; ++side) {
                    const std::vector<int> face = faceCorners(axis, side);
                    onAFace = onAFace || (edgeOnFace(a, face) && edgeOnFace(b, face));
                }
            EXPECT_TRUE(onAFace) << "cube " << cube << ": border " << a << "–" << b << " cuts through the cube";
        }
    }
}

TEST(MarchingCubesTables, TrianglesFaceTheirInsideCornersBeforeTheMeshReversesThem) {
    // A lone inside corner is cut off by one triangle whose edges, taken in the row's order,
    // turn counter-clockwise as seen from that corner.
    for (int corner = 0; corner < 8; ++corner) {
        const auto triangles = rowTriangles(1 << corner);
        ASSERT_EQ(triangles.size(), 1u);
        float p[3][3];
        for (int k = 0; k < 3; ++k) {
            const auto* ends = marchingCubesEdgeCorners[triangles[0][k]];
            for (int a = 0; a < 3; ++a)
                p[k][a] = 0.5f * (marchingCubesCorners[ends[0]][a] + marchingCubesCorners[ends[1]][a]);
        }
        const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const auto* c = marchingCubesCorners[corner];
        float towards = 0.0f;
        for (int a = 0; a < 3; ++a) towards += n[a] * (c[a] - p[0][a]);
        EXPECT_GT(towards, 0.0f) << "corner " << corner;
        // Its complement cuts off the same corner, now outside, facing the other way.
        const auto flipped = rowTriangles(255 ^ (1 << corner));
        ASSERT_EQ(flipped.size(), 1u);
        std::set<int> same(triangles[0].begin(), triangles[0].end());
        EXPECT_EQ(std::set<int>(flipped[0].begin(), flipped[0].end()), same);
        EXPECT_EQ(border(255 ^ (1 << corner)).count({triangles[0][1], triangles[0][0]}), 1u);
    }
}

TEST(MarchingCubesTables, CellsSharingAFaceCutItTheSameWayFromOppositeSides) {
    // For every pair of cells side by side along each axis whose shared corners agree, the
    // border the lower cell leaves on the shared face is the upper cell's border on it, run
    // the other way: the two pieces of surface join edge to edge.
    for (int axis = 0; axis < 3; ++axis) {
        const std::vector<int> lowerFace = faceCorners(axis, 1), upperFace = faceCorners(axis, 0);
        // The upper cell's corner that coincides with each corner of the lower cell's face.
        std::map<int, int> twin;
        for (int c : lowerFace) {
            int o[3] = {marchingCubesCorners[c][0], marchingCubesCorners[c][1], marchingCubesCorners[c][2]};
            o[axis] = 0;
            twin[c] = cornerAt(o[0], o[1], o[2]);
        }
        auto twinEdge = [&](int e) {
            return edgeBetween(twin[marchingCubesEdgeCorners[e][0]], twin[marchingCubesEdgeCorners[e][1]]);
        };
        for (int lower = 0; lower < 256; ++lower) {
            std::set<std::pair<int, int>> expected;
            for (const auto& [a, b] : border(lower))
                if (edgeOnFace(a, lowerFace) && edgeOnFace(b, lowerFace)) expected.insert({twinEdge(b), twinEdge(a)});
            int shared = 0;
            for (int c : lowerFace)
                if (inside(lower, c)) shared |= 1 << twin[c];
            for (int rest = 0; rest < 16; ++rest) {
                int upper = shared, bit = 0;
                for (int c = 0; c < 8; ++c)
                    if (marchingCubesCorners[c][axis] == 1 && (rest >> bit++ & 1)) upper |= 1 << c;
                std::set<std::pair<int, int>> actual;
                for (const auto& [a, b] : border(upper))
                    if (edgeOnFace(a, upperFace) && edgeOnFace(b, upperFace)) actual.insert({a, b});
                ASSERT_EQ(actual, expected) << "axis " << axis << ", cells " << lower << " and " << upper;
            }
        }
    }
}
