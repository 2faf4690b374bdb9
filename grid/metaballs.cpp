#include "grid/metaballs.h"

#include "anim/curve_reader.h"
#include "grid/marching_cubes_tables.h"
#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Triangles are added 1000 at a time.
constexpr int triangleGrowth = 3000;
// Closer than this to the threshold, a grid point is taken as the surface vertex itself.
constexpr float snapDistance = 0.00001f;
// What a grid point gets from a ball whose field divides by zero there (the ball's own centre).
constexpr float centreValue = 1000.0f;

// The ring's quartic: ((ρ − R)² + dy²)((ρ + R)² + dy²) for ρ² = dx² + dz² and R = 0.35, with
// the constants rounded as the effect has always used them.
inline float ringQuartic(float dx, float dy, float dz, float r2) {
    return r2 * r2 - 0.24500199f * dx * dx + 0.244998f * dy * dy - 0.24500199f * dz * dz + 0.015006004f;
}

// One ball's field at a point offset d from the ball's centre.
inline float ballField(std::int32_t type, float strength, float dx, float dy, float dz) {
    switch (type) {
    case Sphere: {
        const float r2 = dx * dx + dy * dy + dz * dz;
        return r2 == 0.0f ? centreValue : 2.0f * strength / r2;
    }
    case RoundedCube: {
        const float s = dx * dx * dx * dx + dy * dy * dy * dy + dz * dz * dz * dz;
        return s == 0.0f ? centreValue : 0.1f / s;
    }
    case Ring: {
        const float q = ringQuartic(dx, dy, dz, dx * dx + dy * dy + dz * dz);
        return q == 0.0f ? centreValue : 0.1f / q;
    }
    default: return 0.0f;
    }
}

// One ball's share of a vertex normal, d pointing from the centre to the vertex: minus the
// field's gradient for a Ring, the same direction differently weighted for the others
// (the strength is not applied). Nothing where the weight divides by zero.
inline void addBallNormal(std::int32_t type, float dx, float dy, float dz, Vec3& n) {
    const float r2 = dx * dx + dy * dy + dz * dz;
    switch (type) {
    case Sphere: {
        const float r4 = r2 * r2;
        if (r4 == 0.0f) return;
        n.x += 2.0f * dx / r4;
        n.y += 2.0f * dy / r4;
        n.z += 2.0f * dz / r4;
        return;
    }
    case RoundedCube: {
        const float s = dx * dx * dx * dx + dy * dy * dy * dy + dz * dz * dz * dz;
        const float s2 = s * s;
        if (s2 == 0.0f) return;
        n.x += 0.3f * dx * dx * dx / s2;
        n.y += 0.3f * dy * dy * dy / s2;
        n.z += 0.3f * dz * dz * dz / s2;
        return;
    }
    case Ring: {
        const float q = ringQuartic(dx, dy, dz, r2);
        const float q2 = q * q;
        if (q2 == 0.0f) return;
        n.x += (0.4f * r2 - 0.049000397f) * dx / q2;
        n.y += (0.4f * r2 + 0.0489996f) * dy / q2;
        n.z += (0.4f * r2 - 0.049000397f) * dz / q2;
        return;
    }
    default: return;
    }
}

// Grid coordinates along one axis: the minimum, then the step added once per point, so the
// last may differ from the maximum by rounding.
std::vector<float> axisPoints(float lo, float hi, int n) {
    std::vector<float> points(n > 0 ? static_cast<std::size_t>(n) : 0);
    const float step = (hi - lo) / static_cast<float>(n - 1);
    float x = lo;
    for (float& p : points) {
        p = x;
        x += step;
    }
    return points;
}

}  // namespace

Metaballs::Metaballs(float x0, float x1, float y0, float y1, float z0, float z1, int n)
    : xMin(x0), xMax(x1), yMin(y0), yMax(y1), zMin(z0), zMax(z1), gridSize(n),
      xs_(axisPoints(x0, x1, n)), ys_(axisPoints(y0, y1, n)), zs_(axisPoints(z0, z1, n)) {
    const std::size_t points = n > 0 ? static_cast<std::size_t>(n) * n * n : 0;
    fieldValues_.assign(points, 0.0f);
    edgeVertexCache_.assign(3 * points, 0);
    threshold.makeConstant(0.0f);
    for (int c = 0; c < 8; ++c) {
        const std::int8_t* o = marchingCubesCorners[c];
        cornerOffset_[c] = (o[2] * n + o[1]) * n + o[0];
    }
    // An edge is kept under its lower end point and the axis it runs along.
    for (int e = 0; e < 12; ++e) {
        const std::int8_t* a = marchingCubesCorners[marchingCubesEdgeCorners[e][0]];
        const std::int8_t* b = marchingCubesCorners[marchingCubesEdgeCorners[e][1]];
        int axis = 0;
        for (int k = 0; k < 3; ++k)
            if (a[k] != b[k]) axis = k;
        const std::int8_t* low = a[axis] < b[axis] ? a : b;
        edgeCacheOffset_[e] = 3 * ((low[2] * n + low[1]) * n + low[0]) + axis;
    }
}

void Metaballs::addBall(const char* motionFile, std::int32_t type, float strength) {
    Motion path;
    readMotionFileInto(motionFile, path);
    addBall(path, type, strength);
}

void Metaballs::addBall(const Motion& path, std::int32_t type, float strength) {
    ballMotions.emplace_back();
    ballMotions.back().copyFrom(path);
    ballTypes.push_back(type);
    ballStrengths.push_back(strength);
    centres_.emplace_back();
}

float Metaballs::fieldAt(int i, int j, int k) const {
    return fieldValues_[static_cast<std::size_t>((k * gridSize + j) * gridSize + i)];
}

void Metaballs::update(float time) {
    triangleCount_ = 0;
    vertexCount_ = 0;
    std::fill(edgeVertexCache_.begin(), edgeVertexCache_.end(), 0);
    for (std::size_t b = 0; b < ballMotions.size(); ++b) {
        ballMotions[b].evaluate(time);
        const float* v = ballMotions[b].values;
        centres_[b] = Vec3{v[0], v[1], v[2]};
    }
    threshold.evaluate(time);
    evaluateField();
    polygonise(threshold.value);
    computeNormals();
}

void Metaballs::evaluateField() {
    const int n = gridSize;
    const std::size_t balls = centres_.size();
    float* f = fieldValues_.data();
    for (int k = 0; k < n; ++k) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                float sum = 0.0f;
                for (std::size_t b = 0; b < balls; ++b) {
                    const Vec3& c = centres_[b];
                    sum += ballField(ballTypes[b], ballStrengths[b], c.x - xs_[i], c.y - ys_[j], c.z - zs_[k]);
                }
                *f++ = sum;
            }
        }
    }
}

void Metaballs::polygonise(float level) {
    const int n = gridSize;
    const float* f = fieldValues_.data();
    for (int k = 0; k + 1 < n; ++k) {
        for (int j = 0; j + 1 < n; ++j) {
            for (int i = 0; i + 1 < n; ++i) {
                const int point = (k * n + j) * n + i;
                int cube = 0;
                for (int c = 0; c < 8; ++c)
                    if (f[point + cornerOffset_[c]] > level) cube |= 1 << c;
                const unsigned edges = marchingCubesEdgeTable[cube];
                if (!edges) continue;
                int vertexOfEdge[12];
                for (int e = 0; e < 12; ++e)
                    if (edges & (1u << e)) vertexOfEdge[e] = edgeVertex(point, e, level);
                const std::int8_t* row = marchingCubesTriangleTable[cube];
                for (int t = 0; row[t] >= 0; t += 3) {
                    if (triangleCount_ * 3 + 3 > triangleCapacity_) {
                        triangleCapacity_ += triangleGrowth;
                        triangles_.resize(static_cast<std::size_t>(triangleCapacity_));
                    }
                    // Reversed, so that front faces look away from the inside.
                    int* out = &triangles_[static_cast<std::size_t>(triangleCount_) * 3];
                    out[0] = vertexOfEdge[row[t + 2]];
                    out[1] = vertexOfEdge[row[t + 1]];
                    out[2] = vertexOfEdge[row[t]];
                    ++triangleCount_;
                }
            }
        }
    }
}

int Metaballs::edgeVertex(int cellPoint, int edge, float level) {
    int& cached = edgeVertexCache_[static_cast<std::size_t>(3 * cellPoint + edgeCacheOffset_[edge])];
    if (cached) return cached - 1;

    const int n = gridSize;
    const std::int8_t* c1 = marchingCubesCorners[marchingCubesEdgeCorners[edge][0]];
    const std::int8_t* c2 = marchingCubesCorners[marchingCubesEdgeCorners[edge][1]];
    const int i = cellPoint % n, j = cellPoint / n % n, k = cellPoint / (n * n);
    const Vec3 p1{xs_[static_cast<std::size_t>(i + c1[0])], ys_[static_cast<std::size_t>(j + c1[1])],
                  zs_[static_cast<std::size_t>(k + c1[2])]};
    const Vec3 p2{xs_[static_cast<std::size_t>(i + c2[0])], ys_[static_cast<std::size_t>(j + c2[1])],
                  zs_[static_cast<std::size_t>(k + c2[2])]};
    const float f1 = fieldValues_[static_cast<std::size_t>(cellPoint + cornerOffset_[marchingCubesEdgeCorners[edge][0]])];
    const float f2 = fieldValues_[static_cast<std::size_t>(cellPoint + cornerOffset_[marchingCubesEdgeCorners[edge][1]])];
    Vec3 p;
    if (std::fabs(level - f1) < snapDistance) {
        p = p1;
    } else if (std::fabs(level - f2) < snapDistance) {
        p = p2;
    } else if (std::fabs(f2 - f1) < snapDistance) {
        p = p1;
    } else {
        const float u = (level - f1) / (f2 - f1);
        p = Vec3{p1.x + u * (p2.x - p1.x), p1.y + u * (p2.y - p1.y), p1.z + u * (p2.z - p1.z)};
    }

    if (vertexCount_ == vertexCapacity_) {
        // Both arrays grow by a grid layer's worth; the normals are rewritten after every
        // update, so only the positions need keeping.
        vertexCapacity_ += n * n;
        vertices_.resize(static_cast<std::size_t>(vertexCapacity_) * 3);
        normals_.resize(static_cast<std::size_t>(vertexCapacity_) * 3);
    }
    float* v = &vertices_[static_cast<std::size_t>(vertexCount_) * 3];
    v[0] = p.x;
    v[1] = p.y;
    v[2] = p.z;
    cached = ++vertexCount_;
    return vertexCount_ - 1;
}

void Metaballs::computeNormals() {
    const std::size_t balls = centres_.size();
    for (int v = 0; v < vertexCount_; ++v) {
        const float* p = &vertices_[static_cast<std::size_t>(v) * 3];
        Vec3 sum;
        for (std::size_t b = 0; b < balls; ++b) {
            const Vec3& c = centres_[b];
            addBallNormal(ballTypes[b], p[0] - c.x, p[1] - c.y, p[2] - c.z, sum);
        }
        vec3Normalize(sum);
        float* out = &normals_[static_cast<std::size_t>(v) * 3];
        out[0] = sum.x;
        out[1] = sum.y;
        out[2] = sum.z;
    }
}

void Metaballs::draw() {
    glDispatch.normalPointer(GL_FLOAT, 0, normals_.data());
    glDispatch.vertexPointer(3, GL_FLOAT, 0, vertices_.data());
    // Locking an empty range is an error for the driver; an empty mesh draws nothing anyway.
    const bool locked = glCaps.EXT_compiled_vertex_array != 0 && vertexCount_ > 0;
    if (locked) glDispatch.lockArrays(0, vertexCount_);
    glDispatch.drawElements(GL_TRIANGLES, 3 * triangleCount_, GL_UNSIGNED_INT, triangles_.data());
    if (locked) glDispatch.unlockArrays();
}
