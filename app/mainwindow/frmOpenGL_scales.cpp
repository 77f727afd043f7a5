// The main window's commands on the scales and set-up of the 3-D view: Edit >
// "&Vertical Scale", "&World Origin and Plot Scale" (shown once a model file is
// loaded), "Regenerate Frame" and Coordinate Transform > "Define"; Options >
// Panels; the "Set Axis" button of the item operations; and the events of the
// viewer-position bar and the bottom status bar (hover help, panel clicks).
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>

#include <functional>

#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/WorldDisplay.h"
#include "app/scene/ModelState.h"
#include "app/view3d/ModelMeshEditing.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewScales.h"
#include "app/view3d/ViewWorldScale.h"
#include "app/view3d/ViewerPanels.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewToolbar.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_point_transform.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"
#include "controls/treeview/VBTreeView.h"

namespace {

// Hover and click events of the status-bar panels, handed to the window.
class PanelEvents final : public QObject {
public:
    // The parent owns the filter: build_scale_commands passes the panel itself, so Qt deletes the
    // filter together with its label. Either callback may be empty, which is why each is tested
    // before the call; calling an empty std::function throws.
    PanelEvents(QObject* parent, std::function<void()> hover, std::function<void()> click)
        : QObject(parent), hover_(std::move(hover)), click_(std::move(click)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        // Without mouse tracking a widget gets MouseMove only while a button is held, so Enter is
        // what catches plain hovering. Hover events are not consumed and go on to the label.
        case QEvent::Enter:
        case QEvent::MouseMove:
            if (hover_) hover_();
            break;
        case QEvent::MouseButtonRelease:
            if (click_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                click_();
                // True ends the handling of this release, so the label does not see it. Other
                // buttons, and panels without a click callback, fall through to the base class.
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> hover_;
    std::function<void()> click_;
};

} // namespace

// Needs the Edit, Options and transform menus, the item operations frame and both sets of status
// labels to exist already, since it only adds to them. A second call would add the entries and
// event filters again.
void frmOpenGL::build_scale_commands() {
    // Edit.
    menu_edit->addSeparator();
    menu_vertical_scale = menu_edit->addAction("&Vertical Scale");
    connect(menu_vertical_scale, &QAction::triggered, this, &frmOpenGL::menu_vertical_scale_Click);
    menu_edit_scale = menu_edit->addAction("&World Origin and Plot Scale");
    menu_edit_scale->setVisible(false);
    connect(menu_edit_scale, &QAction::triggered, this, &frmOpenGL::menu_edit_scale_Click);
    menu_delete_coords = menu_edit->addAction("&Delete Coordinate Information");
    menu_delete_coords->setObjectName("menu_delete_coords");
    connect(menu_delete_coords, &QAction::triggered, this, &frmOpenGL::menu_delete_coords_Click);
    menu_regenerate_frame = menu_edit->addAction("Regenerate Frame");
    connect(menu_regenerate_frame, &QAction::triggered, this, &frmOpenGL::menu_regenerate_frame_Click);
    // Visibility is worked out afresh each time the Edit menu opens, so code that loads or closes
    // a model need not update this entry.
    connect(menu_edit, &QMenu::aboutToShow, this, [this] {
        menu_edit_scale->setVisible(!modelfiles::model_file_state().current_model_path.empty());
    });
    // File > Options > Coordinate Transform.
    menu_define_transform = menu_transform->addAction("Define");
    menu_define_transform->setObjectName("menu_define_transform");
    connect(menu_define_transform, &QAction::triggered, this, &frmOpenGL::menu_define_transform_Click);
    // This action is not created here, only placed between "Define" and "Display Frame"; it must
    // exist before this call.
    menu_transform->addAction(menu_enable_transform);
    // The item's own toggle is the Click's: the handler reads the new mark.
    connect(menu_enable_transform, &QAction::triggered, this, &frmOpenGL::menu_enable_transform_Click);
    menu_display_transform_frame = menu_transform->addAction("Display Frame");
    menu_display_transform_frame->setObjectName("menu_display_transform_frame");
    connect(menu_display_transform_frame, &QAction::triggered, this, &frmOpenGL::menu_display_transform_frame_Click);

    // Options > Panels.
    menu_panels = menu_options->addMenu("Panels");
    menu_panel_show[0] = menu_panels->addAction("Show All");
    menu_panel_show[1] = menu_panels->addAction("Show None");
    // The index is captured by value, as the loop variable is gone by the time of a click. 0
    // stands for Show All and 1 for Show None.
    for (int i = 0; i < 2; ++i)
        connect(menu_panel_show[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_panel_show_Click(i); });

    // The rotation axis of the animation, beside the item operations.
    Command_SetAxis = new QPushButton("Set Axis", Frame_item_operations);
    Command_SetAxis->setObjectName("Command_SetAxis");
    Command_SetAxis->setToolTip("Start/stop model animation");
    // The cast gives null when the frame has no layout or one of another kind. The button is then
    // still a child of the frame but gets no grid cell. Otherwise it takes row 1, columns 2 and 3.
    if (auto* grid = qobject_cast<QGridLayout*>(Frame_item_operations->layout())) grid->addWidget(Command_SetAxis, 1, 2, 1, 2);
    connect(Command_SetAxis, &QPushButton::clicked, this, &frmOpenGL::Command_SetAxis_Click);

    // The status-bar panels' hover help and the viewer panels' clicks.
    for (std::size_t i = 0; i < StatusBar_viewer_position.size(); ++i) {
        QLabel* panel = StatusBar_viewer_position[i];
        // Panels are numbered from 1 in the handlers, while the array starts at 0: the first label
        // reports panel 1.
        const int number = static_cast<int>(i) + 1;
        panel->installEventFilter(new PanelEvents(
            panel, [this, number] { status_bar_hover(true, number); },
            [this, number] { StatusBar_viewer_position_PanelClick(number); }));
    }
    for (std::size_t i = 0; i < StatusBar_openGL.size(); ++i) {
        QLabel* panel = StatusBar_openGL[i];
        const int number = static_cast<int>(i) + 1;
        // The empty click callback makes these panels hover-only.
        panel->installEventFilter(new PanelEvents(panel, [this, number] { status_bar_hover(false, number); }, {}));
    }
}

void frmOpenGL::menu_vertical_scale_Click() {
    bool taken = false;
    {
        // The inner block ends this scope before Form_Paint runs. The result is kept outside it,
        // so that the model is marked as changed only when the scale was taken.
        view3d::OpenGLView::CurrentScope scope(*OpenGL_view);
        taken = view3d::menu_vertical_scale(TreeView_display_list, [] { QApplication::beep(); });
    }
    if (taken) mainwindow::shell_state().model_changed = -1;
    setCursor(Qt::CrossCursor);
    Form_Paint();
}

void frmOpenGL::menu_edit_scale_Click() {
    bool changed = false;
    {
        view3d::OpenGLView::CurrentScope scope(*OpenGL_view);
        changed = view3d::menu_edit_scale(this, TreeView_display_list);
    }
    if (changed) mainwindow::shell_state().model_changed = -1;
    setCursor(Qt::CrossCursor);
    Form_Paint();
}

void frmOpenGL::Command_SetAxis_Click() { view3d::Command_SetAxis_Click(this); }

// Both scope objects live inside the try, so they have ended before the repaint, whether the steps
// succeed or throw.
void frmOpenGL::menu_regenerate_frame_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    bool rebuilt = false;
    try {
        const program::BusyScope busy;
        view3d::OpenGLView::CurrentScope scope(*OpenGL_view);
        // Set before the toolbar and display list steps: if one of those throws, the model is
        // still marked as changed below, because the frame was already rebuilt.
        rebuilt = OpenGL::edit_world_scale_and_mesh(this);
        if (rebuilt) {
            // The rebuilt "Frame" and "Labels" get their display lists at once.
            view3d::reset_frmopenGL_toolbar(OpenGL_view->toolbar_actions());
            OpenGL_display_list::ItemList& items = OpenGL_display_list::item_list();
            for (std::size_t i : {std::size_t{1}, std::size_t{2}}) {
                // Guards a short item list: with two entries, slot 1 is compiled and slot 2 is
                // skipped.
                if (i >= items.size()) continue;
                std::int32_t status = 0;
                OpenGL_display_list::compile_item_list(items[i], 0, nullptr, status);
            }
        }
    } catch (const std::exception&) {
        // Errors in the steps are ignored.
    }
    if (rebuilt) mainwindow::shell_state().model_changed = -1;
    Form_Paint();
}

void frmOpenGL::menu_enable_transform_Click() {
    // The Click has toggled the mark.
    PointTransform& transform = modelfiles::model_point_transform();
    view3d::view_interaction().marker_shown = false;
    // Switching on can fail: when preparing leaves the transform inactive, the mark is taken back
    // so that it agrees with active. setChecked does not emit triggered, so this handler is not
    // entered again.
    if (menu_enable_transform->isChecked()) {
        Module_point_transform::prepare_transform(transform);
        if (transform.active == 0) menu_enable_transform->setChecked(false);
    } else {
        transform.active = 0;
    }
}

// Builds the frame in three stages: ask for parent and name, turn down unsuitable places, then
// create the item and compile it. The busy scope begins only at the last stage, after the dialogs,
// and ends before the repaint.
void frmOpenGL::menu_display_transform_frame_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    if (modelfiles::model_point_transform().active == 0) return;
    try {
        OpenGL::reset_mouse_mode();
    } catch (const std::exception&) {
    }
    VBTreeView& tree = *TreeView_display_list;
    OpenGL_display_list::ItemList& items = OpenGL_display_list::item_list();
    std::string name = "Transformed Frame";
    std::int32_t owner = 0, status = -1;
    // status starts at -1, so the command ends unless the call sets it to 0 or more. A name of
    // blanks only is also refused, after the trim.
    OpenGL_treeview_list::select_parent_and_name(1, "Transformed Frame", 0, name, owner, tree, status);
    name = base::Trim(name);
    if (status < 0 || name.empty()) return;
    // owner is a tree node, while items are addressed by item index, hence the conversion. Without
    // an owner the parent is 0, and the test for a Graphic Object is passed over.
    const std::int32_t parent = owner > 0 ? OpenGL_treeview_list::item_of_node(tree, owner) : 0;
    if (parent > 0 && static_cast<std::size_t>(parent) < items.size() &&
        items[static_cast<std::size_t>(parent)].BinaryDataLength > 0) {
        platform::ui().message_box("You cannot add the transformed frame item to a Graphic Object",
                                   platform::vbOKOnly, "");
        return;
    }
    // Stays -1 when the parent has no child of this name; otherwise it becomes the index of the
    // item to rebuild.
    std::int32_t group = -1;
    const std::int32_t existing = OpenGL_treeview_list::find_child_by_name(tree, parent, name);
    if (existing > 0) {
        // An item with children is refused before its graphics are deleted, so at this return
        // nothing has been altered.
        if (OpenGL_treeview_list::item_child_count(tree, existing) > 0) {
            platform::ui().message_box(
                "You cannot add the transformed frame item as there is an existing node with children",
                platform::vbOKOnly, "");
            return;
        }
        // Rebuilt in its own slot, so it stays under the chosen parent.
        OpenGL_display_list::delete_item_graphics(items[static_cast<std::size_t>(existing)], 1);
        group = existing;
    }
    try {
        const program::BusyScope busy;
        setCursor(Qt::WaitCursor);
        Module_output_Orvelle_VRML_graphics::create_model_frame(tree, parent, group, name);
        // The tree is refilled from the items after the frame has been created; the other order
        // would show the list without it.
        OpenGL_treeview_list::load_model_tree_list(tree, items);
        if (group > 0 && static_cast<std::size_t>(group) < items.size()) {
            ThreeD_Graphic_Item& it = items[static_cast<std::size_t>(group)];
            // Compiles only an item that holds data and has no display list number yet. The range
            // test before it keeps -1 or an index past the end from being used.
            if (it.BinaryDataLength > 0 && it.glNumber < 1) {
                std::int32_t compiled = 0;
                OpenGL_display_list::compile_item_list(it, 0, nullptr, compiled);
            }
        }
    } catch (const std::exception&) {
        // Errors in the steps are ignored.
    }
    Form_Paint();
    setCursor(Qt::CrossCursor);
}

void frmOpenGL::menu_delete_coords_Click() {
    // Each axis starts at 0: x and y at their least value, z at its greatest.
    view3d::WorldDisplay& w = view3d::world_display();
    for (std::size_t a = 0; a < 2; ++a) {
        // The minimum is subtracted from origin and maximum before it is zeroed; zeroed first, it
        // would shift nothing. With origin 500, minimum 20 and maximum 120, the result is origin
        // 480, minimum 0 and maximum 100, so the extent stays 100. A second run subtracts 0 and
        // changes nothing.
        w.WorldOrigin[a] -= w.ModelMin[a];
        w.ModelMax[a] -= w.ModelMin[a];
        w.ModelMin[a] = 0.0;
    }
    // The same shift with the maximum as reference: origin 50, minimum -40 and maximum 10 become
    // 40, -50 and 0.
    w.WorldOrigin[2] -= w.ModelMax[2];
    w.ModelMin[2] -= w.ModelMax[2];
    w.ModelMax[2] = 0.0;
}

void frmOpenGL::menu_define_transform_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    PointTransform& transform = modelfiles::model_point_transform();
    // False leaves the menu mark, the changed flag and the picture as they were.
    if (!OpenGL::edit_point_transform(transform, this)) return;
    // Copies the edited state into the mark. As setChecked does not emit triggered,
    // menu_enable_transform_Click does not run and cannot alter the transform just defined.
    menu_enable_transform->setChecked(transform.active != 0);
    mainwindow::shell_state().model_changed = -1;
    Form_Paint();
}

void frmOpenGL::menu_panel_show_Click(int index) {
    if (program::state().busy_flag != program::kFalse) return;
    const bool shown = index == 0;
    Toolbar_openGL->setVisible(shown);
    show_display_list_panel(shown);
    // The bar is looked up by object name, because the member of the same name holds its labels,
    // not the bar. If it is not found, the other panels are still switched.
    if (auto* bar = findChild<QToolBar*>("StatusBar_viewer_position")) bar->setVisible(shown);
    statusBar()->setVisible(shown);
    mainwindow::shell_state().panels_shown = shown ? -1 : 0;
    view3d::view_interaction().top_panel_height = 0.0f;  // the view is a widget of its own
    // Resizing comes before painting, so that the picture is drawn for the space the panels have
    // left or taken.
    Form_Resize();
    Form_Paint();
}

// panel counts from 1, as handed over by the event filter. The six label texts are copied first,
// so the label array must hold at least six entries. A repaint follows only when the click reports
// true.
void frmOpenGL::StatusBar_viewer_position_PanelClick(int panel) {
    std::array<std::string, 6> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = StatusBar_viewer_position[i]->text().toStdString();
    if (view3d::viewer_panel_click(panel, texts, this)) Form_Paint();
}

void frmOpenGL::status_bar_hover(bool viewer, int panel) {
    if (panel < 1) return;
    // Turns the 1-based number into a table index; panel 1 reads entry 0. A panel beyond the end
    // of its key table gets an empty text, which clears the help panel.
    const auto i = static_cast<std::size_t>(panel - 1);
    const char* key = viewer ? (i < view3d::kViewerPanelKeys.size() ? view3d::kViewerPanelKeys[i] : "")
                             : (i < view3d::kToolPanelKeys.size() ? view3d::kToolPanelKeys[i] : "");
    std::string& kept = view3d::view_interaction().status_text[3];
    // Hover events repeat with mouse movement, so an unchanged text is not set again. The label is
    // compared as well as the kept copy, since its text may have been replaced elsewhere; then it
    // has to be written anew.
    if (kept == key && StatusBar_openGL[3]->text() == key) return;
    kept = key;
    StatusBar_openGL[3]->setText(QString::fromUtf8(key));
}
