/*
 * Expands two extreme points into a box's eight corners.
 */
#include "lwo/bounding_box.h"

void setBoundingBox(BoundingBox& box, const Vec3& minimum, const Vec3& maximum) {
    // Corner 5 (binary 101) gets maximum x, minimum y, maximum z.
    for (int k = 0; k < 8; ++k) {
        box.corners[k].x = (k & 4) ? maximum.x : minimum.x;
        box.corners[k].y = (k & 2) ? maximum.y : minimum.y;
        box.corners[k].z = (k & 1) ? maximum.z : minimum.z;
    }
    box.minimum = minimum;
    box.maximum = maximum;
}
