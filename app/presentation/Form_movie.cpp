/*
 * Edits a movie as a list of timed events and starts its playback or recording. Slot 0 of the
 * shared event vector is a working copy: opening an event copies it there, the field handlers and
 * validate_movie_event change it there, and an event that passes goes back to the slot named by
 * current_event_index. The movie's own events fill slots 1 to movie_event_count. Copy and Paste
 * use slot 0 as their clipboard too. initial_view_mode turns the same panel to the starting view,
 * loading keeps programmatic fills from acting as edits, and load_movie_defintions redraws the
 * grid after a change to the list.
 */
#include "app/presentation/Form_movie.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/presentation/Module_movie.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/AnimationLoop.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

using Module_movie::MovieEvent;

// Degrees in one radian. The quaternion helpers work in radians and the fields in degrees, so an
// angle is multiplied by this for display and divided by it on entry: 1.5708 radians shows as
// 90.00.
constexpr double kDegrees = 57.29577951;
// Row 0 is the header, which leaves 64 numbered rows at the start. load_movie_defintions adds rows
// for a longer list and does not take them away again.
constexpr int kGridRows = 65;
constexpr int kGridColumns = 5;
// Index of the last column. size_grid_columns also uses it as the number of columns to its left,
// so the description has to stay last.
constexpr int kDescriptionColumn = 4;
// The editing panel's grid: the event fields fill rows 0 to 2 of columns 0 to
// 3, the event list, Cancel and Done column 4; the viewpoint panel lies below
// them in row 3 across all five columns.
constexpr int kEventFieldRows = 3;
constexpr int kEventFieldColumns = 4;
constexpr int kViewpointRow = 3;
constexpr int kPanelColumns = 5;
constexpr int kViewAsXyz = 0;
constexpr int kViewAsAngles = 1;
constexpr int kViewAsQuaternion = 2;
// A tree node's key is this prefix followed by the item's index, for example Item_12. build_tree
// writes it, item_of_node takes it apart and display_current_event looks a node up by it, so the
// three must agree.
constexpr const char* kItemKeyPrefix = "Item_";
// The item tree of the Modify Graphic Item panel, left of the action options:
// 3000 x 2400 twips (200 x 160 pixels at 96 dpi) at the least.
constexpr double kItemTreeWidthTwips = 3000.0;
constexpr double kItemTreeHeightTwips = 2400.0;

// Adding 0.5 before the cut rounds a positive size to the nearest pixel: at 15 twips a pixel, 3000
// twips gives 200.5 and so 200.
int pixels_x(double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_x() + 0.5); }
int pixels_y(double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_y() + 0.5); }

void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

std::vector<MovieEvent>& events() { return Module_movie::state().movie_events; }
// Slot 0, the working copy. The vector must already hold at least one element here, since the
// index is not checked. The reference ends its life when the vector grows, so do not keep one
// across a call of event_at that may resize.
MovieEvent& buffer() { return events()[0]; }
// The number of events in use. The vector can be longer than this plus one, because clearing and
// deleting lower the count without shrinking it; loops over events therefore run from 1 to this
// count and not to the vector's size.
std::int32_t event_count() { return Module_movie::state().movie_event_count; }

// Event k, the list grown to hold it.
MovieEvent& event_at(std::int32_t k) {
    // Growing may move the elements, so references to events taken before such a call are no
    // longer valid. For k = 5 and a vector of 5 elements it grows to 6, slots 0 to 5.
    if (static_cast<std::size_t>(k) >= events().size()) events().resize(static_cast<std::size_t>(k) + 1);
    return events()[static_cast<std::size_t>(k)];
}

// Drops the status of the copy. Callers check the range of their indices first;
// Command_edit_event_Click, which needs to know whether the copy worked, calls copy_movie_event
// itself.
void copy_event(std::int32_t from, std::int32_t to) {
    std::int32_t status = 0;
    Module_movie::copy_movie_event(from, to, status);
}

// Turns a stored float parameter into a list index from 0 to last, cutting off the fraction: with
// last = 2, -1 gives 0, 1.9 gives 1 and 7 gives 2. The limits are tested as floats before the
// cast, so a huge value does not overflow the int.
int clamp_index(float value, int last) {
    if (value < 0.0f) return 0;
    if (value > static_cast<float>(last)) return last;
    return static_cast<int>(value);
}

QLineEdit* text_box(QWidget* parent, const char* name, const char* tip = nullptr) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (tip != nullptr) box->setToolTip(tip);
    return box;
}

QPushButton* button(QWidget* parent, const char* caption, const char* tip = nullptr) {
    auto* b = new QPushButton(caption, parent);
    if (tip != nullptr) b->setToolTip(tip);
    return b;
}

QComboBox* list(QWidget* parent, const char* name, const QStringList& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->addItems(items);
    return combo;
}

// One of the event panel's frames, named `name`, laid out on a grid with
// `heading` across its first `span` columns (wrapped to the frame's width when
// `wrap`).
QGridLayout* headed_frame(QWidget* parent, QFrame*& frame, const char* name, const QString& heading, int span,
                          bool wrap = false) {
    // The frame goes to the caller through the reference. Its grid is made with the frame as
    // parent, so it becomes the frame's layout and is destroyed with it. Row 0 belongs to the
    // heading, so callers place their fields from row 1 or to the right of the span.
    frame = new QFrame(parent);
    frame->setObjectName(name);
    auto* grid = new QGridLayout(frame);
    auto* label = new QLabel(heading, frame);
    label->setWordWrap(wrap);
    grid->addWidget(label, 0, 0, 1, span);
    return grid;
}

// A headed frame with a column of `count` buttons (captions and tips in turn)
// under its heading, into `buttons`.
QGridLayout* command_frame(QWidget* parent, QFrame*& frame, const char* name, const QString& heading,
                           const char* const* captions, const char* const* tips, int count, QPushButton** buttons) {
    // The heading spans four columns, which leaves room beside the buttons for fields in columns 1
    // to 3. The array behind buttons must have room for count pointers, as they are written
    // without a check.
    QGridLayout* grid = headed_frame(parent, frame, name, heading, 4);
    for (int i = 0; i < count; ++i) {
        buttons[i] = button(frame, captions[i], tips[i]);
        grid->addWidget(buttons[i], 1 + i, 0);
    }
    return grid;
}

// `field` at (row, column + 1) of `grid`, captioned by a label at (row, column).
void labelled(QGridLayout* grid, const QString& caption, QWidget* field, int row, int column) {
    // The label takes the field's parent, so it is shown and hidden with the frame the field
    // stands in. The field must therefore have its parent before this call.
    grid->addWidget(new QLabel(caption, field->parentWidget()), row, column);
    grid->addWidget(field, row, column + 1);
}

// A "View As" list (XYZ, angles or quaternion) captioned at (row, column) of
// `grid`, and below it four rows of a label (captioned by the list's choice)
// and a box named `box_name`.
QComboBox* view_as_boxes(QFrame* frame, QGridLayout* grid, int row, int column, const char* list_name,
                         const char* box_name, QLabel** labels, std::array<QLineEdit*, 4>& boxes) {
    QComboBox* combo = list(frame, list_name, {"XYZ", "Azim, Incl", "Quaternion"});
    labelled(grid, "View As", combo, row, column);
    // The labels are made without text because their captions depend on the chosen form;
    // fill_quaternion_fields sets them. With row 0 the list is in row 0 and the four boxes are in
    // rows 1 to 4.
    for (int i = 0; i < 4; ++i) {
        labels[i] = new QLabel(frame);
        boxes[static_cast<std::size_t>(i)] = text_box(frame, box_name);
        grid->addWidget(labels[i], row + 1 + i, column);
        grid->addWidget(boxes[static_cast<std::size_t>(i)], row + 1 + i, column + 1);
    }
    return combo;
}

std::string trim_blanks(const std::string& text) {
    // Strips blanks and tabs at both ends. For two blanks, "ab" and one blank, first is 2, the
    // last other character is at 3, and substr(2, 2) gives "ab". A text of blanks alone returns
    // early, so the second search cannot fail.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool numeric(const QLineEdit* box) { return base::IsNumeric(s(box->text())); }
double value(const QLineEdit* box) { return base::Val(s(box->text())); }

} // namespace

Form_movie::Form_movie(QWidget* parent) : QMainWindow(parent) {
    setObjectName("Form_movie");
    // Closing hides the window and keeps the object, so its controls and state outlast a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The controls must exist before anything below: the caption, the grid, the tree and the lists
    // are filled through the pointers set here.
    build_controls();
    Module_movie::install_movie_hooks();

    // Opening.
    Module_movie::State& st = Module_movie::state();
    setWindowTitle("Movie Maker");
    set_caption_from_file();
    // With no events yet, the movie starts from what the model window shows now. A list that is
    // already in memory keeps the starting view that came with it.
    if (event_count() <= 0) st.movie_initial_view = view3d::current_view();
    if (st.movie_frame_rate <= 0) st.movie_frame_rate = Module_movie::kDefaultFrameRate;
    Text_FramesPerSecond->setText(q(base::Format_integer(st.movie_frame_rate, "0")));
    load_movie_defintions();
    build_tree();
    // The two View As lists would reload the viewpoint fields at each change of index; the flag
    // holds that back while the lists get their starting choices.
    loading = true;
    Combo_display_viewpoint->setCurrentIndex(kViewAsAngles);
    Combo_display_rotation->setCurrentIndex(kViewAsAngles);
    Combo_offset_method->setCurrentIndex(0);
    // Starts with no clipping plane chosen. validate_movie_event refuses a clipping event for as
    // long as the index is below 0.
    Combo_clipping_type->setCurrentIndex(-1);
    loading = false;
}

Form_movie::~Form_movie() = default;

// ---- the window ------------------------------------------------------------------------

void Form_movie::build_controls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* outer = new QVBoxLayout(central);

    Grid_movie = new QTableWidget(kGridRows, kGridColumns, central);
    Grid_movie->setObjectName("Grid_movie");
    Grid_movie->verticalHeader()->hide();
    Grid_movie->horizontalHeader()->hide();
    Grid_movie->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_movie->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_movie->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_movie->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid_movie->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(Grid_movie);
    // Watching the viewport, and not the table itself, also catches a scroll bar that appears or
    // goes, since that changes the width left for the columns.
    Grid_movie->viewport()->installEventFilter(this);
    connect(Grid_movie, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { Grid_movie_DblClick(row); });
    connect(Grid_movie, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click selects the row under the pointer first, so the menu acts on what was
        // clicked. Below the last row rowAt gives -1, and the current row is kept.
        const int row = Grid_movie->rowAt(at.y());
        if (row >= 0) Grid_movie->selectRow(row);
        Grid_movie_RightClick(Grid_movie->currentRow());
    });

    // The editing panel, laid over the grid while an event is edited.
    Frame_event = new QFrame(central);
    Frame_event->setObjectName("Frame_event");
    Frame_event->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QGridLayout(Frame_event);
    Text_description = text_box(Frame_event, "Text_description", "Descriptive name for this event");
    Combo_event = list(Frame_event, "Combo_event",
                       {"Pause", "Rotate", "Translate", "Modify Graphic Item", "Clipping Plane"});
    Text_start_time = text_box(Frame_event, "Text_start_time", "The time at which this event will start");
    Text_duration = text_box(Frame_event, "Text_duration", "The length of time for this event");
    Combo_movie_event = list(Frame_event, "Combo_movie_event", {});
    Command_cancel_event = button(Frame_event, "Cancel");
    Command_done_event = button(Frame_event, "Done");
    panel->addWidget(new QLabel("Description", Frame_event), 0, 0);
    panel->addWidget(Text_description, 0, 1, 1, 3);
    panel->addWidget(Combo_movie_event, 0, 4);
    labelled(panel, "Event", Combo_event, 1, 0);
    labelled(panel, "Start Time (s)", Text_start_time, 1, 2);
    labelled(panel, "Duration (s)", Text_duration, 2, 2);
    panel->addWidget(Command_cancel_event, 1, 4);
    panel->addWidget(Command_done_event, 2, 4);

    // Viewpoint (Translate and the initial view).
    const char* vp_captions[] = {"Use Model Viewpoint", "Use Event Viewpoint", "Read Viewpoint", "Display Viewpoint"};
    const char* vp_tips[] = {
        "Define the final viewpoint for this event using the current 3d model viewpoint",
        "Define the final viewpoint for this event using the viewpoint defined in another event",
        "Read the final viewpoint from a previously saved viewpoint file",
        "Show the 3d model from the currently defined viewpoint"};
    // Fills indices 0 to 3 of Command_define_viewpoint. Index 4 is the Display Initial Viewpoint
    // button under the grid, made further down, and the index is what the shared handler switches
    // on.
    QGridLayout* vp = command_frame(Frame_event, Frame_viewpoint, "Frame_viewpoint",
                                    "Define the viewpoint for the model at the end of this event", vp_captions, vp_tips,
                                    4, Command_define_viewpoint.data());
    // Index 1 belongs to the viewpoint frame and index 0 to the rotation frame. Both buttons do
    // the same thing, as the handler ignores the index.
    Command_restore_view[1] = button(Frame_viewpoint, "Restore Model View",
                                     "Use this buton to restore the 3d model viewpoint to what it was before theviewpoint "
                                     "was displayed");
    vp->addWidget(Command_restore_view[1], 5, 0);
    Text_ScaleFactor = text_box(Frame_viewpoint, "Text_ScaleFactor");
    labelled(vp, "Scale Factor", Text_ScaleFactor, 1, 1);
    const char* offsets[] = {"Offset X", "Offset Y", "Offset Z"};
    for (int i = 0; i < 3; ++i) {
        Text_ViewerX[static_cast<std::size_t>(i)] = text_box(Frame_viewpoint, "Text_ViewerX");
        labelled(vp, offsets[i], Text_ViewerX[static_cast<std::size_t>(i)], 2 + i, 1);
    }
    Combo_display_viewpoint = view_as_boxes(Frame_viewpoint, vp, 0, 4, "Combo_display_viewpoint", "Text_ViewQuat",
                                            Label_quat.data(), Text_ViewQuat);
    panel->addWidget(Frame_viewpoint, kViewpointRow, 0, 1, kPanelColumns);

    // Rotation (Rotate).
    const char* rot_captions[] = {"Use Model Rotation", "Use Event Rotation", "Display Rotation"};
    const char* rot_tips[] = {
        "Define the rotation to use in this event to be the same as the current rotation in the 3d model window",
        "Define the rotation for this event using the rotation defined in another event",
        "Show the 3d model animated using the current rotation"};
    QGridLayout* rot = command_frame(Frame_event, Frame_rotation, "Frame_rotation",
                                     "Define the rotation vector using the values below. The rotation value is decimal "
                                     "degrees per second",
                                     rot_captions, rot_tips, 3, Command_define_rotation.data());
    Command_restore_view[0] = button(Frame_rotation, "Restore Model View",
                                     "Use this buton to restore the 3d model viewpoint to what it was before the rotation "
                                     "was displayed");
    rot->addWidget(Command_restore_view[0], 4, 0);
    // Label_quat holds two sets of four: 0 to 3 for the viewpoint frame and 4 to 7 here.
    // load_current_viewpoint passes the same offsets, 0 and 4, when it fills them.
    Combo_display_rotation = view_as_boxes(Frame_rotation, rot, 1, 1, "Combo_display_rotation", "Text_RotQuat",
                                           Label_quat.data() + 4, Text_RotQuat);
    panel->addWidget(Frame_rotation, 4, 0, 1, 5);

    // Graphic item (Modify Graphic Item).
    QGridLayout* it = headed_frame(Frame_event, Frame_item, "Frame_item",
                                   "Select the Graphic Item to modify in the tree list on the left and specify the "
                                   "action to apply using the options below.",
                                   3);
    Tree_movie_display_list = new VBTreeView(Frame_item);
    Tree_movie_display_list->setObjectName("Tree_movie_display_list");
    // The tree control has no size hint of its own: without a least size and
    // the panel's spare width its column would shrink to nothing.
    Tree_movie_display_list->setMinimumSize(pixels_x(kItemTreeWidthTwips), pixels_y(kItemTreeHeightTwips));
    it->addWidget(Tree_movie_display_list, 1, 0, 5, 1);
    it->setColumnStretch(0, 1);
    Option_modify_item[0] = new QRadioButton("Toggle Visibility", Frame_item);
    Option_modify_item[0]->setToolTip("Use this option to toggle the graphic item's visibility");
    Option_modify_item[1] = new QRadioButton("Translate Item", Frame_item);
    Option_modify_item[1]->setToolTip(
        "Use this option to shift the vertical position of the selected graphic item by the specified distance");
    it->addWidget(Option_modify_item[0], 1, 1);
    it->addWidget(Option_modify_item[1], 2, 1);
    Combo_offset_method = list(Frame_item, "Combo_offset_method", {"Linear", "Power", "Reciprocal Power"});
    Combo_offset_method->setToolTip("Use this list to specify how the vertical offset will be applied over time");
    labelled(it, "Method", Combo_offset_method, 3, 1);
    Text_offset = text_box(Frame_item, "Text_offset",
                           "Use this value to specify the distance that the selected graphic item will be shifted during "
                           "this event");
    labelled(it, "Distance", Text_offset, 4, 1);
    Check_turn_item_off = new QCheckBox("Turn item off at end", Frame_item);
    Check_turn_item_off->setToolTip("Check this box to turn the specified item off at the end of the event");
    it->addWidget(Check_turn_item_off, 5, 1, 1, 2);
    panel->addWidget(Frame_item, 5, 0, 1, 5);

    // Clip plane (Clipping Plane).
    QGridLayout* cl = headed_frame(Frame_event, Frame_clipping, "Frame_clipping",
                                   "Define the total change in the specified clipping plane in the Distance value "
                                   "below. Multiple concurrent clip events can be used. Reset the clipping plane by "
                                   "setting the distance to be -99999",
                                   4, true);
    // The order of these entries is the plane number stored in Param[4] and compared with the
    // plane constants of Module_movie, so entries cannot be reordered alone. The same holds for
    // Combo_event and the event's Mode.
    Combo_clipping_type =
        list(Frame_clipping, "Combo_clipping_type", {"Left", "Right", "Front", "Back", "Top", "Bottom", "Near", "Far"});
    labelled(cl, "Clip Plane", Combo_clipping_type, 1, 0);
    Text_clip_offset = text_box(Frame_clipping, "Text_clip_offset");
    labelled(cl, "Distance", Text_clip_offset, 2, 0);
    Text_clip_slice = text_box(Frame_clipping, "Text_clip_slice",
                               "Specify a positive value to display a slice of the specified thickness for the specified "
                               "clipping plane");
    labelled(cl, "Slice Width", Text_clip_slice, 3, 0);
    Check_reset_clipping = new QCheckBox("Reset Clip plane at end", Frame_clipping);
    Check_reset_clipping->setToolTip("Check this box to disable the clipping plane at the end of the event");
    cl->addWidget(Check_reset_clipping, 4, 0, 1, 2);
    const char* limits[] = {"Minimum", "Maximum", "Range"};
    // Addresses of the three members, so that one loop can create the boxes and store the
    // pointers. They are read-only because they just show the range that goes with the chosen
    // plane.
    QLineEdit** limit_boxes[] = {&Text_clip_min, &Text_clip_max, &Text_clip_range};
    for (int i = 0; i < 3; ++i) {
        *limit_boxes[i] = text_box(Frame_clipping, limits[i]);
        (*limit_boxes[i])->setReadOnly(true);
        labelled(cl, limits[i], *limit_boxes[i], 1 + i, 2);
    }
    panel->addWidget(Frame_clipping, 6, 0, 1, 5);
    // The fields keep their height; the space left stays below the mode's part.
    panel->setRowStretch(7, 1);
    Frame_event->hide();
    outer->addWidget(Frame_event);

    // The buttons under the grid.
    auto* row = new QHBoxLayout;
    Command_Play_Movie[0] = button(central, "Play Movie");
    Command_Play_Movie[1] = button(central, "Record Movie");
    Command_define_viewpoint[4] =
        button(central, "Display Initial Viewpoint", "Show the 3d model from the currently defined viewpoint");
    Command_edit_event = button(central, "Edit event");
    Text_FramesPerSecond = text_box(central, "Text_FramesPerSecond");
    Text_FramesPerSecond->setText("30");
    Text_FramesPerSecond->setMaximumWidth(60);
    Command_Done = button(central, "Done");
    for (QWidget* w : {static_cast<QWidget*>(Command_Play_Movie[0]), static_cast<QWidget*>(Command_Play_Movie[1]),
                       static_cast<QWidget*>(Command_define_viewpoint[4]), static_cast<QWidget*>(Command_edit_event)})
        row->addWidget(w);
    row->addWidget(new QLabel("Frames/sec", central));
    row->addWidget(Text_FramesPerSecond);
    row->addStretch();
    row->addWidget(Command_Done);
    outer->addLayout(row);

    // Menus.
    menu_file = menuBar()->addMenu("File");
    Menu_file_open = menu_file->addAction("Open");
    menu_file_save = menu_file->addAction("Save");
    menu_file->addSeparator();
    menu_exit = menu_file->addAction("Exit");
    menu_edit = menuBar()->addMenu("Edit");
    menu_initial_viewpoint = menu_edit->addAction("Initial Viewpoint");
    menu_clear_list = menu_edit->addAction("Clear Event List");
    menu_sort_list = menu_edit->addAction("Sort Event List");
    menu_remove_overlaps = menu_edit->addAction("Remove Overlapping Events");
    mnuPopup = new QMenu(this);
    const char* popup[] = {"Edit", "Delete", "Copy", "Paste", "Insert"};
    for (int i = 0; i < 5; ++i) {
        mnuEdit[static_cast<std::size_t>(i)] = mnuPopup->addAction(popup[i]);
        connect(mnuEdit[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { mnuEdit_Click(i); });
    }

    // Signals.
    connect(Menu_file_open, &QAction::triggered, this, &Form_movie::Menu_file_open_Click);
    connect(menu_file_save, &QAction::triggered, this, &Form_movie::menu_file_save_Click);
    connect(menu_exit, &QAction::triggered, this, &Form_movie::menu_exit_Click);
    connect(menu_initial_viewpoint, &QAction::triggered, this, &Form_movie::menu_initial_viewpoint_Click);
    connect(menu_clear_list, &QAction::triggered, this, &Form_movie::menu_clear_list_Click);
    connect(menu_sort_list, &QAction::triggered, this, &Form_movie::menu_sort_list_Click);
    connect(menu_remove_overlaps, &QAction::triggered, this, &Form_movie::menu_remove_overlaps_Click);
    for (int i = 0; i < 2; ++i) {
        connect(Command_Play_Movie[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_Play_Movie_Click(i); });
        connect(Command_restore_view[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_restore_view_Click(i); });
    }
    for (int i = 0; i < 5; ++i)
        connect(Command_define_viewpoint[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_define_viewpoint_Click(i); });
    for (int i = 0; i < 3; ++i)
        connect(Command_define_rotation[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
                [this, i] { Command_define_rotation_Click(i); });
    connect(Command_edit_event, &QPushButton::clicked, this, &Form_movie::Command_edit_event_Click);
    connect(Command_Done, &QPushButton::clicked, this, &Form_movie::Command_Done_Click);
    connect(Command_done_event, &QPushButton::clicked, this, &Form_movie::Command_done_event_Click);
    connect(Command_cancel_event, &QPushButton::clicked, this, &Form_movie::Command_cancel_event_Click);
    // Both signals run the handler, so a user's change of mode runs it twice. That does no harm,
    // because it just hides the four frames and shows one again.
    connect(Combo_event, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo_event_Click(); });
    connect(Combo_event, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) { Combo_event_Click(); });
    connect(Combo_clipping_type, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { Combo_clipping_type_Click(); });
    // Uses activated alone, which a user's choice sends and setCurrentIndex does not.
    // display_current_event can refill this list without storing an event or switching to another.
    connect(Combo_movie_event, qOverload<int>(&QComboBox::activated), this, [this](int) { Combo_movie_event_Click(); });
    connect(Combo_display_viewpoint, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        if (!loading) load_current_viewpoint();
    });
    connect(Combo_display_rotation, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int) {
        if (!loading) load_current_viewpoint();
    });
    // textEdited comes from typing and not from setText. The rounded numbers that
    // load_current_viewpoint puts in the boxes are therefore not written back over the full values
    // in slot 0.
    connect(Text_ScaleFactor, &QLineEdit::textEdited, this, [this] { Text_ScaleFactor_Change(); });
    for (int i = 0; i < 3; ++i)
        connect(Text_ViewerX[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this,
                [this, i] { Text_ViewerX_Change(i); });
    for (int i = 0; i < 4; ++i) {
        connect(Text_ViewQuat[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this,
                [this, i] { Text_ViewQuat_Change(i); });
        connect(Text_RotQuat[static_cast<std::size_t>(i)], &QLineEdit::textEdited, this,
                [this, i] { Text_RotQuat_Change(i); });
    }
    resize(760, 560);
}

void Form_movie::build_tree() {
    VBTreeView& tree = *Tree_movie_display_list;
    tree.Clear();
    const auto& items = OpenGL_display_list::item_list();
    // Every item in use gets a node under its parent's, whatever the order of their
    // indices: a parent is placed before its children.
    std::vector<std::int32_t> node_of(items.size(), 0);
    std::vector<bool> visiting(items.size(), false);
    std::function<std::int32_t(std::int32_t)> place = [&](std::int32_t i) -> std::int32_t {
        const std::size_t at = static_cast<std::size_t>(i);
        if (node_of[at] != 0) return node_of[at];
        if (visiting[at]) return 0;
        visiting[at] = true;
        // The parent is used when its index lies in the list and it is in use itself; otherwise
        // parent_node stays 0. Index 0 does not count as a parent, in line with the loops below,
        // which start at 1.
        const std::int32_t parent = items[at].ChildOf;
        std::int32_t parent_node = 0;
        if (parent >= 1 && static_cast<std::size_t>(parent) < items.size() && items[static_cast<std::size_t>(parent)].ChildOf >= 0)
            parent_node = place(parent);
        node_of[at] = tree.AddNode(parent_node, VBTreeView::rLast, q(kItemKeyPrefix + std::to_string(i)),
                                   q(trimmed_item_name(items[at])));
        return node_of[at];
    };
    for (std::size_t i = 1; i < items.size(); ++i)
        if (items[i].ChildOf >= 0) place(static_cast<std::int32_t>(i));
    for (std::size_t i = 1; i < items.size(); ++i)
        if (node_of[i] > 0) tree.EnsureVisible(node_of[i]);
    // Comes last, after the pass over the placed nodes, so that the tree ends up with its first
    // node in view.
    if (tree.NodeCount() > 0) tree.EnsureVisible(1);
}

// Gives the item index behind a tree node, or -1 for no node, a key without the prefix or a key
// whose rest is no number. Item_12 loses its first five characters and gives 12.
// validate_movie_event treats a negative answer as nothing selected.
std::int32_t Form_movie::item_of_node(std::int32_t node) const {
    if (node <= 0) return -1;
    const QString key = Tree_movie_display_list->GetNodeKey(node);
    if (!key.startsWith(kItemKeyPrefix)) return -1;
    bool ok = false;
    const int index = key.mid(static_cast<int>(std::string(kItemKeyPrefix).size())).toInt(&ok);
    return ok ? index : -1;
}

void Form_movie::set_caption_from_file() {
    const std::string& file = Module_movie::state().movie_file_name;
    // Without a file name the caption stays as it was, so a new movie keeps the plain title set in
    // the constructor.
    if (!file.empty()) setWindowTitle(q("Movie : " + Module_QORVBUtils::file_name_of_path(file)));
}

void Form_movie::refresh_main() {
    // The hook is set by the owner of the window and may be empty; calling an empty std::function
    // would throw.
    if (refresh_main_view) refresh_main_view();
}

// While the panel is open the File and Edit menus are disabled, so the list cannot be reloaded,
// cleared or sorted while current_event_index still points into it. The menu actions are switched
// as well, since they are the entries in the menu bar.
void Form_movie::show_panel(bool shown) {
    Frame_event->setVisible(shown);
    Grid_movie->setVisible(!shown);
    menu_file->setEnabled(!shown);
    menu_edit->setEnabled(!shown);
    menu_file->menuAction()->setEnabled(!shown);
    menu_edit->menuAction()->setEnabled(!shown);
}

void Form_movie::closeEvent(QCloseEvent* event) {
    // Clears the shared playing flag before the window goes. The Done button and the Exit entry
    // call close(), so they come through here too.
    view3d::animation_capture().movie_playing = false;
    QMainWindow::closeEvent(event);
}

bool Form_movie::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid_movie->viewport() && event->type() == QEvent::Resize) size_grid_columns();
    return QMainWindow::eventFilter(watched, event);
}

void Form_movie::size_grid_columns() {
    // The description takes half the grid's width; the four number columns
    // share what the rest of its viewport leaves.
    const int half = Grid_movie->width() / 2;
    const int rest = std::max(Grid_movie->viewport()->width() - half, 0);
    // The division cuts off the fraction, and column 0 takes what is left over so that the widths
    // add up. With a grid 700 wide and a viewport of 680, half is 350, rest 330 and each 82;
    // column 0 gets 330 - 246 = 84.
    const int each = rest / kDescriptionColumn;
    Grid_movie->setColumnWidth(0, rest - (kDescriptionColumn - 1) * each);
    for (int column = 1; column < kDescriptionColumn; ++column) Grid_movie->setColumnWidth(column, each);
    Grid_movie->setColumnWidth(kDescriptionColumn, half);
}

void Form_movie::place_viewpoint_panel(bool over_event_fields) {
    auto* panel = static_cast<QGridLayout*>(Frame_event->layout());
    // The frame has to leave the layout before the loop. When it lies over the field rows,
    // itemAtPosition could return it for those cells, and it would then be switched along with the
    // fields.
    panel->removeWidget(Frame_viewpoint);
    // Covers columns 0 to 3 and so leaves column 4, with the event list, Cancel and Done, as it
    // is. A widget that spans several columns is met once per column, which just repeats the same
    // call.
    for (int row = 0; row < kEventFieldRows; ++row)
        for (int column = 0; column < kEventFieldColumns; ++column)
            if (QLayoutItem* item = panel->itemAtPosition(row, column); item != nullptr && item->widget() != nullptr)
                item->widget()->setVisible(!over_event_fields);
    // The initial view has no event fields: its viewpoint panel takes their
    // place at the top, beside Cancel and Done, and reaches down into its own
    // row, which takes the height the fields' rows would otherwise share.
    if (over_event_fields)
        panel->addWidget(Frame_viewpoint, 0, 0, kViewpointRow + 1, kEventFieldColumns, Qt::AlignTop);
    else
        panel->addWidget(Frame_viewpoint, kViewpointRow, 0, 1, kPanelColumns);
    panel->setRowStretch(kViewpointRow, over_event_fields ? 1 : 0);
}

void Form_movie::changeEvent(QEvent* event) {
    // ActivationChange arrives on gaining and on losing the focus; the isActiveWindow test keeps
    // the hook to the first case.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && clear_main_window_flags)
        clear_main_window_flags();
    QMainWindow::changeEvent(event);
}

// ---- the grid ---------------------------------------------------------------------------

void Form_movie::load_movie_defintions() {
    const std::int32_t n = event_count();
    // Needs the header, n events and one blank row, in which a new event is begun: 64 events take
    // 66 rows.
    if (Grid_movie->rowCount() < n + 2) Grid_movie->setRowCount(n + 2);
    // Has to run before the cells are written, because the start and end columns show the times it
    // leaves in the events.
    Module_movie::update_movie_event_times();
    Grid_movie->clearContents();
    const char* header[] = {"Event", "Start", "End", "Duration", "Description"};
    // clearContents removes the header texts as well, since the header is an ordinary row here, so
    // they are set again at each refill.
    for (int c = 0; c < kGridColumns; ++c) Grid_movie->setItem(0, c, new QTableWidgetItem(header[c]));
    for (int r = 1; r < Grid_movie->rowCount(); ++r) {
        Grid_movie->setItem(r, 0, new QTableWidgetItem(q(base::Format_integer(r, "0"))));
        // Rows past the last event keep just their number. The second test guards the index for
        // the case that the count is ahead of the vector.
        if (r > n || static_cast<std::size_t>(r) >= events().size()) continue;
        const MovieEvent& e = events()[static_cast<std::size_t>(r)];
        Grid_movie->setItem(r, 1, new QTableWidgetItem(q(base::Format(e.StartTime, "0.0"))));
        Grid_movie->setItem(r, 2, new QTableWidgetItem(q(base::Format(e.EndTime, "0.0"))));
        Grid_movie->setItem(r, 3, new QTableWidgetItem(q(base::Format(e.Duration, "0.0"))));
        // One cell per text: a tab or a line break in a description stays in its cell.
        Grid_movie->setItem(r, 4, new QTableWidgetItem(q(trim_blanks(e.Description))));
    }
    Grid_movie->setCurrentCell(1, 0);
}

// Opens an event in the panel. Row n + 1, the first blank one, begins a new event from a copy of
// the last, starting where that ends: after an event from 5 to 15 the new one starts at 15. With
// an empty list slot 0 is taken as it stands. The header and rows further down are ignored.
void Form_movie::Grid_movie_DblClick(int row) {
    const std::int32_t n = event_count();
    if (row < 1 || row > n + 1) return;
    if (row == n + 1) {
        if (n > 0) {
            copy_event(n, 0);
            buffer().StartTime = events()[static_cast<std::size_t>(n)].EndTime;
        }
    } else {
        copy_event(row, 0);
    }
    current_event_index = row;
    initial_view_mode = false;
    display_current_event();
    show_panel(true);
}

void Form_movie::Grid_movie_RightClick(int row) {
    if (row < 1 || row > event_count() + 1) return;
    // The menu opens without waiting for the choice, so the row is kept here for mnuEdit_Click to
    // read later. Row n + 1 is allowed because Paste and Insert can add at the end.
    current_event_index = row;
    mnuPopup->popup(QCursor::pos());
}

void Form_movie::Command_edit_event_Click() {
    int row = Grid_movie->currentRow();
    // Unlike a double click, this button does not begin a new event on the blank row: a row
    // outside 1 to n falls back to row 1.
    if (row < 1 || row > event_count()) {
        row = 1;
        Grid_movie->setCurrentCell(1, 0);
    }
    std::int32_t status = 0;
    Module_movie::copy_movie_event(row, 0, status);
    // A copy that failed leaves the grid in view, and current_event_index keeps its old value.
    if (status != 0) return;
    current_event_index = row;
    initial_view_mode = false;
    display_current_event();
    show_panel(true);
}

// ---- the panel --------------------------------------------------------------------------

void Form_movie::display_current_event() {
    loading = true;
    MovieEvent& b = buffer();
    Combo_movie_event->hide();
    place_viewpoint_panel(initial_view_mode);
    if (initial_view_mode) {
        Frame_rotation->hide();
        Frame_item->hide();
        Frame_clipping->hide();
        Frame_viewpoint->show();
    } else {
        Text_description->setText(q(b.Description));
        Text_start_time->setText(q(base::Format(b.StartTime, "0.00")));
        Text_duration->setText(q(base::Format(b.Duration, "0.00")));
        Combo_event->setCurrentIndex(std::clamp<int>(b.Mode, 0, 4));
        // Called directly because setCurrentIndex sends no signal when the index stays the same.
        // Without this, a second event of the same mode could come up with the frames left over
        // from the starting view.
        Combo_event_Click();
        if (b.ItemIndex > 0) {
            const std::int32_t node = Tree_movie_display_list->GetKeyNode(q(kItemKeyPrefix + std::to_string(b.ItemIndex)));
            if (node > 0) {
                Tree_movie_display_list->setSelectedNode(node);
                Tree_movie_display_list->EnsureVisible(node);
            }
        }
        if (b.ItemAction == 0 || b.ItemAction == 1) Option_modify_item[static_cast<std::size_t>(b.ItemAction)]->setChecked(true);
        // Param slots as used here: 1 offset method (0 to 2), 2 distance, 3 turn off at the end (0
        // or 1), 4 clipping plane (0 to 7), 5 clipping distance, 6 slice width, 7 reset at the end
        // (0 or 1). Values used as indices or flags are brought into range and written back, so
        // slot 0 agrees with what the controls show.
        const int method = clamp_index(b.Param[1], 2);
        const int off = clamp_index(b.Param[3], 1);
        const int plane = clamp_index(b.Param[4], 7);
        const int reset = clamp_index(b.Param[7], 1);
        b.Param[1] = static_cast<float>(method);
        b.Param[3] = static_cast<float>(off);
        b.Param[4] = static_cast<float>(plane);
        b.Param[7] = static_cast<float>(reset);
        Combo_offset_method->setCurrentIndex(method);
        Text_offset->setText(q(base::Format(b.Param[2], "0.0")));
        Check_turn_item_off->setChecked(off == 1);
        Combo_clipping_type->setCurrentIndex(plane);
        // Called directly for the same reason as the mode handler: an unchanged plane sends no
        // signal, yet the model's extents may have changed since the boxes were last filled.
        Combo_clipping_type_Click();
        Text_clip_offset->setText(q(base::Str(b.Param[5])));
        Text_clip_slice->setText(q(base::Str(b.Param[6])));
        Check_reset_clipping->setChecked(reset == 1);
        const std::int32_t n = event_count();
        // The list for jumping to another event appears for an existing event in a list of at
        // least two. A new event, at index n + 1, has no entry in it.
        if (current_event_index >= 1 && current_event_index <= n && n >= 2) {
            Combo_movie_event->clear();
            for (std::int32_t k = 1; k <= n; ++k) Combo_movie_event->addItem(q(events()[static_cast<std::size_t>(k)].Description));
            Combo_movie_event->setCurrentIndex(current_event_index - 1);
            Combo_movie_event->show();
        }
    }
    load_current_viewpoint();
    loading = false;
}

void Form_movie::Combo_event_Click() {
    // In the starting view Frame_viewpoint stays up whatever mode is selected in the hidden list.
    if (initial_view_mode) return;
    Frame_rotation->hide();
    Frame_viewpoint->hide();
    Frame_item->hide();
    Frame_clipping->hide();
    switch (Combo_event->currentIndex()) {
    case Module_movie::kRotate: Frame_rotation->show(); break;
    case Module_movie::kTranslate: Frame_viewpoint->show(); break;
    case Module_movie::kModifyItem: Frame_item->show(); break;
    case Module_movie::kClippingPlane: Frame_clipping->show(); break;
    default: break;
    }
}

void Form_movie::Combo_clipping_type_Click() {
    const view3d::WorldDisplay& w = view3d::world_display();
    const int plane = Combo_clipping_type->currentIndex();
    // Near and Far are not tied to the model's extents and show fixed limits. For the other planes
    // the axis is 1 for Front and Back, 2 for Top and Bottom, and 0 for anything else, which takes
    // in Left and Right.
    if (plane >= Module_movie::kNear) {
        Text_clip_min->setText("0.01");
        Text_clip_max->setText("10000");
        Text_clip_range->setText("10000");
        return;
    }
    const std::size_t axis = plane == Module_movie::kFront || plane == Module_movie::kBack  ? 1
                             : plane == Module_movie::kTop || plane == Module_movie::kBottom ? 2
                                                                                             : 0;
    Text_clip_min->setText(q(base::Format(w.ModelMin[axis], "0.0")));
    Text_clip_max->setText(q(base::Format(w.ModelMax[axis], "0.0")));
    Text_clip_range->setText(q(base::Format(w.ModelMax[axis] - w.ModelMin[axis], "0.0")));
}

void Form_movie::fill_quaternion_fields(const std::array<double, 4>& quaternion, int view_as,
                                        const std::array<QLineEdit*, 4>& fields, int first_label) {
    namespace U = Module_OpenGL_utils;
    // Works on a copy, so the caller's quaternion stays as it is whatever the conversions do to
    // their argument.
    U::Quaternion quat = quaternion;
    const char* const labels[3][4] = {{"X Pos", "Y Pos", "Z Pos", "Rotation"},
                                      {"Azimuth", "Inclination", " ", "Rotation"},
                                      {"Quat 0", "Quat 1", "Quat 2", "Quat 3"}};
    // A list without a choice has index -1, which becomes 0 here and so picks the XYZ form; the
    // value is also the row in the caption table.
    const int form = std::clamp(view_as, 0, 2);
    for (int i = 0; i < 4; ++i) Label_quat[static_cast<std::size_t>(first_label + i)]->setText(labels[form][i]);
    // Azimuth and inclination need just two boxes besides the rotation, so the third is hidden in
    // that form and cleared below.
    fields[2]->setVisible(form != kViewAsAngles);
    if (form == kViewAsXyz) {
        double angle = 0.0;
        U::Vector axis{};
        U::quaternion_to_axis_angle(quat, angle, axis);
        for (int i = 0; i < 3; ++i) fields[static_cast<std::size_t>(i)]->setText(q(base::Format(axis[static_cast<std::size_t>(i)], "0.0000")));
        fields[3]->setText(q(base::Format(angle * kDegrees, "0.00")));
    } else if (form == kViewAsAngles) {
        double angle = 0.0, elevation = 0.0, azimuth = 0.0;
        U::quaternion_to_azimuth_elevation(quat, angle, elevation, azimuth);
        fields[0]->setText(q(base::Format(azimuth * kDegrees, "0.00")));
        fields[1]->setText(q(base::Format(elevation * kDegrees, "0.00")));
        fields[2]->clear();
        fields[3]->setText(q(base::Format(angle * kDegrees, "0.00")));
    } else {
        for (int i = 0; i < 4; ++i) fields[static_cast<std::size_t>(i)]->setText(q(base::Format(quat[static_cast<std::size_t>(i)], "0.0000")));
    }
}

// Shows slot 0's view and rotation in the chosen forms. Both frames are filled even if one is
// hidden, so a later change of mode needs no reload.
void Form_movie::load_current_viewpoint() {
    const bool was_loading = loading;
    loading = true;
    const MovieEvent& b = buffer();
    Text_ScaleFactor->setText(q(base::Format(b.View.scale, "0.0")));
    Text_ViewerX[0]->setText(q(base::Format(b.View.PanX, "0.0")));
    Text_ViewerX[1]->setText(q(base::Format(b.View.PanY, "0.0")));
    Text_ViewerX[2]->setText(q(base::Format(b.View.PanZ, "0.0")));
    fill_quaternion_fields(b.View.Rotation, Combo_display_viewpoint->currentIndex(), Text_ViewQuat, 0);
    fill_quaternion_fields(b.Rotation, Combo_display_rotation->currentIndex(), Text_RotQuat, 4);
    // Puts back the earlier value instead of false: display_current_event calls this in the middle
    // of its own fill and still needs the flag set.
    loading = was_loading;
}

// Applies one typed component to a stored quaternion: it is converted to the form on show, the one
// value is replaced, and the result is converted back. The fields are not refilled, so the text
// being typed is not reformatted under the user.
void Form_movie::edit_quaternion(std::array<double, 4>& quaternion, int view_as, const std::array<QLineEdit*, 4>& fields,
                                 int index) {
    namespace U = Module_OpenGL_utils;
    const QLineEdit* box = fields[static_cast<std::size_t>(index)];
    // An empty or unfinished entry, such as a lone minus sign, is passed over, and the quaternion
    // keeps its last good value until the text reads as a number.
    if (loading || box->text().trimmed().isEmpty() || !numeric(box)) return;
    const double v = value(box);
    if (view_as == kViewAsXyz) {
        double angle = 0.0;
        U::Vector axis{};
        U::quaternion_to_axis_angle(quaternion, angle, axis);
        if (index < 3)
            axis[static_cast<std::size_t>(index)] = v;
        else
            angle = v / kDegrees;
        U::axis_angle_to_quaternion(axis, angle, quaternion);
    } else if (view_as == kViewAsAngles) {
        double angle = 0.0, elevation = 0.0, azimuth = 0.0;
        U::quaternion_to_azimuth_elevation(quaternion, angle, elevation, azimuth);
        // Angles are typed in degrees: an azimuth of 90 is stored as 90 / 57.29577951 = 1.5708
        // radians. Box 2 is hidden in this form, so the last branch is reached from box 3.
        if (index == 0)
            azimuth = v / kDegrees;
        else if (index == 1)
            elevation = v / kDegrees;
        else
            angle = v / kDegrees;
        U::angles_to_quaternion(angle, elevation, azimuth, quaternion);
    } else {
        // The component is stored as typed, and the other three are left alone; nothing is
        // rescaled to unit length here.
        quaternion[static_cast<std::size_t>(index)] = v;
    }
}

void Form_movie::Text_ScaleFactor_Change() {
    if (loading || Text_ScaleFactor->text().trimmed().isEmpty() || !numeric(Text_ScaleFactor)) return;
    // Values below 0.01 are not taken, the same limit that Display Viewpoint tests. On the way to
    // 0.05 the leading 0 is therefore skipped, and the scale changes once the final digit is in.
    if (value(Text_ScaleFactor) >= 0.01) buffer().View.scale = static_cast<float>(value(Text_ScaleFactor));
}

void Form_movie::Text_ViewerX_Change(int index) {
    QLineEdit* box = Text_ViewerX[static_cast<std::size_t>(index)];
    if (loading || box->text().trimmed().isEmpty() || !numeric(box)) return;
    const float v = static_cast<float>(value(box));
    if (index == 0) buffer().View.PanX = v;
    if (index == 1) buffer().View.PanY = v;
    if (index == 2) buffer().View.PanZ = v;
}

void Form_movie::Text_ViewQuat_Change(int index) {
    edit_quaternion(buffer().View.Rotation, Combo_display_viewpoint->currentIndex(), Text_ViewQuat, index);
}

void Form_movie::Text_RotQuat_Change(int index) {
    edit_quaternion(buffer().Rotation, Combo_display_rotation->currentIndex(), Text_RotQuat, index);
}

// Checks the fields and, if they pass, stores the event and redraws the grid. ierr starts at -1
// and becomes 0 at the end, so an early return reports failure. All checks come before the first
// write to slot 0, so a refusal leaves the event there and in the list as it was.
void Form_movie::validate_movie_event(std::int32_t& ierr) {
    ierr = -1;
    MovieEvent& b = buffer();
    if (initial_view_mode) {
        // The starting view has no event fields to check. The viewpoint handlers have already put
        // the typed values in slot 0, so its view is simply copied out.
        Module_movie::state().movie_initial_view = b.View;
        ierr = 0;
        return;
    }
    const std::string description = trim_blanks(s(Text_description->text()));
    const std::string start = trim_blanks(s(Text_start_time->text()));
    const std::string duration = trim_blanks(s(Text_duration->text()));
    const int mode = Combo_event->currentIndex();
    const bool toggle = Option_modify_item[0]->isChecked();
    // Shows the message when the test failed and passes the result on, so each check is one line
    // and the user sees the first problem alone. The blank checks stand before the numeric ones to
    // give the more exact message.
    const auto check = [](bool failed, const char* message) {
        if (failed) tell(message);
        return failed;
    };
    if (check(description.empty(), "The description cannot be blank")) return;
    if (check(start.empty(), "The start time cannot be blank")) return;
    if (check(!base::IsNumeric(start), "The start time must be numeric")) return;
    if (check(base::Val(start) < 0.0, "The start time must be non-negative")) return;
    if (check(duration.empty(), "The duration cannot be blank")) return;
    if (check(!base::IsNumeric(duration), "The duration must be numeric")) return;
    if (check(base::Val(duration) < 0.0, "The duration must be non-negative")) return;
    const std::int32_t node = Tree_movie_display_list->SelectedNode();
    if (mode == Module_movie::kModifyItem) {
        if (check(node <= 0 || item_of_node(node) < 0, "No graphic item was selected")) return;
        if (!toggle) {
            const std::string offset = trim_blanks(s(Text_offset->text()));
            if (check(offset.empty(), "The offset value cannot be blank")) return;
            if (check(!base::IsNumeric(offset), "The offset value must be numeric")) return;
        }
    }
    const std::string clip_offset = trim_blanks(s(Text_clip_offset->text()));
    if (mode == Module_movie::kClippingPlane) {
        if (check(Combo_clipping_type->currentIndex() < 0, "No clipping plane has been defined")) return;
        if (check(clip_offset.empty(), "The clipping distance value cannot be blank")) return;
        if (check(!base::IsNumeric(clip_offset), "The clipping distance value must be numeric")) return;
    }
    // Zero duration passes for two kinds of event that act at one moment: toggling an item's
    // visibility, and setting a clipping plane back with the reset distance. The distance is
    // compared as a float because that is how it is stored in Param[5].
    const bool zero_allowed = (mode == Module_movie::kModifyItem && toggle) ||
                              (mode == Module_movie::kClippingPlane &&
                               static_cast<float>(base::Val(clip_offset)) == Module_movie::kResetPlane);
    if (check(!(base::Val(duration) > 0.0) && !zero_allowed, "The duration must be positive")) return;

    b.Description = description;
    b.Mode = mode;
    b.StartTime = static_cast<float>(base::Val(start));
    b.Duration = static_cast<float>(base::Val(duration));
    if (Option_modify_item[0]->isChecked()) b.ItemAction = Module_movie::kToggleVisibility;
    if (Option_modify_item[1]->isChecked()) b.ItemAction = Module_movie::kTranslateItem;
    if (mode == Module_movie::kModifyItem) {
        b.ItemIndex = item_of_node(node);
        b.ItemPath = s(Tree_movie_display_list->NodeFullPath(node).toString());
        if (b.ItemAction == Module_movie::kToggleVisibility) {
            // A toggle takes no time, so a typed duration is dropped: 5 becomes 0, and the end
            // time worked out below equals the start.
            b.Duration = 0.0f;
        } else {
            b.Param[1] = static_cast<float>(std::max(0, Combo_offset_method->currentIndex()));
            b.Param[2] = static_cast<float>(base::Val(s(Text_offset->text())));
            b.Param[3] = Check_turn_item_off->isChecked() ? 1.0f : 0.0f;
        }
    }
    if (mode == Module_movie::kClippingPlane) {
        b.Param[4] = static_cast<float>(Combo_clipping_type->currentIndex());
        b.Param[5] = static_cast<float>(base::Val(clip_offset));
        b.Param[7] = Check_reset_clipping->isChecked() ? 1.0f : 0.0f;
        const std::string slice = trim_blanks(s(Text_clip_slice->text()));
        // The slice width is optional: a blank, a text that is no number or a negative value is
        // stored as 0 without a message.
        b.Param[6] = base::IsNumeric(slice) && base::Val(slice) >= 0.0 ? static_cast<float>(base::Val(slice)) : 0.0f;
    }
    b.EndTime = b.StartTime + b.Duration;
    const std::int32_t n = event_count();
    if (current_event_index < n && current_event_index >= 1) {
        // Must be read before slot 0 is copied over the old event, whose duration is needed here.
        // If event 2 of 4 goes from 5 to 8 seconds, events 3 and 4 start and end 3 seconds later.
        // A new start time with the same duration moves nothing here.
        const float change = b.Duration - events()[static_cast<std::size_t>(current_event_index)].Duration;
        if (change != 0.0f)
            for (std::int32_t k = current_event_index + 1; k <= n; ++k) {
                event_at(k).StartTime += change;
                event_at(k).EndTime += change;
            }
    }
    copy_event(0, current_event_index);
    // An index past the old count means a new event, which is counted once its slot has been
    // filled. The redraw that follows relies on the new count.
    if (current_event_index > n) Module_movie::state().movie_event_count = n + 1;
    load_movie_defintions();
    ierr = 0;
}

void Form_movie::Command_done_event_Click() {
    std::int32_t ierr = 0;
    validate_movie_event(ierr);
    // A refused event keeps the panel open with the texts as typed, so they can be corrected.
    if (ierr != 0) return;
    show_panel(false);
}

// The list needs no undo, because the edits went to slot 0. Slot 0 itself is not put back, and
// events already stored by a jump through Combo_movie_event stay stored.
void Form_movie::Command_cancel_event_Click() { show_panel(false); }

void Form_movie::Combo_movie_event_Click() {
    if (loading) return;
    const int chosen = Combo_movie_event->currentIndex() + 1;
    std::int32_t ierr = 0;
    // The event being edited is stored before another is loaded, as both use slot 0 and the copy
    // below would overwrite the edits. If the check refuses it, the panel stays on that event.
    validate_movie_event(ierr);
    if (ierr != 0 || chosen < 1 || chosen > event_count()) return;
    copy_event(chosen, 0);
    current_event_index = chosen;
    display_current_event();
}

// ---- viewpoints and rotations -------------------------------------------------------------

std::int32_t Form_movie::ask_event_index() {
    const std::int32_t n = event_count();
    const std::optional<std::string> answer = platform::ui().input_box(
        "Enter the event index you would like to use (1 to " + base::Format_integer(n, "0") + ")", "Use Event Viewpoint",
        "0");
    if (!answer || trim_blanks(*answer).empty() || !base::IsNumeric(*answer)) return 0;
    const double k = base::Round(base::Val(*answer));
    if (k < 1.0 || k > n) return 0;
    return static_cast<std::int32_t>(k);
}

void Form_movie::read_viewpoint() {
    Module_QORVBUtils::CurrentFolderGuard folder;
    std::string name = "*.vpt";
    std::int32_t flag = 0;
    Module_API_utilities::open_file_dialog(name, "Viewpoint Files (*.vpt)|*.vpt|All files (*.*)|*.*",
                                           "Select the Viewpoint file to read", false, flag);
    if (flag != 0 || Module_QORVBUtils::file_exists(name).empty()) return;
    std::ifstream in(name, std::ios::binary);
    std::string line;
    const auto next_line = [&in, &line]() -> bool {
        if (!std::getline(in, line)) return false;
        // The file is opened in binary mode, which keeps the carriage return of a Windows line
        // end, so it is taken off here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    };
    bool found = false;
    while (next_line())
        if (line.find("[3D Model Definitions]") != std::string::npos) {
            found = true;
            break;
        }
    std::string scale_line, pan_line, quat_line;
    // After the heading one line is skipped, and the next three hold scale, pan and quaternion.
    // Each comma expression saves the current line before the next one is read, and the chain
    // stops at the first missing line, which leaves complete false.
    const bool complete = found && next_line() && next_line() && (scale_line = line, next_line()) &&
                          (pan_line = line, next_line()) && (quat_line = line, true);
    // A scale value not above 0 gives no usable view.
    const double v = complete ? base::Val(Module_QORVBUtils::next_token(scale_line)) : 0.0;
    // The file holds the inverse of the scale: 4 becomes 0.25. Besides zero and negative values
    // this refuses one so small that its inverse is infinite. Slot 0's view is first written after
    // this test, so a bad file does not change it.
    if (!complete || !(v > 0.0) || !std::isfinite(1.0 / v)) {
        tell("The specified file did not have the correct format");
        return;
    }
    view3d::ViewRecord& view = buffer().View;
    view.scale = static_cast<float>(1.0 / v);
    // The first token of the pan line is not used; the next three are X, Y and Z. The calls depend
    // on their order, as each one takes its token off the front of the line.
    Module_QORVBUtils::next_token(pan_line);
    view.PanX = static_cast<float>(base::Val(Module_QORVBUtils::next_token(pan_line)));
    view.PanY = static_cast<float>(base::Val(Module_QORVBUtils::next_token(pan_line)));
    view.PanZ = static_cast<float>(base::Val(Module_QORVBUtils::next_token(pan_line)));
    for (double& c : view.Rotation) c = base::Val(Module_QORVBUtils::next_token(quat_line));
}

// Choices 0 to 2 change the view in slot 0 and go on to refresh the fields. Choices 3 and 4 change
// the model window instead and return early, since the fields stay as they are.
void Form_movie::Command_define_viewpoint_Click(int index) {
    try {
        MovieEvent& b = buffer();
        switch (index) {
        case 0: b.View = view3d::current_view(); break;
        case 1: {
            const std::int32_t k = ask_event_index();
            if (k < 1) return;
            b.View = events()[static_cast<std::size_t>(k)].View;
            break;
        }
        case 2: read_viewpoint(); break;
        case 3:
            if (b.View.scale < 0.01f || !Module_movie::rotation_defined(b.View.Rotation)) {
                tell("The current viewpoint is not valid");
                return;
            }
            // Has to come before the model's view is replaced; otherwise Restore Model View would
            // bring back the previewed view and not the one the user had.
            Module_movie::save_model_view();
            view3d::current_view() = b.View;
            refresh_main();
            return;
        case 4:
            view3d::current_view() = Module_movie::state().movie_initial_view;
            refresh_main();
            return;
        default: return;
        }
        load_current_viewpoint();
    } catch (const std::exception&) {
        // The viewpoint buttons end silently on a failure.
    }
}

void Form_movie::Command_restore_view_Click(int) {
    Module_movie::restore_model_view();
    refresh_main();
}

void Form_movie::Command_define_rotation_Click(int index) {
    namespace U = Module_OpenGL_utils;
    try {
        MovieEvent& b = buffer();
        view3d::ViewInteraction& vi = view3d::view_interaction();
        if (index == 0) {
            b.Rotation = vi.spin_quaternion;
        } else if (index == 1) {
            const std::int32_t k = ask_event_index();
            if (k < 1) return;
            b.Rotation = events()[static_cast<std::size_t>(k)].Rotation;
        } else if (index == 2) {
            Module_movie::save_model_view();
            U::Quaternion rotation = b.Rotation;
            double angle = 0.0;
            U::Vector axis{};
            U::quaternion_to_axis_angle(rotation, angle, axis);
            // The preview spins about the same axis by a fifteenth of the event's angle: 45
            // degrees gives a spin quaternion of 3 degrees. The event's own rotation is not
            // altered, as the conversion reads a local copy.
            U::axis_angle_to_quaternion(axis, angle / 15.0, vi.spin_quaternion);
            vi.animating = true;
            vi.animation_paused = true;
            if (view3d::animation_hooks().animate_caption) view3d::animation_hooks().animate_caption("Stop");
            refresh_main();
            return;
        }
        load_current_viewpoint();
    } catch (const std::exception&) {
    }
}

// ---- play, files and list commands --------------------------------------------------------

void Form_movie::Command_Play_Movie_Click(int index) {
    // The frame rate goes over as typed, and start_movie_run decides whether to go ahead; the main
    // view is redrawn when it returns true. Index 0 plays and 1 records.
    if (Module_movie::start_movie_run(index, s(Text_FramesPerSecond->text()))) refresh_main();
}

void Form_movie::Command_Done_Click() { close(); }
void Form_movie::menu_exit_Click() { close(); }

void Form_movie::Menu_file_open_Click() {
    Module_QORVBUtils::CurrentFolderGuard folder;
    std::string name = "*.3dm";
    std::int32_t flag = 0;
    Module_API_utilities::open_file_dialog(name, "Movie Files (*.3dm)|*.3dm|All files (*.*)|*.*",
                                           "Select the movie defintion file to read", false, flag);
    if (flag == 0) {
        std::int32_t status = -1;
        Module_movie::read_movie_definitions(name, status);
        if (status == 0) {
            // The name is taken over after a successful read, so after a failed one the caption
            // and the name offered by Save still belong to the earlier file.
            Module_movie::state().movie_file_name = name;
            set_caption_from_file();
            tell("Input complete");
        }
    }
    // Runs on every path, also after a cancelled or failed read, so the grid matches whatever the
    // list now holds.
    load_movie_defintions();
}

void Form_movie::menu_file_save_Click() {
    if (event_count() <= 0) {
        // A file of no events could not be read back.
        tell("There are no events defined");
        return;
    }
    // Times are brought up to date before the check, so that the events are checked and written
    // with the times the grid would show.
    Module_movie::update_movie_event_times();
    std::int32_t status = 0;
    Module_movie::validate_movie_events(status);
    if (status != 0) return;
    Module_QORVBUtils::CurrentFolderGuard folder;
    const std::string& current = Module_movie::state().movie_file_name;
    // A copy, because the dialog changes the name. The stored one must survive a cancel, a refused
    // overwrite or a failed write, and it is replaced after the file has been written.
    std::string name = current.empty() ? "*.3dm" : current;
    std::int32_t flag = 0;
    Module_API_utilities::save_file_dialog(name, "3dm", "3D Movie Files (*.3dm)|*.3dm|All files (*.*)|*.*",
                                           "Select the 3D movie definition file to create", flag);
    if (flag != 0) return;
    // An existing file is replaced only by the complete new one.
    if (!Module_QORVBUtils::file_exists(name).empty() &&
        platform::ui().message_box("That file already exists. Overwrite it?", platform::vbYesNo, "") != platform::vbYes)
        return;
    std::string error;
    if (!Module_movie::write_movie_definitions(name, error)) {
        tell("An error occurred while writing the movie file : " + error);
        return;
    }
    Module_movie::state().movie_file_name = name;
    set_caption_from_file();
    tell("Output complete");
}

void Form_movie::menu_initial_viewpoint_Click() {
    // Set before display_current_event, which reads it to choose the layout. Just the view in slot
    // 0 is replaced; its other fields keep what the last event left there.
    initial_view_mode = true;
    buffer().View = Module_movie::state().movie_initial_view;
    display_current_event();
    show_panel(true);
}

void Form_movie::menu_clear_list_Click() {
    // Just the count goes to 0. The slots keep their old contents until new events overwrite them,
    // and slot 0 can still be pasted.
    Module_movie::state().movie_event_count = 0;
    load_movie_defintions();
}

void Form_movie::sort_events() {
    const std::int32_t n = event_count();
    // Selection by (start, end), swapping through a scratch event of its own: the
    // buffer (a copied event) is left alone.
    for (std::int32_t i = 1; i < n; ++i) {
        std::int32_t best = i;
        for (std::int32_t j = i + 1; j <= n; ++j) {
            const MovieEvent& a = events()[static_cast<std::size_t>(j)];
            const MovieEvent& m = events()[static_cast<std::size_t>(best)];
            // Starts 5, 0, 3 become 0, 5, 3 and then 0, 3, 5. Equal starts are decided by the
            // earlier end. The comparison is strict, so an event equal to the best so far does not
            // replace it.
            if (a.StartTime < m.StartTime || (a.StartTime == m.StartTime && a.EndTime < m.EndTime)) best = j;
        }
        if (best != i) std::swap(events()[static_cast<std::size_t>(i)], events()[static_cast<std::size_t>(best)]);
    }
}

void Form_movie::menu_sort_list_Click() {
    if (event_count() <= 0) {
        Module_movie::state().movie_event_count = 0;
        return;
    }
    // The end time breaks ties in the sort, so the times must be current before it runs.
    Module_movie::update_movie_event_times();
    if (event_count() == 1) return;
    sort_events();
    load_movie_defintions();
}

// Moves events later in time until no two of the modes up to kTranslate overlap. Item and clipping
// events are left at their times, as they may run alongside. The list is sorted first and stays
// sorted even when nothing overlaps.
void Form_movie::menu_remove_overlaps_Click() {
    const std::int32_t n = event_count();
    int view_events = 0;
    for (std::int32_t k = 1; k <= n; ++k)
        if (events()[static_cast<std::size_t>(k)].Mode <= Module_movie::kTranslate) ++view_events;
    if (n >= 2 && view_events >= 2) {
        sort_events();
        // Holds slot numbers, not events. From here on just these numbers are reordered, and the
        // events change their times but stay in their slots.
        std::vector<std::int32_t> order;
        for (std::int32_t k = 1; k <= n; ++k)
            if (events()[static_cast<std::size_t>(k)].Mode <= Module_movie::kTranslate) order.push_back(k);
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            // The list stays in start order after each shift: the shifted events
            // keep their order among themselves and follow the current one.
            std::stable_sort(order.begin() + static_cast<long>(i) + 1, order.end(), [](std::int32_t a, std::int32_t b) {
                return events()[static_cast<std::size_t>(a)].StartTime < events()[static_cast<std::size_t>(b)].StartTime;
            });
            const MovieEvent& current = events()[static_cast<std::size_t>(order[i])];
            const MovieEvent& next = events()[static_cast<std::size_t>(order[i + 1])];
            if (next.StartTime >= current.EndTime) continue;
            // Events at 0-10, 4-9 and 12-15: the second overlaps the first by 6, so both later
            // events move by 6, to 10-15 and 18-21. The gap of 3 between them is kept, and the
            // next round finds no overlap.
            const float overlap = current.EndTime - next.StartTime;
            // Copied because next is a reference to the first event the loop shifts. With starts 4
            // and 5 and a shift of 6, next.StartTime would read 10 after the first step, and the
            // event at 5 would be left behind.
            const float from = next.StartTime;
            for (std::size_t j = i + 1; j < order.size(); ++j) {
                MovieEvent& e = events()[static_cast<std::size_t>(order[j])];
                if (e.StartTime >= from) {
                    e.StartTime += overlap;
                    e.EndTime += overlap;
                }
            }
        }
        load_movie_defintions();
    }
    tell("Removal complete");
}

void Form_movie::mnuEdit_Click(int index) {
    // The popup commands work on events, so the panel must not still be in the starting-view mode
    // when Edit opens it.
    initial_view_mode = false;
    const std::int32_t n = event_count();
    const std::int32_t r = current_event_index;
    try {
        switch (index) {
        case 0: Grid_movie_DblClick(r); return;
        case 1:  // Delete; the blank row after the last event has nothing to delete
            if (r < 1 || r > n) return;
            if (r < n) {
                const float removed = events()[static_cast<std::size_t>(r)].Duration;
                // Moves the later events down one slot and earlier by the removed duration. With
                // 0-5, 5-8 and 8-12, deleting the second leaves 0-5 and 5-9. Going upwards reads
                // each event before its slot is overwritten.
                for (std::int32_t k = r + 1; k <= n; ++k) {
                    copy_event(k, k - 1);
                    event_at(k - 1).StartTime -= removed;
                    event_at(k - 1).EndTime -= removed;
                }
                MovieEvent& last = event_at(n);
                last.Description.clear();
                last.StartTime = last.EndTime = last.Duration = 0.0f;
            }
            Module_movie::state().movie_event_count = n - 1;
            break;
        case 2:
            // Copying fills slot 0 and changes nothing in the list, so no redraw is needed.
            // Opening an event for editing replaces what was copied.
            if (r >= 1 && r <= n) copy_event(r, 0);
            return;
        case 3:
        case 4: {
            // An empty description in slot 0 is taken to mean that there is nothing to paste. An
            // event that was edited last can be pasted as well, since it stays in that slot.
            if (index == 3 && buffer().Description.empty()) return;
            if (r < 1 || r > n + 1) return;
            // Makes slot n + 1 exist before the shift. The events then move up from the last one
            // down, so none is overwritten before it has been copied. For r = n + 1 the loop does
            // nothing, and the event is added at the end.
            event_at(n + 1);
            for (std::int32_t k = n; k >= r; --k) copy_event(k, k + 1);
            Module_movie::state().movie_event_count = n + 1;
            if (index == 3) {
                copy_event(0, r);
            } else {
                MovieEvent& e = event_at(r);
                e.Description = "Pause";
                e.Mode = Module_movie::kPause;
                // The pause follows the event before it: if that ends at 12, this one runs from 12
                // to 17. In the first row it starts at 0, as slot 0 is not an event of the movie.
                e.StartTime = r == 1 ? 0.0f : events()[static_cast<std::size_t>(r - 1)].EndTime;
                e.Duration = 5.0f;
                e.EndTime = e.StartTime + 5.0f;
            }
            break;
        }
        default: return;
        }
        // Reached by Delete, Paste and Insert after the count has been changed; it runs
        // update_movie_event_times over the list and redraws the grid.
        load_movie_defintions();
    } catch (const std::exception& e) {
        tell(std::string("An error occurrred while performing the specified operation: ") + e.what());
    }
}
