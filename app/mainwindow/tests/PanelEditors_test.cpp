// The right-hand panel's editors on a model with a colour-textured surface: the
// texture colour-style frame and its splitters, the lookup-table frame and the
// child colouring by name, the tree's double click and keys, and the item buttons
// as the controls of a movie capture.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <fstream>
#include <optional>

#include "app/blockmodel/Module_UBC_model_defs_lookup.h"
#include "app/foundation/EditDataRequest.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/interpretation/Form_3D_interp.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/mainwindow/tests/MainWindowTestSupport.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/scene/ViewRecord.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/ViewInteraction.h"
#include "controls/treeview/VBTreeView.h"
#include "testsupport/OracleCommand.h"

namespace {

using namespace mainwindow_test;

// A 256-entry blue-to-red colour table.
std::vector<std::uint8_t> ramp() {
    std::vector<std::uint8_t> colours;
    for (int i = 0; i < 256; ++i)
        colours.insert(colours.end(), {static_cast<std::uint8_t>(i), 0, static_cast<std::uint8_t>(255 - i), 255});
    return colours;
}

// The sample model with "Textured" (a triangle drawn with a colour texture, value
// range 0 to 1, display limits 0.25 to 0.75) as the last child of "Model", and an
// interpretation feature "Feature" at the top level.
modelfixture::Model textured_model() {
    modelfixture::Model m = modelfixture::sample_model();
    const fixtures::Mesh triangle{{0, 0, 0, 10, 0, 0, 0, 10, 0}, {0, 1, 2}, {}, {}};
    modelfixture::Item textured;
    textured.name = "Textured";
    textured.parent = 5;
    textured.data = fixtures::stream(1012, {fixtures::colour_texture(ramp()),
                                            fixtures::textured_record(triangle, {0.0f, 0.5f, 1.0f}, 1)})
                        .data();
    modelfixture::Item feature;
    feature.name = "Feature";
    feature.type = 1200;
    m.items[4].children += 1;  // Model
    m.items.push_back(textured);
    m.items.push_back(feature);
    return m;
}

std::int32_t item_named(const std::string& name) {
    auto& list = OpenGL_display_list::item_list();
    for (std::int32_t i = 1; i < static_cast<std::int32_t>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].ChildOf >= 0 && base::Trim(list[static_cast<std::size_t>(i)].Name) == name)
            return i;
    return 0;
}

class PanelEditors : public StartedProgramTest {
protected:
    void SetUp() override {
        StartedProgramTest::SetUp();
        form = &start(data.write("model.bin", modelfixture::write(textured_model())));
        form->resize(1200, 900);
        QApplication::processEvents();
        textured = item_named("Textured");
        ASSERT_GT(textured, 4);
    }
    void click_item(std::int32_t index) {
        const std::int32_t node = OpenGL_treeview_list::node_of_item(*form->TreeView_display_list, index);
        ASSERT_GT(node, 0);
        form->Treeview_display_list_process_node_click(index, node);
        QApplication::processEvents();
    }
    ThreeD_Graphic_Item& item(std::int32_t index) { return OpenGL_display_list::item_list()[static_cast<std::size_t>(index)]; }
    TextureStyle& style() {
        return OpenGL_display_list::texture_style_table()[static_cast<std::size_t>(item(textured).ItemTextureIndex)];
    }
    // A left-button drag of splitter `index` by dx pixels.
    void drag_splitter(int index, int dx) {
        QWidget* grip = form->Image_splitter_grav[static_cast<std::size_t>(index)];
        const QPointF start(grip->width() / 2.0, grip->height() / 2.0);
        const QPointF end = start + QPointF(dx, 0);
        QMouseEvent press(QEvent::MouseButtonPress, start, grip->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grip, &press);
        QMouseEvent move(QEvent::MouseMove, end, grip->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, end, grip->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(grip, &release);
        // The texture is rebuilt once the splitter timer (started by the
        // release, synchronously) has run out.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Timer_image_splitter->isActive(); }, 5000));
    }
    // The value a splitter Left stands for.
    double value_at(double left) const {
        const double W = form->colour_bar_scale_width();
        return (left + 75.0) / (W - 30.0);
    }
    double twips_per_pixel() const { return form->colour_bar_scale_width() / form->Picture_texture_colour_bar->width(); }

    testsupport::TempDir data;
    frmOpenGL* form = nullptr;
    std::int32_t textured = 0;
};

TEST_F(PanelEditors, ATexturedItemShowsItsColourStyleAndOtherItemsHideIt) {
    click_item(textured);
    ASSERT_EQ(OpenGL_display_list::item_texture_kind(item(textured)), 1);
    ASSERT_TRUE(form->Frame_texture_colour->isVisible());
    EXPECT_TRUE(form->Frame_texture_colour->isEnabled());
    EXPECT_EQ(form->Text_texture_min->text().toStdString(), "0.25");
    EXPECT_EQ(form->Text_texture_max->text().toStdString(), "0.75");
    // The boxes only show the limits: the user cannot type in either.
    EXPECT_TRUE(form->Text_texture_min->isReadOnly());
    EXPECT_TRUE(form->Text_texture_max->isReadOnly());
    EXPECT_EQ(form->Image_splitter_grav[0]->toolTip().toStdString(), "0.25");
    const double W = form->colour_bar_scale_width();
    EXPECT_NEAR(form->splitter_left(0), 0.25 * (W - 30) - 75, 1e-9);
    EXPECT_NEAR(form->splitter_left(1), 0.75 * (W - 30) - 75, 1e-9);
    EXPECT_NEAR(form->splitter_left(2), 0.5 * (W - 30) - 75, 1e-9);
    EXPECT_EQ(form->Combo_grid_image_style->currentIndex(), 0);
    EXPECT_TRUE(form->Check_invert_texture_colour->isChecked() == false);
    EXPECT_TRUE(form->mnuTextureParent[0]->isEnabled());
    EXPECT_FALSE(form->mnuTextureParent[1]->isEnabled());
    // Every control of the frame in sight, inside the frame, none over another.
    {
        QApplication::processEvents();
        const std::vector<QWidget*> controls{form->Combo_grid_image_style, form->Check_invert_texture_colour,
                                             form->Check_texture_clip_min,  form->Check_texture_clip_max,
                                             form->Picture_texture_colour_bar, form->Text_texture_min,
                                             form->Text_texture_max};
        std::vector<QRect> places;
        for (QWidget* c : controls) {
            const QRect r(c->mapTo(form->Frame_texture_colour, QPoint(0, 0)), c->size());
            EXPECT_TRUE(c->isVisible() && !r.isEmpty()) << c->objectName().toStdString();
            EXPECT_TRUE(form->Frame_texture_colour->rect().contains(r)) << c->objectName().toStdString();
            for (std::size_t k = 0; k < places.size(); ++k)
                EXPECT_FALSE(places[k].intersects(r))
                    << controls[k]->objectName().toStdString() << " and " << c->objectName().toStdString();
            places.push_back(r);
        }
    }
    // The splitters hang whole below the bar, each centred over the value it
    // stands for; the middle one, which moves both limits, is drawn lighter, and
    // each arrow lies inside its own image.
    {
        const QWidget* bar = form->Picture_texture_colour_bar;
        const double t = twips_per_pixel();
        const double values[3] = {0.25, 0.75, 0.5};
        std::array<QRgb, 3> fills{};
        for (int index : {0, 1, 2}) {
            SCOPED_TRACE(index);
            QWidget* grip = form->Image_splitter_grav[static_cast<std::size_t>(index)];
            ASSERT_EQ(grip->parentWidget(), bar->parentWidget());
            EXPECT_TRUE(grip->isVisible());
            EXPECT_TRUE(grip->parentWidget()->rect().contains(grip->geometry()));
            EXPECT_EQ(grip->geometry().top(), bar->geometry().bottom() + 1);
            const double centre = grip->geometry().x() + grip->width() / 2.0;
            EXPECT_NEAR(centre, bar->geometry().x() + values[index] * (W - 30.0) / t, 1.0);
            const QImage arrow = grip->grab().toImage();
            const int w = arrow.width(), h = arrow.height();
            fills[static_cast<std::size_t>(index)] = arrow.pixel(w / 2, h - 2);
            for (int y = 0; y < h; ++y)
                for (const int x : {0, w - 1})
                    EXPECT_NE(arrow.pixel(x, y), arrow.pixel(w / 2, h - 2)) << "(" << x << ", " << y << ")";
            // Its base spans the image's width: painted from the first column to
            // the last but one above the bottom row, where the corner is bare.
            EXPECT_NE(arrow.pixel(0, h - 2), arrow.pixel(0, 0));
            EXPECT_NE(arrow.pixel(w - 2, h - 2), arrow.pixel(0, 0));
        }
        EXPECT_EQ(fills[0], fills[1]);
        EXPECT_GT(qGray(fills[2]), qGray(fills[0]) + 40);
        // The bar's outline runs all round it, over the colours.
        const QImage shown = form->Picture_texture_colour_bar->grab().toImage();
        const QRgb outline = form->Picture_texture_colour_bar->palette().color(QPalette::Mid).rgb();
        const int bw = shown.width(), bh = shown.height();
        for (const QPoint p : {QPoint(0, bh / 2), QPoint(bw - 1, bh / 2), QPoint(bw / 2, 0), QPoint(bw / 2, bh - 1)})
            EXPECT_EQ(shown.pixel(p), outline) << "(" << p.x() << ", " << p.y() << ")";
        EXPECT_NE(shown.pixel(bw - 2, bh / 2), outline) << "the colours inside";
    }
    // The bar's tooltip gives the value under the pointer.
    form->Picture_texture_colour_bar_MouseMove(15.0);
    EXPECT_EQ(form->Picture_texture_colour_bar->toolTip().toStdString(), "0.00");
    form->Picture_texture_colour_bar_MouseMove(W - 15.0);
    EXPECT_EQ(form->Picture_texture_colour_bar->toolTip().toStdString(), "1.00");
    // Over a range that does not start at 0, the middle of the bar is its middle value.
    const auto range = std::make_pair(style().ValueMin, style().ValueMax);
    style().ValueMin = 10;
    style().ValueMax = 30;
    form->Picture_texture_colour_bar_MouseMove(W / 2.0);
    EXPECT_EQ(form->Picture_texture_colour_bar->toolTip().toStdString(), "20.00");
    style().ValueMin = range.first;
    style().ValueMax = range.second;

    click_item(item_named("Patch"));
    EXPECT_FALSE(form->Frame_texture_colour->isVisible());
    EXPECT_FALSE(form->mnuTextureParent[0]->isEnabled());
}

TEST_F(PanelEditors, EachControlOfTheFrameChangesTheStyleAndRebuildsTheTexture) {
    click_item(textured);
    ASSERT_FALSE(style().TextureColours.empty());
    const std::vector<std::uint8_t> normal = style().TextureColours;
    struct Case {
        QCheckBox* box;
        std::function<std::int32_t()> field;
        std::int32_t on;   // after the first click
        std::int32_t off;  // after the second
    };
    const Case cases[] = {
        {form->Check_invert_texture_colour, [this] { return style().InvertColours; }, 2, 1},
        {form->Check_texture_clip_min, [this] { return style().ClipBelowMin; }, 1, 0},
        {form->Check_texture_clip_max, [this] { return style().ClipAboveMax; }, 0, 1},  // stored on
    };
    for (const Case& c : cases) {
        c.box->click();
        EXPECT_EQ(c.field(), c.on) << c.box->toolTip().toStdString();
        EXPECT_NE(style().TextureColours, normal) << c.box->toolTip().toStdString();
        c.box->click();
        EXPECT_EQ(c.field(), c.off);
        EXPECT_EQ(style().TextureColours, normal);
    }
    // Reversed: the first entry of the ramp's colours now ends the table.
    form->Check_invert_texture_colour->click();
    const std::vector<std::uint8_t>& reversed = style().TextureColours;
    EXPECT_EQ(reversed[4 * 1 + 0], normal[normal.size() - 4 + 0]);
    form->Check_invert_texture_colour->click();

    // A change repaints the view with the rebuilt texture.
    ASSERT_TRUE(form->OpenGL_view != nullptr && form->OpenGL_view->opengl_ready());
    QApplication::processEvents();
    QSignalSpy painted(form->OpenGL_view, &view3d::OpenGLView::viewerPanelsChanged);
    form->Combo_grid_image_style->setCurrentIndex(2);
    form->Combo_grid_image_style_Click();
    EXPECT_EQ(style().StretchMode, 3);
    EXPECT_EQ(mainwindow::shell_state().model_changed, -1);
    EXPECT_TRUE(QTest::qWaitFor([&painted] { return painted.count() > 0; }, 3000));

    // A control that already shows the style's value changes nothing.
    mainwindow::shell_state().model_changed = 0;
    const std::vector<std::uint8_t> before = style().TextureColours;
    form->Combo_grid_image_style_Click();
    form->Check_invert_texture_colour_Click();
    form->Check_texture_clip_min_Click();
    form->Check_texture_clip_max_Click();
    EXPECT_EQ(style().StretchMode, 3);
    EXPECT_EQ(style().InvertColours, 1);
    EXPECT_EQ(style().ClipBelowMin, 0);
    EXPECT_EQ(style().ClipAboveMax, 1);
    EXPECT_EQ(style().TextureColours, before);
    EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
}

// A mouse move over the bar itself shows the value under the pointer, here a
// quarter of the way along the scale; with no current item the tooltip stays.
TEST_F(PanelEditors, ThePointerOverTheColourBarShowsTheValueUnderIt) {
    click_item(textured);
    style().ValueMin = -20.0;
    style().ValueMax = 80.0;
    const double W = form->colour_bar_scale_width();
    QWidget* bar = form->Picture_texture_colour_bar;
    const double t = twips_per_pixel();
    const QPointF at((15.0 + (W - 30.0) / 4.0) / t, bar->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    EXPECT_NEAR(std::stod(bar->toolTip().toStdString()), 5.0, 0.01 + 100.0 * t / (W - 30.0));
    form->Treeview_display_list_process_node_click(item_named("Patch"), OpenGL_treeview_list::node_of_item(
                                                                             *form->TreeView_display_list, item_named("Patch")));
    const QString shown = bar->toolTip();
    form->Picture_texture_colour_bar_MouseMove(W - 15.0);
    EXPECT_EQ(bar->toolTip(), shown);
}

TEST_F(PanelEditors, SplitterDragsMoveTheDisplayLimits) {
    click_item(textured);
    const double t = twips_per_pixel();
    // The lower limit: 20 pixels right.
    const double left0 = form->splitter_left(0);
    drag_splitter(0, 20);
    EXPECT_NEAR(style().ClipMin, value_at(left0 + 20 * t), 1e-9);
    EXPECT_EQ(style().ClipMax, 0.75);
    // The splitters were placed anew from the limits.
    EXPECT_NEAR(form->splitter_left(0), left0 + 20 * t, 1e-6);
    EXPECT_EQ(form->Text_texture_min->text().toStdString(), base::Format(style().ClipMin, "0.00"));

    // The lower limit cannot pass the upper: it stops its width and 60 twips short.
    drag_splitter(0, 2000);
    EXPECT_NEAR(style().ClipMin, value_at(form->splitter_left(1) - 150.0 - 60.0), 1e-9);
    // The upper limit dragged past the end stops at the range maximum.
    drag_splitter(1, 4000);
    EXPECT_DOUBLE_EQ(style().ClipMax, 1.0);
    // The upper limit cannot pass the lower from the other side, and the lower
    // dragged past the start stops at the range minimum.
    drag_splitter(1, -4000);
    EXPECT_NEAR(style().ClipMax, value_at(form->splitter_left(0) + 150.0 + 60.0), 1e-9);
    drag_splitter(0, -4000);
    EXPECT_DOUBLE_EQ(style().ClipMin, 0.0);
    // Moves of a splitter other than the one pressed change nothing; the texture is
    // rebuilt 50 ms after the last move, once.
    EXPECT_EQ(form->Timer_image_splitter->interval(), 50);
    EXPECT_TRUE(form->Timer_image_splitter->isSingleShot());
    const double upper = style().ClipMax;
    form->Image_splitter_grav_MouseDown(0, 0.0);
    form->Image_splitter_grav_MouseMove(1, 3000.0);
    form->Image_splitter_grav_MouseUp(0);
    EXPECT_FALSE(form->splitter_dragging);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->Timer_image_splitter->isActive(); }, 5000));
    EXPECT_EQ(style().ClipMax, upper);
    EXPECT_EQ(style().ClipMin, 0.0);

    // The middle splitter moves both and keeps the window's width; against the
    // lower end the minimum is pinned to the range minimum.
    style().ClipMin = 0.25;
    style().ClipMax = 0.75;
    form->fill_texture_colour_frame();
    drag_splitter(2, -4000);
    EXPECT_DOUBLE_EQ(style().ClipMin, 0.0);
    EXPECT_NEAR(style().ClipMax, 0.5, 1e-9);
    // Against the upper end the maximum is pinned to the range maximum.
    form->fill_texture_colour_frame();
    drag_splitter(2, 4000);
    EXPECT_DOUBLE_EQ(style().ClipMax, 1.0);
    EXPECT_NEAR(style().ClipMin, 0.5, 1e-9);
    // A window as wide as the range stays the range whichever way it is pushed.
    style().ClipMin = 0.0;
    style().ClipMax = 1.0;
    form->fill_texture_colour_frame();
    drag_splitter(2, 30);
    EXPECT_DOUBLE_EQ(style().ClipMin, 0.0);
    EXPECT_DOUBLE_EQ(style().ClipMax, 1.0);
    // A window wider than the range is cut to the range.
    style().ClipMin = -0.25;
    style().ClipMax = 1.25;
    form->fill_texture_colour_frame();
    drag_splitter(2, 10);
    EXPECT_DOUBLE_EQ(style().ClipMin, 0.0);
    EXPECT_DOUBLE_EQ(style().ClipMax, 1.0);
    // Limits that changed since the splitters were placed (as within one drag): the
    // middle splitter two tenths right of 0.5 puts the window of 0.1 to 0.9 at 0.3 to
    // 1.1, which is pushed back under the range maximum with its width kept.
    style().ClipMin = 0.25;
    style().ClipMax = 0.75;
    form->fill_texture_colour_frame();
    style().ClipMin = 0.1;
    style().ClipMax = 0.9;
    drag_splitter(2, static_cast<int>(std::lround(0.2 * (form->colour_bar_scale_width() - 30.0) / t)));
    EXPECT_NEAR(style().ClipMin, 0.2, 1e-9);
    EXPECT_DOUBLE_EQ(style().ClipMax, 1.0);
    style().ClipMin = 0.0;
    style().ClipMax = 0.5;
    form->fill_texture_colour_frame();

    // For a person to look at: the window with the frame after the drags.
    graphics_test::save_picture(form->grab().toImage(), "panel_texture_frame.png");

    // A bar no wider than its margins has no scale: a drag leaves the limits alone.
    const int margins = static_cast<int>(std::lround(30.0 / t));
    ASSERT_DOUBLE_EQ(margins * t, 30.0);
    form->Picture_texture_colour_bar->setFixedWidth(margins);
    QApplication::processEvents();
    ASSERT_DOUBLE_EQ(form->colour_bar_scale_width(), 30.0);
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        drag_splitter(index, index == 1 ? -10 : 10);
        EXPECT_EQ(style().ClipMin, 0.0);
        EXPECT_EQ(style().ClipMax, 0.5);
    }
    // Nor does the pointer over it change the bar's tooltip.
    const QString tip = form->Picture_texture_colour_bar->toolTip();
    form->Picture_texture_colour_bar_MouseMove(20.0);
    EXPECT_EQ(form->Picture_texture_colour_bar->toolTip(), tip);
}

TEST_F(PanelEditors, ControlsChangeNothingWhileFillingOrWhenTheParentHoldsTheStyle) {
    click_item(textured);
    // A fill with no current item leaves the frame as it is.
    {
        const std::int32_t current = form->current_item();
        OpenGL_display_list::state().selected_item = -1;
        form->fill_texture_colour_frame();
        EXPECT_TRUE(form->Frame_texture_colour->isVisible());
        OpenGL_display_list::state().selected_item = current;
    }
    // Either guard: the controls' own, or the node frame's while it is filled.
    for (const bool node_frame : {false, true}) {
        SCOPED_TRACE(node_frame ? "node frame filling" : "controls filling");
        {
            std::optional<program::FillingScope> filling;
            const std::int16_t saved = program::state().node_panel_filling;
            if (node_frame)
                program::state().node_panel_filling = program::kTrue;
            else
                filling.emplace();
            form->Check_texture_clip_min->click();
            form->Image_splitter_grav_MouseDown(0, 0.0);
            form->Image_splitter_grav_MouseMove(0, 600.0);
            program::state().node_panel_filling = saved;
        }
        EXPECT_EQ(style().ClipBelowMin, 0);
        EXPECT_FALSE(form->splitter_dragging);
        EXPECT_EQ(style().ClipMin, 0.25);
        form->Check_texture_clip_min->setChecked(false);
    }

    // Without a current item (none, or past the list's end) the controls and the
    // rebuild timer change nothing.
    const auto size = static_cast<std::int32_t>(OpenGL_display_list::item_list().size());
    const TextureStyle kept = style();
    mainwindow::shell_state().model_changed = 0;
    for (const std::int32_t current : {-1, size}) {
        SCOPED_TRACE(current);
        OpenGL_display_list::state().selected_item = current;
        form->Check_invert_texture_colour->click();
        form->Check_texture_clip_min->click();
        form->Check_texture_clip_max->click();
        form->Combo_grid_image_style->setCurrentIndex(1);
        form->Combo_grid_image_style_Click();
        form->Timer_image_splitter_Timer();
        form->Image_splitter_grav_MouseDown(0, 0.0);
        form->Image_splitter_grav_MouseMove(0, 600.0);
        form->Image_splitter_grav_MouseUp(0);
        form->Picture_texture_colour_bar_MouseMove(600.0);
        EXPECT_EQ(style().InvertColours, kept.InvertColours);
        EXPECT_EQ(style().ClipBelowMin, kept.ClipBelowMin);
        EXPECT_EQ(style().ClipAboveMax, kept.ClipAboveMax);
        EXPECT_EQ(style().StretchMode, kept.StretchMode);
        EXPECT_EQ(style().ClipMin, kept.ClipMin);
        EXPECT_EQ(mainwindow::shell_state().model_changed, 0);
    }
    click_item(textured);
    EXPECT_EQ(form->Combo_grid_image_style->currentIndex(), 0);

    // A press on a splitter, then another item made current: the move that follows
    // finds no style of the new item and changes nothing. Back on the textured
    // item, whose fill ends the drag, a move without a press changes nothing too,
    // and a right press on a splitter starts no drag.
    form->Image_splitter_grav_MouseDown(0, 0.0);
    click_item(item_named("Patch"));
    form->Image_splitter_grav_MouseMove(0, 600.0);
    EXPECT_EQ(style().ClipMin, 0.25);
    click_item(textured);
    EXPECT_FALSE(form->splitter_dragging);
    form->Image_splitter_grav_MouseMove(0, 600.0);
    EXPECT_EQ(style().ClipMin, 0.25);
    {
        QWidget* grip = form->Image_splitter_grav[0];
        const QPointF at(grip->width() / 2.0, grip->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, grip->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(grip, &press);
        EXPECT_FALSE(form->splitter_dragging);
    }

    // An item with children of its own cannot share its style with its parent.
    const std::int32_t model = item(textured).ChildOf;
    const std::int32_t before = item(model).ItemTextureIndex;
    ASSERT_NE(before, item(textured).ItemTextureIndex);
    const std::int32_t children = item(textured).NumChildren;
    item(textured).NumChildren = 1;
    form->mnuTextureParent[0]->trigger();
    EXPECT_EQ(item(model).ItemTextureIndex, before);
    item(textured).NumChildren = children;

    // Sharing the style with the parent ("Model") hands the frame to the parent.
    form->mnuTextureParent[0]->trigger();
    EXPECT_EQ(item(model).ItemTextureIndex, item(textured).ItemTextureIndex);
    click_item(model);
    click_item(textured);
    EXPECT_FALSE(form->Frame_texture_colour->isEnabled());
    EXPECT_EQ(form->Frame_texture_colour->toolTip().toStdString(), "Texture defined by parent node");
    EXPECT_TRUE(form->mnuTextureParent[1]->isEnabled());
    form->Check_texture_clip_max->setChecked(true);
    form->Check_texture_clip_max_Click();
    EXPECT_EQ(style().ClipAboveMax, 1);  // as the fixture stored it: unchanged
    form->Check_texture_clip_max->setChecked(false);
    form->Check_texture_clip_max_Click();
    EXPECT_EQ(style().ClipAboveMax, 1);
    form->mnuTextureParent[1]->trigger();
    EXPECT_EQ(item(model).ItemTextureIndex, -1);
}

class LookupPanel : public PanelEditors {
protected:
    std::string lookup_file(int entries) {
        std::string text = std::to_string(entries) + "\n";
        for (int k = 1; k <= entries; ++k) text += std::to_string(k * 40) + " CODE" + std::to_string(k) + "\n";
        return data.write("table" + std::to_string(entries) + ".lkp", text);
    }
};

TEST_F(LookupPanel, TheDisplayMenuListsTheTableOnItsColours) {
    ASSERT_NE(form->menu_view_lookup_table, nullptr);
    EXPECT_EQ(form->menu_view_lookup_table->text().toStdString(), "&Colour Lookup Table");
    ui->plan_open_file({true, lookup_file(6), 1});
    form->menu_view_lookup_table->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(form->Frame_lookup->isVisible());
    EXPECT_FALSE(form->Frame_node_display->isVisible());
    ASSERT_EQ(form->Grid_lookup_table->rowCount(), 6);
    ASSERT_NE(form->Grid_lookup_table->item(0, 0), nullptr);
    EXPECT_EQ(form->Grid_lookup_table->item(0, 0)->text().toStdString(), "CODE1");
    EXPECT_EQ(form->Grid_lookup_table->item(0, 0)->background().color(), QColor(40, 0, 0));
    EXPECT_EQ(form->Grid_lookup_table->item(1, 0)->text().toStdString(), "CODE2");
    EXPECT_EQ(form->Grid_lookup_table->item(1, 0)->background().color(), QColor(80, 0, 0));
    EXPECT_EQ(form->Grid_lookup_table->columnWidth(0),
              form->Grid_lookup_table->width() - 2 * form->Grid_lookup_table->frameWidth());

    ui->plan_open_file({true, lookup_file(7), 1});
    form->menu_view_lookup_table->trigger();
    ASSERT_EQ(form->Grid_lookup_table->rowCount(), 7);
    QApplication::processEvents();
    graphics_test::save_picture(form->grab().toImage(), "panel_lookup_table.png");
    EXPECT_LT(form->Grid_lookup_table->columnWidth(0),
              form->Grid_lookup_table->width() - 2 * form->Grid_lookup_table->frameWidth() - 10);

    // Cancelling the file dialog keeps the table and the panel.
    ui->plan_open_file({false, "", 1});
    form->menu_view_lookup_table->trigger();
    EXPECT_EQ(Module_UBC_model_defs::current_lookup_table().lookup_entry_count, 7);
    EXPECT_EQ(form->Grid_lookup_table->rowCount(), 7);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile).at(0).file.title, "Select the Assay field lookup file");
    form->Command_hide_lookup->click();
    EXPECT_FALSE(form->Frame_lookup->isVisible());
}

TEST_F(LookupPanel, ChildNodesColouredByNameFromTheLookupTable) {
    ui->plan_open_file({true, data.write("rocks.lkp", "2\n255 patch\n65280 Elsewhere\n"), 1});
    form->menu_view_lookup_table->trigger();
    const std::int32_t model = item_named("Model");
    const std::int32_t markers = item_named("Markers");
    const std::array<float, 3> markers_colour = item(markers).RGB;
    click_item(model);
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        edit_data_request().value[1] = 2.0f;  // "Lookup Table using Name"
        dialog.done(0);
    });
    ui->plan_message_answer(platform::vbYes);  // use the table loaded
    form->mnuToggle[5]->trigger();
    const ThreeD_Graphic_Item& patch = item(item_named("Patch"));
    EXPECT_EQ(patch.RGB, (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(patch.BackRGB, patch.RGB);
    // No entry of its name: its colour stays and fills the other colours.
    EXPECT_EQ(item(markers).RGB, markers_colour);
    EXPECT_EQ(item(markers).AmbientRGB, markers_colour);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Use currently loaded lookup?"});

    // Answering No forgets the table; cancelling the new choice ends the command.
    item(item_named("Patch")).RGB = {0.5f, 0.5f, 0.5f};
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        edit_data_request().value[1] = 2.0f;
        dialog.done(0);
    });
    ui->plan_message_answer(platform::vbNo);
    ui->plan_open_file({false, "", 1});
    form->mnuToggle[5]->trigger();
    EXPECT_EQ(item(item_named("Patch")).RGB, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

TEST_F(PanelEditors, ADoubleClickOpensTheEditorOfItsKindAndKeysReachTheView) {
    const std::int32_t feature = item_named("Feature");
    ASSERT_GT(feature, 4);
    VBTreeView& tree = *form->TreeView_display_list;
    emit tree.NodeDblClick(OpenGL_treeview_list::node_of_item(tree, item_named("Patch")));
    EXPECT_TRUE(ui->messages().empty());
    emit tree.NodeDblClick(OpenGL_treeview_list::node_of_item(tree, feature));
    // The feature item holds no packed feature: the editor says so and stays closed.
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while reading the interpretation feature: ", 0), 0u);
    EXPECT_EQ(Form_3D_interp::open_editor(), nullptr);

    // The left arrow turns the view and is consumed; S is left for the window.
    const auto rotation = view3d::current_view().Rotation;
    std::int16_t code = 37;
    std::int16_t shift = 0;
    emit tree.KeyDown(&code, &shift);
    EXPECT_EQ(code, 0);
    EXPECT_NE(view3d::current_view().Rotation, rotation);
    std::int16_t ascii = 83;
    emit tree.KeyPress(&ascii);
    EXPECT_EQ(form->last_key_code, 83);

    // A typed key goes on without Shift: 38 (the up arrow's code) turns the view
    // about the horizontal axis as the up arrow does, not about the vertical axis
    // as Shift and the up arrow do.
    const auto turned_by = [&](std::int16_t key_shift) {
        view3d::current_view().Rotation = rotation;
        code = 38;
        shift = key_shift;
        emit tree.KeyDown(&code, &shift);
        return view3d::current_view().Rotation;
    };
    const auto unshifted = turned_by(0);
    ASSERT_NE(unshifted, turned_by(1));
    view3d::current_view().Rotation = rotation;
    ascii = 38;
    emit tree.KeyPress(&ascii);
    EXPECT_EQ(view3d::current_view().Rotation, unshifted);
}

TEST_F(PanelEditors, TheItemButtonsControlARunningMovieCapture) {
    view3d::AnimationCapture& capture = view3d::animation_capture();
    capture.avi_recording = true;
    capture.frame_count = 100;
    capture.frame_index = 10;
    capture.extra_frames = 0;
    form->set_capture_button_roles(1);  // capturing
    EXPECT_EQ(form->Command_delete_item->text().toStdString(), "Pause");
    EXPECT_EQ(form->Command_move_item[2]->toolTip().toStdString(), "Stop movie frame capture");
    const std::int32_t nodes = form->TreeView_display_list->NodeCount();

    form->Command_delete_item->click();  // Pause
    EXPECT_TRUE(capture.capture_paused);
    EXPECT_FALSE(form->Command_delete_item->isEnabled());
    EXPECT_TRUE(form->Command_move_item[0]->isEnabled());

    // Extend: nothing for 0 or letters, the count for a number.
    for (const char* answer : {"0", "abc", ""}) {
        ui->plan_input(std::string(answer));
        form->Command_move_item[1]->click();
        EXPECT_EQ(capture.frame_count, 100) << answer;
    }
    ui->plan_input(std::string("150"));
    form->Command_move_item[1]->click();
    EXPECT_EQ(capture.frame_count, 150);
    EXPECT_TRUE(capture.capture_paused);

    // Stop answered No: still paused.
    ui->plan_message_answer(platform::vbNo);
    form->Command_move_item[2]->click();
    EXPECT_TRUE(capture.capture_paused);
    EXPECT_EQ(capture.frame_index, 10);

    // Resume with a negative count: to the end of the capture.
    ui->plan_input(std::string("-3"));
    form->Command_move_item[0]->click();
    EXPECT_FALSE(capture.capture_paused);
    EXPECT_EQ(capture.extra_frames, 0);
    EXPECT_EQ(capture.pause_frame, 150);
    EXPECT_TRUE(view3d::view_interaction().animating);
    EXPECT_TRUE(form->Command_delete_item->isEnabled());
    EXPECT_FALSE(form->Command_move_item[1]->isEnabled());

    // Resume for 5 extra frames, then Stop: the loop's last frame is next.
    form->Command_delete_item->click();
    ui->plan_input(std::string("5"));
    form->Command_move_item[0]->click();
    EXPECT_EQ(capture.pause_frame, 15);
    form->Command_delete_item->click();
    ui->plan_message_answer(platform::vbYes);
    form->Command_move_item[2]->click();
    EXPECT_EQ(capture.frame_index, capture.frame_count);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"Terminate the AVI capture?", "Terminate the AVI capture?"}));
    // None of it touched the tree.
    EXPECT_EQ(form->TreeView_display_list->NodeCount(), nodes);

    capture.avi_recording = false;
    form->OpenGL_view->stop_animation();
    view3d::view_interaction().animating = false;
    form->set_capture_button_roles(0);  // normal
    EXPECT_EQ(form->Command_delete_item->text().toStdString(), "Delete");
    EXPECT_EQ(form->Command_move_item[0]->toolTip().toStdString(),
              "Move the currently selected item to a new parent node");
}

// The 3DFACE corners of a DXF file as ezdxf reads them, with its audit.
constexpr const char* kReadDxfFaces = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('audit', len(doc.audit().errors))
for e in doc.modelspace():
    if e.dxftype() == '3DFACE':
        print(' | '.join('%.2f %.2f %.2f' % tuple(e.dxf.get('vtx%d' % i)) for i in range(3)))
)PY";

TEST_F(PanelEditors, ExportNodeWritesTheNodesFacetsInWorldCoordinates) {
    // One item: the file chosen. The triangle's display corners (0,0,0), (10,0,0),
    // (0,10,0) go back to the world through the model's frame: origin (1000, 2000,
    // 0), 0.1 display units per model unit, display centre (0, 5, -10).
    click_item(textured);
    const std::string single = (data.path() / "triangle.dxf").string();
    ui->plan_save_file({true, single, 1});
    form->mnuExportNode->trigger();
    EXPECT_EQ(ui->messages().back(), "Node export complete");
    const auto read = oracle::run_python(data, kReadDxfFaces, "'" + single + "'");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(oracle::lines_of(*read), (std::vector<std::string>{
                                          "audit 0",
                                          "1000.00 2050.00 -100.00 | 1100.00 2050.00 -100.00 | 1000.00 2150.00 -100.00",
                                      }));

    // A node: one file per shown item with facets, in folders that follow the tree.
    click_item(item_named("Model"));
    ui->plan_save_file({true, (data.path() / "model.dxf").string(), 1});
    ui->plan_message_answer(platform::vbNo);  // not combined
    form->mnuExportNode->trigger();
    const std::filesystem::path per_item = data.path() / "Model" / "Textured.dxf";
    ASSERT_TRUE(std::filesystem::exists(per_item)) << testing::PrintToString(ui->messages());
    const auto faces = oracle::run_python(data, kReadDxfFaces, "'" + per_item.string() + "'");
    ASSERT_TRUE(faces.has_value());
    EXPECT_EQ(oracle::lines_of(*faces).size(), 2u);
    EXPECT_EQ(ui->messages().back(), "Node export complete");

    // Combined: one drawing for the whole node.
    const std::string combined = (data.path() / "combined.dxf").string();
    ui->plan_save_file({true, combined, 1});
    ui->plan_message_answer(platform::vbYes);
    form->mnuExportNode->trigger();
    const auto merged = oracle::run_python(data, kReadDxfFaces, "'" + combined + "'");
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(oracle::lines_of(*merged).size(), 2u);
    EXPECT_EQ(oracle::lines_of(*merged).at(0), "audit 0");

    // Cancelling the file dialog writes nothing and says nothing more.
    const std::size_t said = ui->messages().size();
    ui->plan_save_file({false, "", 1});
    form->mnuExportNode->trigger();
    EXPECT_EQ(ui->messages().size(), said);
    EXPECT_EQ(program::state().busy_flag, program::kFalse);
}

} // namespace
