#include "scene/scene_object.h"

#include "lwo/mesh.h"
#include "scene/item_transform.h"

#include <algorithm>

SceneObject* sceneObjectByNumber(const SceneObjectList* objects, int number) {
    if (!objects || number < 1 || static_cast<std::size_t>(number) > objects->size()) return nullptr;
    return (*objects)[static_cast<std::size_t>(number) - 1].get();
}

SceneObject::SceneObject() {
    morphEnvelope.makeConstant(0.0f);
    mat4Identity(localMatrix);
}

void SceneObject::update(double frame) {
    motion.evaluate(frame);
    std::copy(motion.values, motion.values + motionChannelCount, values);
    itemPlacement(values, pivot, localMatrix);
}

void SceneObject::worldMatrix(Mat4& out) const {
    // Built from this object upwards, each parent's local matrix multiplied on the left, so
    // the walk needs neither recursion nor memory.
    out = localMatrix;
    const std::size_t most = sceneObjects ? sceneObjects->size() : 0;
    const SceneObject* item = this;
    for (std::size_t inChain = 1; inChain < most; ++inChain) {
        item = item->parent();
        if (!item) break;
        Mat4 product;
        mat4Multiply(item->localMatrix, out, product);
        out = product;
    }
}

void SceneObject::worldBounds(Vec3 out[8]) const {
    Mat4 world;
    worldMatrix(world);
    for (int k = 0; k < 8; ++k) mat4TransformPoint(world, mesh ? mesh->bounds.corners[k] : Vec3{}, out[k]);
}
