#pragma once
// The register-combiner setups of the grid surface's bump passes (GL_NV_register_combiners).
// Each only configures the combiners; the pass enables them and draws.

// Diffuse: colour = s · lightColor · (N·L) · (the normal map's alpha), alpha = s, where
// s = clamp(8 · L_z) is a self-shadowing term that is 0 on faces turned away from the light.
// Unit 0 holds the normal map, unit 1 the normalised light vector from the cube map.
void setUpDiffuseBumpCombiners(const float lightColor[4]);

// Specular: (N·H)^8 where the half vector leaves the surface and 0 elsewhere, alpha 0. Unit 1
// holds the normalised half vector; the constant colours stay as the diffuse setup left them.
void setUpSpecularBumpCombiners();
