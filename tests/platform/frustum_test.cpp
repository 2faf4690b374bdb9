/*
 * Reads matrices back from a live GL context to check what Frustum loads: the projection against
 * glFrustum's own result, the view against matrices written out by hand.
 */
#include "platform/frustum.h"

#include "tests/support/gl_context.h"

#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

namespace {

void expectMatrix(GLenum which, const GLfloat (&expected)[16]) {
    GLfloat m[16];
    glGetFloatv(which, m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5f) << "element " << i;
}

TEST(Frustum, DefaultsAreTheWidenedFloats) {
    Frustum f;
    // This is -0.133f widened to double; the double literal -0.133 differs and would fail the
    // exact comparison.
    EXPECT_EQ(f.left, -0.13300000131130219);
    EXPECT_EQ(f.top, static_cast<double>(0.1f));
    EXPECT_EQ(f.farPlane, 60.0);
}

TEST(Frustum, ResizeProjectionLoadsWhatGlFrustumLoads) {
    TestGlContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    glMatrixMode(GL_PROJECTION);
    // glFrustum multiplies the current matrix, so the reference must start from identity.
    glLoadIdentity();
    glFrustum(-0.125, 0.125, -0.1, 0.1, 0.1, 40.0);
    GLfloat reference[16];
    glGetFloatv(GL_PROJECTION_MATRIX, reference);

    Frustum f;
    f.set(-0.125, 0.125, -0.1, 0.1, 0.1, 40.0);  // bottom before top
    EXPECT_EQ(f.bottom, -0.1);
    EXPECT_EQ(f.top, 0.1);
    f.applyProjection();
    expectMatrix(GL_PROJECTION_MATRIX, reference);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The test selected GL_PROJECTION, so applyProjection itself must switch back.
    EXPECT_EQ(mode, GL_MODELVIEW);
    // A 90 degree vertical field of view: near 0.1, half height 0.1.
    EXPECT_NEAR(reference[5], 1.0f, 1e-6f);
}

TEST(Frustum, ViewWithoutAnglesIsTheNegatedPosition) {
    TestGlContext gl(64, 64);
    ASSERT_TRUE(gl.ok());
    Frustum f;
    f.setPosition(1, -2, 1.5f);
    glMatrixMode(GL_MODELVIEW);
    f.applyView();
    // OpenGL stores columns first, so elements 12 to 14 hold the translation.
    expectMatrix(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, 2, -1.5f, 1});

    // Heading turns about y first: a heading of 90 maps the viewer's x axis onto -z.
    f.setPosition(0, 0, 0);
    f.heading = 90;
    // The previous translation is still loaded; the zeros expected below require applyView to
    // replace the matrix, not multiply onto it.
    f.applyView();
    expectMatrix(GL_MODELVIEW_MATRIX, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
}

}  // namespace
