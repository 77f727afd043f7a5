#include "app/scene/OpenGL_fonts.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QPolygonF>
#include <QRawFont>

#include <array>
#include <cmath>
#include <deque>
#include <memory>
#include <vector>

#include "base/Cp1252.h"
#include "platform/UiServices.h"

namespace OpenGL {

namespace {

// Glyph outlines are taken at this pixel size and scaled to em units, so that
// curves are flattened finely whatever the height asked for.
constexpr int kOutlinePixelSize = 512;
// The error number of a failed outline build (the platform's "invalid data").
constexpr int kOutlineFailure = 13;

using Vertex = std::array<GLdouble, 3>;

// Storage that keeps every vertex handed to the tessellator at a fixed address
// until the polygon is done.
struct TessStore {
    std::deque<Vertex> vertices;
};

void tess_begin(GLenum type) { glBegin(type); }
void tess_vertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
void tess_end() { glEnd(); }
void tess_combine(const GLdouble coords[3], void* /*vertex_data*/[4], const GLfloat /*weight*/[4], void** out,
                  void* polygon_data) {
    auto* store = static_cast<TessStore*>(polygon_data);
    store->vertices.push_back({coords[0], coords[1], coords[2]});
    *out = store->vertices.back().data();
}
void tess_error(GLenum) {}

// The contours of one glyph in em units, y up, each without its closing repeat.
using Contour = std::vector<QPointF>;

std::vector<Contour> glyph_contours(const QFont& font, QChar character) {
    QPainterPath path;
    path.addText(0.0, 0.0, font, QString(character));
    std::vector<Contour> contours;
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        Contour contour;
        for (const QPointF& p : polygon) {
            const QPointF em(p.x() / kOutlinePixelSize, -p.y() / kOutlinePixelSize);
            if (contour.empty() || contour.back() != em) contour.push_back(em);
        }
        while (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
        if (contour.size() >= 3) contours.push_back(std::move(contour));
    }
    return contours;
}

// Twice the signed area of the contours together: positive when the filled
// outlines run counter-clockwise (the material to the left of every edge).
double signed_area(const std::vector<Contour>& contours) {
    double area = 0.0;
    for (const Contour& c : contours)
        for (std::size_t i = 0; i < c.size(); ++i) {
            const QPointF& a = c[i];
            const QPointF& b = c[(i + 1) % c.size()];
            area += a.x() * b.y() - b.x() * a.y();
        }
    return area;
}

// One face of the glyph at height z, wound counter-clockwise seen from the side
// its normal points to.
void tessellate_face(GLUtesselator* tess, const std::vector<Contour>& contours, double z, double normal_z) {
    TessStore store;
    glNormal3d(0.0, 0.0, normal_z);
    gluTessNormal(tess, 0.0, 0.0, normal_z);
    gluTessBeginPolygon(tess, &store);
    for (const Contour& c : contours) {
        gluTessBeginContour(tess);
        for (const QPointF& p : c) {
            store.vertices.push_back({p.x(), p.y(), z});
            gluTessVertex(tess, store.vertices.back().data(), store.vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

// The side walls between the front (z = 0) and the back (z = -extrusion).
void side_walls(const std::vector<Contour>& contours, bool material_left) {
    const double back = -kGlyphExtrusion;
    glBegin(GL_QUADS);
    for (const Contour& c : contours)
        for (std::size_t i = 0; i < c.size(); ++i) {
            QPointF a = c[i];
            QPointF b = c[(i + 1) % c.size()];
            if (!material_left) std::swap(a, b);  // walk with the material on the left
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const double length = std::hypot(dx, dy);
            if (length <= 0.0) continue;
            glNormal3d(dy / length, -dx / length, 0.0);  // outward: to the right of the walk
            glVertex3d(a.x(), a.y(), back);
            glVertex3d(b.x(), b.y(), back);
            glVertex3d(b.x(), b.y(), 0.0);
            glVertex3d(a.x(), a.y(), 0.0);
        }
    glEnd();
}

void compile_glyph(GLUtesselator* tess, const QFont& font, const QFontMetricsF& metrics, std::uint8_t code,
                   GLuint list) {
    const char32_t unicode = base::cp1252_to_unicode(code);
    // The five codes the character set leaves undefined map to C1 controls: no
    // glyph, a blank's advance.
    const bool defined = unicode >= 0xA0 || (unicode >= 0x20 && unicode < 0x7F) || (unicode > 0xFF);
    const QChar character = defined ? QChar(static_cast<char16_t>(unicode)) : QChar(u' ');
    const std::vector<Contour> contours = character.isSpace() ? std::vector<Contour>{} : glyph_contours(font, character);
    const double advance = metrics.horizontalAdvance(character) / kOutlinePixelSize;

    glNewList(list, GL_COMPILE);
    if (!contours.empty()) {
        tessellate_face(tess, contours, 0.0, 1.0);
        tessellate_face(tess, contours, -kGlyphExtrusion, -1.0);
        side_walls(contours, signed_area(contours) >= 0.0);
    }
    glTranslated(advance, 0.0, 0.0);
    glEndList();
}

} // namespace

FontLists& font_list_base() {
    static FontLists lists{0};
    return lists;
}

void Create3dFont(std::intptr_t /*device_context*/, FontLists& font_lists, const std::string& face_name,
                  std::int32_t /*height*/, std::int32_t weight, bool italic, std::int32_t& status) {
    const GLuint first = glGenLists(kGlyphListCount);
    if (first == 0) {
        font_lists[0] = 0;
        status = -2;
        platform::ui().message_box("Unable to create list to contain the font outlines: " +
                                       std::to_string(static_cast<int>(glGetError())),
                                   platform::vbOKOnly, "");
        return;
    }

    QFont font(QString::fromStdString(face_name));
    font.setPixelSize(kOutlinePixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    std::unique_ptr<GLUtesselator, void (*)(GLUtesselator*)> tess(gluNewTess(), gluDeleteTess);
    if (QGuiApplication::instance() == nullptr || !QRawFont::fromFont(font).isValid() || !tess) {
        glDeleteLists(first, kGlyphListCount);
        font_lists[0] = 0;
        status = -1;
        platform::ui().message_box("wglUseFontOutlines failed : " + std::to_string(kOutlineFailure),
                                   platform::vbOKOnly, "");
        return;
    }
    gluTessProperty(tess.get(), GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessCallback(tess.get(), GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tess_begin));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tess_vertex));
    gluTessCallback(tess.get(), GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tess_end));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tess_combine));
    gluTessCallback(tess.get(), GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(tess_error));

    const QFontMetricsF metrics(font);
    for (std::int32_t code = kFirstGlyphCode; code <= kLastGlyphCode; ++code)
        compile_glyph(tess.get(), font, metrics, static_cast<std::uint8_t>(code),
                      first + static_cast<GLuint>(code - kFirstGlyphCode));
    font_lists[0] = static_cast<std::int32_t>(first);
    status = 0;
}

void release_3d_font(FontLists& font_lists) {
    if (font_lists[0] > 0) glDeleteLists(static_cast<GLuint>(font_lists[0]), kGlyphListCount);
    font_lists[0] = 0;
}

} // namespace OpenGL
