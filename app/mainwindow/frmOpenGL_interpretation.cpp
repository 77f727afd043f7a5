// frmOpenGL, interpretation features: the "&Interpretation" menu, the file menu's
// "New model from Interpretation", the tree pop-up "Interpretation feature" (Edit,
// Clone), the nudge frame of a selected feature, and the entry points the feature
// editor and the 3D view call (create, add, update, edit). The work is in
// app/interpretation; these handlers gather the window's state and call it.
#include "app/mainwindow/frmOpenGL.h"
#include "app/view3d/OpenGLView.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/items/Module_output_VRML_defs_scene.h"
#include "app/interpretation/Form_3D_interp.h"
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_export.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/Kestrin_Init.h"
#include "app/mainwindow/ModelBackup.h"
#include "app/scene/ModelState.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_point_transform.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

// Both Type values pass is_feature. The item's own Type goes on to unpack_interpretation_feature,
// so a record of either kind can be edited and nudged.
constexpr std::int16_t kFeature = 1201;
constexpr std::int16_t kFeatureEarlier = 1200;
// Only the middle byte is set, so the colour is green whether red or blue is held in the low byte.
constexpr std::int32_t kGreen = 0xFF00;
// Pi / 180 to nine decimals. It turns the strike, held in degrees, into the radians that sin and
// cos take.
constexpr double kDegree = 0.017453292;

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

bool is_feature(const ThreeD_Graphic_Item& item) { return item.Type == kFeature || item.Type == kFeatureEarlier; }

// The item at `index`, or nullptr for an index outside the list.
ThreeD_Graphic_Item* item_at(std::int32_t index) {
    // Index 0 passes this check, so callers that must keep off the first items also test item > 4.
    // The pointer leads into the list itself; look it up again after a call that may add or
    // rebuild items.
    OpenGL_display_list::ItemList& items = OpenGL_display_list::item_list();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<std::size_t>(index)];
}

} // namespace

// Needs the file menu, the pop-up menu, its texture separator and Frame_item_operations to exist.
// build_item_operations makes the last three, so it has to run first.
void frmOpenGL::build_interpretation_commands() {
    // The menu, hidden until a model is loaded.
    // The block-model entries ("Define Rock Types") may have made the menu already:
    // the feature commands go at its top.
    QAction* first_existing = nullptr;
    if (menu_interpretation == nullptr) {
        menu_interpretation = new QMenu("&Interpretation", this);
        // Inserting before a null action appends, so without a Help menu this one goes at the end
        // of the bar.
        menuBar()->insertMenu(menu_help != nullptr ? menu_help->menuAction() : nullptr, menu_interpretation);
    } else if (!menu_interpretation->actions().isEmpty()) {
        // Each feature command is inserted before this same action, which keeps them in the order
        // they are made and above the older entries. When it is null they are simply appended.
        first_existing = menu_interpretation->actions().first();
    }
    menu_interpretation->menuAction()->setVisible(false);
    menu_insert_interpretation = new QAction("&Create New Feature", menu_interpretation);
    menu_interpretation->insertAction(first_existing, menu_insert_interpretation);
    connect(menu_insert_interpretation, &QAction::triggered, this, &frmOpenGL::menu_insert_interpretation_Click);
    // The position of a caption is the index its handler receives: 0 reads, 1 saves CSV, 2 exports
    // graphic files. Reordering the captions alone would attach them to the wrong work.
    const char* captions[3] = {"&Read Interpretation File", "&Save Interpretation CSV", "&Export Interpretation"};
    for (int i = 0; i < 3; ++i) {
        menu_read_interpretation[static_cast<std::size_t>(i)] = new QAction(captions[i], menu_interpretation);
        menu_interpretation->insertAction(first_existing, menu_read_interpretation[static_cast<std::size_t>(i)]);
        connect(menu_read_interpretation[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_read_interpretation_Click(i); });
    }
    menu_read_interpretation_for_new_model = new QAction("New model from Interpretation", this);
    menu_file->insertAction(menu_file_list_separator, menu_read_interpretation_for_new_model);
    connect(menu_read_interpretation_for_new_model, &QAction::triggered, this,
            &frmOpenGL::menu_read_interpretation_for_new_model_Click);

    // The tree pop-up: "Interpretation feature" > Edit, Clone.
    mnuInterpretation = new QMenu("Interpretation feature", mnuPopUp);
    mnuPopUp->insertMenu(mnuTextureParentSeparator, mnuInterpretation);
    // Index 0 is Edit; mnuEditInterpretation_Click takes the other index as Clone.
    mnuEditInterpretation[0] = mnuInterpretation->addAction("Edit");
    mnuEditInterpretation[1] = mnuInterpretation->addAction("Clone");
    for (int i = 0; i < 2; ++i)
        connect(mnuEditInterpretation[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { mnuEditInterpretation_Click(i); });
    // Stays disabled until interpretation_node_selected finds that the selected item is a feature.
    mnuInterpretation->menuAction()->setEnabled(false);

    // The nudge frame, shown while a feature item is selected.
    Frame_move_interpretation = new QFrame(Frame_item_operations);
    Frame_move_interpretation->setObjectName("Frame_move_interpretation");
    Frame_move_interpretation->setFixedHeight(24);
    // Makes one nudge bar. The left argument is in fifteenths of a pixel, so 1500 places a bar at
    // x = 100.
    const auto bar = [this](Qt::Orientation o, int left, int index, bool horizontal) {
        auto* b = new QScrollBar(o, Frame_move_interpretation);
        // The bar rests at 0 in the middle of its range, so an arrow click gives -1 or 1.
        // nudge_interpretation then puts it back to 0.
        b->setRange(-1, 1);
        b->setPageStep(1);
        b->setValue(0);
        b->setGeometry(left / 15, o == Qt::Horizontal ? 4 : 0, o == Qt::Horizontal ? 23 : 15, o == Qt::Horizontal ? 15 : 22);
        connect(b, &QScrollBar::valueChanged, this, [this, index, horizontal](int v) {
            // The return to 0 also raises valueChanged, and the test for 0 keeps it from counting
            // as a second move. Horizontal bars are numbered 0 and 1 and vertical ones 2 to 4, the
            // numbers that the switch in nudge_interpretation uses.
            if (v != 0) nudge_interpretation(horizontal ? index : index + 2, v);
        });
        return b;
    };
    HScroll_left_right[0] = bar(Qt::Horizontal, 120, 0, true);
    HScroll_left_right[1] = bar(Qt::Horizontal, 1500, 1, true);
    VScroll_up_down[0] = bar(Qt::Vertical, 375, 0, false);
    VScroll_up_down[1] = bar(Qt::Vertical, 975, 1, false);
    VScroll_up_down[2] = bar(Qt::Vertical, 1770, 2, false);
    HScroll_left_right[0]->setToolTip("Move the feature east or west");
    HScroll_left_right[1]->setToolTip("Move the feature across its strike");
    VScroll_up_down[0]->setToolTip("Move the feature north or south");
    VScroll_up_down[1]->setToolTip("Move the feature up or down");
    VScroll_up_down[2]->setToolTip("Move the feature along its strike");
    // The bars sit at fixed places: the frame is never narrower than the last of
    // them, and takes a row of the operations grid of its own, across every
    // column, so that no button of the grid covers it.
    int right = 0;
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. The bar at 1770 starts
    // at x = 118 and is 15 wide, so its right() is 132 and the frame gets a minimum width of 133.
    for (QScrollBar* b : {HScroll_left_right[0], HScroll_left_right[1], VScroll_up_down[0], VScroll_up_down[1],
                          VScroll_up_down[2]})
        right = std::max(right, b->geometry().right() + 1);
    Frame_move_interpretation->setMinimumWidth(right);
    if (auto* grid = qobject_cast<QGridLayout*>(Frame_item_operations->layout()))
        grid->addWidget(Frame_move_interpretation, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    else if (auto* layout = Frame_item_operations->layout())
        layout->addWidget(Frame_move_interpretation);
    Frame_move_interpretation->hide();

    // What the editor, the reader and the export ask of this window.
    Form_3D_interp::EditorHooks& editor = Form_3D_interp::editor_hooks();
    editor.add_interpretation_feature = [this](std::int32_t& item, std::int32_t& status) {
        add_interpretation_feature(item, status);
    };
    editor.update_interpretation_feature = [this](std::int32_t item) { update_interpretation_feature(item); };
    // Any value other than kFalse counts as busy, the same test that the menu handlers here make.
    editor.busy = [] { return program::state().busy_flag != program::kFalse; };
    Module_interpretation::ReaderHooks& reader = Module_interpretation::reader_hooks();
    // Reports opening_demo at the moment of the call, which is why the new-model handler clears
    // that flag only after the read.
    reader.demo_showing = [this] { return opening_demo; };
    reader.edit_world_scale_and_mesh = [this] { menu_regenerate_frame_Click(); };
    Module_interpretation::export_hooks().status_text = [this](const std::string& text) {
        StatusBar_openGL[3]->setText(QString::fromStdString(text));
        // Handling events here lets the new text be painted while the export is still running. It
        // can also deliver clicks, which the handlers that test busy_flag turn away.
        platform::ui().process_events();
    };
    // An empty name is not copied, so user_name() keeps what it holds.
    // create_interpretation_feature writes that name into each new feature as its Author.
    if (!Kestrin::state().user_name.empty()) Module_interpretation::user_name() = Kestrin::state().user_name;
}

// Called with the item of the newly selected node. An index outside the list gives a null item and
// counts as no feature, so the frame is hidden and the submenu disabled.
void frmOpenGL::interpretation_node_selected(std::int32_t item) {
    const ThreeD_Graphic_Item* it = item_at(item);
    const bool feature = it != nullptr && item > 4 && is_feature(*it);
    // Another feature takes the editor's place; any other node leaves the editor
    // and the values typed into it alone.
    if (feature && Form_3D_interp::state().mode > Form_3D_interp::kClosed) Form_3D_interp::unload_editor();
    Frame_move_interpretation->setVisible(feature);
    mnuInterpretation->menuAction()->setEnabled(feature);
}

// Fills the shared current feature and opens the editor on it. Fields not set here keep what the
// last feature left in them. The editor mode is not set either, so the caller must do that first.
void frmOpenGL::create_interpretation_feature() {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f.Author = Module_interpretation::user_name();
    f.LineStyle = 0;
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    // A measured line with a positive length gives the whole geometry: its start becomes the
    // position, its azimuth the strike and its length the feature's length. Otherwise only the
    // picked point is used.
    if (vi.marker_kind == 2 && vi.measure_length > 0.0) {
        f.FeatureType = 5;
        f.East = vi.measure_start[0];
        f.North = vi.measure_start[1];
        f.Top = vi.measure_start[2];
        f.Length = vi.measure_length;
        f.Strike = static_cast<float>(vi.measure_azimuth);
        // The sign is turned, so a line measured with an inclination of -30 gets a dip of 30.
        f.Dip = static_cast<float>(-vi.measure_inclination);
        f.Width = 0.025;
    } else {
        f.East = vi.pick_world[0];
        f.North = vi.pick_world[1];
        f.Top = vi.pick_world[2];
    }
    // Clears the result left by an earlier dialog, so that it cannot be taken for the answer of
    // this one.
    program::state().dialog_result = 0;
    // -1 marks a feature that has no item in the list yet; edit_interpretation_feature stores a
    // real index here.
    Form_3D_interp::state().item_index = -1;
    Form_3D_interp::show_editor(this);
}

// Asks for a name and parent, then builds the item from the current feature. status stays -1 on
// each early return, including a cancelled dialog, a blank name or a refused overwrite. item is
// written only when status becomes 0.
void frmOpenGL::add_interpretation_feature(std::int32_t& item, std::int32_t& status) {
    status = -1;
    VBTreeView& tree = *TreeView_display_list;
    std::string name = Module_interpretation::current_feature().Label;
    std::int32_t owner = 0, dialog_status = -1;
    OpenGL_treeview_list::select_parent_and_name(1, "Interpretation Node", 0, name, owner, tree, dialog_status);
    name = base::Trim(name);
    if (dialog_status < 0 || name.empty()) return;
    // An owner node of 0 means the top level, which is parent item 0 and skips the check below.
    const std::int32_t parent = owner > 0 ? OpenGL_treeview_list::item_of_node(tree, owner) : 0;
    if (parent > 0) {
        const ThreeD_Graphic_Item* p = item_at(parent);
        // An item that holds binary data is a graphic itself, and such an item may not become a
        // parent.
        if (p != nullptr && p->BinaryDataLength > 0) {
            tell("You cannot add the interpretation item to a Graphic Object");
            return;
        }
    }
    // -1 asks for a new item. When a name is overwritten, this becomes the slot to rebuild.
    std::int32_t target = -1;
    // Names are compared only among the children of the chosen parent, so the same name may stand
    // elsewhere in the tree.
    const std::int32_t existing = OpenGL_treeview_list::find_child_by_name(tree, parent, name);
    if (existing > 0) {
        const std::int32_t node = OpenGL_treeview_list::node_of_item(tree, existing);
        // An existing node with children is refused before the overwrite question, since its slot
        // would be turned into a graphic while items still hang below it.
        if (node > 0 && tree.NodeChildren(node) > 0) {
            tell("You cannot add the interpretation item as there is an existing node with children");
            return;
        }
        if (platform::ui().message_box("That item already exists. Do you wish to overwrite?", platform::vbYesNo,
                                       "Overwtite existing item") != platform::vbYes)
            return;
        // The item is rebuilt in its own slot, so it stays under the chosen parent.
        if (ThreeD_Graphic_Item* old = item_at(existing)) OpenGL_display_list::delete_item_graphics(*old, 1);
        target = existing;
    }
    try {
        // Declared inside the try block, so it ends before the error message is shown and before
        // Form_Paint runs.
        program::BusyScope busy;
        Module_output_VRML_defs::create_interpretation_graphic(tree, 0, parent, target, name, kGreen);
        // The tree is reloaded from the item list before the checked items are compiled, because
        // that step goes through the tree. The backup comes last, so an exception in the earlier
        // steps keeps it from being written.
        OpenGL_treeview_list::load_model_tree_list(tree, OpenGL_display_list::item_list());
        OpenGL_treeview_list::compile_checked_items(tree, 0, &progress_bar());
        mainwindow::save_backup_model(tree);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred adding the interpretation feature: ") + e.what());
        return;
    }
    if (target > 0) {
        item = target;
        status = 0;
    }
    Form_Paint();
}

// Rebuilds an existing feature in its own slot. The caller puts the new values into
// current_feature() first, as nudge_interpretation does. Items up to 4 and indexes outside the
// list are ignored.
void frmOpenGL::update_interpretation_feature(std::int32_t item) {
    ThreeD_Graphic_Item* it = item_at(item);
    if (it == nullptr || item <= 4) return;
    VBTreeView& tree = *TreeView_display_list;
    {
        program::BusyScope busy;
        OpenGL_display_list::delete_item_graphics(*it, 1);
        // A copy is passed so that the caller's index stays as it was for the lookup after the
        // rebuild.
        std::int32_t index = item;
        Module_output_VRML_defs::create_interpretation_graphic(tree, 0, it->ChildOf, index, trimmed_item_name(*it),
                                                               kGreen);
        std::int32_t status = 0;
        // The item is looked up again here, as the pointer taken before the rebuild may no longer
        // be good.
        OpenGL_display_list::compile_item_list(*item_at(item), 0, &progress_bar(), status);
    }
    Form_Paint();
}

// Loads the stored record into the shared current feature and opens the full editor on it.
// Anything that is not a feature is ignored without a message.
void frmOpenGL::edit_interpretation_feature(std::int32_t item) {
    ThreeD_Graphic_Item* it = item_at(item);
    if (it == nullptr || !is_feature(*it)) return;
    // The open editor is closed first, because the unpack below overwrites the current feature
    // that it was showing.
    if (Form_3D_interp::state().mode > Form_3D_interp::kClosed) Form_3D_interp::unload_editor();
    try {
        std::int32_t position = 3;
        Module_interpretation::unpack_interpretation_feature(it->Type, *it, position);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while reading the interpretation feature: ") + e.what());
        return;
    }
    program::state().dialog_result = 0;
    // Ties the editor to this item, where a new feature carries -1.
    Form_3D_interp::state().item_index = item;
    Form_3D_interp::state().mode = Form_3D_interp::kFullEditor;
    Form_3D_interp::show_editor(this);
}

void frmOpenGL::mnuEditInterpretation_Click(int index) {
    const std::int32_t selected = current_item();
    if (selected <= 4) return;
    if (index == 0) {
        edit_interpretation_feature(selected);
        return;
    }
    // Clone: a copy of the whole record next to the source, drawn when next drawn.
    OpenGL_display_list::ItemList& items = OpenGL_display_list::item_list();
    // The source is read by its index only after this call, so nothing points into the list while
    // the allocation may change it. A slot of 0 or less means none was found.
    const std::int32_t slot = OpenGL_display_list::allocate_item_slot(items);
    if (slot <= 0) return;
    ThreeD_Graphic_Item copy = items[static_cast<std::size_t>(selected)];
    copy.set_name(trimmed_item_name(copy) + " clone");
    copy.PathName = base::Trim(copy.PathName) + " clone";
    // The clone must not keep the source's glNumber, or two items would refer to the same graphics
    // and freeing one would affect the other.
    copy.glNumber = -1;
    copy.ItemTextureIndex = 0;
    // Only this record is copied and not the nodes below it, so the child count starts again at 0.
    copy.NumChildren = 0;
    items[static_cast<std::size_t>(slot)] = std::move(copy);
    VBTreeView& tree = *TreeView_display_list;
    // A node is added only when none stands for the slot yet. The parent is read from the list, as
    // copy has been moved from.
    if (OpenGL_treeview_list::node_of_item(tree, slot) <= 0) {
        std::int32_t status = 0;
        OpenGL_treeview_list::add_item_to_tree(tree, items, items[static_cast<std::size_t>(slot)].ChildOf, slot, status);
    }
}

// Works in two steps. Without a fixed crosshair or a marker, the first click explains what to do
// and turns the crosshair on. Once a position is fixed, the next click opens the editor there.
void frmOpenGL::menu_insert_interpretation_Click() {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    if ((vi.crosshair_on && vi.crosshair_fixed) || vi.marker_shown) {
        // The mode is set after the old editor is unloaded and before
        // create_interpretation_feature, which shows the editor without choosing a mode.
        Form_3D_interp::unload_editor();
        Form_3D_interp::state().mode = Form_3D_interp::kFullEditor;
        create_interpretation_feature();
        return;
    }
    const int answer = platform::ui().message_box(
        "Move the crosshair to the location at which you want to insert the Interpretation feature\r"
        "and click with the right mouse button or click on this menu item again\r"
        "Use the Toolbar to exit the Crosshair display mode",
        platform::vbOKCancel, "Digitise Interpretation Feature");
    if (answer != platform::vbOK) return;
    view3d::view_interaction().crosshair_on = true;
    // Cleared so that an old position is not taken as the chosen one on the next click.
    view3d::view_interaction().crosshair_fixed = false;
    Form_Paint();
}

void frmOpenGL::menu_read_interpretation_Click(int index) {
    if (program::state().busy_flag != program::kFalse) return;
    if (index == 0) {
        // read_interpretation makes its own BusyScope, so this branch leaves before the one below
        // is made.
        read_interpretation(false);
        return;
    }
    std::int32_t status = 0;
    program::BusyScope busy;
    OpenGL::reset_mouse_mode();
    Module_interpretation::export_interpretation_items(
        index == 1 ? Module_interpretation::kExportCsv : Module_interpretation::kExportGraphicFiles, 0, status);
}

// Shared by reading into the present model and by starting a new one. A status other than 0 ends
// it before the framing and repainting, so the view stays as it was.
void frmOpenGL::read_interpretation(bool new_model) {
    std::int32_t status = 0;
    {
        program::BusyScope busy;
        OpenGL::reset_mouse_mode();
        ProgressBar_openGL->setValue(0);
        ProgressBar_openGL->setMaximum(100);
        Module_interpretation::read_interpretation_file(*TreeView_display_list, status, &progress_bar());
    }
    if (status != 0) return;
    // A new model is framed on its features, as a model file is on its own frame:
    // the frame kept from the model before (or the opening globe's) may lie far from
    // them, and the view would show nothing. The clip planes then span it.
    if (new_model && Module_interpretation::frame_model_on_features()) OpenGL::reset_clip_planes(0);
    OGL_TreeView_List_reset_form_display();
    OpenGL::reset_view_state();
    Form_Paint();
}

// The old model is emptied before the file is chosen, so a cancelled or failed read leaves an
// empty model. The transform and the item list are reset first, and the tree is then loaded from
// the emptied list.
void frmOpenGL::menu_read_interpretation_for_new_model_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    reset_frmopenGL_display();
    Module_point_transform::init_transform(modelfiles::model_point_transform());
    OpenGL_display_list::init_graphics_list(1);
    OpenGL_treeview_list::load_model_tree_list(*TreeView_display_list, OpenGL_display_list::item_list());
    // The view is cleared before the file is asked for: it shows the emptied
    // model, as the tree does, not the one that is gone.
    if (OpenGL_view != nullptr && OpenGL_view->opengl_ready()) OpenGL_view->repaint();
    read_interpretation(true);
    // Cleared only after the read, since the reader can ask through demo_showing whether the demo
    // is on screen.
    opening_demo = false;
    OGL_TreeView_List_reset_form_display();
    if (TreeView_display_list->NodeCount() >= 1) TreeView_display_list->setSelectedNode(1);
}

// Moves the selected feature by one step: its record is unpacked into the current feature, the
// position is changed there and the graphic is rebuilt. Bars 0 and 1 are horizontal, 2 to 4
// vertical.
void frmOpenGL::nudge_interpretation(int bar, int value) {
    QScrollBar* scroll = bar < 2 ? HScroll_left_right[static_cast<std::size_t>(bar)]
                                 : VScroll_up_down[static_cast<std::size_t>(bar - 2)];
    if (program::state().busy_flag != program::kFalse || program::state().controls_filling != program::kFalse) return;
    {
        program::FillingScope filling;
        // Back at rest, so that another click the same way changes the value again; a bar left at
        // 1 would send no further signal. The filling scope marks this as a change made by the
        // program.
        scroll->setValue(0);
    }
    const std::int32_t item = current_item();
    ThreeD_Graphic_Item* it = item_at(item);
    if (it == nullptr || item <= 4 || !is_feature(*it)) return;
    try {
        std::int32_t position = 3;
        Module_interpretation::unpack_interpretation_feature(it->Type, *it, position);
        InterpretationFeature& f = Module_interpretation::current_feature();
        // A vertical bar's upper arrow (-1) moves up, north or along the strike; the
        // horizontal bars' right arrow (1) moves east or across the strike.
        const double step = (bar < 2 ? value : -value) * 0.001 * view3d::world_display().PlotScale;
        const double strike = f.Strike * kDegree;
        switch (bar) {
        case 0: f.East += step; break;
        case 1:
            // Across the strike is 90 degrees clockwise from it. With strike 0 the step goes fully
            // east; with strike 90 it goes south, as North loses the whole step.
            f.East += step * std::cos(strike);
            f.North -= step * std::sin(strike);
            break;
        case 2: f.North += step; break;
        case 3: f.Top += step; break;
        // Bar 4, along the strike: strike 0 moves north and strike 90 moves east.
        default:
            f.East += step * std::sin(strike);
            f.North += step * std::cos(strike);
            break;
        }
        update_interpretation_feature(item);
    } catch (const std::exception&) {
        // If the unpack fails, the rebuild is not reached and the feature stays where it was.
        program::state().busy_flag = program::kFalse;
    }
}
