#pragma once
// The requests every draw makes of the render state's texture units, written once: all
// units off but the ones a draw uses, and a unit textured in 2D or through a cube map. They
// only fill the requested fields; applyTextureUnits makes them current.

#include "platform/gl/gl_texture.h"
#include "platform/gl/render_state.h"

// Requests every unit from `first` up off: no 2D or cube-map texturing, no generated
// coordinates and no coordinate array. A unit left on by an earlier draw would otherwise
// texture this one, and its array would be read past its end or after its memory is gone.
void requestUnitsOff(RenderState& state, int first = 0);

// Requests `texture` in 2D on the unit, read through the coordinate array `coords` (two
// floats a vertex; null: no array), with cube-map texturing and generated coordinates off.
// A cube map left on would take precedence over the 2D target. The environment mode is the
// caller's.
void request2DTexture(TextureUnitState& unit, const GlTexture* texture, const float* coords);

// Requests the cube map `texture` on the unit, looked up with the coordinate array `vectors`
// (three floats a vertex), with 2D texturing and generated coordinates off.
void requestCubeTexture(TextureUnitState& unit, const GlTexture* texture, const float* vectors);
