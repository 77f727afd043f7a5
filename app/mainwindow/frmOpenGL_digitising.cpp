// The main window's part in sectioning and digitising: the View menu's "Section"
// and "Locator Window", the "Digitised data" and "&Create New 3D Object" menus,
// what the section and digitising windows ask of the main window, the 3-D view's
// digitising clicks, and the locator kept current after each paint.
#include "app/mainwindow/frmOpenGL.h"

#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ModelState.h"
#include "app/sections/DigitisingStep.h"
#include "app/sections/Form_define_section.h"
#include "app/sections/Form_drillhole_data_display.h"
#include "app/sections/Form_locator.h"
#include "app/sections/Form_section.h"
#include "app/sections/Form_section_digitise.h"
#include "app/scene/SectionState.h"
#include "app/sections/SectionsHost.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/sections/OpenGL_section_start.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewToolbar.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewOverlays.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <GL/glu.h>

#include <filesystem>

namespace {

// Matches the caption exactly, mnemonic ampersand included, so "View" does not find the menu added
// as "&View". The first match wins, and nullptr tells the caller that the bar has no such menu.
QMenu* top_menu(QMenuBar* bar, const QString& caption) {
    for (QAction* action : bar->actions())
        if (action->menu() && action->text() == caption)
            return action->menu();
    return nullptr;
}

// The menu owns the new action. The object name is what lets other code find the action again, as
// build_sections_commands does with findChild for "menu_view_section".
QAction* named_action(QMenu* menu, const QString& caption, const char* name) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

constexpr const char* kCreateItems[] = {"&Observed Data Locations", "Drill&holes", "Drillhole &Vectors",
                                        "Drillhole &Events", "&Topography", "&Facet model", "3D Model &Isosurface",
                                        "3D Model &Sections", "3D Model &Blocks", "&Section Grids", "&Contours",
                                        "&DXF", "&Shape File"};

} // namespace

namespace {
// The window whose handlers the sections host holds.
const void*& sections_host_owner() {
    // Null until a window has built its commands. The address is only compared, never followed, so
    // it does no harm that it may belong to a window already being destroyed.
    static const void* owner = nullptr;
    return owner;
}
} // namespace

// Needs menu_help to exist already, since both new menus are inserted before it: digitised data
// first, then the create menu, which leaves the order digitised, create, help. The services in the
// sections host are set up even without a 3-D view; only the last two connections need OpenGL_view
// and are skipped when it is null.
void frmOpenGL::build_sections_commands() {
    // View: the section outline and the locator.
    if (QMenu* view = top_menu(menuBar(), "&View")) {
        QAction* section = named_action(view, "Section", "menu_view_section");
        section->setCheckable(true);
        // Qt has already flipped a checkable action when triggered arrives, so the flip is undone
        // first and the handler sees the state before the click. An unchecked item is checked by
        // Qt, unchecked here, then checked again by menu_view_section_Click, which opens the
        // section. setChecked does not emit triggered, so this cannot loop.
        connect(section, &QAction::triggered, this, [this, section] {
            // The Click toggles the check mark itself, as the menu item is clicked.
            section->setChecked(!section->isChecked());
            menu_view_section_Click(section);
        });
        QAction* locator = named_action(view, "Locator Window", "menu_view_locator");
        connect(locator, &QAction::triggered, this, [] { sections::show_locator_window(); });
    }

    // Digitised data.
    QMenu* digitised = new QMenu("Digitised data", this);
    digitised->setObjectName("menu_reset");
    menuBar()->insertMenu(menu_help->menuAction(), digitised);
    QAction* show = named_action(digitised, "Show Digitised data", "menu_view_digitised_data");
    show->setCheckable(true);
    show->setChecked(OpenGL::overlay_settings().show_digitised_data);
    // Unlike the Section item, this one keeps Qt's own flip: isChecked() is already the new state
    // and goes straight into the overlay setting before the repaint.
    connect(show, &QAction::triggered, this, [this, show] {
        OpenGL::overlay_settings().show_digitised_data = show->isChecked();
        Form_Paint();
    });
    connect(named_action(digitised, "Edit Digitised data", "menu_edit_digitised_data"), &QAction::triggered, this,
            [this] { menu_edit_digitised_data_Click(); });
    connect(named_action(digitised, "Clear Digitized data", "menu_reset_digitized_data"), &QAction::triggered, this,
            [this] {
                // Forgets the marker by its flag and its kind only; the stored coordinates stay.
                // With marker_kind at 0, menu_edit_digitised_data_Click finds nothing to edit.
                // When no marker is shown there is nothing to change and no repaint.
                view3d::ViewInteraction& vi = view3d::view_interaction();
                if (!vi.marker_shown)
                    return;
                vi.marker_shown = false;
                vi.marker_kind = 0;
                Form_Paint();
            });
    connect(named_action(digitised, "Move View centre to digitised point", "menu_move_centre_to_digitised_point"),
            &QAction::triggered, this, [this] {
                // Refused while the program is busy or when no marker is shown. The pan is the
                // marker's display position negated, so a marker at (10, -4, 2) gives a pan of
                // (-10, 4, -2). The display position is used, not the model one, because the pan
                // is in display units.
                const view3d::ViewInteraction& vi = view3d::view_interaction();
                if (program::state().busy_flag != program::kFalse || !vi.marker_shown)
                    return;
                view3d::ViewRecord& view = view3d::current_view();
                view.PanX = static_cast<float>(-vi.marker_display[0]);
                view.PanY = static_cast<float>(-vi.marker_display[1]);
                view.PanZ = static_cast<float>(-vi.marker_display[2]);
                Form_Paint();
            });
    menu_reload = new QMenu("&Create New 3D Object", this);
    menu_reload->setObjectName("menu_reload");
    menuBar()->insertMenu(menu_help->menuAction(), menu_reload);
    for (const char* caption : kCreateItems)
        menu_reload->addAction(caption);  // the items share a handler that does nothing
    menu_reload->addSeparator();
    // The program running as itself never offers it, a model loaded or not.
    menu_reload->menuAction()->setVisible(!mainwindow::standalone_identity());

    // What the section, digitising and locator windows ask of the main window;
    // the window takes its part away when it goes, so no call reaches it then.
    sections::SectionsHost& host = sections::sections_host();
    // Records this window as the owner of the handlers set below, so that the destroyed handler
    // can tell whether they are still its own.
    sections_host_owner() = this;
    // QObject emits destroyed from its own destructor, when the frmOpenGL part is already gone, so
    // the lambda keeps a bare address and touches no member. If another window has since built its
    // commands, the addresses differ and that window's handlers are left in place.
    connect(this, &QObject::destroyed, [owner = static_cast<const void*>(this)] {
        if (sections_host_owner() != owner) return;
        // A fresh SectionsHost drops every handler at once, including those that captured the
        // window's pointer and must not run after it.
        sections::sections_host() = sections::SectionsHost{};
        sections_host_owner() = nullptr;
    });
    host.tree = [this] { return TreeView_display_list; };
    host.scratch_tree = [this] { return VBTreeView_copy_node; };
    // Paints at once, before returning: the main view if there is one, then the section view
    // windows.
    host.repaint_now = [this] {
        if (OpenGL_view != nullptr)
            OpenGL_view->paint_now();
        view3d::repaint_section_view_windows();
    };
    host.request_repaint = [this] {
        // Waits 100 ms, so the caller's work finishes before the paint. The window is the timer's
        // context object, so a shot still pending when the window is destroyed is dropped.
        QTimer::singleShot(100, this, [this] {
            Form_Paint();
            view3d::repaint_section_view_windows();
        });
    };
    // The folder of the model in memory, so "D:/jobs/a.bin" gives "D:/jobs". With no model it is
    // the working directory; the error_code form yields an empty path rather than an exception if
    // that cannot be read.
    host.session_root = [] {
        const std::string model = modelfiles::model_file_state().current_model_path;
        std::error_code error;
        return model.empty() ? std::filesystem::current_path(error).string()
                             : std::filesystem::path(model).parent_path().string();
    };
    host.snapshot_folder = [this] { return OpenGL_view != nullptr ? OpenGL_view->snapshot_folder : std::string(); };
    // The error text ends here; the caller learns of a failure only through the returned value.
    host.save_view_bmp = [](const std::string& path, std::int32_t& px, std::int32_t& py) {
        std::string error;
        return OpenGL::save_view_bmp(view3d::view_rendering().viewport, path, px, py, error);
    };
    host.default_view_distance = [] { return view3d::world_display().ViewDistance; };
    host.digitise = [this](std::int32_t window, int button, int shift) { digitise_in_view(window, button, shift); };
    host.identify = [this] {
        if (OpenGL_view != nullptr)
            view3d::Toolbar_openGL_ButtonClick("Identify", OpenGL_view->toolbar_actions());
    };
    // The item may be gone before the window when the program closes.
    QPointer<QAction> section_item = findChild<QAction*>("menu_view_section");
    // Only clears the check mark. Because setChecked emits no triggered signal,
    // menu_view_section_Click does not run and SectionViewShown is not changed from here.
    host.section_closed = [section_item] {
        if (section_item)
            section_item->setChecked(false);
    };

    if (OpenGL_view == nullptr)
        return;
    // Shift-clicks in the 3-D view while digitising.
    OpenGL_view->window_actions().digitise_step = [this](int button, int shift) { digitise_in_view(0, button, shift); };
    // The locator follows every paint that is no selection pass.
    connect(OpenGL_view, &view3d::OpenGLView::viewerPanelsChanged, this, [] {
        // digitise_in_view raises pick_pass around its selection paint, so a signal sent during
        // that paint leaves the locator as it was.
        if (view3d::view_interaction().pick_pass)
            return;
        if (sections::Form_locator* locator = sections::locator_window()) {
            locator->display_current_view_direction();
            locator->display_current_view_cursor();
        }
    });
}

// Expects the item in its state before the click and flips it itself, keeping SectionViewShown in
// step: 0 for hidden, -1 for shown. Hiding does not touch section_defined, so a section defined
// earlier is brought back through show_or_lay_out_section_window, while the first showing has to
// start a new one.
void frmOpenGL::menu_view_section_Click(QAction* item) {
    sections::SectionDefinition& s = sections::section_definition();
    if (item->isChecked()) {
        item->setChecked(false);
        s.SectionViewShown = 0;
    } else {
        item->setChecked(true);
        s.SectionViewShown = -1;
        if (!sections::section_windows().section_defined) {
            std::int16_t mode = OpenGL::kSectionStartNew;
            OpenGL::start_section_view(mode, this);
        } else {
            sections::show_or_lay_out_section_window();
        }
    }
    if (isEnabled())
        Form_Paint();
}

// Edits a copy of the digitised values in a dialog and writes them back only when it ends with 0.
// marker_kind serves as the number of points: 2 is a measured line from measure_start to
// pick_world, and another positive value is treated as the single point in pick_world.
void frmOpenGL::menu_edit_digitised_data_Click() {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    // A positive marker_kind is enough, whether or not the marker is shown: kind 1 gives a count
    // of 1. A kind of 0 gives 0 and leads to the message below.
    const std::int32_t count = vi.marker_shown || vi.marker_kind > 0 ? vi.marker_kind : 0;
    if (count <= 0) {
        platform::ui().message_box("There is no digitised data", platform::vbOKOnly, "");
        return;
    }
    sections::SectionDialogData data;
    data.PointCount = count;
    if (count == 2) {
        data.X1 = vi.measure_start[0], data.Y1 = vi.measure_start[1], data.Z1 = vi.measure_start[2];
        data.X2 = vi.pick_world[0], data.Y2 = vi.pick_world[1], data.Z2 = vi.pick_world[2];
        data.Length = vi.measure_length, data.LineAzimuth = vi.measure_azimuth;
        data.LineInclination = vi.measure_inclination;
    } else {
        data.X1 = vi.pick_world[0], data.Y1 = vi.pick_world[1], data.Z1 = vi.pick_world[2];
    }
    // The dialog's close box changes nothing, as in the program's other dialogs;
    // Done copies the values back.
    if (sections::Form_define_section::show_define_section(data, count, 0, this) != 0)
        return;
    if (count == 2) {
        vi.measure_start = {data.X1, data.Y1, data.Z1};
        vi.pick_world = {data.X2, data.Y2, data.Z2};
        vi.measure_length = data.Length, vi.measure_azimuth = data.LineAzimuth;
        vi.measure_inclination = data.LineInclination;
    } else {
        vi.pick_world = {data.X1, data.Y1, data.Z1};
        const view3d::WorldDisplay& w = view3d::world_display();
        // The marker is drawn from its display position, so this has to follow the edited model
        // point. Its height includes the vertical exaggeration: a display height of 3 at an
        // exaggeration of 2 is stored as 6.
        vi.marker_display = {view3d::display_coordinate(w, 0, data.X1), view3d::display_coordinate(w, 1, data.Y1),
                             view3d::display_coordinate(w, 2, data.Z1) * w.VerticalExaggeration};
    }
}

// Packs one click and the services needed to handle it, then hands both to
// process_digitised_location_paper, which does the digitising. The services reach the tree, the
// views and the shared view state through lambdas, so that routine needs no knowledge of this
// window. Window 0 is the main 3-D view, kPlanWindow the plan, and other numbers are taken as the
// section.
void frmOpenGL::digitise_in_view(std::int32_t window, int button, int shift) {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    sections::DigitiseServices sv;
    // Raises pick_pass, paints the clicked window and returns the hit count from that paint. A
    // missing window gives 0 hits, yet the buffer is still copied and may hold an earlier pass, so
    // go by the count and not by the buffer's contents.
    sv.selection_pass = [this](std::int32_t window, std::vector<std::uint32_t>& buffer) {
        view3d::ViewInteraction& v = view3d::view_interaction();
        v.pick_pass = true;
        std::int32_t hits = 0;
        try {
            if (window == 0)
                hits = OpenGL_view != nullptr ? OpenGL_view->paint_now() : 0;
            else if (view3d::SectionViewWindow* w = view3d::section_view_window(window))
                hits = w->view()->paint_now();
        } catch (...) {
            // The flag must come down on this path too; left up, it would keep the locator from
            // following later paints.
            v.pick_pass = false;
            throw;
        }
        v.pick_pass = false;
        const auto& b = view3d::view_rendering().select_buffer;
        // Copied out because the select buffer is shared view state that a later pass can
        // overwrite.
        buffer.assign(b.begin(), b.end());
        return hits;
    };
    sv.unproject = [](std::int32_t window, double wx, double wy, double wz, std::array<double, 3>& d) {
        // The window's viewport and matrices of its last picture.
        const view3d::ViewRendering& rs = view3d::view_rendering();
        const sections::SectionWindowsState& sw = sections::section_windows();
        // Starts with the main view's matrices; the plan or section set replaces all three
        // pointers together, since a viewport from one window with matrices from another would
        // give a wrong point.
        const double* mview = rs.saved_modelview.data();
        const double* pview = rs.saved_projection.data();
        const std::int32_t* viewport = rs.viewport.data();
        if (window == OpenGL::kPlanWindow) {
            mview = sw.plan_modelview.data(), pview = sw.plan_projection.data(), viewport = sw.plan_viewport.data();
        } else if (window != 0) {
            mview = sw.section_modelview.data(), pview = sw.section_projection.data();
            viewport = sw.section_viewport.data();
        }
        // gluUnProject fails when the combined matrix cannot be inverted; the caller then gets
        // false and must not use d.
        return gluUnProject(wx, wy, wz, mview, pview, viewport, &d[0], &d[1], &d[2]) == GL_TRUE;
    };
    sv.model_of_display = [](const std::array<double, 3>& d) {
        const view3d::WorldDisplay& w = view3d::world_display();
        return sections::model_of_display(d, w.WorldOrigin, w.WorldScale,
                                          {w.DisplayOffset[0], w.DisplayOffset[1], w.DisplayOffset[2]},
                                          w.VerticalExaggeration);
    };
    sv.display_of_model = [](double x, double y, double z) {
        const view3d::WorldDisplay& w = view3d::world_display();
        return std::array<double, 3>{view3d::display_coordinate(w, 0, x), view3d::display_coordinate(w, 1, y),
                                     view3d::display_coordinate(w, 2, z)};
    };
    // The window number is ignored because all windows share one cursor.
    sv.cursor_model = [](std::int32_t) { return view3d::view_interaction().cursor_world; };
    // Both forms of the cursor position are stored together, so the display and model coordinates
    // keep naming the same point.
    sv.set_cursor = [](const std::array<double, 3>& display, const std::array<double, 3>& model) {
        view3d::view_interaction().cursor_display = display;
        view3d::view_interaction().cursor_world = model;
    };
    sv.node_count = [this] { return TreeView_display_list->NodeCount(); };
    sv.item_of_node = [this](std::int32_t node) { return OpenGL_treeview_list::item_of_node(*TreeView_display_list, node); };
    // The sign is tested before the cast, since -1 as an unsigned index would become a huge
    // number. An item outside the list gives an empty name.
    sv.item_name = [](std::int32_t item) {
        const auto& list = OpenGL_display_list::item_list();
        return item >= 0 && static_cast<std::size_t>(item) < list.size()
                   ? trimmed_item_name(list[static_cast<std::size_t>(item)])
                   : std::string();
    };
    sv.select_tree_node = [this](std::int32_t node) {
        TreeView_display_list->setSelectedNode(node);
        TreeView_display_list->EnsureVisible(node);
    };
    // An open digitising window is moved to point p. Otherwise the window is only opened, and p is
    // not passed on.
    sv.show_point = [](std::int32_t p) {
        if (sections::Form_section_digitise* w = sections::digitise_window())
            w->update_selected_digitised_location_paper(p);
        else
            sections::show_digitise_window();
    };
    sv.show_drillhole_data = [](const sections::DrillholeDataDisplay& d) { sections::show_drillhole_data(d); };
    sv.surface_closed = [] {
        platform::ui().message_box("The facet surface is closed and no new facets can be added", platform::vbOKOnly, "");
    };
    // Goes through the host's repaint_now, so the section view windows are painted along with the
    // main view.
    sv.repaint = [] { sections::sections_host().repaint_now(); };
    // The mouse position is not a parameter: pick_x and pick_y must already hold the click's
    // position when digitise_in_view is called.
    sections::DigitiseClick click;
    click.window = window;
    click.button = button;
    click.shift = shift;
    click.mouse_mode = vi.mouse_mode;
    click.mouse_x = vi.pick_x;
    click.mouse_y = vi.pick_y;
    const sections::SectionWindowsState& sw = sections::section_windows();
    // The height must be that of the window clicked, as mouse_y is a position inside that window.
    click.height = window == 0                    ? view3d::view_size().view_height
                   : window == OpenGL::kPlanWindow ? sw.plan_area.height
                                                   : sw.section_area.height;
    sections::process_digitised_location_paper(click, sv);
    // Comes last because handling pending events can run other handlers of this window, which may
    // change the shared view state; nothing is read from it afterwards.
    platform::ui().process_events();
}
