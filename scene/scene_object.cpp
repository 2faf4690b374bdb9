#include "scene/scene_object.h"

#include "lwo/mesh.h"
#include "scene/item_transform.h"

#include <SDL2/SDL_opengl.h>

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
    const int most = sceneObjects ? std::min<std::size_t>(static_cast<std::size_t>(chainLength), sceneObjects->size()) : 1;
    const SceneObject* item = this;
    for (int inChain = 1; inChain < most; ++inChain) {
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

void measureParentChains(const SceneObjectList& objects) {
    // Every object has at most one parent, so from any object the chain either ends or runs
    // into one loop. Objects on a loop count the loop's members; any other object counts one
    // more than its parent. Walks are iterative: chains may be as long as the scene.
    const std::size_t n = objects.size();
    enum : int { Unseen = 0, OnWalk = -1 };
    std::vector<int> length(n, Unseen);
    std::vector<std::size_t> walk;
    auto parentOf = [&](std::size_t i) -> long {
        const int p = objects[i]->parentIndex;
        return p >= 1 && static_cast<std::size_t>(p) <= n ? p - 1 : -1;
    };
    for (std::size_t start = 0; start < n; ++start) {
        walk.clear();
        long i = static_cast<long>(start);
        while (i >= 0 && length[static_cast<std::size_t>(i)] == Unseen) {
            length[static_cast<std::size_t>(i)] = OnWalk;
            walk.push_back(static_cast<std::size_t>(i));
            i = parentOf(static_cast<std::size_t>(i));
        }
        int below = 0;  // the length of the chain the walk ran into
        std::size_t keep = walk.size();
        if (i >= 0 && length[static_cast<std::size_t>(i)] == OnWalk) {
            // The walk closed a loop at i: its members from i onwards share the loop's size.
            std::size_t first = 0;
            while (walk[first] != static_cast<std::size_t>(i)) ++first;
            const int loop = static_cast<int>(walk.size() - first);
            for (std::size_t k = first; k < walk.size(); ++k) length[walk[k]] = loop;
            below = loop;
            keep = first;
        } else if (i >= 0) {
            below = length[static_cast<std::size_t>(i)];
        }
        for (std::size_t k = keep; k-- > 0;) length[walk[k]] = ++below;
    }
    for (std::size_t k = 0; k < n; ++k) objects[k]->chainLength = length[k];
}

namespace {

// The item's own part of the chain, in the order glTranslatef, glRotatef, glScalef apply
// it: T(position) · Ry(−heading) · Rx(−pitch) · Rz(bank) · S(scale) · T(−pivot).
void applyOwnTransform(const SceneObject& o) {
    const float* v = o.values;
    glTranslatef(v[0], v[1], v[2]);
    glRotatef(-v[3], 0.0f, 1.0f, 0.0f);
    glRotatef(-v[4], 1.0f, 0.0f, 0.0f);
    glRotatef(v[5], 0.0f, 0.0f, 1.0f);
    glScalef(v[6], v[7], v[8]);
    glTranslatef(-o.pivot.x, -o.pivot.y, -o.pivot.z);
}

}  // namespace

void SceneObject::applyGlTransform() const {
    // The same links worldMatrix multiplies, root first. Walking up from this object once per
    // link needs neither recursion nor memory; chains are short.
    const int most = sceneObjects ? std::min<std::size_t>(static_cast<std::size_t>(chainLength), sceneObjects->size()) : 1;
    int links = 1;
    for (const SceneObject* item = this; links < most && (item = item->parent()) != nullptr;) ++links;
    for (int depth = links - 1; depth >= 0; --depth) {
        const SceneObject* item = this;
        for (int up = 0; up < depth; ++up) item = item->parent();
        applyOwnTransform(*item);
    }
}

void SceneObject::draw(MeshPass pass, double frame) const {
    if (!mesh) return;
    glPushMatrix();
    applyGlTransform();
    switch (pass) {
    case MeshPass::Opaque: mesh->drawOpaque(frame); break;
    case MeshPass::Additive: mesh->drawAdditive(frame); break;
    case MeshPass::Transparent: mesh->drawTransparent(frame); break;
    }
    glPopMatrix();
}
