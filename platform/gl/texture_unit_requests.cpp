/*
 * Fills a unit's wanted fields for the next applyTextureUnits, setting every target flag so
 * nothing lingers from an earlier draw.
 */
#include "platform/gl/texture_unit_requests.h"

void requestUnitsOff(RenderState& state, int first) {
    // A negative `first` counts as 0; one at or past unitCount changes nothing.
    for (int u = first < 0 ? 0 : first; u < RenderState::unitCount; ++u) {
        TextureUnitState& unit = state.units[u];
        unit.clearTexGen();
        unit.want2D = 0;
        unit.wantCube = 0;
        unit.wantArray = 0;
    }
}

void request2DTexture(TextureUnitState& unit, const GlTexture* texture, const float* coords) {
    unit.clearTexGen();
    unit.want2D = 1;
    unit.wantCube = 0;
    unit.texture = texture;
    unit.wantArray = coords ? 1 : 0;
    // Without coords the old pointer stays in the field, but wantArray 0 no longer requests it.
    if (coords) unit.pointer = coords;
}

void requestCubeTexture(TextureUnitState& unit, const GlTexture* texture, const float* vectors) {
    unit.clearTexGen();
    unit.want2D = 0;
    unit.wantCube = 1;
    unit.texture = texture;
    unit.wantArray = 1;
    unit.pointer = vectors;
}
