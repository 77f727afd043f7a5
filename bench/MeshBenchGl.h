#pragma once
// The OpenGL side of the mesh benchmarks: the shared surface with its facet
// normals, the lit orthographic view it is drawn in, and the bare peer an item's
// draw is timed against: the surface's vertices, normals and faces in one buffer
// object (in that order), drawn by one glDrawElements.
#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cstdint>
#include <map>
#include <utility>

#include "MeshBenchSurface.h"
#include "app/graphics/VRML_util.h"
#include "bench/glmain/GlBenchMain.h"

namespace bench_mesh {

// grid_surface(side) with its facet normals, made once per side.
inline const Surface& lit_surface(int side) {
    static std::map<int, Surface> made;
    auto at = made.find(side);
    if (at == made.end()) {
        Surface m = grid_surface(side);
        VRML_util::generate_facet_normals(m.vertex_count, m.triangle_count, m.triangles, m.vertices, m.normals);
        at = made.emplace(side, std::move(m)).first;
    }
    return at->second;
}

// The ground current and cleared, the whole of it the viewport, looking down
// on -1.1 .. 1.1 in x and y, with depth test, one light and the surface's colour.
inline void prepare_lit_view() {
    auto& ground = bench::gl_ground();
    ground.make_current();
    glViewport(0, 0, ground.width(), ground.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.1, 1.1, -1.1, 1.1, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColor3f(0.8f, 0.7f, 0.3f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Bytes of the surface's vertices (and as many of its normals) and of its faces.
inline GLsizeiptr vertex_bytes(const Surface& s) { return static_cast<GLsizeiptr>(s.vertices.size() * sizeof(float)); }
inline GLsizeiptr face_bytes(const Surface& s) {
    return static_cast<GLsizeiptr>(s.triangles.size() * sizeof(std::int32_t));
}

// Copies the vertices, the normals and the faces one after the other into the
// storage of the buffer bound to GL_ARRAY_BUFFER.
inline void upload_surface(QOpenGLFunctions* f, const Surface& s) {
    const GLsizeiptr vertices = vertex_bytes(s);
    f->glBufferSubData(GL_ARRAY_BUFFER, 0, vertices, s.vertices.data());
    f->glBufferSubData(GL_ARRAY_BUFFER, vertices, vertices, s.normals.data());
    f->glBufferSubData(GL_ARRAY_BUFFER, 2 * vertices, face_bytes(s), s.triangles.data());
}

// The surface in one buffer object, drawn lit by one glDrawElements, then glFinish.
class BareMesh {
public:
    explicit BareMesh(const Surface& s)
        : f_(QOpenGLContext::currentContext()->functions()), vertex_bytes_(vertex_bytes(s)),
          index_count_(static_cast<GLsizei>(s.triangles.size())) {
        f_->glGenBuffers(1, &buffer_);
        f_->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        f_->glBufferData(GL_ARRAY_BUFFER, 2 * vertex_bytes_ + face_bytes(s), nullptr, GL_STATIC_DRAW);
        upload_surface(f_, s);
        f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ~BareMesh() { f_->glDeleteBuffers(1, &buffer_); }
    BareMesh(const BareMesh&) = delete;
    BareMesh& operator=(const BareMesh&) = delete;

    void draw() {
        f_->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer_);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(vertex_bytes_));
        glDrawElements(GL_TRIANGLES, index_count_, GL_UNSIGNED_INT, reinterpret_cast<const void*>(2 * vertex_bytes_));
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFinish();
    }

private:
    QOpenGLFunctions* f_;
    GLuint buffer_ = 0;
    GLsizeiptr vertex_bytes_ = 0;
    GLsizei index_count_ = 0;
};

} // namespace bench_mesh
