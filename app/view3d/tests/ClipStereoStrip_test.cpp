// The clip-plane strip and the stereo frame of the main window under Xvfb: the
// "&Clip Planes" menu configures the strip, the real sliders move the clip bounds
// by the linear and logarithmic mappings and the tie, typed bounds stay exact, the
// step and near/far dialogs take or refuse their values, a reset hides the strip,
// and a clipped item leaves the painted picture. The stereo frame follows the
// toolbar's stereo button, its sliders and combo boxes change the stereo settings,
// and the anaglyph paint shows the left eye in red and the right eye in cyan.
#include "app/view3d/tests/View3dWindowFixture.h"

#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/Desaturation.h"
#include "app/scene/ModelState.h"
#include "app/scene/SectionState.h"
#include "app/tests/EditDataDialogDriver.h"
#include "app/view3d/ClipStereoStrip.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/StereoControls.h"
#include "app/view3d/ViewToolbar.h"
#include "base/BasicNumbers.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using view3dtest::kDistance;

// The default model with its fourth square white, in a window of 1000 by 700.
class ClipStereoStripTest : public view3dtest::View3dWindowFixture {
protected:
    ClipStereoStripTest() : View3dWindowFixture({1000, 700}, {"White", {1, 1, 1}}) {}

    void SetUp() override {
        fresh_state();
        view3d::desaturation() = view3d::Desaturation{};
        sections::section_definition() = sections::SectionDefinition{};
        modelfiles::frame_mesh() = modelfiles::FrameMesh{};
        open_window();
        if (HasFatalFailure()) return;
        strip = form->Strip_clip_stereo;
        ASSERT_NE(strip, nullptr);
        // The near/far pair from 1 to twice the view distance (100).
        ASSERT_EQ(view3d::clip_plane_state().near_far.lower_limit, 1.0);
        ASSERT_EQ(view3d::clip_plane_state().near_far.upper_limit, 2.0 * kDistance);
        first_paint();
    }
    void TearDown() override {
        close_window();
        view3d::reset_view_interaction();
        // Stereo and the anaglyph's desaturated colours are the process's:
        // later tests in this process draw in mono and in full colour again.
        view3d::stereo_settings() = view3d::StereoSettings{};
        view3d::desaturation() = view3d::Desaturation{};
        release_scene();
    }

    // A section from (-20, 0) to (20, 0), running east along y = 0.
    static void define_east_section() {
        sections::SectionDefinition& s = sections::section_definition();
        s.X1 = -20;
        s.Y1 = 0;
        s.X2 = 20;
        s.Y2 = 0;
        s.DirX = 1;
        s.DirY = 0;
        s.Length = 40;
    }
    QImage picture() {
        QApplication::processEvents();
        return view->grabFramebuffer();
    }

    // A slider dragged to `value`, as the user's drag moves it.
    static void drag(QSlider* slider, int value) {
        slider->setSliderDown(true);
        slider->setSliderPosition(value);
        slider->setSliderDown(false);
    }
    // A text typed into an emptied box, key by key.
    static void type(QLineEdit* box, const QString& text) {
        box->clear();
        QTest::keyClicks(box, text);
    }
    QAction* toolbar_button(const char* key) {
        for (QAction* a : form->Toolbar_openGL->actions())
            if (a->objectName() == key) return a;
        return nullptr;
    }

    view3d::ClipStereoStrip* strip = nullptr;
};

TEST_F(ClipStereoStripTest, TheClipMenuChoosesAPairAndConfiguresTheStripWithoutARepaint) {
    EXPECT_EQ(form->menu_clip_planes_main->title(), "&Clip Planes");
    const QStringList items{"Front/Back", "Left/Right", "Top/bottom", "Near/Far", "Section", "Set Clip Step Distance",
                            "Set near/far distances"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(form->menu_clip_plane[static_cast<std::size_t>(i)]->text(), items[i]);
    EXPECT_EQ(form->menu_reset_clipping_planes->title(), "Reset...");
    EXPECT_FALSE(form->Toolbar_clip_stereo->isVisible());
    EXPECT_FALSE(strip->clip_controls_shown());

    int paints = 0;
    strip->paint = [&paints] { ++paints; };
    strip->Check_tie_clip->setChecked(true);
    form->menu_clip_plane[1]->trigger();  // Left/Right
    EXPECT_EQ(view3d::clip_plane_state().active_member, 2);
    EXPECT_FALSE(strip->Check_tie_clip->isChecked());
    EXPECT_TRUE(form->Toolbar_clip_stereo->isVisible());
    EXPECT_TRUE(strip->Slider_clip_min->isVisible());
    EXPECT_TRUE(strip->Text_tie_clip->isVisible());
    // Twenty steps of 2 over -20..20, the bounds on the limits: empty texts.
    const view3d::ClipPair& lr = view3d::clip_plane_state().left_right;
    EXPECT_EQ(lr.step_count, 20);
    EXPECT_EQ(lr.step, 2.0f);
    EXPECT_EQ(strip->Slider_clip_min->maximum(), 20);
    EXPECT_EQ(strip->Slider_clip_min->value(), 0);
    EXPECT_EQ(strip->Slider_clip_max->value(), 20);
    EXPECT_EQ(strip->Text_clip_min->text(), "");
    EXPECT_EQ(strip->Text_clip_max->text(), "");
    EXPECT_EQ(strip->Slider_clip_min->toolTip(), "Left limit");
    EXPECT_EQ(strip->Slider_clip_max->toolTip(), "Right limit");
    form->menu_clip_plane[2]->trigger();  // Top/bottom
    EXPECT_EQ(strip->Slider_clip_min->toolTip(), "Bottom limit");
    EXPECT_EQ(strip->Slider_clip_max->toolTip(), "Top limit");
    EXPECT_EQ(paints, 0);  // choosing a pair does not repaint; the first slider move does
    drag(strip->Slider_clip_max, 15);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(view3d::clip_plane_state().active_member, 5);

    // The section pair and its step need a defined section.
    form->menu_clip_plane[4]->trigger();
    form->menu_clip_plane[5]->trigger();
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The secton plane has not been defined",
                                                         "The secton plane has not been defined"}));
    EXPECT_EQ(view3d::clip_plane_state().active_member, 5);
    // Menus and sliders do nothing while the window is busy.
    {
        program::BusyScope busy;
        form->menu_clip_plane[0]->trigger();
        drag(strip->Slider_clip_max, 3);
    }
    EXPECT_EQ(view3d::clip_plane_state().active_member, 5);
    EXPECT_EQ(view3d::clip_plane_state().top_bottom.max_position, 15);
}

TEST_F(ClipStereoStripTest, SliderMovesSetTheBoundsByTheStepGridAndTheTie) {
    struct Case {
        const char* what;
        bool tie;
        const char* tie_text;
        double start_min, start_max;  // bounds before the pair is chosen
        bool move_max;                // the maximum slider, else the minimum
        int to;
        int min_position, max_position;
        const char* min_text;
        const char* max_text;
        const char* tie_text_after;
    };
    // Left/right: 20 steps of 2 from -20; position p is the bound 2p - 20.
    const Case cases[] = {
        {"max down inside", false, "2", -20, 20, true, 10, 0, 10, "", "0", "2"},
        {"max onto min", false, "2", -10, 10, true, 3, 5, 6, "-10", "-8", "2"},
        {"max to 0 with min at 0", false, "2", -20, 20, true, 0, 0, 1, "", "-18", "2"},
        {"max below min on the end", false, "2", 20, 20, true, 15, 19, 20, "18", "", "2"},
        {"min onto max", false, "2", -10, 10, false, 15, 14, 15, "8", "10", "2"},
        {"min above max at 0", false, "2", -14, -20, false, 2, 0, 1, "", "-18", "2"},
        {"min up inside", false, "2", -20, 20, false, 7, 7, 20, "-6", "", "2"},
        {"tie 3, max to 2", true, "3", -20, 20, true, 2, 0, 3, "", "-14", "3"},
        {"tie 3, max to 12", true, "3", -20, 20, true, 12, 9, 12, "-2", "4", "3"},
        {"tie 3, min to count - 1", true, "3", -20, 20, false, 19, 17, 20, "14", "", "3"},
        {"tie 3, min to 4", true, " 3 ", -20, 20, false, 4, 4, 7, "-12", "-6", " 3 "},
        {"tie 2.6 rounds to 3", true, "2.6", -20, 20, true, 10, 7, 10, "-6", "0", "2.6"},
        {"tie 0 becomes 2", true, "0", -20, 20, true, 10, 8, 10, "-4", "0", "2"},
        {"tie -4 becomes 2", true, "-4", -20, 20, true, 10, 8, 10, "-4", "0", "2"},
        {"tie abc becomes 2", true, "abc", -20, 20, true, 10, 8, 10, "-4", "0", "2"},
        {"blank tie becomes 2", true, "  ", -20, 20, true, 10, 8, 10, "-4", "0", "2"},
        {"unchecked tie keeps its text", false, "abc", -20, 20, true, 10, 0, 10, "", "0", "abc"},
    };
    view3d::ClipPair& lr = view3d::clip_plane_state().left_right;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lr.clip_min = c.start_min;
        lr.clip_max = c.start_max;
        form->menu_clip_plane[1]->trigger();
        strip->Text_tie_clip->setText(c.tie_text);
        strip->Check_tie_clip->setChecked(c.tie);
        drag(c.move_max ? strip->Slider_clip_max : strip->Slider_clip_min, c.to);
        EXPECT_EQ(strip->Slider_clip_min->value(), c.min_position);
        EXPECT_EQ(strip->Slider_clip_max->value(), c.max_position);
        EXPECT_EQ(lr.min_position, c.min_position);
        EXPECT_EQ(lr.max_position, c.max_position);
        EXPECT_EQ(lr.clip_min, 2.0 * c.min_position - 20.0);
        EXPECT_EQ(lr.clip_max, 2.0 * c.max_position - 20.0);
        EXPECT_EQ(strip->Text_clip_min->text().toStdString(), c.min_text);
        EXPECT_EQ(strip->Text_clip_max->text().toStdString(), c.max_text);
        EXPECT_EQ(strip->Text_tie_clip->text().toStdString(), c.tie_text_after);
        EXPECT_EQ(view3d::clip_plane_state().active_member, c.move_max ? 3 : 2);
    }

    // The near/far pair maps its 64 positions logarithmically from 1 to 100.
    form->menu_clip_plane[3]->trigger();
    const view3d::ClipPair& nf = view3d::clip_plane_state().near_far;
    EXPECT_EQ(nf.step_count, 64);
    EXPECT_EQ(strip->Slider_clip_min->toolTip(), "Near Clip Distance");
    drag(strip->Slider_clip_max, 32);
    EXPECT_NEAR(nf.clip_max, 10.0, 1e-9);
    EXPECT_EQ(strip->Text_clip_max->text(), "10");
    drag(strip->Slider_clip_min, 16);
    EXPECT_NEAR(nf.clip_min, std::sqrt(10.0), 1e-9);
    EXPECT_EQ(strip->Text_clip_min->text(), "3");
    EXPECT_EQ(view3d::clip_plane_state().active_member, 6);
}

TEST_F(ClipStereoStripTest, TypedBoundsStayExactUntilASliderMovesAndOutOfRangeTextIsIgnored) {
    int paints = 0;
    strip->paint = [&paints] { ++paints; };
    form->menu_clip_plane[0]->trigger();  // Front/Back
    view3d::ClipPair& fb = view3d::clip_plane_state().front_back;
    type(strip->Text_clip_max, "13");
    EXPECT_EQ(fb.clip_max, 13.0);  // as typed, between two steps
    EXPECT_EQ(strip->Slider_clip_max->value(), 16);  // 16.5 rounds to the even position
    EXPECT_EQ(fb.max_position, 16);
    EXPECT_EQ(view3d::clip_plane_state().active_member, 1);
    EXPECT_EQ(paints, 2);  // "1" and "13"
    type(strip->Text_clip_min, "-7");
    EXPECT_EQ(fb.clip_min, -7.0);
    EXPECT_EQ(strip->Slider_clip_min->value(), 6);  // 6.5 to 6
    EXPECT_EQ(view3d::clip_plane_state().active_member, 0);
    // Out of the pair's limits, not a number, or empty: nothing, no repaint.
    paints = 0;
    strip->Text_clip_max->setText("21");
    strip->Text_clip_max->setText("x");
    strip->Text_clip_max->setText("");
    EXPECT_EQ(fb.clip_max, 13.0);
    EXPECT_EQ(paints, 0);
    // A limit itself is taken.
    strip->Text_clip_max->setText("20");
    EXPECT_EQ(fb.clip_max, 20.0);
    EXPECT_EQ(strip->Slider_clip_max->value(), 20);
    // A typed minimum above the maximum: the slider stays one step below it.
    strip->Text_clip_max->setText("0");
    strip->Text_clip_min->setText("5");
    EXPECT_EQ(fb.clip_min, 5.0);
    EXPECT_EQ(strip->Slider_clip_min->value(), 9);
    // The next slider move snaps both bounds to the grid.
    drag(strip->Slider_clip_min, 4);
    EXPECT_EQ(fb.clip_min, -12.0);
    EXPECT_EQ(fb.clip_max, 0.0);

    // The near/far pair takes no typed value, but repaints.
    form->menu_clip_plane[3]->trigger();
    paints = 0;
    const double far_before = view3d::clip_plane_state().near_far.clip_max;
    strip->Text_clip_max->setText("50");
    EXPECT_EQ(view3d::clip_plane_state().near_far.clip_max, far_before);
    EXPECT_EQ(paints, 1);

    // The section pair: a typed bound must lie within the current section bounds,
    // so typing only narrows the slab.
    define_east_section();
    form->menu_clip_plane[4]->trigger();
    view3d::ClipPair& sec = view3d::clip_plane_state().section;
    EXPECT_EQ(sec.lower_limit, -20.0);
    EXPECT_EQ(sec.upper_limit, 20.0);
    EXPECT_EQ(sec.step, 5.0f);  // no cells across: 5
    EXPECT_EQ(strip->Slider_clip_min->toolTip(), "Section left limit");
    strip->Text_clip_max->setText("12");
    EXPECT_EQ(sec.clip_max, 12.0);
    strip->Text_clip_max->setText("15");  // beyond the current bound
    EXPECT_EQ(sec.clip_max, 12.0);
    drag(strip->Slider_clip_max, 8);  // the slider widens it again
    EXPECT_EQ(sec.clip_max, 20.0);
}

TEST_F(ClipStereoStripTest, TheStepAndNearFarDialogsTakeTheirValuesOrRefuseUndefinedDistances) {
    using edit_data_test::row_control;
    const auto set_field = [](Form_utility_edit_control& dialog, int row, const char* text) {
        QLineEdit* box = row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value, row);
        ASSERT_NE(box, nullptr) << "row " << row;
        box->setText(text);
    };
    view3d::ClipPair& nf = view3d::clip_plane_state().near_far;
    // Cancel leaves the pair as it was.
    edit_data_test::when_edit_data_opens([](Form_utility_edit_control& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Near and Far clip limits");
        dialog.Command_cancel_Click();
    });
    strip->Check_tie_clip->setChecked(true);
    form->menu_clip_plane[6]->trigger();
    EXPECT_FALSE(strip->Check_tie_clip->isChecked());
    EXPECT_EQ(nf.lower_limit, 1.0);
    EXPECT_EQ(nf.upper_limit, 100.0);
    // Done: the fields start from the pair's limits and their values are taken.
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        EXPECT_EQ(edit_data_request().label[1], "Near Clip Distance");
        EXPECT_EQ(edit_data_request().label[2], "Far Clip Distance");
        QLineEdit* near_box = row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value, 1);
        QLineEdit* far_box = row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value, 2);
        ASSERT_NE(near_box, nullptr);
        ASSERT_NE(far_box, nullptr);
        EXPECT_EQ(base::Val(near_box->text().toStdString()), 1.0);
        EXPECT_EQ(base::Val(far_box->text().toStdString()), 100.0);
        set_field(dialog, 1, "2");
        set_field(dialog, 2, "300");
        dialog.Command_done_Click();
    });
    form->menu_clip_plane[6]->trigger();
    EXPECT_EQ(nf.lower_limit, 2.0);
    EXPECT_EQ(nf.clip_min, 2.0);
    EXPECT_EQ(nf.upper_limit, 300.0);
    EXPECT_EQ(nf.clip_max, 300.0);
    EXPECT_TRUE(ui->messages().empty());
    // A near distance of 0, or a far one not above five near distances, would leave
    // the slider mappings undefined: refused with a message.
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        set_field(dialog, 1, "0");
        dialog.Command_done_Click();
    });
    form->menu_clip_plane[6]->trigger();
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        set_field(dialog, 1, "50");
        set_field(dialog, 2, "40");
        dialog.Command_done_Click();
    });
    form->menu_clip_plane[6]->trigger();
    EXPECT_EQ(ui->messages(),
              (std::vector<std::string>{"The near clip distance must be greater than 0",
                                        "The far clip distance must be more than five times the near clip distance"}));
    EXPECT_EQ(nf.lower_limit, 2.0);
    EXPECT_EQ(nf.upper_limit, 300.0);

    // The section step, once a section is defined; it takes effect at the next
    // configuration of the section pair.
    define_east_section();
    form->menu_clip_plane[4]->trigger();
    EXPECT_EQ(view3d::clip_plane_state().section.step_count, 8);
    edit_data_test::when_edit_data_opens([&](Form_utility_edit_control& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Cliiping Step Distance");
        EXPECT_EQ(edit_data_request().label[1], "Clp Step Distance");
        EXPECT_FALSE(edit_data_request().allowBlank[1]);  // a step is always given
        QLineEdit* box = row_control(*dialog.qrEditControl, dialog.qrEditControl->Text_value, 1);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(base::Val(box->text().toStdString()), 5.0);
        set_field(dialog, 1, "2");
        dialog.Command_done_Click();
    });
    strip->Check_tie_clip->setChecked(true);
    form->menu_clip_plane[5]->trigger();
    EXPECT_FALSE(strip->Check_tie_clip->isChecked());
    EXPECT_EQ(view3d::clip_plane_state().section.step, 2.0f);
    form->menu_clip_plane[4]->trigger();
    EXPECT_EQ(view3d::clip_plane_state().section.step_count, 20);
    EXPECT_EQ(strip->Slider_clip_max->maximum(), 20);
}

TEST_F(ClipStereoStripTest, AClipSliderCutsTheItemsOutOfThePictureAndTheResetBringsThemBack) {
    QImage shown = picture();
    EXPECT_EQ(shown.pixelColor(pixel_of(10, -10)), QColor(0, 255, 0));
    EXPECT_EQ(shown.pixelColor(pixel_of(10, 10)), QColor(255, 255, 255));
    form->menu_clip_plane[1]->trigger();                 // Left/Right
    drag(form->Strip_clip_stereo->Slider_clip_max, 10);  // keep x <= 0
    EXPECT_EQ(view3d::clip_plane_state().left_right.clip_max, 0.0);
    shown = picture();
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, -10)), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, 10)), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(pixel_of(10, -10)), QColor(0, 0, 0));
    EXPECT_EQ(shown.pixelColor(pixel_of(10, 10)), QColor(0, 0, 0));
    // Front/back as well: only the lower left square is left.
    form->menu_clip_plane[0]->trigger();
    drag(form->Strip_clip_stereo->Slider_clip_max, 10);  // keep y <= 0
    shown = picture();
    EXPECT_TRUE(graphics_test::save_picture(shown, "view3d_clip_strip_lower_left.png"));
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, -10)), QColor(255, 0, 0));
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, 10)), QColor(0, 0, 0));

    // Reset... Left/Right: that pair back to its limits, the strip hidden.
    form->menu_reset_clipping[2]->trigger();
    EXPECT_EQ(view3d::clip_plane_state().left_right.clip_max, 20.0);
    EXPECT_EQ(view3d::clip_plane_state().front_back.clip_max, 0.0);
    EXPECT_FALSE(strip->clip_controls_shown());
    EXPECT_FALSE(form->Toolbar_clip_stereo->isVisible());
    shown = picture();
    EXPECT_EQ(shown.pixelColor(pixel_of(10, -10)), QColor(0, 255, 0));
    EXPECT_EQ(shown.pixelColor(pixel_of(10, 10)), QColor(0, 0, 0));
    // Reset... All: nothing while another operation is busy, then every pair.
    program::state().busy_flag = program::kTrue;
    form->menu_reset_clipping[0]->trigger();
    program::state().busy_flag = program::kFalse;
    EXPECT_EQ(view3d::clip_plane_state().front_back.clip_max, 0.0);
    form->menu_reset_clipping[0]->trigger();
    EXPECT_EQ(picture().pixelColor(pixel_of(10, 10)), QColor(255, 255, 255));
    // A toolbar tool hides the strip too.
    form->menu_clip_plane[2]->trigger();
    ASSERT_TRUE(strip->clip_controls_shown());
    toolbar_button("Select")->trigger();
    EXPECT_FALSE(strip->clip_controls_shown());
    EXPECT_EQ(view3d::clip_plane_state().active_member, -1);
}

TEST_F(ClipStereoStripTest, TheSectionPairKeepsTheSlabItsSlidersShowOnTheLeftOfTheSectionLine) {
    ASSERT_GE(view3d::scene_draw_state().max_clip_planes, 8);
    // A section running east along y = 0: its left side is the north.
    define_east_section();
    form->menu_clip_plane[4]->trigger();
    const view3d::ClipPair& sec = view3d::clip_plane_state().section;
    ASSERT_EQ(sec.step_count, 8);  // steps of 5 from -20 (south edge) to 20 (north edge)
    drag(strip->Slider_clip_min, 4);  // the section's left limit on the line
    EXPECT_EQ(sec.clip_min, 0.0);
    QImage shown = picture();
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, 10)), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(pixel_of(10, 10)), QColor(255, 255, 255));
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, -10)), QColor(0, 0, 0));
    EXPECT_EQ(shown.pixelColor(pixel_of(10, -10)), QColor(0, 0, 0));
    drag(strip->Slider_clip_max, 6);  // the right limit 10 north of the line
    EXPECT_EQ(sec.clip_max, 10.0);
    shown = picture();
    EXPECT_TRUE(graphics_test::save_picture(shown, "view3d_clip_strip_section_slab.png"));
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, 8)), QColor(0, 0, 255));
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, 12)), QColor(0, 0, 0));
    EXPECT_EQ(shown.pixelColor(pixel_of(-10, -10)), QColor(0, 0, 0));
}

TEST_F(ClipStereoStripTest, KeysOnTheClipControlsGoToTheViewFirst) {
    form->menu_clip_plane[1]->trigger();
    strip->Slider_clip_max->setFocus();
    const std::array<double, 4> before = view3d::current_view().Rotation;
    QTest::keyClick(strip->Slider_clip_max, Qt::Key_Left);
    EXPECT_NE(view3d::current_view().Rotation, before);  // the view turned
    EXPECT_EQ(strip->Slider_clip_max->value(), 20);     // and the slider kept its place
    // A key the view does not know stays with the control.
    QTest::keyClick(strip->Slider_clip_max, Qt::Key_Home);  // to 0, pushed one step above the minimum
    EXPECT_EQ(strip->Slider_clip_max->value(), 1);
    EXPECT_EQ(strip->Slider_clip_min->value(), 0);
    EXPECT_EQ(view3d::clip_plane_state().left_right.max_position, 1);
}

TEST_F(ClipStereoStripTest, TheFocalSliderMapsQuadraticallyBetweenFiveNearDistancesAndTheFar) {
    view3d::ClipPair& nf = view3d::clip_plane_state().near_far;
    nf.clip_min = 1.0;
    nf.clip_max = 250.0;
    EXPECT_DOUBLE_EQ(view3d::focal_distance_of_position(0), 5.0);
    EXPECT_DOUBLE_EQ(view3d::focal_distance_of_position(64), 250.0);
    EXPECT_DOUBLE_EQ(view3d::focal_distance_of_position(32), 0.25 * 245.0 + 5.0);
    EXPECT_EQ(view3d::focal_plane_position(160.0), 51);
    EXPECT_EQ(view3d::focal_plane_position(5.0), 0);
    EXPECT_EQ(view3d::focal_plane_position(250.0), 64);
    EXPECT_EQ(view3d::focal_plane_position(2.0), 7);   // between near / 5 and 5 near: |.| keeps the root real
    EXPECT_EQ(view3d::focal_plane_position(900.0), 64);  // held to the slider
    // A far distance of exactly five near distances: one distance, position 0.
    nf.clip_max = 5.0;
    EXPECT_EQ(view3d::focal_plane_position(5.0), 0);
    EXPECT_EQ(view3d::focal_plane_position(3.0), 0);
}

TEST_F(ClipStereoStripTest, TheStereoFrameFollowsTheStereoButtonAndItsControlsChangeTheSettings) {
    view3d::StereoSettings& stereo = view3d::stereo_settings();
    stereo.focal_distance = 50.0f;
    stereo.eye_separation = 20.4f;
    stereo.stereo_view = 2;
    EXPECT_FALSE(strip->stereo_frame_shown());
    toolbar_button("StereoMode")->trigger();
    ASSERT_TRUE(stereo.stereo_on);
    EXPECT_TRUE(strip->Frame_stereo->isVisible());
    EXPECT_TRUE(form->Toolbar_clip_stereo->isVisible());
    EXPECT_EQ(strip->Slider_eye_separation->value(), 20);
    EXPECT_EQ(strip->Slider_focal_plane->value(), 44);  // 64 sqrt(45 / 95)
    EXPECT_EQ(strip->Combo_stereo_view->currentText(), "Right");
    EXPECT_EQ(strip->Combo_anaglyptic->currentText(), "None");
    EXPECT_EQ(stereo.eye_separation, 20.4f);  // setting the sliders changed nothing
    EXPECT_EQ(stereo.focal_distance, 50.0f);
    EXPECT_EQ(strip->Slider_eye_separation->toolTip(), "Eye separation angle in degrees*10");
    EXPECT_EQ(strip->Slider_focal_plane->toolTip(), "Focal Plane Distance");
    EXPECT_EQ(strip->Combo_anaglyptic->toolTip(), "Anaglyptic glass colours");

    int paints = 0;
    strip->paint = [&paints] { ++paints; };
    drag(strip->Slider_eye_separation, 64);
    EXPECT_EQ(stereo.eye_separation, 64.0f);
    drag(strip->Slider_focal_plane, 0);
    EXPECT_EQ(stereo.focal_distance, 5.0f);
    drag(strip->Slider_focal_plane, 64);
    EXPECT_EQ(stereo.focal_distance, 100.0f);
    EXPECT_EQ(paints, 3);
    // While the animation runs its loop repaints: the sliders only change the setting.
    view3d::view_interaction().animating = true;
    drag(strip->Slider_eye_separation, 30);
    view3d::view_interaction().animating = false;
    EXPECT_EQ(stereo.eye_separation, 30.0f);
    EXPECT_EQ(paints, 3);

    // Losing the focus: the separation rounded onto the slider; a focal distance
    // that is not positive becomes the view distance, one beyond the far distance
    // half the far distance.
    const auto lose_focus = [](QSlider* slider) {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(slider, &out);
    };
    stereo.eye_separation = 12.6f;
    lose_focus(strip->Slider_eye_separation);
    EXPECT_EQ(strip->Slider_eye_separation->value(), 13);
    EXPECT_EQ(stereo.eye_separation, 12.6f);
    stereo.focal_distance = 0.0f;
    lose_focus(strip->Slider_focal_plane);
    EXPECT_EQ(stereo.focal_distance, kDistance);
    EXPECT_EQ(strip->Slider_focal_plane->value(), 44);
    // (the view distance, not half the far distance, though here they agree)
    view3d::current_view().Distance = 30.0f;
    stereo.focal_distance = 0.0f;
    lose_focus(strip->Slider_focal_plane);
    EXPECT_EQ(stereo.focal_distance, 30.0f);
    EXPECT_EQ(strip->Slider_focal_plane->value(), 33);  // 64 sqrt(25 / 95)
    view3d::current_view().Distance = kDistance;
    stereo.focal_distance = 300.0f;
    lose_focus(strip->Slider_focal_plane);
    EXPECT_EQ(stereo.focal_distance, 50.0f);
    stereo.focal_distance = 0.1f;  // not above near / 5
    lose_focus(strip->Slider_focal_plane);
    EXPECT_EQ(stereo.focal_distance, 50.0f);

    // The combo boxes, chosen from the keyboard.
    strip->Combo_stereo_view->setFocus();
    QTest::keyClick(strip->Combo_stereo_view, Qt::Key_Up);
    EXPECT_EQ(stereo.stereo_view, 1);  // "Left"
    QTest::keyClick(strip->Combo_stereo_view, Qt::Key_Up);
    EXPECT_EQ(stereo.stereo_view, 0);  // "Stereo", the first
    QTest::keyClick(strip->Combo_stereo_view, Qt::Key_Down);
    EXPECT_EQ(stereo.stereo_view, 1);
    EXPECT_EQ(paints, 3);              // no repaint
    strip->Combo_anaglyptic->setFocus();
    QTest::keyClick(strip->Combo_anaglyptic, Qt::Key_Down);  // "Red/Blue"
    EXPECT_EQ(stereo.anaglyph_mode, view3d::kAnaglyphRedBlue);
    EXPECT_EQ(view3d::desaturation().DesaturationMode, 1);
    EXPECT_GT(view3d::desaturation().DesaturationPercent, 0.0f);
    QTest::keyClick(strip->Combo_anaglyptic, Qt::Key_Down);  // "Red/Green"
    QTest::keyClick(strip->Combo_anaglyptic, Qt::Key_Down);  // "Red/Cyan" keeps the desaturation of red/blue
    EXPECT_EQ(stereo.anaglyph_mode, view3d::kAnaglyphRedCyan);
    EXPECT_EQ(view3d::desaturation().DesaturationMode, 1);
    QTest::keyClick(strip->Combo_anaglyptic, Qt::Key_Down);  // "Blue/Red"
    EXPECT_EQ(view3d::desaturation().DesaturationMode, 2);
    EXPECT_EQ(paints, 3);

    // Stereo off: the frame goes; choices then only store themselves.
    toolbar_button("StereoMode")->trigger();
    ASSERT_FALSE(stereo.stereo_on);
    EXPECT_FALSE(strip->stereo_frame_shown());
    view3d::desaturation() = view3d::Desaturation{};
    strip->Combo_anaglyptic->setCurrentIndex(0);
    emit strip->Combo_anaglyptic->activated(1);
    EXPECT_EQ(stereo.anaglyph_mode, 1);
    EXPECT_EQ(view3d::desaturation().DesaturationMode, 0);
    // "None", the first, is a choice too.
    emit strip->Combo_anaglyptic->activated(0);
    EXPECT_EQ(stereo.anaglyph_mode, 0);
}

TEST_F(ClipStereoStripTest, AnAnaglyphChosenInTheFrameShowsTheLeftEyeInRedAndTheRightEyeInCyan) {
    view3d::stereo_settings().focal_distance = 50.0f;
    toolbar_button("StereoMode")->trigger();
    ASSERT_TRUE(view3d::stereo_settings().stereo_on);
    strip->Combo_anaglyptic->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(strip->Combo_anaglyptic, Qt::Key_Down);
    ASSERT_EQ(strip->Combo_anaglyptic->currentText(), "Red/Cyan");
    drag(strip->Slider_eye_separation, 64);
    // The eyes' views meet at (33 / 64)^2 x 95 + 5 = 30.3, in front of the model at 50.
    drag(strip->Slider_focal_plane, 33);
    EXPECT_NEAR(view3d::stereo_settings().focal_distance, 30.26, 0.01);
    const QImage shown = picture();
    EXPECT_TRUE(graphics_test::save_picture(shown, "view3d_strip_anaglyph_red_cyan.png"));
    // Across the white square: its left fringe seen by the left eye alone (red),
    // its middle by both (white), its right fringe by the right eye alone (cyan).
    const int y = pixel_of(10, 10).y();
    int first_red = -1, last_red = -1, first_cyan = -1, last_cyan = -1, white = 0;
    for (int x = view->width() / 2; x < view->width(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        const bool red = c.red() > 200 && c.green() < 50 && c.blue() < 50;
        const bool cyan = c.red() < 50 && c.green() > 200 && c.blue() > 200;
        if (red) {
            if (first_red < 0) first_red = x;
            last_red = x;
        }
        if (cyan) {
            if (first_cyan < 0) first_cyan = x;
            last_cyan = x;
        }
        if (c == QColor(255, 255, 255)) ++white;
    }
    ASSERT_GE(first_red, 0) << "no red fringe";
    ASSERT_GE(first_cyan, 0) << "no cyan fringe";
    EXPECT_GT(white, 0);
    EXPECT_LT(last_red, first_cyan);
    EXPECT_GE(last_red - first_red, 2);
    EXPECT_GE(last_cyan - first_cyan, 2);
    // With the focal plane on the model the two views meet: no fringes.
    view3d::stereo_settings().focal_distance = kDistance;
    view->update();
    const QImage again = picture();
    int fringes = 0;
    for (int x = view->width() / 2; x < view->width(); ++x) {
        const QColor c = again.pixelColor(x, y);
        if ((c.red() > 200) != (c.green() > 200)) ++fringes;
    }
    EXPECT_LE(fringes, 2);
}

TEST_F(ClipStereoStripTest, TheWindowShowsTheClipStripAndTheStereoFrameOnTheToolbarRow) {
    form->menu_clip_plane[1]->trigger();
    drag(strip->Slider_clip_max, 14);
    view3d::stereo_settings().focal_distance = 50.0f;
    toolbar_button("StereoMode")->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(strip->Slider_clip_max->isVisible());
    ASSERT_TRUE(strip->Combo_anaglyptic->isVisible());
    // The strip lies above the view, on a row of its own below the tool buttons.
    const QPoint strip_top = strip->mapTo(form.get(), QPoint(0, 0));
    const QPoint view_top = view->mapTo(form.get(), QPoint(0, 0));
    const QPoint tools_top = form->Toolbar_openGL->mapTo(form.get(), QPoint(0, 0));
    EXPECT_LT(strip_top.y(), view_top.y());
    EXPECT_GT(strip_top.y(), tools_top.y());
    EXPECT_EQ(strip->Text_clip_max->text(), "8");
    const QImage window = form->grab().toImage();
    EXPECT_TRUE(graphics_test::save_picture(window, "view3d_window_clip_strip_and_stereo_frame.png"));
    // The picture holds the clipped scene: no white square at the upper right.
    const QPoint white_square = view->mapTo(form.get(), pixel_of(10, 10));
    const QColor c = window.pixelColor(white_square * window.devicePixelRatio());
    EXPECT_NE(c, QColor(255, 255, 255));
}

} // namespace
