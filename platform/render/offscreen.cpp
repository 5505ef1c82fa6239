/*
 * Opens an EGL display, preferring Mesa's surfaceless platform, and makes an OpenGL ES 3 context
 * current with no surface, so the drawing goes to a framebuffer of its own. Each handle is stored
 * in the object as soon as it exists, so a failure at a later step returns null and the destructor
 * releases what was made so far.
 */
#include "platform/render/offscreen.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstring>

#include "platform/render/gl.hpp"

namespace fk::render {

std::unique_ptr<Offscreen> Offscreen::create(int width, int height, std::string& error) {
    std::unique_ptr<Offscreen> o(new Offscreen());
    o->width_ = width;
    o->height_ = height;
    preferDriverThread();
    EGLDisplay display = EGL_NO_DISPLAY;
    // Asked without a display, this lists the client's own extensions; an EGL that cannot answer
    // returns null, which the test below allows for.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless") && getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = "no EGL display could be opened";
        return nullptr;
    }
    o->display_ = display;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint config[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig chosen = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, config, &chosen, 1, &found) || found == 0) {
        // The second try drops the pbuffer demand: nothing here draws to an EGL surface, so a
        // configuration without one will do.
        const EGLint any[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
        if (!eglChooseConfig(display, any, &chosen, 1, &found) || found == 0) {
            error = "EGL offers no OpenGL ES 3 configuration";
            return nullptr;
        }
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, chosen, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = "no OpenGL ES 3 context could be made through EGL";
        return nullptr;
    }
    o->context_ = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "the OpenGL ES 3 context cannot be made current without a surface";
        return nullptr;
    }
    // With no surface there is no default framebuffer to draw to: colour and depth live in
    // renderbuffers of the asked size.
    glGenFramebuffers(1, &o->framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, o->framebuffer_);
    glGenRenderbuffers(1, &o->colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, o->colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, o->colour_);
    glGenRenderbuffers(1, &o->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, o->depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, o->depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the off-screen framebuffer is not complete";
        return nullptr;
    }
    return o;
}

// The GL names go while the context is still current, then the context is released and destroyed,
// and the display closes last. The context must be current on the calling thread.
Offscreen::~Offscreen() {
    if (context_) {
        if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
        if (colour_) glDeleteRenderbuffers(1, &colour_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
    if (display_) eglTerminate(display_);
}

}  // namespace fk::render
