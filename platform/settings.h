#pragma once
// The viewer's configuration, edited by the launcher dialogs (or the command line) and
// turned into render values when the show window is created. Nothing is stored between runs.

struct Settings {
    int resolution = 0;          // 0 640x480, 1 800x600, 2 1024x768, 3 1280x960, 4 1600x1200
    int textureFiltering = 0;    // 0 trilinear, 1 bilinear, 2 nearest
    int maxTextureSize = 1;      // 0 256x256, 1 512x512, 2 no limit
    int vsync = 1;
    int showFps = 0;
    int useTextureCompression = 0;
    int disableVertexArrayRange = 0;
    int disableRegisterCombiners = 0;
    int fullscreenDesktop = 0;  // full screen at the desktop's resolution, the show scaled into it
    int useMultitexture = 1;
    int useLighting = 1;
    int useNormalize = 1;
    int allowVertexArrayRange = 1;
    int noClientArrays = 0;
    int magnificationFilter = 0;  // 0 linear, 1 nearest
    int jpegQuality = 100;
    // Draw through the OpenGL ES 2 shader renderer instead of the driver's fixed function.
    int shaderRenderer = 0;
};

// Render values derived from the settings at window creation; read by the texture and
// mesh code.
struct RenderSettings {
    int minFilter = 9987;  // GL_LINEAR_MIPMAP_LINEAR
    int magFilter = 9729;  // GL_LINEAR
    int useCompression = 0;
    int noClientArrays = 0;
};

extern Settings settings;
extern RenderSettings renderSettings;

struct ScreenMode {
    int width;
    int height;
};
// The display mode of a resolution setting; out-of-range values give 640x480.
ScreenMode screenModeFor(int resolution);
