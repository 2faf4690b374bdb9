#include "effects/rewind_montage.h"

#include "effects/rewind_montage_trail.h"
#include "effects/screen_copy.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/screen_size.h"
#include "texture/screen_quad.h"
#include "texture/texture.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <utility>

void MontageWindows::add(Effect* effect, int start, int end, int duration) {
    effects_.append(effect);
    durations_.append(duration);
    starts_.append(start);
    ends_.append(end);
}

int MontageWindows::lineTime(int windowStart, int duration, int start, int end, int time) {
    if (duration == 0) return start;
    const float a = static_cast<float>(windowStart);
    const float b = static_cast<float>(windowStart) + static_cast<float>(duration);
    const float s = static_cast<float>(start);
    const float e = static_cast<float>(end);
    const float h = (e * a - s * b) / (a - b) + (s - e) / (a - b) * static_cast<float>(time);
    return static_cast<int>(h);
}

MontageWindows::Placement MontageWindows::at(int time) const {
    int sum = 0;
    int i = 0;
    while (i < count() - 1 && sum + durations_.at(i) < time) {
        sum += durations_.at(i);
        ++i;
    }
    // The effect first: when there is no window, one read fails and reports, and the other
    // three arrays are left alone.
    Effect* effect = effects_.at(i);
    if (!effect) return {nullptr, 0};
    return {effect, lineTime(sum, durations_.at(i), starts_.at(i), ends_.at(i), time)};
}

RewindMontage::RewindMontage(std::shared_ptr<Texture> screenCopy)
    : shared_(std::move(screenCopy)),
      own_(createScreenCopyTexture()),
      target_(shared_ ? shared_.get() : own_.get()),
      previous_(target_),
      trail_(std::make_unique<TrailBlend>()) {
    if (trail_->available()) fresh_ = createScreenCopyTexture();
}

RewindMontage::~RewindMontage() = default;

float RewindMontage::trailWeight(int elapsed) { return std::pow(0.5f, static_cast<float>(elapsed) * 0.003f); }

void RewindMontage::render(int time) {
    const MontageWindows::Placement window = windows_.at(time);
    if (!window.effect) return;

    // The new picture in the capture corner, with the previous result laid over it.
    glDispatch.viewport(0, 0, screenCopyEdge, screenCopyHeight(screenHeight));
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    window.effect->render(window.wrappedTime);
    const float top = screenCopyTop(screenHeight);
    // A step back in time weighs more than 1: the previous picture covers the new one.
    const float weight = std::min(trailWeight(time - lastTime_), 1.0f);
    if (fresh_) {
        fresh_->copyFromFramebuffer(screenCopyEdge);
        trail_->draw(fresh_.get(), previous_, weight, top);
    } else {
        glDispatch.color4f(1.0f, 1.0f, 1.0f, weight);
        drawScreenQuad({.texture = previous_, .texCoords = {0.0f, top, 1.0f, 0.0f}, .blend = true,
                        .srcFactor = GL_SRC_ALPHA, .dstFactor = GL_ONE_MINUS_SRC_ALPHA});
    }
    target_->copyFromFramebuffer(screenCopyEdge);

    // The result over the whole screen.
    glDispatch.viewport(0, 0, screenWidth, screenHeight);
    glDispatch.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    drawScreenQuad({.texture = target_, .texCoords = {0.0f, top, 1.0f, 0.0f}, .forceWhite = true});

    // Both start as the shared texture; from the second frame on they alternate.
    if (target_ == previous_)
        target_ = own_.get();
    else
        std::swap(target_, previous_);
    lastTime_ = time;
}
