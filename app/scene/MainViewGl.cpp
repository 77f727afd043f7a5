/*
 * Holds the main view's OpenGL state, finds out whether a usable context is current, and makes and
 * releases the display list of a sphere of radius 1. Making and releasing the list issue OpenGL
 * calls without selecting a context, so the caller must have the right one current first.
 */
#include "app/scene/MainViewGl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QOpenGLContext>
#include <QSurface>

#include <memory>
#include <string>

#include "platform/UiServices.h"

namespace mainwindow {

MainViewGl& main_view_gl() {
    static MainViewGl state;
    return state;
}

bool use_own_gl_context() {
    const QOpenGLContext* current = QOpenGLContext::currentContext();
    // An offscreen context that is already current is kept, and the main view's callback is not
    // called.
    if (current != nullptr && current->surface() != nullptr &&
        current->surface()->surfaceClass() == QSurface::Offscreen)
        return true;
    const MainViewGl& s = main_view_gl();
    return s.make_main_context_current && s.make_main_context_current();
}

int make_sphere_display_list() {
    MainViewGl& s = main_view_gl();
    const GLuint list = glGenLists(1);
    if (list == 0) {
        const GLenum error = glGetError();
        // The function returns 0 for success, so a failure for which OpenGL reports no error
        // becomes -1.
        const int code = error != GL_NO_ERROR ? static_cast<int>(error) : -1;
        platform::ui().message_box("Unable to create sphere: " + std::to_string(code), platform::vbOKOnly, "");
        return code;
    }
    std::unique_ptr<GLUquadric, void (*)(GLUquadric*)> quadric(gluNewQuadric(), gluDeleteQuadric);
    if (!quadric) {
        // The list name is already reserved here and has to be given back.
        glDeleteLists(list, 1);
        platform::ui().message_box("Unable to create sphere: -1", platform::vbOKOnly, "");
        return -1;
    }
    gluQuadricDrawStyle(quadric.get(), GLU_FILL);
    gluQuadricNormals(quadric.get(), GLU_SMOOTH);
    gluQuadricOrientation(quadric.get(), GLU_OUTSIDE);
    gluQuadricTexture(quadric.get(), GL_FALSE);
    glNewList(list, GL_COMPILE);
    gluSphere(quadric.get(), 1.0, kSphereSlices, kSphereStacks);
    glEndList();
    s.sphere_display_list = list;
    return 0;
}

void release_sphere_display_list() {
    MainViewGl& s = main_view_gl();
    if (s.sphere_display_list != 0) glDeleteLists(s.sphere_display_list, 1);
    // With 0 stored, a second release does not delete a name that OpenGL may have handed out
    // again.
    s.sphere_display_list = 0;
}

} // namespace mainwindow
