/*
 * Narrows drawing to the part of the box inside the current scissor area, and restores the saved
 * box, so nested scopes must end innermost first.
 */
#include "platform/gl/scoped_scissor.h"

#include "platform/gl/gl_dispatch.h"

#include <algorithm>

ScopedScissor::ScopedScissor(const PixelBox& box) {
    glDispatch.getIntegerv(GL_SCISSOR_BOX, previous_);
    wasOn_ = glDispatch.isEnabled(GL_SCISSOR_TEST);
    int x0 = box.x0, y0 = box.y0, x1 = box.x1, y1 = box.y1;
    // A box stored while the test is off limits nothing, so it is saved but not intersected.
    if (wasOn_) {
        x0 = std::max(x0, previous_[0]);
        y0 = std::max(y0, previous_[1]);
        x1 = std::min(x1, previous_[0] + previous_[2]);
        y1 = std::min(y1, previous_[1] + previous_[3]);
    }
    empty_ = x1 <= x0 || y1 <= y0;
    if (!wasOn_) glDispatch.enable(GL_SCISSOR_TEST);
    // glScissor rejects negative sizes; x from 50 to 40 gives width 0.
    glDispatch.scissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

ScopedScissor::~ScopedScissor() {
    glDispatch.scissor(previous_[0], previous_[1], previous_[2], previous_[3]);
    if (!wasOn_) glDispatch.disable(GL_SCISSOR_TEST);
}
