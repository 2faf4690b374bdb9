#pragma once
// The marching-cubes lookup tables for the cube numbering the metaballs use.
//
// Corners of the cell with lower grid corner (i, j, k): 0 (i, j, k+1), 1 (i+1, j, k+1),
// 2 (i+1, j, k), 3 (i, j, k), and 4 to 7 the same one step up in y. A corner sets bit m of the
// cube index when its field value is above the threshold (inside the surface).
// Edges: 0: 0–1, 1: 1–2, 2: 2–3, 3: 3–0, 4: 4–5, 5: 5–6, 6: 6–7, 7: 7–4, 8: 0–4, 9: 1–5,
// 10: 2–6, 11: 3–7.
//
// Both tables are the widely published ones (Cory Bloyd's, as Paul Bourke gives them), whose
// corner and edge numbering this is, row for row: other tables that cut the same edges split
// the polygons along other diagonals and shade differently.
// The edge table holds, per cube index, the edges whose two corners lie on different sides.
// A triangle-table row lists up to five triangles as edge triples, ended by −1; each
// triangle turns counter-clockwise as seen from the inside corners. On a face with two
// diagonally opposite inside corners every inside corner is cut off on its own, whatever the
// rest of the cube holds, so neighbouring cells always agree across their shared face and a
// surface built from them has no cracks.

#include <cstdint>

// (x, y, z) offsets of the eight corners from the cell's lower corner.
extern const std::int8_t marchingCubesCorners[8][3];
// The two corners of each edge, in the order the interpolation takes them.
extern const std::int8_t marchingCubesEdgeCorners[12][2];
extern const std::uint16_t marchingCubesEdgeTable[256];
extern const std::int8_t marchingCubesTriangleTable[256][16];
