/*
 * Opens video, window and context in that order and undoes them in reverse. Each step runs only if
 * the one before succeeded, and the members record how far it got. One close() therefore serves
 * both a half-finished opening and the destructor.
 */
#include "platform/gl_window.h"

#include <string>

GlWindow::GlWindow(const GlWindowRequest& request) {
    // Nothing has been started yet, so there is nothing to undo and SDL's error stands.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    videoStarted_ = true;
    // What an earlier window asked for must not carry over to this one.
    SDL_GL_ResetAttributes();
    if (request.openGlEs) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (request.channelBits > 0) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, request.channelBits);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, request.channelBits);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, request.channelBits);
    }
    if (request.depthBits > 0) SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.depthBits);
    if (request.stencilBits > 0) SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, request.stencilBits);
    // SDL chooses the window's pixel format from the GL attributes, so they must all be set before
    // this call.
    window_ = SDL_CreateWindow(request.title, request.x, request.y, request.width, request.height,
                               SDL_WINDOW_OPENGL | request.flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (context_) {
        SDL_GL_MakeCurrent(window_, context_);
        return;
    }
    // Closing may set errors of its own; the caller is told why the opening failed.
    const std::string why = SDL_GetError();
    close();
    SDL_SetError("%s", why.c_str());
}

GlWindow::~GlWindow() { close(); }

// The context goes before its window, and video last. SDL counts subsystem starts, so this gives
// back only this object's own. Clearing the members makes a second call harmless, as when the
// destructor follows a failed opening.
void GlWindow::close() {
    if (context_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    context_ = nullptr;
    window_ = nullptr;
    videoStarted_ = false;
}
