// Texture building is most of the loading time: decoding plus buildTexture (squaring, mip
// chain, upload) for the picture sizes the show uses, on an offscreen Mesa context.

#include "app/screenshot.h"
#include "platform/archive.h"
#include "platform/gl/gl_caps.h"
#include "texture/mip_chain.h"
#include "texture/picture_loader.h"
#include "texture/texture.h"
#include "texture/texture_builder.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A picture with the detail of a real one (smooth shapes, edges, some noise), so the JPEG
// has a realistic size and decoding cost.
std::vector<std::uint8_t> scenery(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const float u = float(x) / width, v = float(y) / height;
            const float wave = std::sin(u * 40.0f + std::sin(v * 9.0f) * 3.0f) * 0.5f + 0.5f;
            const bool disc = (u - 0.5f) * (u - 0.5f) + (v - 0.45f) * (v - 0.45f) < 0.04f;
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            p[0] = static_cast<std::uint8_t>(disc ? 250 : 40 + 150 * v + 30 * wave);
            p[1] = static_cast<std::uint8_t>(disc ? 160 : 20 + 100 * wave + (noise >> 28));
            p[2] = static_cast<std::uint8_t>(disc ? 60 : 90 + 120 * (1 - v));
        }
    return rgb;
}

// The pictures in a folder mounted as the archive, and an offscreen GL context, made once.
struct Setup {
    Setup() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        folder = std::filesystem::temp_directory_path() / ("quorvel-bench-texture-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        for (int edge : {512, 1024}) {
            std::vector<std::uint8_t> rgb = scenery(edge, edge);
            std::vector<std::uint8_t> jpeg = encodeJpeg(rgb.data(), edge, edge, 90);
            std::ofstream(folder / ("picture" + std::to_string(edge) + ".jpg"), std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        }
        data.mount(folder.c_str());
        archive = &data;
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
            window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
            if (window) context = SDL_GL_CreateContext(window);
            if (context) loadGlExtensions();
        }
    }
    ~Setup() {
        archive = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    Archive data;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

Setup& setup() {
    static Setup s;
    return s;
}

void decodeJpeg512(benchmark::State& state) {
    setup();
    for (auto _ : state) benchmark::DoNotOptimize(loadPicture("picture512.jpg", 0));
}
BENCHMARK(decodeJpeg512)->Unit(benchmark::kMillisecond);

// Everything but the upload: decode, RGBA, squaring with an edge limit, alpha.
void preparePicture(benchmark::State& state) {
    setup();
    const std::string name = "picture" + std::to_string(state.range(0)) + ".jpg";
    TextureDesc desc;
    desc.fileName = name;
    for (auto _ : state) {
        float lodBias = 0;
        benchmark::DoNotOptimize(preparePicture(desc, static_cast<int>(state.range(1)), &lodBias));
    }
}
BENCHMARK(preparePicture)->Args({512, 512})->Args({1024, 512})->Args({1024, 1024})->Unit(benchmark::kMillisecond);

// The whole texture: decode, squaring, mip chain averaged in place, every level uploaded.
// Args: picture edge, largest texture edge (512 is the show's default configuration).
void buildPictureTexture(benchmark::State& state) {
    if (!setup().context) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    glCaps.maxTextureSize = static_cast<int>(state.range(1));
    TextureDesc desc;
    desc.fileName = "picture" + std::to_string(state.range(0)) + ".jpg";
    for (auto _ : state) {
        Texture texture(desc);
        if (!texture.glName) state.SkipWithError("picture not built");
        glFinish();
        texture.release();
    }
}
BENCHMARK(buildPictureTexture)->Args({512, 512})->Args({1024, 512})->Args({1024, 1024})->Unit(benchmark::kMillisecond);

void mipChain1024(benchmark::State& state) {
    std::vector<std::uint8_t> texels(1024 * 1024 * 4, 77);
    for (auto _ : state) {
        for (int edge = 1024; edge > 1; edge /= 2) halveMipLevel(texels.data(), edge);
        benchmark::DoNotOptimize(texels.data());
    }
}
BENCHMARK(mipChain1024)->Unit(benchmark::kMillisecond);

}  // namespace
