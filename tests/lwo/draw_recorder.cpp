/*
 * Swaps the GL dispatch table for one whose drawing entries append to the live recorder's call
 * list instead of drawing. Constructing a recorder installs that table, points renderState at its
 * own state and resets glCaps, so a test sets its capabilities after creating it; destroying it
 * puts these back. At a draw call the recorder also copies the texture units, blending and
 * lighting into a pass snapshot. The table's functions find their recorder through one file-level
 * pointer, so one recorder may live at a time.
 */
#include "tests/lwo/draw_recorder.h"

#include "platform/settings.h"

#include <cstdint>

namespace {

// The table holds plain function pointers, whose lambdas can capture nothing, so they reach the
// recorder through here. It is null while no recorder lives, and record() and current()
// dereference it unchecked.
DrawRecorder* active = nullptr;

void record(const char* name, double a = 0, double b = 0, const void* p = nullptr) {
    active->calls.push_back({name, a, b, p});
}

int capIndex(GLenum cap) { return RenderState::cachedCapIndex(cap); }

// The drawing entries record their call; draws also take a snapshot of the pass. The others
// (building textures, say) reach the driver.
GlDispatch recorderTable() {
    GlDispatch d = defaultGlDispatch();
    d.enable = [](GLenum cap) { record("glEnable", cap); };
    d.disable = [](GLenum cap) { record("glDisable", cap); };
    d.enableClientState = [](GLenum a) { record("glEnableClientState", a); };
    d.disableClientState = [](GLenum a) { record("glDisableClientState", a); };

    // Units are stored counted from zero: GL_TEXTURE1_ARB is recorded as 1.
    d.activeTexture = [](GLenum u) { record("glActiveTexture", u - GL_TEXTURE0_ARB); };
    d.clientActiveTexture = [](GLenum u) { record("glClientActiveTexture", u - GL_TEXTURE0_ARB); };
    d.bindTexture = [](GLenum target, GLuint name) { record("glBindTexture", target, name); };
    d.texCoordPointer = [](GLint size, GLenum, GLsizei, const void* p) { record("glTexCoordPointer", size, 0, p); };
    d.texGeni = [](GLenum coord, GLenum, GLint v) { record("glTexGeni", coord, v); };
    d.texEnvi = [](GLenum, GLenum name, GLint v) { record("glTexEnvi", name, v); };
    d.texEnvf = [](GLenum, GLenum name, GLfloat v) { record("glTexEnvf", name, v); };

    d.matrixMode = [](GLenum mode) { record("glMatrixMode", mode); };
    d.loadIdentity = [] { record("glLoadIdentity"); };
    d.translatef = [](GLfloat x, GLfloat y, GLfloat) { record("glTranslatef", x, y); };

    d.color4fv = [](const GLfloat* c) { record("glColor4fv", c[0], c[3]); };
    d.color4f = [](GLfloat r, GLfloat, GLfloat, GLfloat a) { record("glColor4f", r, a); };
    d.materialfv = [](GLenum face, GLenum name, const GLfloat* v) {
        // Name and alpha fill both numbers, so the face travels in the pointer field; it is a
        // number there and must not be dereferenced.
        record("glMaterialfv", name, v[3], reinterpret_cast<const void*>(std::uintptr_t(face)));
    };
    d.alphaFunc = [](GLenum func, GLclampf ref) { record("glAlphaFunc", func, ref); };
    d.blendFunc = [](GLenum s, GLenum d2) {
        // snapshot() takes the factors from these two fields. clear() leaves them alone, so they
        // hold the latest factors even after the call list is emptied.
        active->blendSource = s;
        active->blendDestination = d2;
        record("glBlendFunc", s, d2);
    };
    d.depthMask = [](GLboolean flag) { record("glDepthMask", flag); };

    d.vertexPointer = [](GLint, GLenum, GLsizei, const void* p) {
        // Draw calls don't carry the vertex array, so it is remembered here for the snapshot.
        active->vertexPointer = p;
        record("glVertexPointer", 0, 0, p);
    };
    d.normalPointer = [](GLenum, GLsizei, const void* p) { record("glNormalPointer", 0, 0, p); };
    d.drawElements = [](GLenum, GLsizei count, GLenum, const void* indices) {
        record("glDrawElements", count, 0, indices);
        active->snapshot("elements", active->vertexPointer, count);
    };
    d.drawArrays = [](GLenum mode, GLint, GLsizei count) {
        record("glDrawArrays", mode, count);
        active->snapshot("arrays", active->vertexPointer, count);
    };
    d.lockArrays = [](GLint first, GLsizei count) { record("glLockArraysEXT", first, count); };
    d.unlockArrays = [] { record("glUnlockArraysEXT"); };

    d.begin = [](GLenum mode) { record("glBegin", mode); };
    d.end = [] {
        record("glEnd");
        // Immediate mode has no array to report. The count covers the glVertex3fv calls since the
        // last clear().
        active->snapshot("immediate", nullptr, active->countOf("glVertex3fv"));
    };
    d.multiTexCoord2fv = [](GLenum unit, const GLfloat* st) {
        record("glMultiTexCoord2fv", unit - GL_TEXTURE0_ARB, st[0], st);
    };
    d.texCoord2fv = [](const GLfloat* st) { record("glTexCoord2fv", st[0], st[1], st); };
    d.normal3fv = [](const GLfloat* n) { record("glNormal3fv", n[2], 0, n); };
    d.vertex3fv = [](const GLfloat* v) { record("glVertex3fv", v[0], v[1], v); };
    return d;
}

}  // namespace

DrawRecorder& DrawRecorder::current() { return *active; }

DrawRecorder::DrawRecorder() : recording_(recorderTable()), savedCaps_(glCaps), savedState_(renderState) {
    active = this;
    renderState = &state;
    // The initialisers above have already copied the old capabilities, so overwriting them here
    // loses nothing.
    glCaps = GlCaps{};
}

DrawRecorder::~DrawRecorder() {
    glCaps = savedCaps_;
    renderState = savedState_;
    // Set to 0 rather than to a saved value, so a test may switch client arrays off and leave the
    // cleanup to this line.
    renderSettings.noClientArrays = 0;
    active = nullptr;
}

void DrawRecorder::snapshot(const char* draw, const void* vertices, int count) {
    PassSnapshot p;
    p.draw = draw;
    for (int u = 0; u < 2; ++u) {
        const TextureUnitState& unit = state.units[u];
        UnitSnapshot& s = p.units[u];
        // What the driver was told, so a pass drawn without applying the units shows.
        s.enabled = unit.applied2D;
        // A unit that is off keeps the defaults, so a texture left over from an earlier pass is
        // not reported.
        if (!s.enabled) continue;
        s.texture = unit.appliedTexture;
        s.coords = unit.appliedArray ? unit.appliedPointer : nullptr;
        // Counts as sphere mapped when both S and T are generated, each in sphere-map mode; one
        // alone is not enough.
        s.sphereMapped = unit.appliedGenS && unit.appliedGenT && unit.genSMode == GL_SPHERE_MAP &&
                         unit.genTMode == GL_SPHERE_MAP;
        s.envMode = unit.appliedEnvMode;
        s.offsetS = unit.offsetS;
        s.offsetT = unit.offsetT;
    }
    p.blend = state.enabled[capIndex(GL_BLEND)];
    p.blendSource = blendSource;
    p.blendDestination = blendDestination;
    p.lighting = state.enabled[capIndex(GL_LIGHTING)];
    p.alphaTest = state.enabled[capIndex(GL_ALPHA_TEST)];
    p.cullFace = state.enabled[capIndex(GL_CULL_FACE)];
    p.vertices = vertices;
    p.count = count;
    passes.push_back(p);
}

int DrawRecorder::countOf(const std::string& name) const {
    int n = 0;
    for (const DrawCall& c : calls) n += c.name == name;
    return n;
}
