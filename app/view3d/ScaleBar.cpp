/*
 * Keeps one shared set of scale bar settings, edits it through a dialog, converts it to a stored
 * text and back, and draws the bar over the view. plot_to_display_cm sets up a camera of its own,
 * finds the chosen window corner in that camera's space, then draws both bars from one cached unit
 * cylinder and adds the labels. The cylinder's display list belongs to an OpenGL context, which
 * must be current when the list is made, called or released.
 */
#include "app/view3d/ScaleBar.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <exception>
#include <sstream>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/graphics/Module_OpenGL_graphics_labels.h"
#include "app/graphics/Module_OpenGL_graphics_lighting.h"
#include "app/scene/DrawingState.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace view3d {

namespace {

constexpr float kBarRadius = 0.2f;
constexpr double kCornerInset = 5.0;      // display units from the window's edge
constexpr double kLowerCornerPixels = 20.0;

std::uint32_t& cylinder_list() {
    static std::uint32_t list = 0;
    return list;
}

bool is_left(std::int32_t location) { return location == kScaleBarLowerLeft || location == kScaleBarUpperLeft; }
bool is_lower(std::int32_t location) { return location == kScaleBarLowerLeft || location == kScaleBarLowerRight; }

void label(const std::string& text, double x, double z, float size) {
    Module_OpenGL_graphics::create_text_label(OpenGL::font_list_base(), text,
                                              {static_cast<float>(x), 0.0f, static_cast<float>(z)}, size,
                                              Module_OpenGL_graphics::kAxisAngles, {90.0f, 0.0f, 0.0f});
}

// The calls act on the cylinder in reverse order: it is stretched along x first and then turned
// about y. A turn of 180 points the bar to -x, -90 to +z and 90 to -z. Swapping the two calls
// would stretch a vertical bar across instead of along.
void draw_bar(double length, double turn) {
    glPushMatrix();
    if (turn != 0.0) glRotated(turn, 0.0, 1.0, 0.0);
    glScaled(length, kBarRadius, kBarRadius);
    glCallList(cylinder_list());
    glPopMatrix();
}

} // namespace

ScaleBarSettings& scale_bar_settings() {
    static ScaleBarSettings settings;
    return settings;
}

// The field order must match the case numbers in read_scalebar_format. Lengths and offsets keep
// one decimal, so 2.25 does not survive a save and reload.
std::string scalebar_format_text(const ScaleBarSettings& s) {
    return base::Format_integer(s.location, "0") + " " + base::Format(s.bar_length, "0.0") + " " +
           base::Format(s.bar_height, "0.0") + " " + base::Format_integer(s.units, "0") + " " +
           base::Format(s.label_size, "0.0") + " " + base::Format(s.x_offset, "0.0") + " " +
           base::Format(s.z_offset, "0.0") + " " + base::Format_integer(s.colour, "0");
}

void read_scalebar_format(const std::string& text, ScaleBarSettings& s) {
    std::istringstream in(text);
    std::string field;
    // Fields before a bad one are already stored when the loop stops: "3 7.5 x 2" sets the
    // location to 3 and the bar length to 7.5 and leaves the other six alone. Fields past the
    // eighth are ignored.
    for (int i = 0; i < 8 && (in >> field); ++i) {
        if (!base::IsNumeric(field)) return;
        const double v = base::Val(field);
        switch (i) {
        case 0: s.location = base::CLng(v); break;
        case 1: s.bar_length = static_cast<float>(v); break;
        case 2: s.bar_height = static_cast<float>(v); break;
        case 3: s.units = base::CLng(v); break;
        case 4: s.label_size = static_cast<float>(v); break;
        case 5: s.x_offset = static_cast<float>(v); break;
        case 6: s.z_offset = static_cast<float>(v); break;
        default: s.colour = base::CLng(v); break;
        }
    }
}

std::string scale_bar_value_text(double model_length, std::int32_t units) {
    if (units != kScaleBarKilometres) return base::Format(model_length, "0");
    // The trimming works on the rounded text: 2000 m gives "2.00" and then "2", 2500 m gives
    // "2.50" and then "2.5", and 1250 m stays "1.25". The ".00" test comes first, as the
    // single-zero test alone would leave "2.0".
    std::string t = base::Format(model_length / 1000.0, "0.00");
    if (t.size() >= 3 && t.compare(t.size() - 3, 3, ".00") == 0)
        t.erase(t.size() - 3);
    else if (!t.empty() && t.back() == '0')
        t.pop_back();
    return t;
}

ScaleBarLabels scale_bar_labels(const ScaleBarSettings& s, double display_scale, double vertical_exaggeration) {
    // display_scale must not be 0, which plot_to_display_cm ensures. With a scale of 0.01 and an
    // exaggeration of 2, a length of 5 reads 500 and a height of 2 reads 2 / 2 / 0.01 = 100.
    const double e = vertical_exaggeration != 0.0 ? vertical_exaggeration : 1.0;
    return {scale_bar_value_text(static_cast<double>(s.bar_length) / display_scale, s.units),
            scale_bar_value_text(static_cast<double>(s.bar_height) / e / display_scale, s.units)};
}

std::uint32_t make_scale_bar_cylinder() {
    // The list is made once and reused until released. Its id is stored only when the list is
    // complete, so a failed attempt is repeated on the next call.
    if (cylinder_list() != 0) return cylinder_list();
    const GLuint list = glGenLists(1);
    if (list == 0) return 0;
    GLUquadric* q = gluNewQuadric();
    if (q == nullptr) {
        glDeleteLists(list, 1);
        return 0;
    }
    gluQuadricNormals(q, GLU_SMOOTH);
    glNewList(list, GL_COMPILE);
    glPushMatrix();
    glRotated(90.0, 0.0, 1.0, 0.0);  // the quadric's +z axis becomes +x
    gluCylinder(q, 1.0, 1.0, 1.0, 12, 1);
    // A disk's normal follows its own +z axis, which points into the tube at the start cap, so the
    // orientation is reversed there and put back for the far cap.
    gluQuadricOrientation(q, GLU_INSIDE);
    gluDisk(q, 0.0, 1.0, 12, 1);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    glTranslated(0.0, 0.0, 1.0);
    gluDisk(q, 0.0, 1.0, 12, 1);
    glPopMatrix();
    glEndList();
    gluDeleteQuadric(q);
    cylinder_list() = list;
    return list;
}

void release_scale_bar_cylinder() {
    if (cylinder_list() != 0) glDeleteLists(cylinder_list(), 1);
    cylinder_list() = 0;
}

void plot_to_display_cm(std::int32_t scale_factor, std::int32_t panels_across, std::int32_t panels_down,
                        std::int32_t panel_column, std::int32_t panel_row) {
    const ScaleBarSettings& s = scale_bar_settings();
    const WorldDisplay& w = world_display();
    if (graphics::drawing_state().gl_view_dc == 0 || s.location == kScaleBarNone || w.WorldScale <= 0.0f) return;
    if (s.bar_length <= 0.0f && s.bar_height <= 0.0f) return;
    if (make_scale_bar_cylinder() == 0) return;
    const ViewRecord& view = current_view();
    // The scene's camera stands at Distance / scale and this one at Distance, so lengths are
    // multiplied by the scale to look right beside the model. The labels use the unscaled lengths
    // and do not change with the zoom.
    const double L = static_cast<double>(s.bar_length) * view.scale;
    const double H = static_cast<double>(s.bar_height) * view.scale;
    const double D = view.Distance;
    const bool left = is_left(s.location);
    const bool lower = is_lower(s.location);

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // From this eye +x runs right and +z up on the screen whatever the view's rotation, so the
    // bars stay level and upright.
    gluLookAt(0.0, -D, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    // The depth test goes back on at the end (the view always draws with it).
    const bool depth_test = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    // The destructor undoes the set-up on each way out, including the early returns below. The
    // object must be created after glPushMatrix, since it pops that matrix.
    struct Restore {
        bool depth_test;
        ~Restore() {
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            if (depth_test) glEnable(GL_DEPTH_TEST);
            glDisable(GL_COLOR_MATERIAL);
        }
    } restore{depth_test};

    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    std::array<GLdouble, 16> modelview{}, projection{};
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, projection.data());

    // The corner is found in pixels of the whole enlarged image and then moved into the panel
    // being painted. With factor 3, a view 800 wide and a right-hand corner, x is 2400; panel
    // column 3 subtracts 1600 and gets 800, its own right edge, while column 1 keeps 2400, outside
    // the panel.
    double x = left ? 0.0 : static_cast<double>(viewport[2]) * scale_factor;
    double y = lower ? kLowerCornerPixels : static_cast<double>(viewport[3]) * scale_factor;
    if (panels_across > 1 && panel_column > 1) x -= static_cast<double>(panel_column - 1) * viewport[2];
    if (panels_down > 1 && panel_row > 1) y -= static_cast<double>(panel_row - 1) * viewport[3];
    const double dc = D + view_interaction().crosshair_depth;
    if (dc == 0.0) return;
    // This is the window depth of a point dc in front of the eye under a perspective matrix:
    // eye-space z is -dc and clip w is dc, and the result is mapped from -1..1 to 0..1.
    // gluUnProject needs it to choose one point on the line through the corner pixel.
    const double depth = (1.0 - (dc * projection[10] - projection[14]) / dc) / 2.0;
    GLdouble ox = 0, oy = 0, oz = 0;
    if (gluUnProject(x, y, depth, modelview.data(), projection.data(), viewport.data(), &ox, &oy, &oz) != GL_TRUE)
        return;
    // The inset points inwards from the chosen corner, but a positive offset moves right or up in
    // all of them. With no offset, ox = -12 on the left gives -7 and ox = 12 on the right gives 7.
    const double bx = (left ? ox + kCornerInset : ox - kCornerInset) + s.x_offset;
    const double bz = (lower ? oz + kCornerInset : oz - kCornerInset) + s.z_offset;

    if (s.colour != 0) {
        Module_OpenGL_graphics::set_colour(s.colour);
    } else if (view_rendering().black_background) {
        glColor3f(1.0f, 1.0f, 1.0f);
    } else {
        glColor3f(0.0f, 0.0f, 0.0f);
    }

    glPushMatrix();
    glTranslated(bx, 0.0, bz);
    if (L > 0.0) draw_bar(L, left ? 0.0 : 180.0);
    if (H > 0.0) draw_bar(H, lower ? -90.0 : 90.0);
    glPopMatrix();

    const float size = s.label_size;
    const ScaleBarLabels labels = scale_bar_labels(s, w.WorldScale, w.VerticalExaggeration);
    const double label_z = lower ? bz - 2.0 : bz + 1.0;
    label("0", left ? bx - 1.0 : bx, label_z, size);
    const std::string unit = s.units == kScaleBarKilometres ? "km" : "m";
    if (L > 0.0) {
        const std::string& value = labels.horizontal;
        label(value, left ? bx + L - 1.0 : bx - L, label_z, size);
        if (s.units > 0) label(unit, left ? bx + L / 2.0 - size / 2.0 : bx - L / 2.0 + size / 2.0, label_z, size);
    }
    if (H > 0.0) {
        const std::string& value = labels.vertical;
        const double n = static_cast<double>(value.size());
        // In left-hand corners the text has to end before the bar, so it starts further left the
        // more characters it has; on the right it starts just past the bar.
        const double vx = left ? bx - 1.0 - 2.0 * n / size / 1.1 : bx + 0.5;
        label(value, vx, lower ? bz + H : bz - H, size);
        if (s.units > 0) {
            const double ux = left ? bx - 1.0 - static_cast<double>(unit.size()) * size * 0.8 : bx + 0.8;
            label(unit, ux, lower ? bz + H / 2.0 - 0.5 : bz - H / 2.0 + 0.4, size);
        }
    }
}

bool menu_edit_scalebar_Click(bool checked, QWidget* parent) {
    ScaleBarSettings& s = scale_bar_settings();
    if (checked) {
        s.location = kScaleBarNone;
        return false;
    }
    try {
        // Builds the dialog's choice text: each item ends with & and the current one starts with
        // *, so units 1 give "None&*Meters&Kilometers&". A current value outside the list marks
        // the first item.
        auto pick_list = [](const std::vector<std::string>& items, std::int32_t current) {
            if (current < 0 || current >= static_cast<std::int32_t>(items.size())) current = 0;
            std::string t;
            for (std::size_t i = 0; i < items.size(); ++i)
                t += (static_cast<std::int32_t>(i) == current ? "*" : "") + items[i] + "&";
            return t;
        };
        EditDataRequest& r = edit_data_request();
        constexpr float none = EditDataRequest::kNoLimit;
        r.caption = "Specify the Scale Bar location and size";
        r.mode = EditDataRequest::kFieldPanel;
        r.count = 8;
        struct Field {
            const char* label;
            const char* info;
            std::int32_t kind;
            float value;
            float minimum;
        };
        const Field fields[8] = {
            {"Scalebar Location", "", EditDataRequest::kPickList, static_cast<float>(s.location), none},
            {"Scalebar Units", "", EditDataRequest::kPickList, static_cast<float>(s.units), none},
            {"Scale bar label size", "Size in cm", EditDataRequest::kNumber, s.label_size, 0.0f},
            {"Scale bar length", "Length in cm", EditDataRequest::kNumber, s.bar_length, 0.0f},
            {"Scale bar length", "Length in cm", EditDataRequest::kNumber, s.bar_height, 0.0f},
            {"X offset for scalebar", "Offset in cm", EditDataRequest::kNumber, s.x_offset, none},
            {"Z offset for scalebar", "Offset in cm", EditDataRequest::kNumber, s.z_offset, none},
            {"Scalebar colour", "", EditDataRequest::kColour, static_cast<float>(s.colour), none},
        };
        for (int i = 0; i < 8; ++i) {
            const auto k = static_cast<std::size_t>(i + 1);
            r.label[k] = fields[i].label;
            r.info[k] = fields[i].info;
            r.kind[k] = fields[i].kind;
            r.value[k] = fields[i].value;
            r.minimum[k] = fields[i].minimum;
            r.maximum[k] = none;
            r.allowBlank[k] = false;
            r.text[k].clear();
        }
        r.text[1] = pick_list({"None", "Lower Left", "Lower Right", "Upper Left", "Upper Right"}, s.location);
        r.text[2] = pick_list({"None", "Meters", "Kilometers"}, s.units);
        if (Form_utility_edit_control::show_edit_data(-1, parent) != 0) return false;
        // The copy is filled first and assigned in one step, so an exception from a conversion
        // leaves the old settings whole. The dialog's order differs from the stored text's: label
        // size is field 3 here and fifth there.
        ScaleBarSettings edited = s;
        edited.location = base::CLng(r.value[1]);
        edited.units = base::CLng(r.value[2]);
        edited.label_size = r.value[3];
        edited.bar_length = r.value[4];
        edited.bar_height = r.value[5];
        edited.x_offset = r.value[6];
        edited.z_offset = r.value[7];
        edited.colour = base::CLng(r.value[8]);
        s = edited;
        return s.location >= 1;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while setting the scalebar definitions: ") + e.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
}

} // namespace view3d
