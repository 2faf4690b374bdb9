// What the rasteriser costs before any effect of the show is drawn: one full-screen layer as
// the show's picture layers are made (a 256 × 256 picture modulated by the vertex colour and
// alpha-blended over the frame), on a 640 × 480 offscreen context, each layer finished
// before the next. The layer is drawn as one quad and as the n × n strip grid the wave
// planes use (n = 30 for the swirl's layers and the credits), with bilinear and trilinear
// filtering. With a software rasteriser a section's frame costs at least its full-screen
// layers times these figures; the grid shows what small triangles add to the same pixels.

#include "tests/support/gl_context.h"

#include <benchmark/benchmark.h>

#include <SDL2/SDL_opengl.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct OffscreenDriver {
    OffscreenDriver() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
};

// A full-screen layer of n × n cells in triangle strips, with a colour array as the wave
// planes have.
struct Layer {
    std::vector<float> positions, texCoords, colors;
    std::vector<std::uint16_t> indices;

    explicit Layer(int n) {
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const float x = static_cast<float>(j) / static_cast<float>(n);
                const float y = static_cast<float>(i) / static_cast<float>(n);
                positions.insert(positions.end(), {2 * x - 1, 2 * y - 1, 0});
                texCoords.insert(texCoords.end(), {x, y});
                colors.insert(colors.end(), {1, 1, 1, 0.5f});
            }
        const auto vertex = [n](int i, int j) { return static_cast<std::uint16_t>(i * (n + 1) + j); };
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j <= n; ++j) indices.insert(indices.end(), {vertex(i, j), vertex(i + 1, j)});
            // Two degenerate triangles lead to the next row.
            indices.insert(indices.end(), {vertex(i + 1, n), vertex(i + 1, 0)});
        }
    }

    void draw() const {
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        glColorPointer(4, GL_FLOAT, 0, colors.data());
        glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    }
};

GLuint makePicture(bool mipmapped) {
    constexpr int size = 256;
    std::vector<std::uint8_t> texels(size * size * 4);
    for (int i = 0; i < size * size; ++i) {
        const auto x = static_cast<std::uint8_t>(i % size), y = static_cast<std::uint8_t>(i / size);
        texels[4 * i] = x;
        texels[4 * i + 1] = y;
        texels[4 * i + 2] = static_cast<std::uint8_t>(x ^ y);
        texels[4 * i + 3] = 255;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, mipmapped ? GL_TRUE : GL_FALSE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return name;
}

// Arguments: cells per side, then 1 for trilinear filtering or 0 for bilinear.
void BM_FullScreenLayer(benchmark::State& state) {
    OffscreenDriver driver;
    TestGlContext gl(640, 480);
    if (!gl.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    const Layer layer(static_cast<int>(state.range(0)));
    const GLuint picture = makePicture(state.range(1) != 0);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (int warmUp = 0; warmUp < 5; ++warmUp) layer.draw();
    glFinish();
    for (auto _ : state) {
        layer.draw();
        glFinish();
    }
    state.SetLabel(state.range(1) ? "trilinear" : "bilinear");
    glDeleteTextures(1, &picture);
}

}  // namespace

BENCHMARK(BM_FullScreenLayer)
    ->ArgsProduct({{1, 10, 30, 50}, {0, 1}})
    ->ArgNames({"cells", "trilinear"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
