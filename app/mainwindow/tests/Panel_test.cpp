// The right-hand panel on a model read at start-up: a node click makes its item
// current and fills the property frame; each control of the frame changes the
// item it shows; the material list copies a material into it; the tree's check
// boxes show and hide items; label edits rename and mouse drags move nodes.
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QTest>

#include <cstring>
#include <limits>
#include <functional>
#include <optional>
#include <tuple>

#include <GL/gl.h>

#include "app/foundation/EditDataRequest.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/items/Form_utility_add_node.h"
#include "app/scene/OutputTransform.h"
#include "app/mainwindow/MainGlContext.h"
#include "app/mainwindow/OpenGLMaterials.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/tests/EditDataDialogDriver.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/ModalDialogDriver.h"

namespace {

using namespace mainwindow_test;

class Panel : public StartedProgramTest {
protected:
    void SetUp() override {
        StartedProgramTest::SetUp();
        const std::string path = data.write("model.bin", modelfixture::write(modelfixture::sample_model()));
        form = &start(path);
        // The model's first item with graphics.
        auto& list = OpenGL_display_list::item_list();
        for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i)
            if (list[static_cast<std::size_t>(i)].ChildOf >= 0 && list[static_cast<std::size_t>(i)].BinaryDataLength > 0) {
                index = i;
                break;
            }
        ASSERT_GT(index, 4);
        node = OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, index);
        ASSERT_GT(node, 4);
        form->Treeview_display_list_process_node_click(index, node);
    }
    ThreeD_Graphic_Item& item() { return OpenGL_display_list::item_list()[static_cast<std::size_t>(index)]; }

    testsupport::TempDir data;
    frmOpenGL* form = nullptr;
    std::int32_t index = 0;
    std::int32_t node = 0;
};

TEST_F(Panel, ANodeClickMakesItsItemCurrentAndFillsTheFrame) {
    EXPECT_EQ(form->current_item(), index);
    EXPECT_TRUE(form->Frame_node_display->isVisible());
    EXPECT_EQ(form->Text_item_name->text().toStdString(), base::Trim(item().Name));
    EXPECT_EQ(form->Text_transparency->text().toStdString(), base::Format(item().Transparency, "0.000"));
    EXPECT_EQ(form->Combo_polygon_mode->currentIndex(), item().PolygonMode);
    ASSERT_EQ(item().SmoothMode, 0);
    EXPECT_FALSE(form->Check_smooth_mode->isChecked());
    // The shift (2.5) lies beyond the slider's first range (1): the range widens to
    // 1.25 times the shift, which puts the thumb at -160.
    ASSERT_GT(item().Shift[0], 1.0f);
    EXPECT_FLOAT_EQ(form->item_shift_range, item().Shift[0] * 1.25f);
    EXPECT_EQ(form->Slider_translate->value(), -160);
    EXPECT_EQ(form->NodeType(node), 4);
    EXPECT_EQ(form->NodeType(form->TreeView_display_list->NodeParent(node)), 2) << "an item with children";
    EXPECT_EQ(form->NodeType(1), 1);
    // A modelling node of either kind, and an item with neither children nor data.
    const auto type = item().Type;
    for (const int t : {2001, 2002}) {
        item().Type = static_cast<decltype(item().Type)>(t);
        EXPECT_EQ(form->NodeType(node), 5) << t;
    }
    item().Type = type;
    const auto length = item().BinaryDataLength;
    item().BinaryDataLength = 0;
    EXPECT_EQ(form->NodeType(node), 3);
    item().BinaryDataLength = length;
    EXPECT_EQ(form->NodeType(0), 0);
    EXPECT_EQ(item().Show, -1);  // drawn once without it, then shown again
    form->Command_hide_node->click();
    EXPECT_FALSE(form->Frame_node_display->isVisible());
}

TEST_F(Panel, TheFrameControlsChangeTheCurrentItem) {
    // 0 and 1 are the ends of the range; 1.5 and -0.1 are refused with the
    // message, letters without one.
    for (const char* text : {"1", "0", "0.5"}) {
        form->Text_transparency->setText(text);
        EXPECT_EQ(item().Transparency, static_cast<float>(base::CDbl(text))) << text;
    }
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    form->Text_transparency->setText("1.5");
    form->Text_transparency->setText("abc");
    form->Text_transparency->setText("-0.1");
    EXPECT_EQ(item().Transparency, 0.5f);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The transparency must be between 0 and 1",
                                                        "The transparency must be between 0 and 1"}));

    // A control left at the item's own value changes nothing, not even the
    // model's changed flag.
    mainwindow::shell_state().model_changed = 0;
    form->Combo_polygon_mode->setCurrentIndex(item().PolygonMode);
    form->Combo_polygon_mode_Click();
    form->Check_smooth_mode->setChecked(item().SmoothMode != 0);
    form->Check_smooth_mode_Click();
    form->Slider_node_shininess->setValue(static_cast<int>(item().shininess));
    form->Slider_node_shininess_Change();
    form->Slider_node_emmissive_intensity->setValue(static_cast<int>(item().EmmissiveIntensity * 200));
    form->Slider_node_emmissive_intensity_Change();
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);

    form->Combo_polygon_mode->setCurrentIndex(1);
    form->Combo_polygon_mode_Click();
    EXPECT_EQ(item().PolygonMode, 1);
    form->Check_smooth_mode->click();
    EXPECT_EQ(item().SmoothMode, form->Check_smooth_mode->isChecked() ? 1 : 0);
    form->Slider_node_shininess->setValue(100);
    EXPECT_EQ(item().shininess, 100.0f);
    form->Slider_node_emmissive_intensity->setValue(100);
    EXPECT_EQ(item().EmmissiveIntensity, 0.5f);
    form->Text_item_name->setText("Renamed");
    EXPECT_EQ(base::Trim(item().Name), "Renamed");
    EXPECT_EQ(form->TreeView_display_list->NodeText(node).toStdString(), "Renamed");
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
}

// The shift slider's end stands for the shift range: a thumb beyond 160 widens the
// range to |v| x range / 150; below 100 a range above 1 narrows to |v| x range /
// ((|v| div 10 + 1) x 10 - 1), but never below 1; between, it stays. The thumb is
// then put where the shift lies in the new range, and the offset box shows it.
TEST_F(Panel, TheShiftSliderAdaptsItsRange) {
    const float scale = view3d::world_display().WorldScale;
    struct Case {
        float range;
        int value;
        float shift, new_range;
        int thumb;
    };
    const Case cases[] = {
        {10.0f, 50, -2.5f, 10.0f * 50.0f / 59.0f, 59},
        {10.0f, 130, -6.5f, 10.0f, 130},           // between 100 and 160: the range stays
        {10.0f, 180, -9.0f, 12.0f, 150},           // beyond 160: widened
        {10.0f, -170, 8.5f, 170.0f * 10.0f / 150.0f, -150},
        {1.2f, 4, -0.024f, 1.0f, 5},               // narrowed below 1: held at 1
        {1.0f, 50, -0.25f, 1.0f, 50},              // a range of 1 never narrows
        {10.0f, 0, 0.0f, 1.0f, 0},                 // the middle: back to a range of 1
        {10.0f, 160, -8.0f, 10.0f, 160},           // exactly 160 and 100 keep the range
        {10.0f, -100, 5.0f, 10.0f, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.range << ", thumb " << c.value);
        form->item_shift_range = c.range;
        {
            const std::int16_t saved = program::state().node_panel_filling;
            program::state().node_panel_filling = program::kTrue;
            form->Slider_translate->setValue(c.value == 0 ? 20 : 0);
            program::state().node_panel_filling = saved;
        }
        form->Slider_translate->setValue(c.value);
        EXPECT_FLOAT_EQ(item().Shift[0], c.shift);
        EXPECT_FLOAT_EQ(form->item_shift_range, c.new_range);
        EXPECT_EQ(form->Slider_translate->value(), c.thumb);
        EXPECT_EQ(form->Text_translate->text().toStdString(), base::Format(c.shift / scale, "0.00"));
    }
    // Typing an offset puts the thumb where the fill would.
    form->item_shift_range = 10.0f;
    form->Text_translate->setText(QString::number(3.0 / scale));
    EXPECT_FLOAT_EQ(item().Shift[0], 3.0f);
    EXPECT_FLOAT_EQ(form->item_shift_range, 10.0f);
    EXPECT_EQ(form->Slider_translate->value(), base::CInt(-3.0 / 10.0 * 200.0));
    // An offset beyond the range widens it to 1.25 times the offset: the thumb at -160.
    form->Text_translate->setText(QString::number(20.0 / scale));
    EXPECT_FLOAT_EQ(item().Shift[0], 20.0f);
    EXPECT_FLOAT_EQ(form->item_shift_range, 25.0f);
    EXPECT_EQ(form->Slider_translate->value(), -160);
    form->Text_translate->setText("abc");
    EXPECT_FLOAT_EQ(item().Shift[0], 20.0f);
    // A model without a display scale yet (0) shows and takes offsets as they are.
    view3d::world_display().WorldScale = 0.0f;
    form->Text_translate->setText("4");
    EXPECT_FLOAT_EQ(item().Shift[0], 4.0f);
    form->Treeview_display_list_process_node_click(1, 1);
    form->Treeview_display_list_process_node_click(index, node);
    EXPECT_EQ(form->Text_translate->text().toStdString(), "4.00");
    view3d::world_display().WorldScale = scale;
}

// The fill repairs an emissive intensity outside 0 to 1 (to 0) and a shininess
// outside 0 to 128 (to 64) in the record itself, and shows an item without a
// colour of its own (all three components -1) on a light grey swatch.
TEST_F(Panel, TheFillRepairsOutOfRangeLightingValuesAndGreysAnItemWithoutColour) {
    struct Case {
        float emissive, shininess;
        float kept_emissive, kept_shininess;
        int emissive_thumb, shininess_thumb;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.25f, 10.0f, 0.25f, 10.0f, 50, 10},
        {0.0f, 0.0f, 0.0f, 0.0f, 0, 0},
        {1.0f, 128.0f, 1.0f, 128.0f, 200, 127},  // the slider ends at 127
        {1.5f, 200.0f, 0.0f, 64.0f, 0, 64},
        {-0.1f, -1.0f, 0.0f, 64.0f, 0, 64},
        {nan, nan, 0.0f, 64.0f, 0, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "emissive " << c.emissive << ", shininess " << c.shininess);
        item().EmmissiveIntensity = c.emissive;
        item().shininess = c.shininess;
        form->Treeview_display_list_process_node_click(1, 1);  // the frame refills only for another item
        form->Treeview_display_list_process_node_click(index, node);
        EXPECT_EQ(item().EmmissiveIntensity, c.kept_emissive);
        EXPECT_EQ(item().shininess, c.kept_shininess);
        EXPECT_EQ(form->Slider_node_emmissive_intensity->value(), c.emissive_thumb);
        EXPECT_EQ(form->Slider_node_shininess->value(), c.shininess_thumb);
    }
    // A polygon mode outside 0 to 2 (a damaged record) shows the nearest end of the list.
    for (const auto& [mode, shown] : {std::pair<std::int32_t, int>{3, 2}, {7, 2}, {-1, 0}}) {
        item().PolygonMode = mode;
        form->Treeview_display_list_process_node_click(1, 1);
        form->Treeview_display_list_process_node_click(index, node);
        EXPECT_EQ(form->Combo_polygon_mode->currentIndex(), shown) << mode;
    }
    item().PolygonMode = 2;
    item().RGB = {0.0f, 1.0f, 0.5f};
    item().SmoothMode = 1;
    form->Treeview_display_list_process_node_click(1, 1);
    form->Treeview_display_list_process_node_click(index, node);
    EXPECT_EQ(form->Text_item_colour->property("colour").toInt(), 0 + 256 * 255 + 65536 * 128);
    EXPECT_TRUE(form->Check_smooth_mode->isChecked());
    // Any component below 0 leaves the item without a colour of its own.
    for (const std::array<float, 3> rgb : {std::array<float, 3>{-1.0f, 0.5f, 0.5f}, std::array<float, 3>{0.5f, -1.0f, 0.5f},
                                           std::array<float, 3>{0.5f, 0.5f, -1.0f}}) {
        item().RGB = rgb;
        form->Treeview_display_list_process_node_click(1, 1);
        form->Treeview_display_list_process_node_click(index, node);
        EXPECT_EQ(form->Text_item_colour->property("colour").toInt(), 12632256) << testing::PrintToString(rgb);
    }
    // The emissive slider at its bottom takes the item's intensity back to 0.
    form->Slider_node_emmissive_intensity->setValue(100);
    form->Slider_node_emmissive_intensity->setValue(0);
    EXPECT_EQ(item().EmmissiveIntensity, 0.0f);
}

TEST_F(Panel, TheColourSwatchSetsEveryColourOfTheItemAndGreyRemovesIt) {
    ui->plan_colour({true, 0x0000FF, {}});
    form->Text_item_colour->click();
    EXPECT_EQ(item().RGB, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(item().AmbientRGB, item().RGB);
    EXPECT_EQ(item().BackRGB, item().RGB);
    ui->plan_colour({true, frmOpenGL::kLightGrey, {}});
    form->Text_item_colour->click();
    EXPECT_EQ(item().RGB, (std::array<float, 3>{-1.0f, -1.0f, -1.0f}));
    // A cancelled dialog, or the colour the swatch already shows, changes nothing.
    item().RGB = {0.2f, 0.4f, 0.6f};
    mainwindow::shell_state().model_changed = 0;
    ui->plan_colour({false, 0x00FF00, {}});
    form->Text_item_colour->click();
    ui->plan_colour({true, frmOpenGL::kLightGrey, {}});
    form->Text_item_colour->click();
    EXPECT_EQ(item().RGB, (std::array<float, 3>{0.2f, 0.4f, 0.6f}));
    EXPECT_EQ(item().BackRGB, (std::array<float, 3>{-1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
}

TEST_F(Panel, TheMaterialListCopiesAPredefinedMaterialIntoTheItem) {
    ASSERT_EQ(form->Combo_material->count(), 28);
    EXPECT_EQ(form->Combo_material->itemText(8).toStdString(), "CHROME");
    form->Combo_material->setCurrentIndex(8);
    form->Combo_material_Click();
    EXPECT_FLOAT_EQ(item().AmbientRGB[0], 0.75f);
    EXPECT_FLOAT_EQ(item().RGB[1], 0.4f);
    EXPECT_FLOAT_EQ(item().SpecularRGB[2], 0.774597f);
    EXPECT_FLOAT_EQ(item().shininess, 76.8f);
    // The last entry is the table's last material; no entry chosen changes nothing.
    EXPECT_EQ(form->Combo_material->itemText(27).toStdString(), "COOL WHITE");
    form->Combo_material->setCurrentIndex(27);
    form->Combo_material_Click();
    EXPECT_EQ(item().RGB, (std::array<float, 3>{0.8f, 0.9f, 1.0f}));
    mainwindow::shell_state().model_changed = 0;
    form->Combo_material->setCurrentIndex(-1);
    form->Combo_material_Click();
    EXPECT_EQ(item().RGB, (std::array<float, 3>{0.8f, 0.9f, 1.0f}));
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
    // The list names no material once the frame is filled again.
    form->Treeview_display_list_process_node_click(1, 1);
    form->Treeview_display_list_process_node_click(index, node);
    EXPECT_EQ(form->Combo_material->currentIndex(), -1);
    EXPECT_EQ(form->Combo_material->currentText(), "");
}

TEST_F(Panel, ACheckBoxShowsOrHidesItsItem) {
    form->TreeView_display_list->setNodeChecked(node, false);
    form->TreeView_display_list_NodeCheck(node);
    EXPECT_EQ(item().Show, 0);
    form->TreeView_display_list->setNodeChecked(node, true);
    form->TreeView_display_list_NodeCheck(node);
    EXPECT_EQ(item().Show, -1);

    // A click on a hidden item's node makes it current and leaves it hidden; a shown
    // one is shown again after its blink.
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t markers = OpenGL_treeview_list::item_of_path(tree, "\\Model\\Markers");
    ASSERT_GT(markers, 4);
    auto& marker_item = OpenGL_display_list::item_list()[static_cast<std::size_t>(markers)];
    ASSERT_EQ(marker_item.Show, 0) << "the sample model stores its markers hidden";
    const std::int32_t marker_node = OpenGL_treeview_list::node_of_item(tree, markers);
    form->Treeview_display_list_process_node_click(markers, marker_node);
    EXPECT_EQ(form->current_item(), markers);
    EXPECT_EQ(marker_item.Show, 0);
    EXPECT_FALSE(tree.NodeChecked(marker_node));
    form->Treeview_display_list_process_node_click(index, node);
    EXPECT_EQ(item().Show, -1);
}

TEST_F(Panel, DroppingOnNoNodeOrAFixedItemSourceChangesNothing) {
    const std::string before = form->TreeView_display_list->NodeText(node).toStdString();
    const std::int32_t count = form->TreeView_display_list->NodeCount();
    form->drag_source_node = 2;
    form->TreeView_display_list_DragDrop();
    form->drag_source_node = node;
    QCursor::setPos(0, 0);  // over no node
    form->TreeView_display_list_DragDrop();
    EXPECT_EQ(form->TreeView_display_list->NodeCount(), count);
    EXPECT_EQ(form->TreeView_display_list->NodeText(node).toStdString(), before);
}

// The model's "Model" container: the first item with children.
std::int32_t container_item() {
    auto& list = OpenGL_display_list::item_list();
    for (std::int32_t i = 5; i < static_cast<std::int32_t>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].ChildOf >= 0 && list[static_cast<std::size_t>(i)].NumChildren > 0) return i;
    return 0;
}

TEST_F(Panel, TogglesWalkEveryNodeBelowTheCurrentItem) {
    const std::int32_t container = container_item();
    ASSERT_GT(container, 4);
    form->Treeview_display_list_process_node_click(
        container, OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, container));
    const std::int32_t mode = item().PolygonMode;
    for (int i = 0; i < 3; ++i) form->mnuToggle[1]->trigger();
    EXPECT_EQ(item().PolygonMode, mode);
    form->mnuToggle[1]->trigger();
    EXPECT_EQ(item().PolygonMode, mode + 1 > 2 ? 0 : mode + 1);
    form->mnuToggle[8]->trigger();  // Turn All Off
    EXPECT_EQ(item().Show, 0);
    EXPECT_FALSE(form->TreeView_display_list->NodeChecked(node));
    form->mnuToggle[7]->trigger();  // Turn All On
    EXPECT_EQ(item().Show, -1);
    EXPECT_TRUE(form->TreeView_display_list->NodeChecked(node));
    form->mnuToggle[8]->trigger();
    form->mnuToggle[0]->trigger();  // Toggle Display
    EXPECT_EQ(item().Show, -1);
    ui->plan_input(std::string("2"));
    const float transparency = item().Transparency;
    form->mnuToggle[3]->trigger();
    EXPECT_EQ(item().Transparency, transparency);
    ui->plan_input(std::string("0.25"));
    form->mnuToggle[3]->trigger();
    EXPECT_EQ(item().Transparency, 0.25f);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// "Delete", "Move", "Up" and "Down" stand side by side in that order along the
// top of the item operations frame, each in sight and none over another.
TEST_F(Panel, TheItemButtonsStandInOneRowInTheirOrder) {
    QApplication::processEvents();
    const QPushButton* buttons[] = {form->Command_delete_item, form->Command_move_item[0], form->Command_move_item[1],
                                    form->Command_move_item[2]};
    const char* captions[] = {"Delete", "Move", "Up", "Down"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(captions[i]);
        const QPushButton* b = buttons[i];
        EXPECT_EQ(b->text().toStdString(), captions[i]);
        EXPECT_TRUE(b->isVisible());
        EXPECT_GT(b->width(), 0);
        EXPECT_TRUE(form->Frame_item_operations->rect().contains(b->geometry()));
        if (i > 0) {
            EXPECT_EQ(b->y(), buttons[i - 1]->y());
            EXPECT_GE(b->x(), buttons[i - 1]->x() + buttons[i - 1]->width());
        }
    }
}

TEST_F(Panel, DeletingAsksFirstAndFixedItemsCannotBeMoved) {
    const std::int32_t count = form->TreeView_display_list->NodeCount();
    const std::string name = base::Trim(item().Name);
    form->TreeView_display_list->setSelectedNode(node);
    ui->plan_message_answer(platform::vbNo);
    form->Command_delete_item->click();
    EXPECT_EQ(form->TreeView_display_list->NodeCount(), count);
    ui->plan_message_answer(platform::vbYes);
    form->Command_delete_item->click();
    EXPECT_EQ(form->TreeView_display_list->NodeCount(), count - 1);
    EXPECT_EQ(item().ChildOf, -1);
    EXPECT_EQ(ui->messages()[0], "Confirm deletion of the current item: " + name);
    // The property frame no longer shows the deleted item.
    EXPECT_FALSE(form->Frame_node_display->isVisible());
    EXPECT_EQ(OpenGL_display_list::state().selected_item, -1);
    form->TreeView_display_list->setSelectedNode(2);
    form->Command_move_item[1]->click();
    EXPECT_EQ(ui->messages().back(), "Annotation items cannot be moved");
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// With no node selected, Delete and Reload Graphics have no item to act on:
// nothing is asked and nothing changes.
TEST_F(Panel, TheNodeCommandsDoNothingWithoutASelectedNode) {
    VBTreeView& tree = *form->TreeView_display_list;
    tree.nativeTree()->setCurrentItem(nullptr);
    ASSERT_EQ(tree.SelectedNode(), 0);
    const std::int32_t count = tree.NodeCount();
    auto& fixed = OpenGL_display_list::item_list()[1];
    const std::int32_t gl = fixed.glNumber;
    mainwindow::shell_state().model_changed = 0;
    ui->plan_message_answer(platform::vbYes);
    form->mnuCreateNode[1]->trigger();
    form->mnuCreateNode[2]->trigger();
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(tree.NodeCount(), count);
    EXPECT_EQ(fixed.glNumber, gl);
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// The tree's pop-up menu holds its commands in their order, with the
// interpretation submenu between the toggles and the texture commands.
TEST_F(Panel, ThePopupMenuListsItsCommandsInOrder) {
    std::vector<std::string> captions;
    for (const QAction* action : form->mnuPopUp->actions())
        captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    const std::vector<std::string> expected = {
        "Create New Node", "Delete the current Node", "Reload Graphics for Node", "Reset Tree List", "-",
        "Facet Body Statistics and Patch Holes", "Split Node into separate objects", "Clip node at volume limits",
        "Convert lines to facets", "Export Node", "-",
        "Toggle Display", "Toggle Polygon Mode", "Toggle Smoothness", "Reset Transparency", "Reload Model",
        "Colour child nodes", "Shift Object Origin", "Turn All On", "Turn All Off", "Expand All", "Collapse All", "-",
        "Interpretation feature", "-",
        "Copy Texture Colour Style to Parent", "Remove Parent Texure Colour Style"};
    EXPECT_EQ(captions, expected);
    EXPECT_TRUE(graphics_test::save_picture(form->mnuPopUp->grab().toImage(), "tree_popup_menu.png"));
    for (std::size_t i = 0; i < form->mnuNodeAction.size(); ++i)
        EXPECT_EQ(form->mnuNodeAction[i]->text().toStdString(), expected[5 + i]) << i;
}

TEST_F(Panel, ColouringChildNodesRampsFromBlueToRedOverTheLeaves) {
    // The "Frame" is an item like the others here: a node without children counts
    // as its one leaf, too few to colour.
    form->Treeview_display_list_process_node_click(1, 1);
    form->mnuToggle[5]->trigger();
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "There are not enough child nodes to apply cyclic operation");
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    const std::int32_t container = container_item();
    form->Treeview_display_list_process_node_click(
        container, OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, container));
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t top = OpenGL_treeview_list::node_of_item(tree, container);
    ASSERT_GE(OpenGL_treeview_list::count_leaf_items(tree, 0, top), 2);
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Select the Child Node Colour Style");
        edit_data_request().value[1] = 0.0f;
        dialog.done(0);
    });
    form->mnuToggle[5]->trigger();
    auto& list = OpenGL_display_list::item_list();
    const std::int32_t first = OpenGL_treeview_list::first_leaf_node(tree, top);
    std::int32_t last = first;
    for (std::int32_t n = first; n > 0; n = OpenGL_treeview_list::next_leaf_node(tree, top, n)) last = n;
    const auto& blue = list[static_cast<std::size_t>(OpenGL_treeview_list::item_of_node(tree, first))];
    const auto& red = list[static_cast<std::size_t>(OpenGL_treeview_list::item_of_node(tree, last))];
    EXPECT_GT(blue.RGB[2], blue.RGB[0]);
    EXPECT_GT(red.RGB[0], red.RGB[2]);
    EXPECT_LE(std::max({blue.RGB[0], blue.RGB[1], blue.RGB[2]}), 0.6f + 1e-6f);
    EXPECT_EQ(blue.BackRGB, blue.RGB);
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// The names of the children of `parent` (0: the top level) in tree order.
std::string children_of(const VBTreeView& tree, std::int32_t parent) {
    std::string names;
    for (std::int32_t c = tree.NodeChild(parent); c > 0; c = tree.NodeNextSibling(c))
        names += (names.empty() ? "" : ",") + tree.NodeText(c).toStdString();
    return names;
}

std::int32_t node_named(const VBTreeView& tree, const std::string& path) {
    return OpenGL_treeview_list::node_of_item(tree, OpenGL_treeview_list::item_of_path(tree, "\\" + path));
}

// Up puts the selected node before its previous sibling and Down its next
// sibling before it; the moved node stays selected and the model counts as
// changed. The first or last sibling, or a node right below the fixed items,
// does not move.
TEST_F(Panel, UpAndDownSwapTheNodeWithItsSiblingWithinItsParent) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t model = node_named(tree, "Model");
    ASSERT_GT(model, 4);
    EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9,Markers");
    mainwindow::shell_state().model_changed = 0;
    tree.setSelectedNode(node_named(tree, "Model\\Markers"));
    form->Command_move_item[1]->click();  // Up
    EXPECT_EQ(children_of(tree, model), "Markers,Surface \u00e9t\u00e9");
    EXPECT_EQ(tree.NodeText(tree.SelectedNode()).toStdString(), "Markers");
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    EXPECT_EQ(tree.NodeChildren(tree.NodeNextSibling(tree.NodeChild(model))), 1);
    EXPECT_EQ(ui->beep_count, 0);
    form->Command_move_item[1]->click();  // the first sibling: no move
    EXPECT_EQ(children_of(tree, model), "Markers,Surface \u00e9t\u00e9");
    EXPECT_EQ(ui->beep_count, 1);
    form->Command_move_item[2]->click();  // Down
    EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9,Markers");
    EXPECT_EQ(tree.NodeChildren(tree.NodeChild(model)), 1);  // the Surface moved with its Patch
    EXPECT_EQ(tree.NodeText(tree.SelectedNode()).toStdString(), "Markers");
    form->Command_move_item[2]->click();  // the last sibling, though Notes follows it: no move
    EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9,Markers");
    EXPECT_EQ(ui->beep_count, 2);

    // At the top level: Notes goes up before Model, and no further than the fixed
    // items. With Model collapsed the node just above Notes is Model, the first
    // node after the fixed ones.
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Model,Notes");
    tree.Collapse(node_named(tree, "Model"));
    tree.setSelectedNode(node_named(tree, "Notes"));
    ASSERT_EQ(tree.NodePrevious(tree.SelectedNode()), 5);
    form->Command_move_item[1]->click();
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Notes,Model");
    form->Command_move_item[1]->click();
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Notes,Model");
    EXPECT_EQ(ui->beep_count, 3);
    EXPECT_EQ(tree.NodeChildren(node_named(tree, "Model")), 2);
    // Down on the last node in sight beeps and moves nothing.
    tree.Collapse(node_named(tree, "Model"));
    tree.setSelectedNode(node_named(tree, "Model"));
    form->Command_move_item[2]->click();
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Notes,Model");
    EXPECT_EQ(ui->beep_count, 4);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A label edit on the current item's node renames the item and shows the name in
// the frame's name box; an empty text or a sibling's name (case and surrounding
// blanks aside) is cancelled and changes nothing.
TEST_F(Panel, ALabelEditRenamesTheItemUnlessEmptyOrASiblingsName) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t markers = OpenGL_treeview_list::item_of_path(tree, "\\Model\\Markers");
    ASSERT_GT(markers, 4);
    const std::int32_t marker_node = OpenGL_treeview_list::node_of_item(tree, markers);
    form->Treeview_display_list_process_node_click(markers, marker_node);
    const auto& record = OpenGL_display_list::item_list()[static_cast<std::size_t>(markers)];
    struct Case {
        const char* typed;
        std::int16_t cancel;
        const char* name;  // the item's name and the name box afterwards
    };
    const Case cases[] = {
        {"   ", -1, "Markers"},
        {" surface \u00e9t\u00e9 ", -1, "Markers"},
        {"  Faults ", 0, "Faults"},
        {"", -1, "Faults"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        mainwindow::shell_state().model_changed = 0;
        std::int16_t cancel = 1;
        QString typed = QString::fromUtf8(c.typed);
        form->TreeView_display_list_AfterLabelEdit(marker_node, &cancel, &typed);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_EQ(base::Trim(record.Name), c.name);
        EXPECT_EQ(form->Text_item_name->text().toStdString(), c.name);
        EXPECT_EQ(mainwindow::shell_state().model_changed, c.cancel == 0 ? -1 : 0);
    }
    EXPECT_EQ(children_of(tree, tree.NodeParent(marker_node)), "Surface \u00e9t\u00e9,Faults");
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
}

// The cursor put over `node`'s row of the tree, scrolled into sight (the tree's
// HitTest reads the cursor); the point in the tree's own pixels, at mid width.
QPoint cursor_onto(VBTreeView& tree, std::int32_t node) {
    tree.EnsureVisible(node);
    QApplication::processEvents();
    for (int y = 0; y < tree.height(); y += 2) {
        const QPoint at(tree.width() / 2, y);
        QCursor::setPos(tree.mapToGlobal(at));
        if (tree.HitTest(at.x(), at.y()) == node) return at;
    }
    ADD_FAILURE() << "node " << node << " is not in sight";
    return {};
}

// A left-button drag in the tree as its mouse events report it: pressed on `from`
// and moved by (dx, dy); then, with the cursor over `onto` (where the tree's
// HitTest looks), moved again by nothing and released. The cursor is put on its
// places first: the tree takes its moves, with no button down, as the end of any
// drag, as it takes a user's.
void drag(frmOpenGL& form, std::int32_t from, int dx, int dy, std::int32_t onto) {
    VBTreeView& tree = *form.TreeView_display_list;
    const QPoint over = cursor_onto(tree, onto);
    const QPoint down = cursor_onto(tree, from);
    QTest::qWait(20);
    std::int16_t button = 1, shift = 0;
    std::int32_t x = down.x(), y = down.y();
    emit tree.MouseDown(&button, &shift, &x, &y);
    x += dx;
    y += dy;
    emit tree.MouseMove(&button, &shift, &x, &y);
    QCursor::setPos(tree.mapToGlobal(over));
    emit tree.MouseMove(&button, &shift, &x, &y);
    emit tree.MouseUp(&button, &shift, &x, &y);
    QTest::qWait(20);
}

// A drag starts once the mouse has gone more than 5 pixels (across plus down) from
// where it was pressed. Dropped on a graphic item the node goes beside it; on an
// item with children, under it. A press on a node's label makes its item current;
// a press there when the check box and the item's Show differ only takes the box's
// state.
TEST_F(Panel, ANodeDraggedOverFivePixelsMovesBesideAGraphicItemOrIntoAContainer) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t model = node_named(tree, "Model");
    const std::int32_t markers = node_named(tree, "Model\\Markers");
    const std::int32_t notes = node_named(tree, "Notes");
    ASSERT_GT(model, 4);
    ASSERT_GT(markers, 4);
    ASSERT_GT(notes, 4);
    const std::int32_t markers_item = OpenGL_treeview_list::item_of_node(tree, markers);
    const std::string top = "Frame,Labels,Major Mesh,Minor Mesh,Model,Notes";
    ASSERT_EQ(children_of(tree, 0), top);
    mainwindow::shell_state().model_changed = 0;

    drag(*form, markers, 0, 6, markers);  // dropped on itself: nothing
    EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9,Markers");
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);

    drag(*form, markers, 3, -2, notes);  // 5 pixels: no drag
    EXPECT_EQ(form->current_item(), markers_item) << "the press on the label made it current";
    // The first item after the fixed ones is made current by a press as well.
    drag(*form, model, 0, 0, model);
    EXPECT_EQ(form->current_item(), OpenGL_treeview_list::item_of_node(tree, model));
    EXPECT_EQ(OpenGL_treeview_list::item_of_node(tree, model), 5);
    // A press in the check-box zone, or on a fixed item's label, selects nothing;
    // a right press on a label opens the pop-up menu.
    {
        std::int16_t left = 1, right = 2, shift = 0;
        const QPoint on_notes = cursor_onto(tree, notes);
        std::int32_t x = 10, y = on_notes.y();
        emit tree.MouseDown(&left, &shift, &x, &y);
        emit tree.MouseUp(&left, &shift, &x, &y);
        EXPECT_EQ(form->current_item(), OpenGL_treeview_list::item_of_node(tree, model));
        const QPoint on_frame = cursor_onto(tree, 1);
        x = on_frame.x();
        y = on_frame.y();
        emit tree.MouseDown(&left, &shift, &x, &y);
        emit tree.MouseUp(&left, &shift, &x, &y);
        EXPECT_EQ(form->current_item(), OpenGL_treeview_list::item_of_node(tree, model));
        EXPECT_FALSE(form->mnuPopUp->isVisible());
        x = on_notes.x();
        y = on_notes.y();
        cursor_onto(tree, notes);  // the tree finds the node under the pointer itself
        emit tree.MouseDown(&right, &shift, &x, &y);
        EXPECT_TRUE(form->mnuPopUp->isVisible());
        EXPECT_EQ(form->current_item(), OpenGL_treeview_list::item_of_node(tree, notes));
        form->mnuPopUp->hide();
        emit tree.MouseUp(&right, &shift, &x, &y);
    }
    // A move with no button down ends a pending drag: a far move starts none.
    {
        const QPoint at = cursor_onto(tree, markers);
        std::int16_t button = 1, none = 0, shift = 0;
        std::int32_t x = at.x(), y = at.y();
        emit tree.MouseDown(&button, &shift, &x, &y);
        EXPECT_EQ(form->drag_source_node, markers);
        y += 40;
        emit tree.MouseMove(&none, &shift, &x, &y);
        EXPECT_EQ(form->drag_source_node, 0);
        EXPECT_FALSE(form->dragging);
        emit tree.MouseUp(&none, &shift, &x, &y);
        EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9,Markers");
    }
    EXPECT_EQ(children_of(tree, 0), top);
    EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9,Markers");
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);

    drag(*form, markers, 4, 2, notes);  // 6 pixels: dropped on Notes, a graphic item
    EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9");
    EXPECT_EQ(tree.NodeChildren(node_named(tree, "Notes")), 0);
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Model,Markers,Notes") << "put before Notes";
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);

    drag(*form, node_named(tree, "Markers"), 0, 6, node_named(tree, "Model"));  // into the container
    EXPECT_EQ(children_of(tree, 0), top);
    EXPECT_EQ(children_of(tree, node_named(tree, "Model")), "Surface \u00e9t\u00e9,Markers");

    // Dropped on a fixed item the node goes to the top level.
    drag(*form, node_named(tree, "Model\\Markers"), 0, 6, node_named(tree, "Labels"));
    EXPECT_EQ(children_of(tree, node_named(tree, "Model")), "Surface \u00e9t\u00e9");
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Markers,Model,Notes");
    // Dropped on an item with neither children nor data, or on a modelling
    // node, the node goes under it.
    const std::int32_t surface = tree.NodeChild(node_named(tree, "Model"));
    tree.EnsureVisible(tree.NodeChild(surface));  // the rows stay where they are during the drag
    drag(*form, tree.NodeChild(surface), 0, 6, node_named(tree, "Notes"));
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Markers,Model,Patch,Notes");
    // The moved node's box still says its item is drawn, the hidden Markers' that it is not.
    EXPECT_TRUE(tree.NodeChecked(node_named(tree, "Patch")));
    EXPECT_FALSE(tree.NodeChecked(node_named(tree, "Markers")));
    ASSERT_EQ(form->NodeType(surface), 3);
    drag(*form, node_named(tree, "Markers"), 0, 6, surface);
    EXPECT_EQ(children_of(tree, surface), "Markers");
    auto& notes_type = OpenGL_display_list::item_list()[static_cast<std::size_t>(
        OpenGL_treeview_list::item_of_node(tree, node_named(tree, "Notes")))].Type;
    const auto graphic_type = notes_type;
    notes_type = 2001;
    drag(*form, node_named(tree, "Patch"), 0, 6, node_named(tree, "Notes"));
    notes_type = graphic_type;
    EXPECT_EQ(children_of(tree, node_named(tree, "Notes")), "Patch");

    // The first node after the fixed ones can be dragged too.
    ASSERT_EQ(node_named(tree, "Model"), 5);
    drag(*form, node_named(tree, "Notes"), 0, 6, node_named(tree, "Labels"));
    EXPECT_EQ(children_of(tree, 0), "Frame,Labels,Major Mesh,Minor Mesh,Notes,Model");
    drag(*form, 5, 0, 6, node_named(tree, "Labels"));
    EXPECT_EQ(children_of(tree, 0), top);

    // The box unchecked behind the item's back: the press stores it and selects nothing.
    const std::int32_t notes_item = OpenGL_treeview_list::item_of_node(tree, node_named(tree, "Notes"));
    auto& notes_record = OpenGL_display_list::item_list()[static_cast<std::size_t>(notes_item)];
    ASSERT_EQ(notes_record.Show, -1);
    tree.setNodeChecked(node_named(tree, "Notes"), false);
    const std::int32_t current = form->current_item();
    drag(*form, node_named(tree, "Notes"), 0, 0, node_named(tree, "Notes"));
    EXPECT_EQ(notes_record.Show, 0);
    EXPECT_EQ(form->current_item(), current);
    EXPECT_EQ(children_of(tree, 0), top);
    QCursor::setPos(0, 0);  // over nothing again for the tests that follow
}

// The fixed items (here the "Frame") take the frame's controls as any other item,
// light grey included, which stays a colour on them; while the program fills the
// controls a click changes nothing.
TEST_F(Panel, TheFrameItemTakesTheControlsAndAClickWhileFillingDoesNothing) {
    ThreeD_Graphic_Item& frame = OpenGL_display_list::item_list()[1];
    form->Treeview_display_list_process_node_click(1, 1);
    ASSERT_EQ(form->current_item(), 1);

    ui->plan_colour({true, 0x00FF00, {}});
    const ThreeD_Graphic_Item kept = frame;
    {
        // Every control of the frame, worked while the program fills it.
        const std::int16_t saved = program::state().node_panel_filling;
        program::state().node_panel_filling = program::kTrue;
        form->Text_item_colour->click();
        form->Combo_polygon_mode->setCurrentIndex((frame.PolygonMode + 1) % 3);
        form->Combo_polygon_mode_Click();
        form->Check_smooth_mode->click();
        form->Text_transparency->setText("0.75");
        form->Text_item_name->setText("Guarded");
        form->Text_translate->setText("7");
        form->Slider_translate->setValue(form->Slider_translate->value() + 30);
        form->Slider_node_shininess->setValue(form->Slider_node_shininess->value() == 5 ? 6 : 5);
        form->Slider_node_emmissive_intensity->setValue(form->Slider_node_emmissive_intensity->value() == 5 ? 6 : 5);
        form->Combo_material->setCurrentIndex(8);
        form->Combo_material_Click();
        program::state().node_panel_filling = saved;
    }
    EXPECT_EQ(frame.RGB, kept.RGB);
    EXPECT_EQ(frame.AmbientRGB, kept.AmbientRGB);
    EXPECT_EQ(frame.PolygonMode, kept.PolygonMode);
    EXPECT_EQ(frame.SmoothMode, kept.SmoothMode);
    EXPECT_EQ(frame.Transparency, kept.Transparency);
    EXPECT_EQ(base::Trim(frame.Name), base::Trim(kept.Name));
    EXPECT_EQ(frame.Shift, kept.Shift);
    EXPECT_EQ(frame.shininess, kept.shininess);
    EXPECT_EQ(frame.EmmissiveIntensity, kept.EmmissiveIntensity);
    form->Treeview_display_list_process_node_click(index, node);  // the frame shows the Frame item again
    form->Treeview_display_list_process_node_click(1, 1);
    const std::array<float, 3> before = frame.RGB;
    EXPECT_NE(before, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    form->Text_item_colour->click();
    EXPECT_EQ(frame.RGB, (std::array<float, 3>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(frame.BackRGB, frame.RGB);
    ui->plan_colour({true, frmOpenGL::kLightGrey, {}});
    form->Text_item_colour->click();
    EXPECT_EQ(frame.RGB, (std::array<float, 3>{192 / 255.0f, 192 / 255.0f, 192 / 255.0f}));

    form->item_shift_range = 10.0f;
    form->Slider_translate->setValue(-20);
    EXPECT_FLOAT_EQ(frame.Shift[0], 1.0f);
    form->Text_item_name->setText("Border");
    EXPECT_EQ(base::Trim(frame.Name), "Border");
    EXPECT_EQ(form->TreeView_display_list->NodeText(1).toStdString(), "Border");
    // Blanks, or a sibling's name (case and blanks aside), are refused silently:
    // the item keeps its name and the model does not count as changed.
    mainwindow::shell_state().model_changed = 0;
    for (const char* refused : {"   ", " labels "}) {
        form->Text_item_name->setText(refused);
        EXPECT_EQ(base::Trim(frame.Name), "Border") << refused;
        EXPECT_EQ(form->TreeView_display_list->NodeText(1).toStdString(), "Border") << refused;
    }
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    form->Text_transparency->setText("0.25");
    EXPECT_EQ(frame.Transparency, 0.25f);
    form->Combo_material->setCurrentIndex(8);
    form->Combo_material_Click();
    EXPECT_FLOAT_EQ(frame.shininess, 76.8f);
    EXPECT_FLOAT_EQ(frame.AmbientRGB[0], 0.75f);
    // The other controls of the frame reach item 1 as well.
    form->Combo_polygon_mode->setCurrentIndex((frame.PolygonMode + 1) % 3);
    form->Combo_polygon_mode_Click();
    EXPECT_EQ(frame.PolygonMode, form->Combo_polygon_mode->currentIndex());
    form->Check_smooth_mode->click();
    EXPECT_EQ(frame.SmoothMode, form->Check_smooth_mode->isChecked() ? 1 : 0);
    form->Slider_node_shininess->setValue(form->Slider_node_shininess->value() == 40 ? 41 : 40);
    EXPECT_EQ(frame.shininess, static_cast<float>(form->Slider_node_shininess->value()));
    form->Slider_node_emmissive_intensity->setValue(form->Slider_node_emmissive_intensity->value() == 40 ? 41 : 40);
    EXPECT_EQ(frame.EmmissiveIntensity, form->Slider_node_emmissive_intensity->value() / 200.0f);
    form->Text_translate->setText("0.5");
    EXPECT_FLOAT_EQ(frame.Shift[0], 0.5f * view3d::world_display().WorldScale);
}

// With no current item (none yet, deleted, or an index past the list's end) no
// control of the frame changes anything or asks anything, and the fill leaves
// the frame as it is.
TEST_F(Panel, WithoutACurrentItemTheControlsAndTheFillChangeNothing) {
    form->Command_hide_node->click();
    item().TransparencyInList = -1;
    const ThreeD_Graphic_Item kept = item();
    const float range = form->item_shift_range;
    const auto size = static_cast<std::int32_t>(OpenGL_display_list::item_list().size());
    for (const std::int32_t current : {-1, 0, size}) {
        SCOPED_TRACE(current);
        OpenGL_display_list::state().selected_item = current;
        mainwindow::shell_state().model_changed = 0;
        ui->calls.clear();
        form->Text_item_colour->click();
        form->Combo_polygon_mode->setCurrentIndex((kept.PolygonMode + 1) % 3);
        form->Combo_polygon_mode_Click();
        form->Check_smooth_mode->setChecked(kept.SmoothMode == 0);
        form->Check_smooth_mode_Click();
        form->Text_transparency->setText(form->Text_transparency->text() == "0.25" ? "0.75" : "0.25");
        form->Text_transparency->setText("3");
        form->Text_item_name->setText(form->Text_item_name->text() + "x");
        form->Text_translate->setText("1000");
        form->Slider_translate->setValue(form->Slider_translate->value() == 170 ? 180 : 170);
        form->Slider_node_shininess->setValue(form->Slider_node_shininess->value() == 5 ? 6 : 5);
        form->Slider_node_emmissive_intensity->setValue(form->Slider_node_emmissive_intensity->value() == 5 ? 6 : 5);
        form->Combo_material->setCurrentIndex(8);
        form->Combo_material_Click();
        form->display_node_information();
        EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
        EXPECT_TRUE(ui->calls.empty()) << "no dialog or message";
        EXPECT_FLOAT_EQ(form->item_shift_range, range);
        EXPECT_FALSE(form->Frame_node_display->isVisible());
        EXPECT_EQ(item().RGB, kept.RGB);
        EXPECT_EQ(item().PolygonMode, kept.PolygonMode);
        EXPECT_EQ(item().SmoothMode, kept.SmoothMode);
        EXPECT_EQ(item().Transparency, kept.Transparency);
        EXPECT_EQ(item().glNumber, kept.glNumber);
        EXPECT_EQ(base::Trim(item().Name), base::Trim(kept.Name));
        EXPECT_EQ(item().Shift, kept.Shift);
        EXPECT_EQ(item().shininess, kept.shininess);
        EXPECT_EQ(item().EmmissiveIntensity, kept.EmmissiveIntensity);
    }
    OpenGL_display_list::state().selected_item = index;
}

// A colour chosen for an interpretation item (type 1200 or 1201), and a
// transparency typed for a type 1100 item, rebuild the item's display list;
// other types keep the list they have.
TEST_F(Panel, ColourAndTransparencyRebuildTheListOfTheItemsThatHoldThem) {
    ASSERT_EQ(item().TransparencyInList, 0);
    const auto type = item().Type;
    ASSERT_TRUE(type != 1100 && type != 1200 && type != 1201) << type;
    struct Case {
        int type;
        bool colour;  // the colour swatch, else the transparency box
        bool rebuilt;
    };
    const Case cases[] = {{1200, true, true}, {1201, true, true}, {1100, true, false}, {type, true, false},
                          {1100, false, true}, {1200, false, false}, {type, false, false}};
    int step = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.colour ? " colour" : " transparency"));
        item().Type = static_cast<decltype(item().Type)>(c.type);
        OpenGL_display_list::delete_item_graphics(item(), 0);
        ASSERT_LT(item().glNumber, 1);
        ++step;
        if (c.colour) {
            ui->plan_colour({true, static_cast<std::uint32_t>(0x000010 * step), {}});
            form->Text_item_colour->click();
            EXPECT_FLOAT_EQ(item().RGB[0], (0x10 * step) / 255.0f);
        } else {
            form->Text_transparency->setText(QString::number(0.1 * step));
            EXPECT_FLOAT_EQ(item().Transparency, static_cast<float>(0.1 * step));
        }
        EXPECT_EQ(item().glNumber >= 1, c.rebuilt);
        if (c.rebuilt) {
            ASSERT_TRUE(mainwindow::make_main_context_current());
            EXPECT_TRUE(glIsList(static_cast<GLuint>(item().glNumber)));
        }
    }
    item().Type = type;
}

float float_at(const ThreeD_Graphic_Item& item, std::size_t offset) {
    float v = 0;
    std::memcpy(&v, item.BinaryData.data() + offset, sizeof v);
    return v;
}

// "Shift Object Origin" moves the stored geometry of every graphic item below the
// current one by the shift times the display scale; a zero shift is "There is
// nothing to do"; the compiler's output transform is off again afterwards.
// "Toggle Smoothness", "Expand All" and "Collapse All" act on the same walk.
TEST_F(Panel, ShiftObjectOriginMovesTheStoredGeometryBelowTheItem) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t model = container_item();
    ASSERT_GT(model, 4);
    form->Treeview_display_list_process_node_click(model, OpenGL_treeview_list::node_of_item(tree, model));
    auto& list = OpenGL_display_list::item_list();
    const std::int32_t markers = OpenGL_treeview_list::item_of_path(tree, "\\Model\\Markers");
    const std::int32_t surface = tree.NodeChild(OpenGL_treeview_list::node_of_item(tree, model));
    const std::int32_t patch = OpenGL_treeview_list::item_of_node(tree, tree.NodeChild(surface));
    const std::int32_t notes = OpenGL_treeview_list::item_of_path(tree, "\\Notes");
    ASSERT_GT(markers, 4);
    ASSERT_GT(patch, 4);
    ASSERT_GT(notes, 4);
    // The marker's point x (record 202 after the item's code and a colour) and the
    // patch's first two vertex x (record 503 after the item's code and record 300).
    const auto marker_x = [&] { return float_at(list[static_cast<std::size_t>(markers)], 18); };
    const auto vertex_x = [&](int k) { return float_at(list[static_cast<std::size_t>(patch)], 48 + 12 * k); };
    const auto notes_x = [&] { return float_at(list[static_cast<std::size_t>(notes)], 18); };
    ASSERT_FLOAT_EQ(marker_x(), 1.0f);
    ASSERT_FLOAT_EQ(vertex_x(1), 10.0f);

    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Specify the Origin shifts for the graphic objects");
        dialog.done(0);
    });
    form->mnuToggle[6]->trigger();
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "There is nothing to do");
    EXPECT_FLOAT_EQ(marker_x(), 1.0f);

    const float scale = view3d::world_display().WorldScale;
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        edit_data_request().value[1] = 10.0f;
        dialog.done(0);
    });
    form->mnuToggle[6]->trigger();
    EXPECT_NEAR(marker_x(), 1.0f + 10.0f * scale, 1e-4);
    EXPECT_NEAR(vertex_x(0), 10.0f * scale, 1e-4);
    EXPECT_NEAR(vertex_x(1), 10.0f + 10.0f * scale, 1e-4);
    EXPECT_FLOAT_EQ(notes_x(), 4.0f);  // not below the item
    EXPECT_EQ(output_transform().active, 0);
    EXPECT_EQ(output_transform().offset, (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);

    // Toggle Smoothness flips every item below; Collapse and Expand All the nodes.
    const std::int32_t smooth = list[static_cast<std::size_t>(patch)].SmoothMode;
    form->mnuToggle[2]->trigger();
    EXPECT_EQ(list[static_cast<std::size_t>(patch)].SmoothMode, 1 - smooth);
    form->mnuToggle[2]->trigger();
    EXPECT_EQ(list[static_cast<std::size_t>(patch)].SmoothMode, smooth);
    const std::int32_t top = OpenGL_treeview_list::node_of_item(tree, model);
    form->mnuToggle[10]->trigger();
    EXPECT_FALSE(tree.NodeExpanded(surface));
    EXPECT_FALSE(tree.NodeExpanded(top));
    EXPECT_EQ(list[static_cast<std::size_t>(model)].Expanded, 0);
    form->mnuToggle[9]->trigger();
    EXPECT_TRUE(tree.NodeExpanded(surface));
    EXPECT_TRUE(tree.NodeExpanded(top));
    EXPECT_EQ(list[static_cast<std::size_t>(model)].Expanded, -1);
    EXPECT_NE(list[static_cast<std::size_t>(OpenGL_treeview_list::item_of_node(tree, surface))].Expanded, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A click on the item that is already current does not fill the frame again (what
// the controls show stays, edits and all); a collapse clears the expanded flag of
// the node's own item, found by the node's key.
TEST_F(Panel, AClickOnTheCurrentItemKeepsTheFrameAndACollapseClearsItsItemsFlag) {
    const std::string shown = form->Text_transparency->text().toStdString();
    item().Transparency = 0.625f;
    form->Treeview_display_list_process_node_click(index, node);
    EXPECT_EQ(form->Text_transparency->text().toStdString(), shown);
    form->Treeview_display_list_process_node_click(1, 1);
    form->Treeview_display_list_process_node_click(index, node);
    EXPECT_EQ(form->Text_transparency->text().toStdString(), "0.625");

    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t parent_node = tree.NodeParent(node);
    ASSERT_GT(parent_node, 4);
    const std::int32_t parent = OpenGL_treeview_list::item_of_node(tree, parent_node);
    auto& record = OpenGL_display_list::item_list()[static_cast<std::size_t>(parent)];
    record.Expanded = -1;
    form->TreeView_display_list_Collapse(parent_node);
    EXPECT_EQ(record.Expanded, 0);
}

// The texture-parent commands act only on a textured item: for an item without a
// texture both entries are disabled and, run all the same, change nothing.
TEST_F(Panel, TheTextureParentCommandsLeaveAnItemWithoutATextureAlone) {
    ASSERT_NE(OpenGL_display_list::item_texture_kind(item()), 1);
    const std::int32_t parent = item().ChildOf;
    ASSERT_GT(parent, 0);
    auto& list = OpenGL_display_list::item_list();
    EXPECT_FALSE(form->mnuTextureParent[0]->isEnabled());
    EXPECT_FALSE(form->mnuTextureParent[1]->isEnabled());
    list[static_cast<std::size_t>(parent)].ItemTextureIndex = 3;
    item().ItemTextureIndex = 5;
    for (int index : {0, 1}) {
        form->mnuTextureParent_Click(index);
        EXPECT_EQ(list[static_cast<std::size_t>(parent)].ItemTextureIndex, 3) << index;
        EXPECT_EQ(form->TreeView_display_list->SelectedNode(), node) << index;
    }
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// Move, Up and Down refuse each of the fixed items, the first as well as the
// last, with their message, and leave the tree as it was.
TEST_F(Panel, EveryMoveButtonRefusesEachFixedItem) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::string before = children_of(tree, 0);
    for (std::int32_t fixed : {1, 2, 4}) {
        for (int button = 0; button < 3; ++button) {
            SCOPED_TRACE(std::to_string(fixed) + " " + std::to_string(button));
            tree.setSelectedNode(fixed);
            ui->calls.clear();
            form->Command_move_item[static_cast<std::size_t>(button)]->click();
            EXPECT_EQ(ui->messages(), std::vector<std::string>{"Annotation items cannot be moved"});
            EXPECT_EQ(children_of(tree, 0), before);
            EXPECT_EQ(tree.SelectedNode(), fixed);
        }
    }
    EXPECT_EQ(ui->beep_count, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// Move asks for the new owner: the node goes under it with its subtree and
// stays selected; cancelled, nothing moves.
TEST_F(Panel, MoveAsksForTheNewOwnerAndTakesTheSubtreeThere) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t model = node_named(tree, "Model");
    const std::string before = children_of(tree, model);
    tree.setSelectedNode(node_named(tree, "Model\\Markers"));
    testsupport::when_modal_opens<Form_utility_add_node>([](Form_utility_add_node& dialog) { dialog.Command_cancel_Click(); },
                                                         "the owner dialog");
    form->Command_move_item[0]->click();
    EXPECT_EQ(children_of(tree, model), before);

    const QString surface_key = tree.GetNodeKey(node_named(tree, "Model\\Surface \u00e9t\u00e9"));
    std::string title;
    testsupport::when_modal_opens<Form_utility_add_node>(
        [&title, surface_key](Form_utility_add_node& dialog) {
            title = dialog.windowTitle().toStdString();
            dialog.VBTreeView_parent->setSelectedNode(dialog.VBTreeView_parent->GetKeyNode(surface_key));
            dialog.Command_done_Click();
        },
        "the owner dialog");
    form->Command_move_item[0]->click();
    EXPECT_EQ(title, "Select the new Owner node for this item");
    EXPECT_EQ(children_of(tree, model), "Surface \u00e9t\u00e9");
    EXPECT_EQ(children_of(tree, node_named(tree, "Model\\Surface \u00e9t\u00e9")), "Patch,Markers");
    EXPECT_EQ(tree.NodeText(tree.SelectedNode()).toStdString(), "Markers");
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// A new node goes beside the selected node when that is a leaf with graphics
// (under the selected node's parent) and inside the selected node otherwise;
// the dialog opens with that owner chosen. While the program is busy the
// command makes nothing and leaves the model unchanged.
TEST_F(Panel, ANewNodeGoesBesideAGraphicLeafAndInsideAContainer) {
    VBTreeView& tree = *form->TreeView_display_list;
    struct Case {
        std::string selected, owner, name;
    };
    for (const Case& c : {Case{"Model\\Surface \u00e9t\u00e9\\Patch", "Model\\Surface \u00e9t\u00e9", "Beside"},
                          Case{"Model", "Model", "Inside"}}) {
        SCOPED_TRACE(c.name);
        tree.setSelectedNode(node_named(tree, c.selected));
        const QString owner_key = tree.GetNodeKey(node_named(tree, c.owner));
        QString offered;
        testsupport::when_modal_opens<Form_utility_add_node>(
            [&offered, &c](Form_utility_add_node& dialog) {
                offered = dialog.VBTreeView_parent->GetNodeKey(dialog.VBTreeView_parent->SelectedNode());
                dialog.Text_node_name->setText(QString::fromStdString(c.name));
                dialog.Command_done_Click();
            },
            "the add-node dialog");
        mainwindow::shell_state().model_changed = 0;
        form->mnuCreateNode[0]->trigger();
        EXPECT_EQ(offered, owner_key);
        const std::string children = children_of(tree, node_named(tree, c.owner));
        EXPECT_EQ(children.substr(children.rfind(',') + 1), c.name) << children;
        EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    }
    // While the program is busy nothing is asked or made, and the model is not
    // marked as changed.
    const std::string before = children_of(tree, node_named(tree, "Model"));
    mainwindow::shell_state().model_changed = 0;
    program::state().busy_flag = program::kTrue;
    form->mnuCreateNode[0]->trigger();
    EXPECT_EQ(children_of(tree, node_named(tree, "Model")), before);
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// "Reload Graphics for Node" builds the item's graphics again from the data it
// keeps.
TEST_F(Panel, ReloadGraphicsRebuildsTheItemsGraphicsFromItsData) {
    const std::int32_t length = item().BinaryDataLength;
    OpenGL_display_list::delete_item_graphics(item(), 0);
    ASSERT_LT(item().glNumber, 1);
    form->TreeView_display_list->setSelectedNode(node);
    form->mnuCreateNode[2]->trigger();
    EXPECT_GE(item().glNumber, 1);
    EXPECT_EQ(item().BinaryDataLength, length);
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// The toggles do nothing while the program is busy or without a current item;
// "Reset Transparency" takes 0 and 1 and refuses letters, a cancelled answer and
// values just outside them, silently.
TEST_F(Panel, TogglesWaitForTheProgramAndResetTransparencyTakesZeroToOne) {
    const std::int32_t container = container_item();
    form->Treeview_display_list_process_node_click(
        container, OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, container));
    ASSERT_EQ(item().Show, -1);
    program::state().busy_flag = program::kTrue;
    form->mnuToggle[8]->trigger();
    EXPECT_EQ(item().Show, -1);
    program::state().busy_flag = program::kFalse;
    const std::int32_t current = OpenGL_display_list::state().selected_item;
    OpenGL_display_list::state().selected_item = 0;
    form->mnuToggle[8]->trigger();
    EXPECT_EQ(item().Show, -1);
    OpenGL_display_list::state().selected_item = current;
    struct Case {
        std::optional<std::string> answer;
        float transparency;
    };
    for (const Case& c : {Case{"0", 0.0f}, Case{"1", 1.0f}, Case{"abc", 1.0f}, Case{std::nullopt, 1.0f},
                          Case{"-0.01", 1.0f}, Case{"1.01", 1.0f}, Case{"0.5", 0.5f}}) {
        ui->plan_input(c.answer);
        form->mnuToggle[3]->trigger();
        EXPECT_EQ(item().Transparency, c.transparency) << c.answer.value_or("(cancelled)");
    }
    EXPECT_TRUE(ui->messages().empty()) << testing::PrintToString(ui->messages());
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

// Expand All and Collapse All set the expansion flag of every item below the
// current one, the last as well as the first, to -1 and to 0, the values a
// model file keeps.
TEST_F(Panel, ExpandAndCollapseAllSetEveryFlagBelowToItsStoredValue) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t model = node_named(tree, "Model");
    form->Treeview_display_list_process_node_click(OpenGL_treeview_list::item_of_node(tree, model), model);
    std::vector<std::int32_t> below;
    for (const char* path : {"Model\\Surface \u00e9t\u00e9", "Model\\Surface \u00e9t\u00e9\\Patch", "Model\\Markers"})
        below.push_back(OpenGL_treeview_list::item_of_node(tree, node_named(tree, path)));
    auto& list = OpenGL_display_list::item_list();
    for (const auto& [toggle, flag] : std::vector<std::pair<int, int>>{{10, 0}, {9, -1}, {10, 0}}) {
        form->mnuToggle[static_cast<std::size_t>(toggle)]->trigger();
        for (std::int32_t i : below) EXPECT_EQ(static_cast<int>(list[static_cast<std::size_t>(i)].Expanded), flag) << toggle << " " << i;
    }
}


// "Delete the current Node" on a fixed item, the first as well as the last,
// releases its graphics and keeps its node.
TEST_F(Panel, DeletingAFixedItemKeepsItsNode) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t count = tree.NodeCount();
    for (const auto& [fixed, name] : {std::pair<std::int32_t, const char*>{1, "Frame"}, {4, "Minor Mesh"}}) {
        tree.setSelectedNode(fixed);
        ui->plan_message_answer(platform::vbYes);
        form->mnuCreateNode[1]->trigger();
        EXPECT_EQ(ui->messages().back(), std::string("Confirm deletion of the current item: ") + name);
        EXPECT_EQ(tree.NodeCount(), count);
        EXPECT_EQ(tree.NodeText(fixed).toStdString(), name);
        EXPECT_LT(OpenGL_display_list::item_list()[static_cast<std::size_t>(fixed)].glNumber, 1);
        EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    }
}

TEST(Materials, ThePredefinedTableAndTheLightingDefaults) {
    mainwindow::init_openGL_materials();
    const auto& table = mainwindow::material_table();
    EXPECT_EQ(table[1].Name, "EMERALD");
    EXPECT_FLOAT_EQ(table[1].Ambient[1], 0.5235f);
    EXPECT_FLOAT_EQ(table[1].Diffuse[3], 0.55f);
    EXPECT_FLOAT_EQ(table[1].shininess, 76.8f);
    EXPECT_FLOAT_EQ(table[9].Ambient[0], 0.75f);
    EXPECT_FLOAT_EQ(table[9].Diffuse[3], 1.0f);
    EXPECT_FLOAT_EQ(table[19].shininess, 120.0f);
    EXPECT_EQ(table[28].Name, "COOL WHITE");
    // The plastics and rubbers look as they are named: their diffuse colour has
    // the named hue (white and black grey).
    for (std::size_t slot = 13; slot <= 24; ++slot) {
        const auto& m = table[slot];
        const float r = m.Diffuse[0], g = m.Diffuse[1], b = m.Diffuse[2];
        const std::string hue = m.Name.substr(0, m.Name.find(' '));
        SCOPED_TRACE(m.Name);
        if (hue == "RED") {
            EXPECT_GT(r, g);
            EXPECT_GT(r, b);
            EXPECT_EQ(g, b);
        } else if (hue == "GREEN") {
            EXPECT_GT(g, r);
            EXPECT_GT(g, b);
        } else if (hue == "CYAN") {
            EXPECT_GE(g, r);
            EXPECT_EQ(g, b);
        } else if (hue == "YELLOW") {
            EXPECT_EQ(r, g);
            EXPECT_GT(r, b);
        } else {
            EXPECT_TRUE(hue == "WHITE" || hue == "BLACK");
            EXPECT_EQ(r, g);
            EXPECT_EQ(g, b);
        }
    }

    testsupport::TempConfigHome settings;
    mainwindow::load_orvelle_lighting_defaults();
    view3d::ViewLighting& l = view3d::view_lighting();
    EXPECT_EQ(l.LightAmbientIntensity, 0.14f);
    EXPECT_EQ(l.LightDiffuseIntensity, 0.72f);
    EXPECT_EQ(l.LightDirectionInclination, 90.0f);
    EXPECT_EQ(l.TwoSidedLighting, -1);
    store("openGLLightDiffuseIntensity", "-0.5");
    store("openGLLightSpecularIntensity", "1.5");
    store("TwoSidedLighting", "yes");
    store("LightmodelAmbientIntensity", "0.35");
    mainwindow::load_orvelle_lighting_defaults();
    EXPECT_EQ(l.LightmodelAmbientIntensity, 0.35f) << "the first stored number is read too";
    EXPECT_EQ(l.LightDiffuseIntensity, 0.72f);
    EXPECT_EQ(l.LightSpecularIntensity, 1.5f);
    EXPECT_EQ(l.TwoSidedLighting, 0);
    l.LightDirectionAzimuth = 45.5f;
    mainwindow::save_lighting_defaults();
    EXPECT_EQ(stored("LightDirectionAzimuth"), "45.50");
    EXPECT_EQ(stored("TwoSidedLighting"), "No");
    EXPECT_EQ(stored("LightFollowsViewer"), "Yes");
    view3d::view_lighting() = view3d::ViewLighting{};
}

// The frame's controls as the form lays them out: the shift slider from -200 to 200
// in steps of 1 and pages of 10, ticks every 20; the emissive slider 0 to 200 and
// the shininess slider 0 to 127, ticks every 10; the three polygon modes; the tips.
// The fill names the item in the offset tips and shows the offset in model units;
// it hides the lighting and lookup frames, one frame of the three at a time.
TEST_F(Panel, TheFrameControlsHaveTheirRangesAndTipsAndTheFillNamesTheItem) {
    const QSlider* shift = form->Slider_translate;
    EXPECT_EQ(std::make_tuple(shift->minimum(), shift->maximum(), shift->singleStep(), shift->pageStep(),
                              shift->tickInterval()),
              std::make_tuple(-200, 200, 1, 10, 20));
    const QSlider* emissive = form->Slider_node_emmissive_intensity;
    EXPECT_EQ(std::make_tuple(emissive->minimum(), emissive->maximum(), emissive->tickInterval()),
              std::make_tuple(0, 200, 10));
    EXPECT_EQ(emissive->toolTip(), "emmissive intensity");
    const QSlider* shininess = form->Slider_node_shininess;
    EXPECT_EQ(std::make_tuple(shininess->minimum(), shininess->maximum(), shininess->tickInterval()),
              std::make_tuple(0, 127, 10));
    EXPECT_EQ(shininess->toolTip(), "shininess");
    ASSERT_EQ(form->Combo_polygon_mode->count(), 3);
    EXPECT_EQ(form->Combo_polygon_mode->itemText(0), "Point");
    EXPECT_EQ(form->Combo_polygon_mode->itemText(1), "Line");
    EXPECT_EQ(form->Combo_polygon_mode->itemText(2), "Fill");
    EXPECT_EQ(form->Combo_polygon_mode->toolTip(), "Polygon fill mode");
    EXPECT_EQ(form->Check_smooth_mode->text(), "Smooth");
    EXPECT_EQ(form->Command_hide_node->text(), "x");
    EXPECT_EQ(form->Text_item_name->toolTip(), "The name for the currently selected graphic item");
    EXPECT_EQ(form->Text_item_colour->toolTip(),
              "Click on this box to define a simple colour for the currently selected object");
    EXPECT_EQ(form->Text_transparency->toolTip(), "Transparency for the current display item (0=opaque, 1=invisible)");
    EXPECT_TRUE(form->VBTreeView_copy_node->CheckBoxes());
    EXPECT_FALSE(form->VBTreeView_copy_node->isVisible());

    const std::string name = base::Trim(item().Name);
    EXPECT_EQ(form->Slider_translate->toolTip().toStdString(), name + " translation");
    EXPECT_EQ(form->Text_translate->toolTip().toStdString(), "Vertical offset for " + name);
    EXPECT_EQ(form->Text_translate->text().toStdString(),
              base::Format(item().Shift[0] / view3d::world_display().WorldScale, "0.00"));
    EXPECT_NE(view3d::world_display().WorldScale, 1.0f) << "the offset box shows model units";

    // A second item: the other frames give way to the property frame.
    if (form->Frame_lighting) form->Frame_lighting->setVisible(true);
    if (form->Frame_lookup) form->Frame_lookup->setVisible(true);
    form->Treeview_display_list_process_node_click(1, 1);
    EXPECT_TRUE(form->Frame_node_display->isVisible());
    if (form->Frame_lighting) EXPECT_FALSE(form->Frame_lighting->isVisible());
    if (form->Frame_lookup) EXPECT_FALSE(form->Frame_lookup->isVisible());
    EXPECT_EQ(form->Text_item_name->text().toStdString(), base::Trim(OpenGL_display_list::item_list()[1].Name));
}

// The tree's events while the program is busy, on no node or with no current item
// change nothing; a move with no button down takes the highlight off the drop
// node; dragged over a node, that node becomes the highlighted drop node unless it
// is the dragged one.
TEST_F(Panel, TreeEventsOnNothingOrWhileBusyChangeNothingAndTheDropNodeIsHighlighted) {
    VBTreeView& tree = *form->TreeView_display_list;
    const std::int32_t other = OpenGL_treeview_list::node_of_item(tree, 1);
    program::state().busy_flag = program::kTrue;
    form->TreeView_display_list_NodeClick(other);
    program::state().busy_flag = program::kFalse;
    EXPECT_EQ(form->current_item(), index);
    form->TreeView_display_list_NodeClick(0);
    EXPECT_EQ(form->current_item(), index);
    form->TreeView_display_list_NodeClick(other);
    EXPECT_EQ(form->current_item(), 1);

    // No current item: a label edit is left alone.
    OpenGL_display_list::state().selected_item = -1;
    std::int16_t cancel = 7;
    QString typed = "Anything";
    form->TreeView_display_list_AfterLabelEdit(node, &cancel, &typed);
    EXPECT_EQ(cancel, 7);
    OpenGL_display_list::state().selected_item = index;

    // Over a node while dragging: it becomes the drop node, highlighted; over the
    // dragged node itself nothing changes.
    const QPoint at = cursor_onto(tree, other);
    ASSERT_EQ(tree.HitTest(at.x(), at.y()), other);
    form->drag_source_node = node;
    form->drop_node = 0;
    form->TreeView_display_list_DragOver();
    EXPECT_EQ(form->drop_node, other);
    EXPECT_TRUE(tree.NodeHilited(other));
    // Over a second node the first loses its highlight.
    const std::int32_t second = OpenGL_treeview_list::node_of_item(tree, 2);
    cursor_onto(tree, second);
    form->TreeView_display_list_DragOver();
    EXPECT_EQ(form->drop_node, second);
    EXPECT_TRUE(tree.NodeHilited(second));
    EXPECT_FALSE(tree.NodeHilited(other));
    cursor_onto(tree, other);
    form->drag_source_node = other;
    form->drop_node = 0;
    tree.setNodeHilited(second, false);
    form->TreeView_display_list_DragOver();
    EXPECT_EQ(form->drop_node, 0);
    form->drop_node = other;
    tree.setNodeHilited(other, true);
    std::int16_t none = 0, shift = 0;
    std::int32_t x = at.x(), y = at.y();
    emit tree.MouseMove(&none, &shift, &x, &y);
    EXPECT_EQ(form->drop_node, 0);
    EXPECT_EQ(form->drag_source_node, 0);
    EXPECT_FALSE(tree.NodeHilited(other));
    // A press takes the highlight off a drop node left from a drag.
    form->drop_node = second;
    tree.setNodeHilited(second, true);
    x = 10;
    emit tree.MouseDown(&none, &shift, &x, &y);
    EXPECT_EQ(form->drop_node, 0);
    EXPECT_FALSE(tree.NodeHilited(second));
    emit tree.MouseUp(&none, &shift, &x, &y);

    // A right press on empty space below the nodes opens the pop-up menu too.
    {
        const QPoint empty(tree.width() / 2, tree.height() - 6);
        QCursor::setPos(tree.mapToGlobal(empty));
        ASSERT_EQ(tree.HitTest(empty.x(), empty.y()), 0);
        std::int16_t right = 2;
        std::int32_t ex = empty.x(), ey = empty.y();
        emit tree.MouseDown(&right, &shift, &ex, &ey);
        EXPECT_TRUE(form->mnuPopUp->isVisible());
        EXPECT_EQ(form->current_item(), index);
        form->mnuPopUp->hide();
        emit tree.MouseUp(&right, &shift, &ex, &ey);
    }

    // A check or a collapse on no node is left alone.
    const std::int32_t shown = item().Show;
    form->TreeView_display_list_NodeCheck(0);
    form->TreeView_display_list_Collapse(0);
    EXPECT_EQ(item().Show, shown);
    EXPECT_EQ(form->current_item(), index);
    QCursor::setPos(0, 0);
}

// Every edit of the frame marks the model changed (-1); the first material of the
// list is applied as any other; a transparency edit that rebuilds the item's list
// leaves the item drawn by a list.
TEST_F(Panel, EveryEditMarksTheModelChangedAndTheFirstMaterialApplies) {
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"polygon mode", [&] {
             form->Combo_polygon_mode->setCurrentIndex((item().PolygonMode + 1) % 3);
             form->Combo_polygon_mode_Click();
         }},
        {"smooth", [&] { form->Check_smooth_mode->click(); }},
        {"shininess", [&] { form->Slider_node_shininess->setValue(form->Slider_node_shininess->value() == 33 ? 34 : 33); }},
        {"emissive",
         [&] {
             form->Slider_node_emmissive_intensity->setValue(
                 form->Slider_node_emmissive_intensity->value() == 33 ? 34 : 33);
         }},
        {"transparency", [&] { form->Text_transparency->setText(item().Transparency == 0.25f ? "0.5" : "0.25"); }},
        {"name", [&] { form->Text_item_name->setText(QString::fromStdString(base::Trim(item().Name) + "x")); }},
        {"material", [&] {
             form->Combo_material->setCurrentIndex(0);
             form->Combo_material_Click();
         }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        mainwindow::shell_state().model_changed = 0;
        edit();
        EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    }
    const auto& first = mainwindow::material_table()[1];
    EXPECT_EQ(form->Combo_material->itemText(0).toStdString(), first.Name);
    EXPECT_FLOAT_EQ(item().shininess, first.shininess);

    // An item whose transparency lives in its list is rebuilt, and drawn by a list again.
    item().TransparencyInList = -1;
    form->Text_transparency->setText("0.75");
    EXPECT_EQ(item().Transparency, 0.75f);
    ASSERT_TRUE(mainwindow::make_main_context_current());
    EXPECT_GT(item().glNumber, 0);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(item().glNumber)));
}

} // namespace
