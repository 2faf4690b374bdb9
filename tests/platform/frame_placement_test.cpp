#include "platform/frame_placement.h"

#include "platform/gl/gl_caps.h"
#include "tests/support/gl_context.h"

#include <gtest/gtest.h>

namespace {

TEST(PlacePicture, TheLargestCentred4To3Rectangle) {
    struct Case {
        int width, height;
        PictureRect picture;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},            // 4:3 already: the whole frame
        {1920, 1080, {240, 0, 1440, 1080}},      // wider: bars at the sides
        {3840, 2160, {480, 0, 2880, 2160}},
        {1366, 768, {171, 0, 1024, 768}},        // an odd bar width: the extra column goes right
        {1280, 1024, {0, 32, 1280, 960}},        // taller: bars above and below
        {1080, 1920, {0, 555, 1080, 810}},
        {321, 240, {0, 0, 320, 240}},            // a third of a pixel short of 4:3 rounds to it
        {320, 241, {0, 0, 320, 240}},
        {1000, 751, {0, 0, 1000, 750}},
    };
    for (const Case& c : cases) {
        const PictureRect r = placePicture(c.width, c.height);
        EXPECT_EQ(r, c.picture) << c.width << "x" << c.height << " gave " << r.x << "," << r.y << " " << r.width
                                << "x" << r.height;
    }
}

TEST(OffscreenFrame, PlacesThePictureBetweenBlackBarsAndLeavesTheShowsState) {
    TestGlContext gl(160, 90);
    ASSERT_TRUE(gl.ok());
    loadGlExtensions();  // the framebuffer calls come from glDispatch
    OffscreenFrame frame(80, 60);
    ASSERT_TRUE(frame.valid());

    // The window holds something the bars must cover.
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    frame.bind();
    glViewport(0, 0, 80, 60);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The show may leave a scissor and a colour mask on.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 4, 4);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);

    frame.present(160, 90);
    // 160x90 holds the red picture scaled to 120x90 from x = 20; the blue is covered by black.
    struct Sample {
        int x, y;
        std::uint32_t rgba;
    } samples[] = {{0, 45, 0xff000000u}, {19, 0, 0xff000000u}, {20, 89, 0xff0000ffu}, {80, 45, 0xff0000ffu},
                   {139, 45, 0xff0000ffu}, {140, 45, 0xff000000u}, {159, 89, 0xff000000u}};
    for (const Sample& s : samples) EXPECT_EQ(gl.pixel(s.x, s.y) | 0xff000000u, s.rgba) << s.x << "," << s.y;

    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 1.0f);
    EXPECT_EQ(clear[2], 0.0f);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_FALSE(mask[3]);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

}  // namespace
