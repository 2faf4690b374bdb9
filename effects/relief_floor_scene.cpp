#include "effects/relief_floor_scene.h"

#include "platform/archive.h"
#include "platform/gl/gl_dispatch.h"
#include "platform/gl/render_state.h"
#include "texture/picture_loader.h"

#include <SDL2/SDL_opengl.h>

#include <cmath>

namespace {

const Vec3 reliefOrigin{-2.0f, 0.0f, -2.0f};
const Vec3 floorOrigin{-6.0f, 0.0f, -6.0f};
const Vec3 light{0.0f, 5.0f, 0.0f};

std::unique_ptr<Image> loadRgba(const char* path) {
    std::unique_ptr<Image> image = loadPictureByExtension(path);
    if (!image) return image;
    image->toRgba();
    // The relief takes its heights from a square picture only; another leaves it flat.
    if (image->width != image->height && archive && archive->isMounted()) archive->refuse(path, "not square");
    return image;
}

// Bump grids get the detail picture and a white light; every grid the chequer.
void dressGrid(GridSurface& grid, float bumpRepeat, float colorRepeat) {
    if (grid.isBumpKind()) {
        grid.setBumpTexture("textures/detail.jpg", bumpRepeat, bumpRepeat);
        grid.setLightColor(1.0f, 1.0f, 1.0f);
    }
    grid.setColorTexture("textures/szachownica.jpg", colorRepeat, colorRepeat);
}

// The grid's placement in the scene: a translation only.
void placeLights(GridSurface& grid, const Vec3& origin, const Scene& scene) {
    if (!canBumpMap() || !scene.camera) return;
    Mat4 placement;
    mat4Translation(origin, placement);
    Vec3 eye;
    scene.camera->worldPosition(eye);
    grid.setEyePosition(placement, eye);
    grid.setLightPosition(placement, light);
}

}  // namespace

ReliefFloorScene::Phase ReliefFloorScene::phaseAt(int time) {
    const float t = static_cast<float>(time);
    if (time < 4000) return {0, std::sin(0.00078500004f * t) * 0.4f};
    if (time < 10000) return {1, std::sin(0.0005233334f * (t - 4000.0f)) * 0.8f};
    return {2, std::sin(0.0003925f * (t - 10000.0f)) * 0.67f};
}

ReliefFloorScene::ReliefFloorScene()
    : scene("scenes/final_height.lws", 1.0f),
      floor(12.0f, 12.0f, chooseBumpKind(GridRenderKind::BumpCombiners), 10),
      pictureWe(loadRgba(pictureFiles[0])),
      relief(pictureWe.get(), 4.0f, 4.0f, chooseBumpKind(GridRenderKind::BumpCombiners), 50),
      pictureLove(loadRgba(pictureFiles[1])),
      pictureYou(loadRgba(pictureFiles[2])) {
    dressGrid(floor, 3.0f, 15.0f);
    dressGrid(relief, 1.0f, 5.0f);
}

Image* ReliefFloorScene::picture(int index) const {
    switch (index) {
    case 0: return pictureWe.get();
    case 1: return pictureLove.get();
    default: return pictureYou.get();
    }
}

void ReliefFloorScene::render(int time) {
    RenderState& rs = *renderState;
    const Phase phase = phaseAt(time);
    relief.setPicture(picture(phase.picture));
    relief.setHeightScale(phase.heightScale);

    static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glDispatch.materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
    glDispatch.materialfv(GL_FRONT_AND_BACK, GL_AMBIENT, white);

    // The camera is where the scene's previous frame left it: the scene renders below.
    placeLights(relief, reliefOrigin, scene);
    relief.update(time);
    scene.render(time);

    glDispatch.pushMatrix();
    glDispatch.translatef(reliefOrigin.x, reliefOrigin.y, reliefOrigin.z);
    rs.disable(GL_BLEND);
    rs.disable(GL_ALPHA_TEST);
    relief.render();
    glDispatch.popMatrix();

    placeLights(floor, floorOrigin, scene);
    glDispatch.pushMatrix();
    // A thousandth below the relief's base, so the flat relief never fights the floor.
    glDispatch.translatef(floorOrigin.x, floorOrigin.y - 0.001f, floorOrigin.z);
    rs.disable(GL_BLEND);
    rs.disable(GL_ALPHA_TEST);
    floor.update(time);
    floor.render();
    glDispatch.popMatrix();
}
