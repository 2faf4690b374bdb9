#pragma once
// An axis-aligned box as the scene code tests it against the view: the eight corners, then
// the minimum and the maximum (30 floats). Corner k takes the maximum x when bit 2 of k is
// set, the maximum y when bit 1 is set and the maximum z when bit 0 is set.

#include "math/vector.h"

struct BoundingBox {
    Vec3 corners[8];
    Vec3 minimum;
    Vec3 maximum;
};

// Fills the corners from minimum and maximum.
void setBoundingBox(BoundingBox& box, const Vec3& minimum, const Vec3& maximum);
