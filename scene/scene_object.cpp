#include "scene/scene_object.h"

#include "lwo/mesh.h"
#include "platform/gl/gl_dispatch.h"
#include "scene/item_transform.h"

#include <SDL2/SDL_opengl.h>

#include <algorithm>
#include <vector>

SceneObject* sceneObjectByNumber(const SceneObjectList* objects, int number) {
    if (!objects || number < 1 || static_cast<std::size_t>(number) > objects->size()) return nullptr;
    return (*objects)[static_cast<std::size_t>(number) - 1].get();
}

SceneObject::SceneObject() {
    morphEnvelope.makeConstant(0.0f);
    mat4Identity(localMatrix);
}

namespace {

// Moves on with every object's update, anywhere: a world matrix composed in an earlier round
// may rest on a local matrix that has changed since, so only this round's are trusted.
std::uint64_t updateRound = 1;
std::uint64_t products = 0;

}  // namespace

std::uint64_t worldMatrixProducts() { return products; }

void SceneObject::update(double frame) {
    motion.evaluate(frame);
    std::copy(motion.values, motion.values + motionChannelCount, values);
    itemPlacement(values, pivot, localMatrix);
    ++updateRound;
}

void SceneObject::worldMatrix(Mat4& out) const {
    if (composedInRound_ != updateRound) composeWorldMatrix();
    out = world_;
}

void SceneObject::composeWorldMatrix() const {
    // Up the chain to the first object whose matrix is this round's, a loop or the root, then
    // down again, each parent's world matrix times the child's local one. Iterative: chains
    // may be as long as the scene.
    static std::vector<const SceneObject*> stale;
    stale.clear();
    const SceneObject* item = this;
    while (item && item->composedInRound_ != updateRound && !item->onLoop) {
        stale.push_back(item);
        item = item->parent();
    }
    if (item && item->composedInRound_ != updateRound) item->composeLoop();
    for (std::size_t k = stale.size(); k-- > 0;) {
        const SceneObject& o = *stale[k];
        if (const SceneObject* p = o.parent()) {
            mat4Multiply(p->world_, o.localMatrix, o.world_);
            ++products;
        } else {
            o.world_ = o.localMatrix;
        }
        o.composedInRound_ = updateRound;
    }
}

void SceneObject::composeLoop() const {
    // Going up from member i of a loop of k (member i + 1 is member i's parent, a_i its local
    // matrix), the chain holds every member once: W_i = a_(i-1) ··· a_0 · a_(k-1) ··· a_i.
    // With the suffixes S_i = a_(k-1) ··· a_i and the prefixes P_i = a_(i-1) ··· a_0 that is
    // P_i · S_i, so the whole loop costs three products a member instead of k.
    static std::vector<const SceneObject*> members;
    members.clear();
    const SceneObject* item = this;
    for (int i = 0; i < chainLength && item; ++i, item = item->parent()) members.push_back(item);
    const std::size_t k = members.size();
    members[k - 1]->world_ = members[k - 1]->localMatrix;
    for (std::size_t i = k - 1; i-- > 0;) {
        mat4Multiply(members[i + 1]->world_, members[i]->localMatrix, members[i]->world_);
        ++products;
    }
    Mat4 prefix = members[0]->localMatrix, next;
    for (std::size_t i = 1; i < k; ++i) {
        const SceneObject& m = *members[i];
        mat4Multiply(prefix, m.world_, next);
        m.world_ = next;
        mat4Multiply(m.localMatrix, prefix, next);
        prefix = next;
        products += 2;
    }
    for (const SceneObject* m : members) m->composedInRound_ = updateRound;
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
    std::vector<char> onLoop(n, 0);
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
            for (std::size_t k = first; k < walk.size(); ++k) {
                length[walk[k]] = loop;
                onLoop[walk[k]] = 1;
            }
            below = loop;
            keep = first;
        } else if (i >= 0) {
            below = length[static_cast<std::size_t>(i)];
        }
        for (std::size_t k = keep; k-- > 0;) length[walk[k]] = ++below;
    }
    for (std::size_t k = 0; k < n; ++k) {
        objects[k]->chainLength = length[k];
        objects[k]->onLoop = onLoop[k] != 0;
    }
}

void SceneObject::applyGlTransform() const {
    Mat4 world;
    worldMatrix(world);
    glDispatch.multMatrixf(world.data());
}

void SceneObject::draw(MeshPass pass, double frame) const {
    if (!mesh) return;
    glDispatch.pushMatrix();
    applyGlTransform();
    switch (pass) {
    case MeshPass::Opaque: mesh->drawOpaque(frame); break;
    case MeshPass::Additive: mesh->drawAdditive(frame); break;
    case MeshPass::Transparent: mesh->drawTransparent(frame); break;
    }
    glDispatch.popMatrix();
}
