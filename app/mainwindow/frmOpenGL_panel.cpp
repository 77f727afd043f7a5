// The right-hand panel of the main window: the model tree with its events (the
// current item, visibility, renaming, collapsing and drag-and-drop reparenting
// built from the tree's own mouse events, HitTest and SetHilitedNode), and the
// node property frame that shows and edits the current item's display settings.
#include "app/mainwindow/frmOpenGL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QThread>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/mainwindow/OpenGLMaterials.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_system_util.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

// The knob at either end stands for an offset of item_shift_range, so one step is worth
// item_shift_range / 200.
constexpr int kShiftSliderEnd = 200;
constexpr int kCheckBoxZone = 40;
constexpr int kDragDistance = 5;

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

bool guarded() { return program::state().node_panel_filling != program::kFalse; }

// Raises the filling flag for the life of the object. Qt emits textChanged and valueChanged for
// changes made by code too, and without the flag the handlers would write half-filled values back
// to the item. The destructor restores the old value rather than false, so a nested fill does not
// end the outer one, and it does so on an exception as well. Copying is barred because each copy
// would restore the flag once more.
class PanelFilling {
public:
    PanelFilling() : saved_(program::state().node_panel_filling) { program::state().node_panel_filling = program::kTrue; }
    ~PanelFilling() { program::state().node_panel_filling = saved_; }
    PanelFilling(const PanelFilling&) = delete;
    PanelFilling& operator=(const PanelFilling&) = delete;

private:
    std::int16_t saved_;
};

// Item numbers start at 1: slot 0 is not handed out, and a list of size 10 has the valid numbers 1
// to 9. Other numbers give null, which callers must test. The pointer leads into the shared list
// itself, so writing through it changes the model.
ThreeD_Graphic_Item* item_at(std::int32_t index) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    if (index < 1 || index >= static_cast<std::int32_t>(list.size())) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// A scale of zero is replaced by 1 because the offset text is found by dividing by this value.
float display_scale() {
    const float scale = view3d::world_display().WorldScale;
    return scale != 0.0f ? scale : 1.0f;
}

int round_even(double value) { return base::CInt(value); }

QSlider* make_slider(Qt::Orientation orientation, int minimum, int maximum, int tick, QWidget* parent) {
    auto* slider = new QSlider(orientation, parent);
    slider->setRange(minimum, maximum);
    slider->setTickInterval(tick);
    slider->setTickPosition(QSlider::TicksBelow);
    return slider;
}

} // namespace

std::int32_t frmOpenGL::current_item() const { return OpenGL_display_list::state().selected_item; }

// Creates the widgets without connecting them; connect_display_list_panel does that and needs them
// to exist. They are owned through their Qt parents and are not deleted by hand.
void frmOpenGL::build_display_list_panel() {
    auto* splitter = qobject_cast<QSplitter*>(centralWidget());
    Picture_display_list = new QWidget;
    Picture_display_list->setObjectName("Picture_display_list");
    auto* panel = new QVBoxLayout(Picture_display_list);
    panel->setContentsMargins(2, 2, 2, 2);
    if (splitter) {
        // The panel takes slot 1 of the splitter and the tree moves under the panel, whose layout
        // gives it the spare height and leaves the property frame below only what it needs.
        splitter->replaceWidget(1, Picture_display_list);
        TreeView_display_list->setParent(Picture_display_list);
    }
    panel->addWidget(TreeView_display_list, 1);

    Frame_node_display = new QGroupBox(Picture_display_list);
    Frame_node_display->setObjectName("Frame_node_display");
    auto* form = new QFormLayout(Frame_node_display);
    Text_item_name = new QLineEdit(Frame_node_display);
    Text_item_name->setToolTip("The name for the currently selected graphic item");
    Command_hide_node = new QPushButton("x", Frame_node_display);
    Command_hide_node->setFixedWidth(24);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(Text_item_name, 1);
    name_row->addWidget(Command_hide_node);
    form->addRow(name_row);
    Combo_polygon_mode = new QComboBox(Frame_node_display);
    // The order matters, as the list index is stored directly as the item's PolygonMode: 0 point,
    // 1 line, 2 fill.
    Combo_polygon_mode->addItems({"Point", "Line", "Fill"});
    Combo_polygon_mode->setToolTip("Polygon fill mode");
    Check_smooth_mode = new QCheckBox("Smooth", Frame_node_display);
    auto* style_row = new QHBoxLayout;
    style_row->addWidget(Combo_polygon_mode, 1);
    style_row->addWidget(Check_smooth_mode);
    form->addRow("Style", style_row);
    Text_item_colour = new QPushButton(Frame_node_display);
    Text_item_colour->setObjectName("Text_item_colour");
    Text_item_colour->setToolTip("Click on this box to define a simple colour for the currently selected object");
    form->addRow("Colour", Text_item_colour);
    Text_transparency = new QLineEdit(Frame_node_display);
    Text_transparency->setToolTip("Transparency for the current display item (0=opaque, 1=invisible)");
    form->addRow("Transp", Text_transparency);
    Text_translate = new QLineEdit(Frame_node_display);
    Slider_translate = make_slider(Qt::Horizontal, -kShiftSliderEnd, kShiftSliderEnd, 20, Frame_node_display);
    Slider_translate->setSingleStep(1);
    Slider_translate->setPageStep(10);
    auto* offset_row = new QHBoxLayout;
    offset_row->addWidget(Text_translate);
    offset_row->addWidget(Slider_translate, 1);
    form->addRow("Offset", offset_row);
    Slider_node_emmissive_intensity = make_slider(Qt::Horizontal, 0, 200, 10, Frame_node_display);
    Slider_node_emmissive_intensity->setToolTip("emmissive intensity");
    form->addRow("Emissive", Slider_node_emmissive_intensity);
    Slider_node_shininess = make_slider(Qt::Horizontal, 0, 127, 10, Frame_node_display);
    Slider_node_shininess->setToolTip("shininess");
    form->addRow("Shininess", Slider_node_shininess);
    Combo_material = new QComboBox(Frame_node_display);
    form->addRow("Material", Combo_material);
    Frame_node_display->setVisible(false);
    panel->addWidget(Frame_node_display);

    VBTreeView_copy_node = new VBTreeView(this);
    VBTreeView_copy_node->setObjectName("VBTreeView_copy_node");
    // A moved node passes through this tree: it keeps its check box there, so the
    // node comes back showing whether its item is drawn.
    VBTreeView_copy_node->setCheckBoxes(true);
    VBTreeView_copy_node->hide();
}

// The combo boxes, check box and buttons use activated and clicked, which do not fire when code
// sets a value. The text boxes and sliders use signals that do, so code that sets them must hold a
// PanelFilling.
void frmOpenGL::connect_display_list_panel() {
    VBTreeView* tree = TreeView_display_list;
    connect(tree, &VBTreeView::NodeClick, this, &frmOpenGL::TreeView_display_list_NodeClick);
    connect(tree, &VBTreeView::NodeCheck, this, &frmOpenGL::TreeView_display_list_NodeCheck);
    connect(tree, &VBTreeView::CollapseEvent, this, &frmOpenGL::TreeView_display_list_Collapse);
    connect(tree, &VBTreeView::AfterLabelEdit, this, &frmOpenGL::TreeView_display_list_AfterLabelEdit);
    connect(tree, &VBTreeView::MouseDown, this,
            [this](std::int16_t* button, std::int16_t*, std::int32_t* x, std::int32_t* y) {
                TreeView_display_list_MouseDown(*button, *x, *y);
            });
    connect(tree, &VBTreeView::MouseMove, this,
            [this](std::int16_t* button, std::int16_t*, std::int32_t* x, std::int32_t* y) {
                TreeView_display_list_MouseMove(*button, *x, *y);
            });
    connect(tree, &VBTreeView::MouseUp, this, [this](std::int16_t*, std::int16_t*, std::int32_t*, std::int32_t*) {
        if (dragging) TreeView_display_list_DragDrop();
        dragging = false;
    });
    connect(Text_item_name, &QLineEdit::textChanged, this, &frmOpenGL::Text_item_name_Change);
    connect(Text_item_colour, &QPushButton::clicked, this, &frmOpenGL::Text_item_colour_Click);
    connect(Text_transparency, &QLineEdit::textChanged, this, &frmOpenGL::Text_transparency_Change);
    connect(Combo_polygon_mode, &QComboBox::activated, this, &frmOpenGL::Combo_polygon_mode_Click);
    connect(Check_smooth_mode, &QCheckBox::clicked, this, &frmOpenGL::Check_smooth_mode_Click);
    connect(Text_translate, &QLineEdit::textChanged, this, &frmOpenGL::Text_translate_Change);
    connect(Slider_translate, &QSlider::valueChanged, this, &frmOpenGL::Slider_translate_Scroll);
    connect(Slider_node_emmissive_intensity, &QSlider::valueChanged, this,
            &frmOpenGL::Slider_node_emmissive_intensity_Change);
    connect(Slider_node_shininess, &QSlider::valueChanged, this, &frmOpenGL::Slider_node_shininess_Change);
    connect(Combo_material, &QComboBox::activated, this, &frmOpenGL::Combo_material_Click);
    connect(Command_hide_node, &QPushButton::clicked, this, &frmOpenGL::Command_hide_node_Click);
}

// Skips painting without a context or while busy_flag is set, so handlers need not test for
// either.
void frmOpenGL::repaint_view() {
    if (graphics::drawing_state().gl_view_dc != 0 && program::state().busy_flag == program::kFalse) Form_Paint();
}

void frmOpenGL::reselect_current_node() {
    const std::int32_t node = OpenGL_treeview_list::node_of_item(*TreeView_display_list, current_item());
    if (node > 0) TreeView_display_list->setSelectedNode(node);
}

// Sorts a node for the drop rules in TreeView_display_list_DragDrop: 0 is no node, 1 one of the
// first four items or a number without an item, 5 type 2001 or 2002, 2 an item with children, 4
// one with binary data, 3 the rest. The tests run in that order, so an item of type 2001 with
// children gives 5, not 2.
std::int32_t frmOpenGL::NodeType(std::int32_t node) const {
    if (node <= 0) return 0;
    const std::int32_t index = OpenGL_treeview_list::item_of_node(*TreeView_display_list, node);
    const ThreeD_Graphic_Item* item = item_at(index);
    if (index <= 4 || !item) return 1;
    if (item->Type == 2001 || item->Type == 2002) return 5;
    if (item->NumChildren > 0) return 2;
    if (item->BinaryDataLength != 0) return 4;
    return 3;
}

// ---- tree events ---------------------------------------------------------------------

void frmOpenGL::Treeview_display_list_process_node_click(std::int32_t index, std::int32_t node) {
    VBTreeView& tree = *TreeView_display_list;
    // Must be taken before selected_item is overwritten below; afterwards the old and the new item
    // could not be told apart.
    const bool changed = index != current_item();
    if (changed && current_item() > 0) {
        const std::int32_t old = OpenGL_treeview_list::node_of_item(tree, current_item());
        if (old > 0) tree.setNodeHilited(old, false);
        platform::ui().process_events();
    }
    tree.setSelectedNode(node);
    // Set before display_node_information, which finds its item through current_item.
    OpenGL_display_list::state().selected_item = index;
    interpretation_node_selected(index);
    ThreeD_Graphic_Item* item = item_at(index);
    const bool shown = item && item->Show != 0;
    if (shown) {
        // The item is drawn once without itself, so that the user sees which it is.
        item->Show = 0;
        repaint_view();
        platform::ui().process_events();
    }
    // Clicking the current item again only blinks it; the property frame is refilled for a
    // different item alone.
    if (changed) display_node_information();
    platform::ui().process_events();
    if (shown) {
        item->Show = -1;
        repaint_view();
        platform::ui().process_events();
    }
    tree.SetHilitedNode(node);
    tree.setSelectedNode(node);
    platform::ui().process_events();
}

// Clicks are ignored while the program is busy. Standard exceptions stop here, because Qt does not
// support exceptions leaving a slot.
void frmOpenGL::TreeView_display_list_NodeClick(std::int32_t node) {
    if (node <= 0 || program::state().busy_flag != program::kFalse) return;
    try {
        const std::int32_t index = OpenGL_treeview_list::item_of_node(*TreeView_display_list, node);
        platform::ui().process_events();
        Treeview_display_list_process_node_click(index, node);
    } catch (const std::exception&) {
    }
}

// The node's key holds the item number; a key that is not a number reads as 0, which item_at turns
// down.
void frmOpenGL::TreeView_display_list_NodeCheck(std::int32_t node) {
    try {
        const std::int32_t index = TreeView_display_list->GetNodeKey(node).toInt();
        ThreeD_Graphic_Item* item = item_at(index);
        if (!item) return;
        item->Show = TreeView_display_list->NodeChecked(node) ? -1 : 0;
        OpenGL_display_list::state().selected_item = index;
        TreeView_display_list->setSelectedNode(node);
        repaint_view();
    } catch (const std::exception&) {
    }
}

void frmOpenGL::TreeView_display_list_Collapse(std::int32_t node) {
    if (ThreeD_Graphic_Item* item = item_at(TreeView_display_list->GetNodeKey(node).toInt())) item->Expanded = 0;
}

// Setting cancel to -1 refuses the edit, which happens for a blank name and for a rename that
// returns a non-zero status. The name is trimmed first, so a label of blanks counts as empty.
void frmOpenGL::TreeView_display_list_AfterLabelEdit(std::int32_t, std::int16_t* cancel, QString* new_string) {
    ThreeD_Graphic_Item* item = item_at(current_item());
    if (!item) return;
    const std::string name = new_string->trimmed().toStdString();
    if (name.empty()) {
        *cancel = -1;
        return;
    }
    std::int32_t status = 0;
    OpenGL_treeview_list::rename_tree_item(*TreeView_display_list, current_item(), base::Trim(item->Name), name, status);
    if (status == 0) {
        // Without the flag, setting the text would fire Text_item_name_Change, which would rename
        // the item a second time.
        PanelFilling filling;
        Text_item_name->setText(QString::fromStdString(name));
        mainwindow::shell_state().model_changed = -1;
    }
    *cancel = status != 0 ? -1 : 0;
}

// Each press starts afresh: the old drop mark goes, and the source node and position are noted for
// MouseMove. A press in the check box zone ends there and is left to NodeCheck. Items 1 to 4 stop
// before selection and popup, while a press on empty space to the right of the zone can still open
// the popup.
void frmOpenGL::TreeView_display_list_MouseDown(std::int16_t button, std::int32_t x, std::int32_t y) {
    try {
        VBTreeView& tree = *TreeView_display_list;
        if (drop_node > 0) tree.setNodeHilited(drop_node, false);
        drop_node = 0;
        dragging = false;
        drag_source_node = tree.HitTest(x, y);
        drag_x = x;
        drag_y = y;
        if (x < kCheckBoxZone) return;
        if (drag_source_node > 0) {
            const std::int32_t index = tree.GetNodeKey(drag_source_node).toInt();
            ThreeD_Graphic_Item* item = item_at(index);
            if (!item) return;
            const std::int16_t checked = tree.NodeChecked(drag_source_node) ? -1 : 0;
            // When Show and the check box disagree, the item follows the box. Clearing the source
            // node keeps the same press from growing into a drag.
            if (item->Show != checked) {
                item->Show = checked;
                drag_source_node = 0;
                repaint_view();
                return;
            }
            if (index <= 4) return;
            Treeview_display_list_process_node_click(index, drag_source_node);
        }
        platform::ui().process_events();
        if (button == 2) mnuPopUp->popup(QCursor::pos());
    } catch (const std::exception&) {
    }
}

// With button 1 held, a drag begins once the horizontal and vertical moves add up to more than 5:
// 3 and 2 is still a click, 3 and 3 is a drag. A move with no button held clears the drag state,
// which also covers a release the tree did not receive.
void frmOpenGL::TreeView_display_list_MouseMove(std::int16_t button, std::int32_t x, std::int32_t y) {
    VBTreeView& tree = *TreeView_display_list;
    if (button == 1 && drag_source_node > 0) {
        if (!dragging && std::abs(x - drag_x) + std::abs(y - drag_y) > kDragDistance) {
            tree.setNodeHilited(drag_source_node, false);
            dragging = true;
        }
        if (dragging) TreeView_display_list_DragOver();
        return;
    }
    if (button == 0) {
        drag_source_node = 0;
        dragging = false;
        if (drop_node > 0) tree.setNodeHilited(drop_node, false);
        drop_node = 0;
    }
}

void frmOpenGL::TreeView_display_list_DragOver() {
    VBTreeView& tree = *TreeView_display_list;
    const std::int32_t node = tree.HitTest(0, 0);
    // The mark moves only when a different node is reached, and the dragged node itself is not
    // marked as a target.
    if (node > 0 && node != drop_node && node != drag_source_node) {
        if (drop_node > 0) tree.setNodeHilited(drop_node, false);
        drop_node = node;
        tree.SetHilitedNode(node);
    }
}

// Turns the target into a parent and a position. Kinds 2, 3 and 5 take the source inside, with
// position -1; for other kinds it goes beside the target, under the target's parent. A target
// numbered 1 to 4 gives parent 0 and its own number as the position.
void frmOpenGL::TreeView_display_list_DragDrop() {
    try {
        VBTreeView& tree = *TreeView_display_list;
        // The first four nodes cannot be dragged; the test also turns away 0, which means there is
        // no source.
        if (drag_source_node <= 4) return;
        const std::int32_t target = tree.HitTest(0, 0);
        trace("TreeView_display_list_DragDrop Target: " + std::to_string(target));
        if (target <= 0 || target == drag_source_node) return;
        const std::int32_t kind = NodeType(target);
        tree.setNodeHilited(target, false);
        std::int32_t parent = 0;
        std::int32_t position = target;
        if (target > 4) {
            if (kind == 2 || kind == 3 || kind == 5) {
                parent = target;
                position = -1;
            } else {
                parent = tree.NodeParent(target);
            }
        }
        trace("TreeView_display_list_DragDrop indx_parent: " + std::to_string(parent));
        // The moved branch passes through this tree, so it has to start empty or nodes of an
        // earlier move could mix in.
        VBTreeView_copy_node->Clear();
        std::int32_t source = drag_source_node;
        std::int32_t status = 0;
        OpenGL_treeview_list::OGL_TreeView_List_move_node_to_new_parent(tree, OpenGL_display_list::item_list(),
                                                                        *VBTreeView_copy_node, source, parent,
                                                                        position, status);
        if (status == 0) mainwindow::shell_state().model_changed = -1;
        drag_source_node = 0;
        drop_node = 0;
        repaint_view();
        setCursor(Qt::CrossCursor);
        program::state().busy_flag = program::kFalse;
        trace("clear the source node");
    } catch (const std::exception&) {
    }
}

// ---- node property frame -----------------------------------------------------------

void frmOpenGL::display_node_information() {
    ThreeD_Graphic_Item* item = item_at(current_item());
    if (!item) return;
    // The range is widened first so that the knob stays on its scale: an offset of -20 with a
    // range of 10 makes the range 25, and the knob goes to 20 / 25 * 200 = 160.
    if (std::abs(item->Shift[0]) > item_shift_range) item_shift_range = std::abs(item->Shift[0]) * 1.25f;
    {
        // Keeps the handlers from taking the values set below for user input. The flag falls at
        // the end of this block, before the frame is shown.
        PanelFilling filling;
        Text_item_name->setText(QString::fromStdString(base::Trim(item->Name)));
        // This grey stays in the swatch when a colour component is negative, the mark of an item
        // without a simple colour of its own.
        QColor swatch(192, 192, 192);
        if (item->RGB[0] >= 0 && item->RGB[1] >= 0 && item->RGB[2] >= 0)
            swatch = QColor(round_even(item->RGB[0] * 255.0), round_even(item->RGB[1] * 255.0),
                            round_even(item->RGB[2] * 255.0));
        Text_item_colour->setStyleSheet(QString("background-color: %1").arg(swatch.name()));
        // Red sits in the low byte, the layout Text_item_colour_Click unpacks: 192, 192, 192 gives
        // 12632256.
        Text_item_colour->setProperty("colour", swatch.red() + 256 * swatch.green() + 65536 * swatch.blue());
        Text_transparency->setText(QString::fromStdString(base::Format(item->Transparency, "0.000")));
        Combo_polygon_mode->setCurrentIndex(std::clamp(item->PolygonMode, 0, 2));
        Check_smooth_mode->setChecked(item->SmoothMode != 0);
        Slider_translate->setValue(round_even(-item->Shift[0] / item_shift_range * kShiftSliderEnd));
        // Shown in world units: at a scale of 0.01 a Shift of 2.5 reads 250.00.
        Text_translate->setText(QString::fromStdString(base::Format(item->Shift[0] / display_scale(), "0.00")));
        const std::string name = base::Trim(item->Name);
        Slider_translate->setToolTip(QString::fromStdString(name + " translation"));
        Text_translate->setToolTip(QString::fromStdString("Vertical offset for " + name));
        // Written as a negated range test so that a NaN, which fails both comparisons, is replaced
        // as well. The item itself is corrected, not just the slider.
        if (!(item->EmmissiveIntensity >= 0.0f && item->EmmissiveIntensity <= 1.0f)) item->EmmissiveIntensity = 0.0f;
        Slider_node_emmissive_intensity->setValue(round_even(item->EmmissiveIntensity * 200.0));
        if (!(item->shininess >= 0.0f && item->shininess <= 128.0f)) item->shininess = 64.0f;
        Slider_node_shininess->setValue(std::min(round_even(item->shininess), Slider_node_shininess->maximum()));
        Combo_material->setCurrentIndex(-1);
    }
    fill_texture_colour_frame();
    Frame_node_display->setVisible(true);
    if (Frame_lighting) Frame_lighting->setVisible(false);
    if (Frame_lookup) Frame_lookup->setVisible(false);
    resize_display_list();
}

// Runs on each keystroke, so the tree follows the typing. An emptied box is passed over, and the
// item keeps its last name until something is typed.
void frmOpenGL::Text_item_name_Change() {
    if (guarded() || current_item() < 1) return;
    try {
        ThreeD_Graphic_Item* item = item_at(current_item());
        if (!item) return;
        const std::string name = Text_item_name->text().trimmed().toStdString();
        if (name.empty()) return;
        std::int32_t status = 0;
        OpenGL_treeview_list::rename_tree_item(*TreeView_display_list, current_item(), base::Trim(item->Name), name,
                                               status);
        if (status == 0) mainwindow::shell_state().model_changed = -1;
    } catch (const std::exception&) {
    }
}

void frmOpenGL::Text_item_colour_Click() {
    if (guarded() || current_item() < 1) return;
    try {
        ThreeD_Graphic_Item* item = item_at(current_item());
        if (!item) return;
        const std::int32_t shown = Text_item_colour->property("colour").toInt();
        const std::int32_t answer = Module_system_util::choose_colour(shown);
        if (answer < 0 || answer == shown) return;
        Text_item_colour->setProperty("colour", answer);
        const QColor chosen(answer & 0xFF, (answer >> 8) & 0xFF, (answer >> 16) & 0xFF);
        Text_item_colour->setStyleSheet(QString("background-color: %1").arg(chosen.name()));
        // For items above 4 light grey means no simple colour and is stored as -1 in each
        // component; the first four items take it as a real colour.
        if (static_cast<std::uint32_t>(answer) == kLightGrey && current_item() > 4) {
            item->RGB = {-1.0f, -1.0f, -1.0f};
        } else {
            item->RGB = {chosen.red() / 255.0f, chosen.green() / 255.0f, chosen.blue() / 255.0f};
        }
        item->AmbientRGB = item->RGB;
        item->SpecularRGB = item->RGB;
        item->EmmissiveRGB = item->RGB;
        item->BackRGB = item->RGB;
        // For these two types a repaint is not enough: the item's graphics are deleted and
        // compiled again, in that order, to take up the new colour.
        if (item->Type == 1200 || item->Type == 1201) {
            OpenGL_display_list::delete_item_graphics(*item, 0);
            std::int32_t status = 0;
            OpenGL_display_list::compile_item_list(*item, 0, &progress_bar(), status);
        }
        mainwindow::shell_state().model_changed = -1;
        repaint_view();
        reselect_current_node();
    } catch (const std::exception&) {
    }
}

// Runs on each keystroke, so typing 0.25 first applies 0. Text that is not a number is passed over
// in silence and a number outside 0 to 1 brings a message; in both cases the item keeps its last
// accepted value.
void frmOpenGL::Text_transparency_Change() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    const std::string text = Text_transparency->text().toStdString();
    if (!item || !base::IsNumeric(text)) return;
    const double value = base::CDbl(text);
    if (value < 0.0 || value > 1.0) {
        platform::ui().message_box("The transparency must be between 0 and 1", platform::vbOKOnly, "");
        return;
    }
    item->Transparency = static_cast<float>(value);
    // Where the transparency is compiled into the item's list, changing the field alone would not
    // show, so the list is rebuilt.
    if (item->TransparencyInList != 0 || item->Type == 1100) {
        OpenGL_display_list::delete_item_graphics(*item, 0);
        std::int32_t status = 0;
        OpenGL_display_list::compile_item_list(*item, -1, &progress_bar(), status);
    }
    mainwindow::shell_state().model_changed = -1;
    repaint_view();
}

void frmOpenGL::Combo_polygon_mode_Click() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    if (!item || Combo_polygon_mode->currentIndex() == item->PolygonMode) return;
    item->PolygonMode = Combo_polygon_mode->currentIndex();
    mainwindow::shell_state().model_changed = -1;
    repaint_view();
}

void frmOpenGL::Check_smooth_mode_Click() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    const std::int32_t value = Check_smooth_mode->isChecked() ? 1 : 0;
    if (!item || value == item->SmoothMode) return;
    item->SmoothMode = value;
    mainwindow::shell_state().model_changed = -1;
    repaint_view();
}

// The text is in world units and is stored scaled: 250 at a scale of 0.01 becomes a Shift of 2.5.
// With a range of 1 that does not fit, so the range grows to 3.125 and the knob moves to -160, its
// sign being opposite to the offset's.
void frmOpenGL::Text_translate_Change() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    const std::string text = Text_translate->text().toStdString();
    if (!item || !base::IsNumeric(text)) return;
    const float shift = static_cast<float>(base::CDbl(text)) * display_scale();
    if (std::abs(shift) > item_shift_range) item_shift_range = std::abs(shift) * 1.25f;
    item->Shift[0] = shift;
    {
        // Otherwise the moved knob would fire Slider_translate_Scroll, which would replace the
        // typed offset by one rounded to slider steps and rewrite the text during typing.
        PanelFilling filling;
        Slider_translate->setValue(round_even(-shift / item_shift_range * kShiftSliderEnd));
    }
    repaint_view();
}

void frmOpenGL::Slider_translate_Scroll() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    if (!item) return;
    const int v = Slider_translate->value();
    // The offset is worked out with the range in force before it changes below, so rescaling moves
    // the knob but not the item.
    const float shift = -static_cast<float>(v) / kShiftSliderEnd * item_shift_range;
    const int magnitude = std::abs(v);
    // Near an end the range grows and the knob falls back to 150, leaving room to drag on: at 180
    // with a range of 10 the offset is -9, the range becomes 12 and the knob 9 / 12 * 200 = 150.
    if (magnitude > 160) {
        item_shift_range = magnitude * item_shift_range / 150.0f;
    } else if (item_shift_range > 1.0f && magnitude < 100) {
        // Nearer the middle the range shrinks for finer steps, and the knob moves out to the next
        // number ending in 9: at 50 with a range of 10 the offset is -2.5, the range becomes 500 /
        // 59, about 8.47, and the knob 59. A knob at 0 would make the range 0; the floor of 1
        // prevents that and the division by zero that would follow.
        item_shift_range = magnitude * item_shift_range / static_cast<float>((magnitude / 10 + 1) * 10 - 1);
        if (item_shift_range < 1.0f) item_shift_range = 1.0f;
    }
    {
        // Keeps the repositioned knob from calling this handler again and rescaling a second time.
        PanelFilling filling;
        Slider_translate->setValue(round_even(shift * -kShiftSliderEnd / item_shift_range));
        item->Shift[0] = shift;
        Text_translate->setText(QString::fromStdString(base::Format(shift / display_scale(), "0.00")));
    }
    repaint_view();
}

void frmOpenGL::Slider_node_emmissive_intensity_Change() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    const float value = Slider_node_emmissive_intensity->value() / 200.0f;
    if (!item || value == item->EmmissiveIntensity) return;
    item->EmmissiveIntensity = value;
    mainwindow::shell_state().model_changed = -1;
    repaint_view();
    reselect_current_node();
}

void frmOpenGL::Slider_node_shininess_Change() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    const float value = static_cast<float>(Slider_node_shininess->value());
    if (!item || value == item->shininess) return;
    item->shininess = value;
    mainwindow::shell_state().model_changed = -1;
    repaint_view();
    reselect_current_node();
}

void frmOpenGL::Combo_material_Click() {
    if (guarded() || current_item() < 1) return;
    ThreeD_Graphic_Item* item = item_at(current_item());
    const int index = Combo_material->currentIndex();
    if (!item || index < 0 || index >= static_cast<int>(mainwindow::kMaterialCount)) return;
    // The list counts from 0 but its first entry is element 1 of the table, so the check above
    // admits table elements 1 to kMaterialCount.
    mainwindow::apply_material(mainwindow::material_table()[static_cast<std::size_t>(index + 1)], *item, false);
    mainwindow::shell_state().model_changed = -1;
    repaint_view();
}

// The item stays current; the frame comes back the next time display_node_information runs for an
// item.
void frmOpenGL::Command_hide_node_Click() {
    Frame_node_display->setVisible(false);
    resize_display_list();
}
