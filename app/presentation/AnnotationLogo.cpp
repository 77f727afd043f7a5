/*
 * Fills the shared LogoOverlay from a picture file and paints it over the GL view. load_logo
 * finishes the new bitmap before it touches the overlay, so a failure part way leaves the old logo
 * whole. draw_logo_gl reads the overlay afresh on each call, skips a hidden or empty one, and
 * gives the matrices back to the caller as it found them.
 */
#include "app/presentation/AnnotationLogo.h"

#include <QImage>

#include <GL/gl.h>

#include <exception>

#include "app/presentation/AnnotationEditorState.h"
#include "app/scene/LogoOverlay.h"
#include "common/georef/FreeImageSupport.h"

namespace AnnotationLogo {

bool load_logo(const std::string& path, std::string& error) {
    error.clear();
    if (path.empty()) return false;
    try {
        const FREE_IMAGE_FORMAT format = freeimage::content_format(path);
        if (format == FIF_UNKNOWN) return false;
        freeimage::Bitmap dib = freeimage::load_checked(path, format);
        const QImage picture = freeimage::to_qimage(dib.get());
        if (picture.isNull()) return false;
        auto bitmap = std::make_unique<clsBitmap>();
        if (!bitmap->SetBitmap(picture)) return false;
        // Measured before the move below, which leaves `bitmap` null.
        const LogoSize size = fit_logo(bitmap->Width(), bitmap->Height());
        mainwindow::LogoOverlay& logo = mainwindow::logo_overlay();
        logo.bitmap = std::move(bitmap);
        logo.width = size.width;
        logo.height = size.height;
        // Nonzero means shown: draw_logo_gl tests for 0.
        logo.shown = -1;
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

void draw_logo_gl(bool black_background) {
    mainwindow::LogoOverlay& logo = mainwindow::logo_overlay();
    if (logo.shown == 0 || !logo.bitmap || logo.width < 1 || logo.height < 1) return;
    QImage* source = black_background ? logo.bitmap->InvertImageDC() : logo.bitmap->ImageDC();
    if (source == nullptr || source->isNull()) return;
    // The picture stretched (nearest pixel) to the logo's size, rows from the bottom.
    const QImage picture = source->scaled(logo.width, logo.height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                               .convertToFormat(QImage::Format_RGBA8888)
                               .mirrored(false, true);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Tested before the first push, so this return leaves the GL stacks balanced.
    if (viewport[2] < 1 || viewport[3] < 1) return;
    // Pushed before glMatrixMode, so that the final glPopAttrib restores the caller's matrix mode
    // too. The two matrices must be popped before it, each under its own mode.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, viewport[2], 0, viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane) glDisable(plane);
    if (!black_background) {
        glEnable(GL_COLOR_LOGIC_OP);
        // A source byte of 255 keeps the view's byte; 0 turns it to 0.
        glLogicOp(GL_AND);
    }
    // RGBA8888 takes 4 bytes a pixel (240 for a row of 60), so rows need no padding at this
    // alignment.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelZoom(1.0f, 1.0f);
    glRasterPos2i(0, viewport[3] - logo.height);
    glDrawPixels(logo.width, logo.height, GL_RGBA, GL_UNSIGNED_BYTE, picture.constBits());
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}

} // namespace AnnotationLogo
