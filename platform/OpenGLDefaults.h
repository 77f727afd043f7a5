#pragma once
// The OpenGL set-up every window and test shares. It must run before the
// QApplication exists: contexts made afterwards take the default surface format,
// and display lists and textures are shared only between contexts created with
// AA_ShareOpenGLContexts already set.

namespace platform {

// Sets the default QSurfaceFormat (OpenGL compatibility profile, the GL 1.1
// calls, display lists and selection the views use; 24-bit depth and 8-bit
// stencil buffers; double buffering) and Qt::AA_ShareOpenGLContexts.
void prepare_opengl_defaults();

} // namespace platform
