// Interpretation feature items turned into geometry while they are compiled.
#include "app/items/OpenGL_display_list_interpretation.h"

#include "app/graphics/Module_OpenGL_graphics_cells.h"
#include "app/graphics/Module_OpenGL_graphics_labels.h"
#include "app/graphics/Module_OpenGL_graphics_lighting.h"
#include "app/graphics/Module_OpenGL_graphics_markers.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_OpenGL_graphics_objects.h"
#include "app/graphics/Module_OpenGL_graphics_spheres.h"
#include "app/graphics/Module_OpenGL_graphics_symbols.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/graphics/VRML_util.h"
#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/scene/Desaturation.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/Module_interpretation.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/OpenGL_rgb.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "platform/UiServices.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

namespace OpenGL_display_list {

namespace {

constexpr double kUnsetLimit = -1e30;
constexpr float kUnset = -1e32f;
constexpr float kLabelClearance = 0.5f;   // display units between a body and its default label
constexpr std::int32_t kGeologicalOrder = 1;
constexpr std::int32_t kLineSectors = 12;
// Sectors or segments beyond this are finer than a pixel; more is a damaged feature.
constexpr std::int32_t kMostSectors = 4096;

// Body types (InterpretationBodyType).
enum BodyType : std::int32_t {
    kPoint = 0, kSphere = 1, kEllipsoid = 2, kBox = 3, kPrism = 4, kLine = 5, kCylinder = 6, kPlate = 7,
    kEdge = 8, kContact = 9, kFault = 10, kAntiform = 11, kSynform = 12, kDisk = 13,
    kPolygonSet = 100, kFaultRibbon = 101, kEightCornerBody = 102,
};

struct LineStipple {
    GLint factor;
    GLushort pattern;
};
// Line styles 1 to 5: dotted, dashed, dash dot, long dot, long dash.
constexpr LineStipple kStipples[] = {{1, 0x8888}, {2, 0xF0F0}, {2, 0xFF08}, {2, 0x8080}, {4, 0xF0F0}};

bool is_set(double value) { return value > kUnsetLimit; }

// The feature's values in display coordinates.
struct DisplayFeature {
    std::array<float, 3> centre{};
    float sx = kUnset, sy = kUnset, sz = kUnset;
    float mean_size = 0.0f;
    float scale = 1.0f;
    float exaggeration = 1.0f;
};

DisplayFeature display_values(const InterpretationFeature& f) {
    const view3d::WorldDisplay& w = view3d::world_display();
    DisplayFeature d;
    d.scale = w.WorldScale;
    d.exaggeration = w.VerticalExaggeration;
    d.centre = {static_cast<float>(view3d::display_coordinate(w, 0, f.East)),
                static_cast<float>(view3d::display_coordinate(w, 1, f.North)),
                static_cast<float>(view3d::display_coordinate(w, 2, f.Top) * d.exaggeration)};
    if (is_set(f.Width)) d.sx = static_cast<float>(f.Width * d.scale);
    if (is_set(f.Length)) d.sy = static_cast<float>(f.Length * d.scale);
    if (is_set(f.Depth)) d.sz = static_cast<float>(f.Depth * d.scale * d.exaggeration);
    float sum = 0.0f;
    int count = 0;
    for (const float s : {d.sx, d.sy, d.sz}) {
        if (s > kUnsetLimit) {
            sum += s;
            ++count;
        }
    }
    d.mean_size = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    return d;
}

// A point of the vertex table (point k = 1 or 2 of vertex i = 1..m) in display
// coordinates, without the vertical exaggeration.
std::array<float, 3> table_point(const InterpretationFeature& f, std::int32_t k, std::int32_t i) {
    const view3d::WorldDisplay& w = view3d::world_display();
    const std::size_t m = static_cast<std::size_t>(f.VertexCount);
    const std::size_t at = static_cast<std::size_t>(k - 1) + 2 * static_cast<std::size_t>(i - 1);
    const double world[3] = {f.East + f.Vertices.at(at), f.North + f.Vertices.at(at + 2 * m),
                             f.Top + f.Vertices.at(at + 4 * m)};
    return {static_cast<float>(view3d::display_coordinate(w, 0, world[0])),
            static_cast<float>(view3d::display_coordinate(w, 1, world[1])),
            static_cast<float>(view3d::display_coordinate(w, 2, world[2]))};
}

// The first numeric value of a named extra property, searched as the body's rule says.
struct NamedValues {
    float skew = 0.0f;
    float eccentricity = 1.0f;
    float start_angle = 0.0f;
    float end_angle = 0.0f;
};

std::string upper(const std::string& text) { return base::UCase(text); }

NamedValues named_values(const InterpretationFeature& f) {
    NamedValues v;
    const auto numeric = [](const std::string& text, float& out) {
        if (base::IsNumeric(text)) out = static_cast<float>(base::CDbl(text));
    };
    for (std::size_t p = 1; p <= 4; ++p) {
        const std::string name = upper(f.PropertyName[p]);
        const std::string& value = f.PropertyValue[p];
        if (f.FeatureType == kPrism && name.find("SKEW") != std::string::npos) {
            numeric(value, v.skew);
            break;
        }
        if (f.FeatureType == kCylinder && name.find("ECCENT") != std::string::npos) {
            numeric(value, v.eccentricity);
            break;
        }
        if (f.FeatureType == kAntiform || f.FeatureType == kSynform) {
            if (name.rfind("START", 0) == 0) numeric(value, v.start_angle);
            if (name.rfind("END", 0) == 0) numeric(value, v.end_angle);
            if (name.find("ECCENT") != std::string::npos) numeric(value, v.eccentricity);
        }
    }
    // An eccentricity that is not above 0 would flatten a tube or divide a fold's arcs by 0.
    if (!(v.eccentricity > 0.0f)) v.eccentricity = 1.0f;
    return v;
}

// A tube round local y (horizontal) or z (vertical) through the graphic-object
// routine, whose widths are full widths: radii are doubled.
void tube(bool horizontal, const DisplayFeature& d, float length, float start_radius, float end_radius,
          float shell_thickness, float end_thickness, float eccentricity, float dip, float strike, float plunge,
          std::int32_t sectors, std::int32_t segments) {
    MeshBuffer& mesh = mesh_buffer();
    std::int32_t vertex_count = 0;
    std::int32_t facet_count = 0;
    Module_OpenGL_graphics::create_graphic_object(0, horizontal ? 1 : 0, -1, vertex_count, facet_count, d.centre,
                                                  length, 2.0f * start_radius, 2.0f * end_radius, shell_thickness,
                                                  end_thickness, eccentricity, dip, strike, plunge, sectors,
                                                  segments, mesh.faces, mesh.vertices, mesh.normals, {});
}

// An orientation glyph at the reference point, turned by its angle about y and by
// the feature's Strike and Plunge.
void glyph(std::int32_t form, const InterpretationFeature& f, const DisplayFeature& d, float x_extent, float y_extent,
           float z_extent, float angle, float factor, float subdivision, float start_angle, float end_angle) {
    Module_OpenGL_graphics::create_orientation_glyph(form, d.centre, x_extent, y_extent, z_extent, angle, f.Strike,
                                                     f.Plunge, factor, subdivision, start_angle, end_angle);
}

// Side walls (type 100) or a ribbon (type 101) between the two rows of points,
// with facet normals, through vertex3D.
void ribbon(const InterpretationFeature& f, bool closed, float transparency) {
    const std::int32_t m = f.VertexCount;
    if (m < 2) throw std::invalid_argument("a fault ribbon needs two vertices or more");
    MeshBuffer& mesh = mesh_buffer();
    const std::int32_t nv = 2 * m;
    const std::int32_t nf = closed ? 2 * m : 2 * m - 2;
    mesh.vertices.assign(3 * static_cast<std::size_t>(nv), 0.0f);
    mesh.faces.assign(3 * static_cast<std::size_t>(nf), 0);
    mesh.normals.assign(3 * static_cast<std::size_t>(nv), 0.0f);
    for (std::int32_t k = 1; k <= 2; ++k) {
        for (std::int32_t i = 1; i <= m; ++i) {
            const std::array<float, 3> p = table_point(f, k, i);
            const std::size_t at = 3 * static_cast<std::size_t>((k - 1) * m + i - 1);
            mesh.vertices[at] = p[0];
            mesh.vertices[at + 1] = p[1];
            mesh.vertices[at + 2] = p[2];
        }
    }
    const auto face = [&](std::int32_t index, std::int32_t a, std::int32_t b, std::int32_t c) {
        const std::size_t at = 3 * static_cast<std::size_t>(index - 1);
        mesh.faces[at] = a;
        mesh.faces[at + 1] = b;
        mesh.faces[at + 2] = c;
    };
    for (std::int32_t i = 1; i <= m - 1; ++i) {
        face(2 * i - 1, i - 1, m + i - 1, m + i);
        face(2 * i, i - 1, m + i, i);
    }
    if (closed) {
        face(2 * m - 1, m - 1, 2 * m - 1, m);
        face(2 * m, m - 1, m, 0);
    }
    mesh.vertex_count = nv;
    mesh.face_count = nf;
    mesh.face_rows = 3;
    VRML_util::generate_facet_normals(nv, nf, mesh.faces, mesh.vertices, mesh.normals);
    Module_OpenGL_graphics::vertex3D(0, 3, nv, nf, mesh.faces, mesh.vertices, mesh.normals, {}, 0, transparency);
}

// Polygon set: the two end faces, each filled from its row of points, and the side
// walls between them. The status of the polygon routine comes back (-1: it failed
// and reported why).
void polygon_set(const InterpretationFeature& f, float transparency, std::int32_t& status) {
    const std::int32_t m = f.VertexCount;
    if (m < 1) throw std::invalid_argument("a polygon set needs vertices");
    const std::size_t size = static_cast<std::size_t>(m);
    MeshBuffer& mesh = mesh_buffer();
    for (std::int32_t k = 1; k <= 2; ++k) {
        mesh.vertex_count = 0;
        mesh.face_count = 0;
        line_collection().point_count = 0;
        std::vector<double> x(size), y(size);
        std::vector<float> z(size);
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t at = static_cast<std::size_t>(k - 1) + 2 * i;
            x[i] = f.East + f.Vertices.at(at);
            y[i] = f.North + f.Vertices.at(at + 2 * size);
            z[i] = static_cast<float>(f.Top + f.Vertices.at(at + 4 * size));
        }
        std::int32_t n = m;
        std::int32_t vertices_out = 0;
        std::int32_t faces_out = 0;
        Module_output_Orvelle_VRML_graphics::create_polygon(1, 0, 0, 0.0f, -1, n, x, y, z, 1, 1, "", vertices_out,
                                                            faces_out, status);
        if (status == -1) return;
        if (mesh.vertex_count > 0 && mesh.face_count > 0) {
            const std::size_t nv = 3 * static_cast<std::size_t>(mesh.vertex_count);
            mesh.normals.assign(std::max(mesh.normals.size(), nv), 0.0f);
            std::fill(mesh.normals.begin(), mesh.normals.begin() + static_cast<std::ptrdiff_t>(nv), 0.0f);
            VRML_util::generate_facet_normals(mesh.vertex_count, mesh.face_count, mesh.faces, mesh.vertices,
                                              mesh.normals);
            if (k == 2)
                for (std::size_t i = 0; i < nv; ++i) mesh.normals[i] = -mesh.normals[i];
            Module_OpenGL_graphics::vertex3D(0, 3, mesh.vertex_count, mesh.face_count, mesh.faces, mesh.vertices,
                                             mesh.normals, {}, 0, transparency);
        }
    }
    ribbon(f, true, transparency);
}

void eight_corner_body(const InterpretationFeature& f, float exaggeration) {
    if (f.VertexCount > 4) throw std::invalid_argument("an eight-corner body has at most four vertices");
    std::array<float, 24> corners{};
    for (std::int32_t i = 1; i <= f.VertexCount; ++i) {
        const std::array<float, 3> top = table_point(f, 2, i);
        const std::array<float, 3> bottom = table_point(f, 1, i);
        for (std::size_t axis = 0; axis < 3; ++axis) {
            corners[3 * static_cast<std::size_t>(i - 1) + axis] = top[axis];
            corners[3 * static_cast<std::size_t>(i + 3) + axis] = bottom[axis];
        }
    }
    if (exaggeration != 1.0f)
        for (std::size_t i = 2; i < corners.size(); i += 3) corners[i] *= exaggeration;
    Module_OpenGL_graphics::draw_hexahedron(corners, -1.0f);
}

void draw_label(const InterpretationFeature& f, const DisplayFeature& d) {
    const bool drawing = graphics::drawing_state().display_list_mode != 0;
    if (drawing) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        if (f.LabelColour >= 0) {
            glDisable(GL_LIGHTING);
            glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
            glEnable(GL_COLOR_MATERIAL);
            float red = static_cast<float>(OpenGL::red_of_rgb(f.LabelColour)) / 255.0f;
            float green = static_cast<float>(OpenGL::green_of_rgb(f.LabelColour)) / 255.0f;
            float blue = static_cast<float>(OpenGL::blue_of_rgb(f.LabelColour)) / 255.0f;
            std::int32_t colour = f.LabelColour;
            if (view3d::desaturation().DesaturationPercent > 0.0f) {
                Module_OpenGL_utils::desaturate_colour(red, green, blue);
                colour = base::CLng(red * 255.0) + 256 * base::CLng(green * 255.0) + 65536 * base::CLng(blue * 255.0);
            }
            Module_OpenGL_graphics::set_colour(colour);
            const GLfloat ambient[] = {0.0f, 0.0f, 0.0f, 1.0f};
            const GLfloat specular[] = {0.2f, 0.2f, 0.2f, 1.0f};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 64.0f);
        }
    }
    const std::array<float, 3> point{f.SettingsBlock[4] * d.scale + d.centre[0],
                                     f.SettingsBlock[5] * d.scale + d.centre[1],
                                     f.SettingsBlock[6] * d.scale + d.centre[2]};
    const std::array<float, 3> rotation{f.SettingsBlock[1], f.SettingsBlock[2], f.SettingsBlock[3]};
    Module_OpenGL_graphics::create_text_label(OpenGL::font_list_base(), base::utf8_to_cp1252(f.Label), point,
                                              f.SettingsBlock[0], kGeologicalOrder, rotation);
}

// Switches line stippling on for the feature's line style while it lives.
class StippleScope {
public:
    explicit StippleScope(std::int32_t style)
        : active_(style > 0 && graphics::primitive_output() == graphics::PrimitiveOutput::Draw) {
        if (!active_) return;
        if (style <= 5) glLineStipple(kStipples[style - 1].factor, kStipples[style - 1].pattern);
        glEnable(GL_LINE_STIPPLE);
    }
    ~StippleScope() {
        if (active_) glDisable(GL_LINE_STIPPLE);
    }
    StippleScope(const StippleScope&) = delete;
    StippleScope& operator=(const StippleScope&) = delete;

private:
    bool active_;
};

// An ellipsoid of the three extents through the sphere routine, drawn at once.
void ellipsoid(const InterpretationFeature& f, const DisplayFeature& d, float size_x, float size_y, float size_z) {
    MeshBuffer& mesh = mesh_buffer();
    std::int32_t vertex_count = 0;
    std::int32_t facet_count = 0;
    Module_OpenGL_graphics::create_sphere(0, -1, d.centre, size_x, size_y, size_z, f.shellThickness * d.scale, f.Dip,
                                          f.Strike, f.Plunge, f.numSectors, f.numSegments, vertex_count, facet_count,
                                          mesh.vertices, mesh.faces, mesh.normals, {});
}

void build_body(InterpretationFeature& f, const DisplayFeature& d, float transparency, std::int32_t& status) {
    const NamedValues named = named_values(f);
    if ((f.FeatureType == kSphere || f.FeatureType == kEllipsoid || f.FeatureType == kCylinder) &&
        (f.numSectors > kMostSectors || f.numSegments > kMostSectors))
        throw std::invalid_argument("a body of " + std::to_string(f.numSectors) + " sectors and " +
                                    std::to_string(f.numSegments) + " segments, more than " +
                                    std::to_string(kMostSectors) + " of either");
    switch (f.FeatureType) {
    case kPolygonSet:
        polygon_set(f, transparency, status);
        break;
    case kSphere:
        ellipsoid(f, d, d.sy, d.sy, d.sy);
        break;
    case kEllipsoid:
        ellipsoid(f, d, d.sx, d.sy, d.sz);
        break;
    case kLine:
        tube(true, d, d.sy, static_cast<float>(f.Width * d.scale), static_cast<float>(f.Width * d.scale), 0.0f, 0.0f,
             1.0f, f.Dip, f.Strike, 0.0f, kLineSectors, 1);
        break;
    case kCylinder:
        tube(true, d, d.sy, d.sx, d.sz, f.shellThickness * d.scale, f.endThickness * d.scale, named.eccentricity,
             f.Dip, f.Strike, f.Plunge, f.numSectors, f.numSegments);
        break;
    case kDisk: {
        const float width = static_cast<float>(f.Width);
        const float radius = width > 1.0f ? d.sy / width : d.sy;
        const float eccentricity = width > 0.0f ? width : 1.0f;
        tube(false, d, d.sz, radius, radius, 0.0f, 0.0f, eccentricity, f.Dip, f.Strike, f.Plunge, kLineSectors, 1);
        break;
    }
    case kBox:
        glyph(Module_OpenGL_graphics::kGlyphDippingSlab, f, d, d.sx, d.sy, d.sz, f.Dip, 0.0f, 0.0f, 0.0f, 0.0f);
        break;
    case kPrism:
        glyph(Module_OpenGL_graphics::kGlyphShearedSlab, f, d, d.sx / 2.0f, d.sy / 2.0f, d.sz / 2.0f, -f.Dip,
              named.skew, 0.0f, 0.0f, 0.0f);
        break;
    case kPlate:
        glyph(Module_OpenGL_graphics::kGlyphDippingSlab, f, d, d.sx, d.sy, d.sz, f.Dip, 0.0f, f.maxTriangleSize, 0.0f,
              0.0f);
        break;
    case kEdge:
        glyph(Module_OpenGL_graphics::kGlyphTick, f, d, d.sx, d.sy, d.sz, f.Dip, 0.0f, 0.0f, 0.0f, 0.0f);
        break;
    case kContact:
        glyph(Module_OpenGL_graphics::kGlyphSegment, f, d, d.sx, d.sy, d.sz, f.Dip, 0.0f, 0.0f, 0.0f, 0.0f);
        break;
    case kFault:
        glyph(Module_OpenGL_graphics::kGlyphRectangleOrChevron, f, d, d.sx, d.sy, d.sz, f.Dip, 0.0f, 0.0f, 0.0f, 0.0f);
        break;
    case kAntiform:
    case kSynform:
        glyph(Module_OpenGL_graphics::kGlyphArcDown, f, d, d.sx, d.sy, d.sz, f.Dip, named.eccentricity, 0.0f,
              named.start_angle, named.end_angle);
        break;
    case kFaultRibbon:
        ribbon(f, false, transparency);
        break;
    case kEightCornerBody:
        eight_corner_body(f, d.exaggeration);
        break;
    default:
        break;
    }
}

} // namespace

void process_interpretation_item(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position,
                                 std::int32_t /*mode*/, std::int32_t& status) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    try {
        Module_interpretation::unpack_interpretation_feature(code, item, position);
        if (output_transform().active != 0) {
            status = 0;
            return;
        }
        InterpretationFeature& f = Module_interpretation::current_feature();
        const DisplayFeature d = display_values(f);
        const bool labelled = !base::Trim(f.Label).empty();
        if (labelled && f.SettingsBlock[4] < kUnsetLimit) {
            float radius = 0.0f;
            if (f.FeatureType == kSphere)
                radius = d.sy / 2.0f;
            else if (f.FeatureType == kEllipsoid || f.FeatureType == kBox || f.FeatureType == kPrism)
                radius = d.mean_size / 2.0f;
            f.SettingsBlock[4] = (radius + kLabelClearance) / d.scale;
            f.SettingsBlock[5] = 0.0f;
            f.SettingsBlock[6] = 0.0f;
        }
        if (f.FeatureType != kPolygonSet) {
            Module_OpenGL_graphics::create_location_marker(Module_OpenGL_graphics::kMarkerPoint, d.centre, {0, 0, 0},
                                                           -1.0f, kUnset, kUnset, kUnset);
            separate_primitive_runs();
        }
        {
            StippleScope stipple(f.LineStyle);
            std::int32_t body_status = 0;
            build_body(f, d, item.Transparency, body_status);
            if (body_status == -1) {
                status = -1;
                return;
            }
        }
        if (labelled && f.FeatureType != kPolygonSet) draw_label(f, d);
        status = 0;
    } catch (const RecordError&) {
        throw;
    } catch (const std::exception& e) {
        platform::ui().message_box(
            std::string("An error occurred while processing the interpretation item: ") + e.what(),
            platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace OpenGL_display_list
