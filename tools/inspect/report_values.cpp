/*
 * Turns a flat array of motion channels into a report object keyed by name.
 */
#include "tools/inspect/report_values.h"

#include "anim/motion.h"

InspectReport reportMotionValues(const float* values) {
    // Order must match the channel index: values[3] is reported as heading.
    static const char* const names[motionChannelCount] = {"x",    "y",    "z",      "heading", "pitch",
                                                          "bank", "scaleX", "scaleY", "scaleZ"};
    InspectReport v = InspectReport::object();
    for (int c = 0; c < motionChannelCount; ++c) v[names[c]] = reportFloat(values[c]);
    return v;
}
