#pragma once
// The register-combiner setups of the grid surface's bump passes (GL_NV_register_combiners).
// Each only configures the combiners; the pass enables them and draws.

// Diffuse: colour = s · lightColor · (N·L) · (the normal map's alpha), alpha = s, where
// s = clamp(8 · L_z) is a self-shadowing term that is 0 on faces turned away from the light.
// Unit 0 holds the normal map, unit 1 the normalised light vector from the cube map.
void setUpDiffuseBumpCombiners(const float lightColor[4]);

// The diffuse setup with the colour map of unit 2 multiplied in, as a second pass
// multiplying the frame by the colour map would leave it: colour = s · lightColor · (N·L) ·
// (the normal map's alpha) · colour map, alpha = s. Fogged, the colour map is first blended
// towards the fog colour by the fog factor, as fixed-function fog would blend that pass.
void setUpDiffuseBumpColourCombiners(const float lightColor[4], bool fogged);
// The general combiners that setup takes.
constexpr int diffuseBumpColourCombiners(bool fogged) { return fogged ? 5 : 3; }

// Specular: (N·H)^8 where the half vector leaves the surface and 0 elsewhere, alpha 0. Unit 1
// holds the normalised half vector; the constant colours stay as the diffuse setup left them.
void setUpSpecularBumpCombiners();
