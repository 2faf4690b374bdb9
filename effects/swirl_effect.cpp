#include "effects/swirl_effect.h"

#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "texture/texture_cache.h"

#include <cmath>

SwirlEffect::SwirlEffect() {
    for (auto& layer : layers_) layer = std::make_unique<WaveLayer>(pictureName, 30);
    grid_ = std::make_unique<SwirlGrid>(textureCache.get(pictureName), 50);
}

float SwirlEffect::gridAlphaAt(int time) {
    return 0.5f * std::sin(static_cast<float>(time) * 0.0005233334f);
}

void SwirlEffect::render(int time) {
    renderState->enable(GL_BLEND);
    glDispatch.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int k = 0; k < static_cast<int>(layers_.size()); ++k) layers_[k]->render(time + 1000 * k);

    const float alpha = gridAlphaAt(time);
    const float colour[4] = {1.0f, 1.0f, 1.0f, alpha};
    glDispatch.color4fv(colour);
    grid_->update(static_cast<float>(time) * 0.03333f);
    // Invisible for half of each period: the strips are left out then, not the update,
    // whose band stitching carries from one frame to the next.
    grid_->draw(alpha > 0.0f);
}
