/*
 * Programs the NV register combiners for normal-mapped lighting worked out per pixel. Each setup
 * reads the normal map from texture unit 0 and a direction from unit 1, forms their dot product in
 * spare 0's colour and a facing term in its alpha, and lets the final combiner put the result
 * together. The colour variant runs the diffuse setup first, then adds stages for a colour map on
 * unit 2 and, if asked, fog. These functions write combiner state only, and it stays until set
 * again.
 */
#include "grid/bump_combiners.h"

#include "platform/gl/gl_caps.h"
#include "platform/gl/gl_dispatch.h"

// Gives lightColor · N·L · normal map alpha, weighted by the self-shadowing term s, which also
// becomes the output alpha. With N·L = 0.8, map alpha 1 and s = 0.4 the factor on lightColor is
// 0.32.
void setUpDiffuseBumpCombiners(const float lightColor[4]) {
    const GlDispatch& c = glDispatch;
    c.combinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 2);
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    c.combinerParameterfv(GL_CONSTANT_COLOR0_NV, black);
    c.combinerParameterfv(GL_CONSTANT_COLOR1_NV, lightColor);

    // N·L of the normal map and the normalised light vector.
    c.combinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.combinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.combinerOutput(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_TRUE, GL_FALSE, GL_FALSE);
    // Self-shadowing: 1·L_z + 1·L_z, times four, clamps to 0 on faces turned from the light.
    c.combinerInput(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    c.combinerInput(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_BLUE);
    // C·D repeats A·B so that the sum scaled by four is 8·L_z: L_z = 0.05 gives s = 0.4, and from
    // 0.125 up s is 1.
    c.combinerInput(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    c.combinerInput(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_BLUE);
    c.combinerOutput(GL_COMBINER0_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_SCALE_BY_FOUR_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Times the normal map's alpha.
    c.combinerInput(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.combinerInput(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE0_ARB, GL_UNSIGNED_IDENTITY_NV,
                        GL_ALPHA);
    // Spare 0 was read as unsigned, so a negative N·L counts as 0 from here on.
    c.combinerOutput(GL_COMBINER1_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    // With the alpha outputs discarded, spare 0's alpha still holds s for the final combiner; an
    // output left over from another setup could replace it.
    c.combinerOutput(GL_COMBINER1_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    // colour = s·(lightColor·spare0) + (1 − s)·0 + 0, alpha = s.
    c.finalCombinerInput(GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    c.finalCombinerInput(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_D_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_E_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

// Gives (N·H)⁸ without a light colour, cut to 0 where the half vector points into the surface.
// Unit 1 has to hold the half vector here, not the light vector.
void setUpSpecularBumpCombiners() {
    const GlDispatch& c = glDispatch;
    c.combinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, 2);

    // N·H, and H_z (positive where the half vector leaves the surface) in alpha.
    c.combinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_A_NV, GL_TEXTURE0_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.combinerInput(GL_COMBINER0_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE1_ARB, GL_EXPAND_NORMAL_NV, GL_RGB);
    c.combinerOutput(GL_COMBINER0_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_TRUE, GL_FALSE, GL_FALSE);
    // Read unexpanded, since the mux in the next stage compares with 0.5, and a stored 0.5 stands
    // for H_z = 0.
    c.combinerInput(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE1_ARB, GL_UNSIGNED_IDENTITY_NV,
                        GL_BLUE);
    c.combinerInput(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    c.combinerOutput(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    // (N·H)² where spare 0 alpha ≥ 0.5, else 0.
    c.combinerInput(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.combinerInput(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.combinerInput(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_C_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // C is clamped at 0 while D keeps its sign, so a negative N·H gives 0 instead of a positive
    // square.
    c.combinerInput(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_D_NV, GL_SPARE0_NV, GL_SIGNED_IDENTITY_NV, GL_RGB);
    c.combinerOutput(GL_COMBINER1_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_TRUE);
    c.combinerOutput(GL_COMBINER1_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
    // ((N·H)²)² squared again: the eighth power; alpha 0.
    c.finalCombinerInput(GL_VARIABLE_A_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // A and B both take E·F, the square of spare 0: N·H = 0.9 goes 0.81, 0.656, 0.43, while 0.5
    // ends at 0.004, which keeps the highlight tight.
    c.finalCombinerInput(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_E_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

// The diffuse setup must run first: it sets the stage count to 2 and fills final combiner inputs,
// and the lines after it replace some of these and rely on the rest.
void setUpDiffuseBumpColourCombiners(const float lightColor[4], bool fogged) {
    setUpDiffuseBumpCombiners(lightColor);
    const GlDispatch& c = glDispatch;
    // Stages past this count do not run, so it has to reach GL_COMBINER2_NV without fog and
    // GL_COMBINER4_NV with it.
    c.combinerParameteri(GL_NUM_GENERAL_COMBINERS_NV, diffuseBumpColourCombiners(fogged));
    // Every added stage leaves the alpha alone: spare 0's alpha stays s.
    const auto rgbOnly = [](GLenum stage) {
        glDispatch.combinerOutput(stage, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                                  GL_FALSE, GL_FALSE, GL_FALSE);
    };
    if (!fogged) {
        // spare0 × colour map; the final combiner goes on as in the diffuse setup.
        c.combinerInput(GL_COMBINER2_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        c.combinerInput(GL_COMBINER2_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE2_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
        c.combinerOutput(GL_COMBINER2_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                         GL_FALSE, GL_FALSE, GL_FALSE);
        rgbOnly(GL_COMBINER2_NV);
        return;
    }
    // The fog factor f exists only in the final combiner, so the lit value P = s · lightColor
    // · spare0 is carried there twice: P × colour map and P × fog colour, and the final
    // combiner takes f · (P × map) + (1 − f) · (P × fog colour) = P · fogged map.
    c.combinerInput(GL_COMBINER2_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // With fog the final combiner's B takes spare 0 instead of E·F, so the light colour has to be
    // multiplied in here.
    c.combinerInput(GL_COMBINER2_NV, GL_RGB, GL_VARIABLE_B_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV,
                    GL_RGB);
    c.combinerOutput(GL_COMBINER2_NV, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
    rgbOnly(GL_COMBINER2_NV);
    c.combinerInput(GL_COMBINER3_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.combinerInput(GL_COMBINER3_NV, GL_RGB, GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    c.combinerOutput(GL_COMBINER3_NV, GL_RGB, GL_SPARE1_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE, GL_NONE,
                     GL_FALSE, GL_FALSE, GL_FALSE);
    rgbOnly(GL_COMBINER3_NV);
    c.combinerInput(GL_COMBINER4_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.combinerInput(GL_COMBINER4_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE2_ARB, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.combinerInput(GL_COMBINER4_NV, GL_RGB, GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.combinerInput(GL_COMBINER4_NV, GL_RGB, GL_VARIABLE_D_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // Both products leave in one stage: A·B, the lit map, goes to spare 0 and C·D, the lit fog
    // colour, to spare 1, whose old value is read before it is overwritten.
    c.combinerOutput(GL_COMBINER4_NV, GL_RGB, GL_SPARE0_NV, GL_SPARE1_NV, GL_DISCARD_NV, GL_NONE, GL_NONE, GL_FALSE,
                     GL_FALSE, GL_FALSE);
    rgbOnly(GL_COMBINER4_NV);
    // With P = 0.8, map 0.5, fog colour 0.6 and f = 0.25 this gives 0.25 · 0.4 + 0.75 · 0.48 =
    // 0.46. G is still spare 0's alpha from the diffuse setup, so the output alpha stays s.
    c.finalCombinerInput(GL_VARIABLE_A_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    c.finalCombinerInput(GL_VARIABLE_B_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_C_NV, GL_SPARE1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    c.finalCombinerInput(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
}
