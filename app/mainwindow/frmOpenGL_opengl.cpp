// The main window's OpenGL: the rendering context and its fixed state, the unit
// shapes other code calls by display list, the outline font, the demo's model
// frame, the release at shutdown and the driver status report.
#include "app/mainwindow/frmOpenGL.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QScreen>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <memory>
#include <sstream>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_OpenGL_graphics_boxes.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "app/mainwindow/MainGlContext.h"
#include "app/mainwindow/MainViewGl.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/Desaturation.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace {

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// gl_view_dc holds the main context's address as a number, written by frmOpenGL_init and put back
// to 0 by unload_opengl. Non-zero therefore tells that the context exists, not that it is current.
bool gl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

// Compiles `draw` into a new list, reporting "Unable to create <what>: " when no
// list name could be had, and compiling into it all the same.
std::int32_t compile_unit_shape(const char* what, const std::function<void()>& draw) {
    std::int32_t name = 0;
    OpenGL_display_list::new_gl_list(name);
    if (name < 1) tell(std::string("Unable to create ") + what + ": " + std::to_string(glGetError()));
    mainwindow::MainGlObjects& objects = mainwindow::main_gl_objects();
    // The counter covers the whole time a list is open, so the increment needs its matching
    // decrement after glEndList.
    ++objects.nesting_depth;
    // max keeps a negative name from becoming a huge unsigned list number in the cast.
    glNewList(static_cast<GLuint>(std::max(name, 0)), GL_COMPILE);
    draw();
    glEndList();
    --objects.nesting_depth;
    return name;
}

const char* yes_no(bool value) { return value ? "Yes" : "No"; }

} // namespace

// Brings the view up in a fixed order: context, handle, baseline state, unit shapes, symbol mesh,
// font. The GL calls need the context current, and init_GL_state also needs gl_view_dc set, or it
// returns without doing anything. busy_flag is up for the whole run, so that repaint_view does not
// paint while events are processed half-way through; both ways out clear it. stereo is only read
// here, any non-zero value asking for a stereo start.
void frmOpenGL::frmOpenGL_init(std::int16_t& stereo) {
    program::state().busy_flag = program::kTrue;
    mainwindow::MainViewGl& view = mainwindow::main_view_gl();
    mainwindow::ShellState& shell = mainwindow::shell_state();
    view.gl_view_rc = 0;
    if (!mainwindow::create_main_context()) {
        // No context: the program runs without a 3-D view.
        graphics::drawing_state().gl_view_dc = 0;
        tell("Unable to set the pixel format for the 3D view");
        program::state().busy_flag = program::kFalse;
        return;
    }
    QOpenGLContext* context = mainwindow::main_context();
    const auto handle = reinterpret_cast<std::intptr_t>(context);
    graphics::drawing_state().gl_view_dc = handle;
    trace("DC,hWnd: " + std::to_string(handle) + " " + std::to_string(static_cast<long long>(winId())));
    // Quad-buffer stereo is offered only by a format that grants stereo buffers.
    const bool stereo_granted = context->format().stereo();
    view3d::view_rendering().hardware_stereo = stereo_granted;
    // The choice made at start-up goes to the view, whose own check reports a
    // stereo request the display cannot grant.
    if (OpenGL_view != nullptr)
        OpenGL_view->start_in_stereo_chosen(stereo != 0);
    else
        view3d::stereo_settings().start_in_stereo = stereo != 0;
    trace("Call wglCreateContext " + std::to_string(handle));
    view.gl_view_rc = handle;
    trace("Call wglMakeCurrent " + std::to_string(handle));
    platform::ui().process_events();
    // Done after the events have run, because a handler may have left another context current and
    // the GL calls below act on whichever one is.
    mainwindow::make_main_context_current();

    view3d::stereo_settings().stereo_on = false;
    view3d::stereo_settings().anaglyph_mode = view3d::kAnaglyphNone;
    view3d::desaturation() = view3d::Desaturation{};
    shell.view_translation = 0;

    init_GL_state();

    trace("create the quadric objects");
    mainwindow::MainGlObjects& objects = mainwindow::main_gl_objects();
    objects.cube_list = compile_unit_shape("cube", [] { Module_OpenGL_graphics::draw_solid_box(0, 0, 0, 1, 1, 1); });
    ++objects.nesting_depth;
    mainwindow::make_sphere_display_list();
    --objects.nesting_depth;
    // Radius 1, length 1, eight sides. GLU builds along z; the quarter turn about y carries
    // (0,0,1) to (1,0,0), so the shape lies on the x axis from 0 to 1. Scaling x then sets its
    // length, and scaling y and z its radius.
    objects.cylinder_list = compile_unit_shape("cylinder", [] {
        std::unique_ptr<GLUquadric, void (*)(GLUquadric*)> quadric(gluNewQuadric(), gluDeleteQuadric);
        if (!quadric) return;
        gluQuadricDrawStyle(quadric.get(), GLU_FILL);
        gluQuadricNormals(quadric.get(), GLU_SMOOTH);
        glPushMatrix();
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
        gluCylinder(quadric.get(), 1.0, 1.0, 1.0, 8, 1);
        // A disk's normals point along +z by default, which at the near end is into the cylinder;
        // the inside orientation turns them outwards. The far cap needs the default again, hence
        // the switch back after the translation.
        gluQuadricOrientation(quadric.get(), GLU_INSIDE);
        gluDisk(quadric.get(), 0.0, 1.0, 8, 1);
        glTranslatef(0.0f, 0.0f, 1.0f);
        gluQuadricOrientation(quadric.get(), GLU_OUTSIDE);
        gluDisk(quadric.get(), 0.0, 1.0, 8, 1);
        glPopMatrix();
    });
    trace("quadric objects : " + std::to_string(objects.cube_list) + " " +
          std::to_string(view.sphere_display_list) + " " + std::to_string(objects.cylinder_list));
    mainwindow::make_symbol_mesh();

    trace("Call Create3dFont");
    std::int32_t status = 0;
    OpenGL::Create3dFont(handle, OpenGL::font_list_base(), "Arial", 36, 700, false, status);
    if (status < 0) {
        OpenGL::Create3dFont(handle, OpenGL::font_list_base(), "Microsoft San Serif", 36, 700, false, status);
        tell("The program was unable to create the font outlines");
    }
    // Lowered only now, with the lists and font dealt with, so repaint_view does not paint before
    // they are set up.
    program::state().busy_flag = program::kFalse;
    shell.animating = 0;
    shell.animation_restart = 0;
    trace("Done frmOpenGL_init");
}

// Puts the current context into its baseline. The display options are read once, so a later change
// to background, point size or line width reaches GL through here only when this is called again.
void frmOpenGL::init_GL_state() {
    if (!gl_ready()) return;
    glEnable(GL_DEPTH_TEST);
    // With less-or-equal, a fragment at the same depth as the stored one still passes, so an
    // outline drawn after its own face shows instead of losing to it.
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glDisable(GL_DITHER);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Has no effect until blending is enabled. At alpha 0.25 a pixel then takes a quarter of the
    // new colour and three quarters of the old.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // GL brings normals back to unit length after the matrix is applied; without this, scaled unit
    // shapes would be lit too bright or too dark.
    glEnable(GL_NORMALIZE);
    glDisable(GL_FOG);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    const Module_output_VRML_defs::DisplayOptions& options = Module_output_VRML_defs::display_options();
    const float background = options.inverse_video != 0 ? 0.0f : 1.0f;
    glClearColor(background, background, background, 0.0f);
    glClearDepth(1.0);
    glPointSize(options.point_size);
    glLineWidth(options.line_width);
    GLint planes = 0;
    glGetIntegerv(GL_MAX_CLIP_PLANES, &planes);
    mainwindow::main_gl_objects().clip_plane_count = planes;
    OpenGL::reset_clip_planes(0);
}

// Fills in a fixed frame of 8000 by 8000 by 3200 world units. The scale is 100 / 10000 = 0.01, so
// a side of 8000 becomes 80 in display units. The order counts: limits and scale are set before
// rescale_limits, and ScaledRange and the framing distance are read after it.
void frmOpenGL::set_default_openGL_scale() {
    view3d::WorldDisplay& w = view3d::world_display();
    constexpr double kReferenceExtent = 10000.0;
    w.PlotScale = static_cast<float>(kReferenceExtent);
    w.WorldScale = static_cast<float>(100.0 / kReferenceExtent);
    w.WorldOrigin = {820000.0, 7810000.0, 0.0};
    w.ModelMin = {812000.0, 7802000.0, 1500.0};
    w.ModelMax = {820000.0, 7810000.0, 4700.0};
    // The order is x minimum, x maximum, y minimum, y maximum, unlike ModelMin and ModelMax, which
    // hold one corner each.
    w.ViewLimits = {812000.0, 820000.0, 7802000.0, 7810000.0};
    w.DisplayOffset = {0.0f, 0.0f, 0.0f};
    view3d::rescale_limits(w);
    w.LargestRange = std::max({w.ScaledRange[0], w.ScaledRange[1], w.ScaledRange[2]});
    const float base = view3d::framing_distance(w, 10.0f);
    mainwindow::ShellState& shell = mainwindow::shell_state();
    // Larger labels move the eye back: a text size of 2 adds 60 + 20 = 80 to the framing distance.
    shell.base_distance = base + 60.0f + 10.0f * shell.label_text_size;
    w.ViewDistance = shell.base_distance;
}

// Releases the GL objects while their context still exists, then the context, then clears the two
// handles. As gl_view_dc ends at 0, a second call returns at once, and so does a call after a
// failed start.
void frmOpenGL::unload_opengl() {
    if (!gl_ready()) return;
    mainwindow::make_main_context_current();
    OpenGL_display_list::init_graphics_list(0);
    platform::ui().process_events();
    // Handlers may have switched contexts during the event processing, and the list names released
    // below have meaning only in the main one.
    mainwindow::make_main_context_current();
    mainwindow::MainGlObjects& objects = mainwindow::main_gl_objects();
    for (std::int32_t* list : {&objects.cube_list, &objects.cylinder_list}) {
        if (*list > 0) OpenGL_display_list::delete_gl_list(*list);
        *list = 0;
    }
    mainwindow::release_sphere_display_list();
    OpenGL::release_3d_font(OpenGL::font_list_base());
    mainwindow::destroy_main_context();
    mainwindow::main_view_gl().gl_view_rc = 0;
    graphics::drawing_state().gl_view_dc = 0;
}

// Mixes live driver queries with the stored view settings, each line ended by CR LF. An empty
// result means that there was no context or that it could not be made current.
std::string frmOpenGL::gl_info_report() {
    if (!gl_ready() || !mainwindow::make_main_context_current()) return {};
    std::ostringstream out;
    const auto line = [&out](const std::string& text) { out << text << "\r\n"; };
    // Without a usable factor 15 is taken, which is 1440 twips per inch at 96 dots per inch: 1920
    // pixels then read 28800.
    const float twips = Module_GDI_decalres::twips_per_pixel_x() > 0 ? Module_GDI_decalres::twips_per_pixel_x() : 15.0f;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        line("Screen size: " + std::to_string(static_cast<long>(size.width() * twips)) + " " +
             std::to_string(static_cast<long>(size.height() * twips)));
        line("Screen resolution: " + std::to_string(screen->depth()));
        line("Screen pixels: " + std::to_string(size.width()) + " " + std::to_string(size.height()));
    }
    // glGetString may return null, and building a std::string from null is undefined, so an empty
    // text takes its place.
    const auto gl_string = [](GLenum name) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        return std::string(text ? text : "");
    };
    // The buffer has room for four values because some queries write more than one: GL_DEPTH_RANGE
    // writes two, of which the first, the near value, is reported.
    const auto gl_integer = [](GLenum name) {
        GLint values[4] = {0, 0, 0, 0};
        glGetIntegerv(name, values);
        return std::to_string(values[0]);
    };
    const auto gl_boolean = [](GLenum name) {
        GLboolean value = GL_FALSE;
        glGetBooleanv(name, &value);
        return value == GL_TRUE;
    };
    line("Vendor: " + gl_string(GL_VENDOR));
    line("Version: " + gl_string(GL_VERSION));
    line("Renderer: " + gl_string(GL_RENDERER));
    line("Depth Bits: " + gl_integer(GL_DEPTH_BITS));
    // The internal format of the texture bound now (level 0); 0 when none is bound.
    GLint internal_format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal_format);
    line("Internal texture format: " + std::to_string(internal_format));
    line(std::string("Double Buffer: ") + yes_no(gl_boolean(GL_DOUBLEBUFFER)));
    line(std::string("Stereo Buffers: ") + yes_no(gl_boolean(GL_STEREO)));
    line(std::string("Stereo Enabled: ") + yes_no(view3d::view_rendering().hardware_stereo));
    const view3d::StereoSettings& stereo = view3d::stereo_settings();
    line(std::string("Stereo On: ") + yes_no(stereo.stereo_on));
    const auto whole = [](double value) { return std::to_string(static_cast<long long>(std::llround(value))); };
    line("Eye Separation: " + whole(stereo.eye_separation));
    line("Focal Length: " + whole(stereo.focal_distance));
    line("Eye View: " + std::to_string(stereo.stereo_view));
    line("Anaglyptic Separation: " + std::to_string(stereo.anaglyph_mode));
    line("Camera Apeture: " + whole(Module_output_VRML_defs::display_options().camera_aperture));
    line("glgDepthBias: " + gl_integer(GL_DEPTH_BIAS));
    line("glgDepthRANGE: " + gl_integer(GL_DEPTH_RANGE));
    line("glgDepthScale: " + gl_integer(GL_DEPTH_SCALE));
    line("Max Texture: " + gl_integer(GL_MAX_TEXTURE_SIZE));
    line("Max Clip Planes: " + gl_integer(GL_MAX_CLIP_PLANES));
    line("Max List Nesting: " + gl_integer(GL_MAX_LIST_NESTING));
    line("Max Name Stack Depth: " + gl_integer(GL_MAX_NAME_STACK_DEPTH));
    // The extensions, one to a line (a core context lists them by index only).
    std::string extensions = gl_string(GL_EXTENSIONS);
    while (!extensions.empty() && extensions.back() == ' ') extensions.pop_back();
    if (!extensions.empty()) {
        line("Extensions: ");
        std::istringstream names(extensions);
        for (std::string name; names >> name;) line(name);
    }
    return out.str();
}

// The shared edit request has to be filled before show_edit_data is called. Standard exceptions
// end here in a message box and do not travel on into Qt's event handling.
void frmOpenGL::GetGLInfo() {
    try {
        if (!gl_ready()) return;
        const std::string report = gl_info_report();
        EditDataRequest& request = edit_data_request();
        request.caption = "openGL driver status";
        request.count = 0;
        request.mode = EditDataRequest::kReportText;
        request.text[1] = report;
        Form_utility_edit_control::show_edit_data(0, this);
        if (Module_debug::state().debug_level > 0) {
            trace("opengl status \r\n" + report);
            const QSurfaceFormat format = mainwindow::main_context() ? mainwindow::main_context()->format()
                                                                     : QSurfaceFormat::defaultFormat();
            trace("PFD version 1");
            trace("PFD flags " + std::to_string(format.swapBehavior() == QSurfaceFormat::DoubleBuffer ? 37 : 36));
            trace("PFD pixel type 0");
            trace("PFD colour bits " + std::to_string(format.redBufferSize() + format.greenBufferSize() +
                                                       format.blueBufferSize()));
            trace("PFD depth bits " + std::to_string(format.depthBufferSize()));
            trace("PFD layer type 0");
        }
    } catch (const std::exception& e) {
        tell("An error occurred while generating the OpenGL status: " + std::string(e.what()));
    }
}
