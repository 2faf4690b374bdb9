#pragma once
// One object of a scene: an optional mesh placed by a keyed motion, a pivot and a parent,
// and the morph settings that finishLoad turns into deformer chains. Null objects have no
// mesh path and serve only as parents and targets.

#include "anim/envelope.h"
#include "anim/motion.h"
#include "math/matrix.h"
#include "math/vector.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Mesh;
class SceneObject;

// The three passes an object's mesh is drawn in, in drawing order.
enum class MeshPass { Opaque, Additive, Transparent };

// A scene's objects in file order; items refer to them by 1-based number.
using SceneObjectList = std::vector<std::unique_ptr<SceneObject>>;

// The object numbered `number` (1-based), or null for 0 and for any number outside the
// list (the files are trusted for nothing).
SceneObject* sceneObjectByNumber(const SceneObjectList* objects, int number);

class SceneObject {
public:
    SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    // Evaluates the motion at the frame, copies its values and rebuilds localMatrix.
    void update(double frame);
    // The parent chain's local matrices times this one's. A chain that loops stops before
    // it would reach an object a second time (see chainLength). Composed once after each
    // round of updates and kept: every object's costs one product per frame, whatever the
    // length of its chain, and every later call only copies it.
    void worldMatrix(Mat4& out) const;
    // The mesh's eight box corners carried into world space; an object without a mesh gives
    // its world origin eight times.
    void worldBounds(Vec3 out[8]) const;
    // Multiplies the world matrix onto the current GL matrix.
    void applyGlTransform() const;
    // One pass of the mesh at the frame, placed by applyGlTransform inside its own
    // push/pop of the modelview matrix. Does nothing without a mesh.
    void draw(MeshPass pass, double frame) const;
    // The parent named by parentIndex, or null.
    SceneObject* parent() const { return sceneObjectByNumber(sceneObjects, parentIndex); }

    Mesh* mesh = nullptr;  // borrowed from the mesh registry; null for null objects
    Motion motion;
    float values[motionChannelCount] = {};
    Vec3 pivot;  // z already negated
    std::int32_t parentIndex = 0;
    Envelope morphEnvelope;  // the morph weight, 0..1
    std::int32_t morphTarget = 0;
    std::int32_t morphInvolved = 0;
    std::optional<std::string> meshPath;  // none for null objects
    Mat4 localMatrix;
    const SceneObjectList* sceneObjects = nullptr;  // set by finishLoad
    // How many distinct objects this one's parent chain holds, itself included, and whether
    // the chain runs back into this object; set by finishLoad, so a looping chain is walked
    // once and never more than the object count.
    int chainLength = 1;
    bool onLoop = false;

private:
    void composeWorldMatrix() const;
    void composeLoop() const;

    // The world matrix as of the latest round of updates, and the round it was made in.
    mutable Mat4 world_;
    mutable std::uint64_t composedInRound_ = 0;
};

// Sets chainLength and onLoop of every object from the parent numbers, in time linear in the
// count.
void measureParentChains(const SceneObjectList& objects);

// How many matrix products world matrices have cost since the program started: one per
// object below a parent, three per member of a loop, each time its matrix is composed. The
// renderer's work on a scene's placement is proportional to this.
std::uint64_t worldMatrixProducts();
