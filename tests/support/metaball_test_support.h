#pragma once
// Ball paths and mesh checks shared by the metaball and blob tests.

#include "grid/metaballs.h"

#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

// A path holding the ball at one point (mesh coordinates) for ever.
inline Motion still(float x, float y, float z) {
    Motion m;
    m.reserveKeys(1);
    const float values[motionChannelCount] = {x, y, z, 0, 0, 0, 1, 1, 1};
    m.addKey(values, 0, 0, 0, 0, 0);
    return m;
}

// A straight run from one point to another over the frames, then held there.
inline Motion sliding(const Vec3& from, const Vec3& to, int frames) {
    Motion m;
    m.reserveKeys(2);
    const float a[motionChannelCount] = {from.x, from.y, from.z, 0, 0, 0, 1, 1, 1};
    const float b[motionChannelCount] = {to.x, to.y, to.z, 0, 0, 0, 1, 1, 1};
    m.addKey(a, 0, 0, 0, 1, 0);
    m.addKey(b, 0, 0, 0, 1, frames);
    m.setEndBehavior(1);
    return m;
}

inline Vec3 vertexOf(const Metaballs& m, int v) {
    const float* p = m.vertexData() + 3 * v;
    return {p[0], p[1], p[2]};
}

// Directed mesh edges that are not run back along by exactly one other triangle, or that
// two triangles run the same way: zero for a closed, consistently wound mesh.
inline int openOrMiswoundEdges(const Metaballs& m) {
    std::map<std::pair<int, int>, int> directed;
    const int* t = m.triangleData();
    for (int i = 0; i < m.triangleCount(); ++i)
        for (int k = 0; k < 3; ++k) ++directed[{t[3 * i + k], t[3 * i + (k + 1) % 3]}];
    int bad = 0;
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) ++bad;
    }
    return bad;
}

// The number of separate pieces: triangles joined through shared vertices.
inline int pieces(const Metaballs& m) {
    std::vector<int> root(static_cast<std::size_t>(m.vertexCount()));
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](int v) {
        while (root[v] != v) v = root[v] = root[root[v]];
        return v;
    };
    const int* t = m.triangleData();
    for (int i = 0; i < m.triangleCount(); ++i) {
        root[find(t[3 * i])] = find(t[3 * i + 1]);
        root[find(t[3 * i + 1])] = find(t[3 * i + 2]);
    }
    std::set<int> roots;
    for (int i = 0; i < 3 * m.triangleCount(); ++i) roots.insert(find(t[i]));
    return static_cast<int>(roots.size());
}
