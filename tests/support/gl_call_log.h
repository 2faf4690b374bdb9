#pragma once
// Writes down every GL call the program makes while it is alive, and passes each on to the
// table that was installed before it (the driver's, as a rule), so that the frame is drawn as
// usual. A call is written as its entry's name and its whole-number arguments (enums, counts,
// GL names, flags); floating-point and pointer arguments are written as "f" and "p", so that
// the listing of a frame is the same in every build of the same code.

#include "platform/gl/gl_dispatch.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GlCallLog {
public:
    GlCallLog();
    ~GlCallLog();
    GlCallLog(const GlCallLog&) = delete;
    GlCallLog& operator=(const GlCallLog&) = delete;

    // One line per call, in order.
    const std::string& listing() const;
    std::size_t calls() const;
    // FNV-1a over the listing.
    std::uint64_t digest() const;
    void clear();

private:
    GlDispatch previous_;
};
