// The main window's shell commands: the Options, Help and Edit entries that belong
// to the program rather than to a model (debug trace, display options, about box,
// system files, driver status, resetting item shifts, reloading the tree), the
// working-folder and Exit entries of the File menu, and the menus of windows this
// program does not have yet.
#include "app/mainwindow/frmOpenGL.h"

#include <QOpenGLWidget>

#include "app/scene/Desaturation.h"
#include "app/view3d/ClipStereoStrip.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewToolbar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>

#include <exception>
#include <filesystem>

#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/Form_find_file.h"
#include "app/mainwindow/frmAbout.h"
#include "app/scene/MainWindowState.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ProgramFile.h"
#include "platform/UiServices.h"

namespace {

// Appends one line to the debug trace, or does nothing while debug_level is 0, so callers need no
// test of their own. Because the level is read here, any line meant to be written must be sent
// while the level is above 0.
void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

// Shows a modal message with just an OK button and an empty title argument.
void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }


} // namespace

// Creates the actions, buttons and panels that connect_shell_menus and the load code use later, so
// it has to run before them. The File, Edit, Options and Help menus must already exist.
void frmOpenGL::build_shell_menus() {
    // File: working folder and Exit.
    menu_file->addSeparator();
    // Created on its own and then inserted before menu_file_list_separator, because addAction
    // would put it at the end, next to Exit.
    menu_change_working_directory = new QAction("Change working directory", this);
    menu_file->insertAction(menu_file_list_separator, menu_change_working_directory);
    menu_exit = menu_file->addAction("E&xit");

    // Edit: resetting the item shifts.
    menu_reset_translations = menu_edit->addAction("Reset All Component Translations");

    // File > Options.
    menu_debug = menu_options->addAction("Debug");
    menu_debug->setCheckable(true);
    menu_display_options[0] = menu_options->addAction("&Display");
    menu_display_options[1] = menu_options->addAction("&Lighting");
    menu_snapshot = menu_options->addMenu("Snapshot");
    menu_snapshot_def[0] = menu_snapshot->addAction("Model only ( F5/F6)");
    menu_snapshot_def[1] = menu_snapshot->addAction("Entire window (Shift-F5/F6)");
    // The separator takes slot 2 so that the array index matches the position in the menu. The
    // loops over these entries therefore have to step round it.
    menu_snapshot_def[2] = menu_snapshot->addSeparator();
    menu_snapshot_def[3] = menu_snapshot->addAction("BMP (F5)");
    menu_snapshot_def[4] = menu_snapshot->addAction("JPEG (F6)");
    for (QAction* entry : menu_snapshot_def)
        if (!entry->isSeparator()) entry->setCheckable(true);

    build_block_model_menus();
    build_modelling_menus();

    build_grid_viewer_menu();

    // Help.
    menu_help->addSeparator();
    menu_opengl_status = menu_help->addAction("&openGL Status");
    menu_whats_new = menu_help->addAction("Find File in Path / Kestova System Files");
    menu_about = menu_help->addAction("&About Orvelle");

    // The tree's popup entry that reloads the tree (the popup menu is built with the panel).
    menu_reset_tree_list = new QAction("Reset Tree List", this);

    // The start buttons that offer stereo viewing while the program starts.
    Command_start_stereo[0] = new QPushButton("Start in standard mode", this);
    Command_start_stereo[1] = new QPushButton("Start in stereo mode", this);
    // Both buttons start hidden; Form_Load shows them for a short wait. A click hides the pair,
    // and the wait loop takes the hidden first button as the sign that a choice was made. Button 1
    // also sets stereo_request to -1, while button 0 leaves it as it was.
    for (std::size_t i = 0; i < Command_start_stereo.size(); ++i) {
        Command_start_stereo[i]->setObjectName(QString("Command_start_stereo_%1").arg(i));
        Command_start_stereo[i]->setVisible(false);
        connect(Command_start_stereo[i], &QPushButton::clicked, this, [this, i] {
            for (QPushButton* button : Command_start_stereo) button->setVisible(false);
            if (i == 1) stereo_request = -1;
        });
    }

    // The panel is built before its signals are connected, since the connections need the widgets
    // to exist.
    build_display_list_panel();
    connect_display_list_panel();
    build_item_operations();
    build_lighting_frame();
    build_lookup_frame();
    build_texture_colour_frame();
    connect_tree_events();

    // The 3-D view in the window's left part.
    view_widget = OpenGL_view;
}

// Ties the actions to their handlers. Calling it twice would run each handler twice per click, as
// Qt keeps duplicate connections.
void frmOpenGL::connect_shell_menus() {
    connect(menu_debug, &QAction::triggered, this, &frmOpenGL::menu_debug_Click);
    for (int i = 0; i < 2; ++i)
        connect(menu_display_options[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_display_options_Click(i); });
    connect(menu_about, &QAction::triggered, this, &frmOpenGL::menu_about_Click);
    connect(menu_whats_new, &QAction::triggered, this, &frmOpenGL::menu_whats_new_Click);
    connect(menu_opengl_status, &QAction::triggered, this, &frmOpenGL::menu_opengl_status_Click);
    connect(menu_reset_translations, &QAction::triggered, this, &frmOpenGL::menu_reset_translations_Click);
    connect(menu_reset_tree_list, &QAction::triggered, this, &frmOpenGL::menu_reset_tree_list_Click);
    connect(menu_change_working_directory, &QAction::triggered, this,
            &frmOpenGL::menu_change_working_directory_Click);
    connect(menu_exit, &QAction::triggered, this, &frmOpenGL::menu_exit_Click);
    connect(Timer_model_backup, &QTimer::timeout, this, &frmOpenGL::Timer_model_backup_Timer);
    // Entries 0 and 1 choose the area and 3 and 4 the format, two independent pairs; 2 is the
    // separator. Picking JPEG, for example, gives i = 4 and snapshot_format 1, and leaves
    // snapshot_model_only alone.
    for (int i : {0, 1, 3, 4})
        connect(menu_snapshot_def[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] {
            mainwindow::ShellState& shell = mainwindow::shell_state();
            if (i < 2)
                shell.snapshot_model_only = i == 0 ? -1 : 0;
            else
                shell.snapshot_format = i == 3 ? 0 : 1;
            // Qt flips a checkable entry on every click, even one that was already chosen. All
            // four marks are therefore set again from the stored state, which keeps exactly one of
            // each pair checked. setChecked does not emit triggered, so this handler is not
            // entered again.
            menu_snapshot_def[0]->setChecked(shell.snapshot_model_only != 0);
            menu_snapshot_def[1]->setChecked(shell.snapshot_model_only == 0);
            menu_snapshot_def[3]->setChecked(shell.snapshot_format == 0);
            menu_snapshot_def[4]->setChecked(shell.snapshot_format != 0);
        });
}

// Switches the trace on or off according to debug_level, not the menu's check mark, which Qt has
// already flipped by now; the mark is then set to match the level.
void frmOpenGL::menu_debug_Click() {
    Module_debug::State& debug = Module_debug::state();
    if (debug.debug_level > 0) {
        // Written before the level drops to 0, as trace() would otherwise discard it.
        trace("Debug Off");
        tell("Debug turned off. Log file is: " + debug.debug_file);
        debug.debug_level = 0;
        menu_debug->setChecked(false);
        return;
    }
    // The trace file is named once, from the folder current at that moment, and keeps its name for
    // later switches. Only this first time is the start record written; switching on again appends
    // to the same file.
    const bool first = debug.debug_file.empty();
    if (first) debug.debug_file = Module_debug::trace_file_in(std::filesystem::current_path().string());
    tell("Debug turned on. Log file is: " + debug.debug_file);
    // The level has to be raised before the trace() calls below, which write nothing at level 0.
    debug.debug_level = 1;
    if (first) Module_debug::write_debug_trace(Module_debug::kStartTrace, "");
    trace("Debug On: " + mainwindow::trace_date_time());
    menu_debug->setChecked(true);
    trace("Start debug " + mainwindow::version_text() + " " + mainwindow::trace_date_time());
}

// Entry 1 opens the lighting options and entry 0 the display options. Only a change of perspective
// is followed up here with a repaint.
void frmOpenGL::menu_display_options_Click(int index) {
    if (index == 1) {
        display_lighting_options();
        return;
    }
    Module_output_VRML_defs::DisplayOptions& options = Module_output_VRML_defs::display_options();
    // Copied before the dialog runs, because the dialog edits the shared options and the old value
    // would be lost.
    const std::int16_t perspective = options.perspective;
    std::int32_t result = 0;
    Module_output_VRML_defs::edit_display_options(result, dynamic_cast<QOpenGLWidget*>(view_widget));
    if (options.perspective == perspective) return;
    if (options.perspective == 0) {
        // Stereo needs perspective: it goes off with its glasses' colours.
        view3d::stereo_settings().stereo_on = false;
        // The view and its toolbar callback may both be unset, so each is tested before the call.
        // An empty std::function would throw.
        if (OpenGL_view != nullptr && OpenGL_view->toolbar_actions().desaturation_off)
            OpenGL_view->toolbar_actions().desaturation_off();
        view3d::desaturation() = view3d::Desaturation{};
        if (view3d::strip_hooks().stereo_switched) view3d::strip_hooks().stereo_switched();
    }
    Form_Paint();
}

// Leaves the dialog a position request in twips, at 15 to the pixel, 200 twips in from the
// window's corner: a window at x = 100 asks for 100 x 15 + 200 = 1700. The result is preset to
// cancelled, and the busy flag is cleared even when the dialog throws.
void frmOpenGL::menu_about_Click() {
    try {
        program::DialogPlacement& placement = program::state().next_dialog_placement;
        placement.requested = program::kTrue;
        placement.left_twips = static_cast<float>(x() * 15 + 200);
        placement.top_twips = static_cast<float>(y() * 15 + 200);
        program::state().dialog_result = program::kDialogCancelled;
        frmAbout about(this);
        about.exec();
    } catch (...) {
    }
    program::state().busy_flag = program::kFalse;
}

void frmOpenGL::menu_whats_new_Click() {
    Form_find_file window(this);
    window.exec();
}

void frmOpenGL::menu_opengl_status_Click() { GetGLInfo(); }

// Zeroes the first Shift value of the items whose ChildOf is not negative and puts the shift range
// back to 1. It does not repaint; the caller does that.
void frmOpenGL::reset_translations() {
    try {
        for (ThreeD_Graphic_Item& item : OpenGL_display_list::item_list())
            if (item.ChildOf >= 0 && item.Shift[0] != 0.0f) item.Shift[0] = 0.0f;
        item_shift_range = 1.0f;
    } catch (const std::exception& e) {
        tell("An error occurred while resetting the item shift values: " + std::string(e.what()));
    }
}

void frmOpenGL::menu_reset_translations_Click() {
    // A click that arrives while other work is running is dropped, not queued.
    if (program::state().busy_flag != program::kFalse) return;
    {
        // The inner block ends the busy scope before Form_Paint is called, so the repaint does not
        // run inside it.
        program::BusyScope busy;
        reset_translations();
        setCursor(Qt::CrossCursor);
    }
    Form_Paint();
}

// Fills the tree again from the item list, which stays the source; the items themselves are passed
// as they are.
void frmOpenGL::menu_reset_tree_list_Click() {
    OpenGL_treeview_list::load_model_tree_list(*TreeView_display_list, OpenGL_display_list::item_list());
}

void frmOpenGL::menu_change_working_directory_Click() {
    std::int32_t status = 0;
    set_working_directory(status);
}

// Goes through close() so that closeEvent runs Form_Unload, which saves the settings. That handler
// can refuse: while the annotation frame is visible, Exit only leaves the annotation editor.
void frmOpenGL::menu_exit_Click() { close(); }
