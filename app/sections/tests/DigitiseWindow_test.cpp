// The digitising window on real widgets over a real scene: showing points, the
// pair deletion, options, sessions saved and read back through the menus, and
// the main road: a tetrahedron digitised, closed, added as a facet item under
// its parents, written with the model and found again in the re-opened model.
#include "app/sections/Form_section_digitise.h"

#include "app/scene/DrawingState.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/ModelState.h"
#include "app/scene/WorldDisplay.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/sections/DigitisedItems.h"
#include "app/sections/DigitisedDataFile.h"
#include "app/sections/DigitisingStep.h"
#include "app/sections/FacetGrowth.h"
#include "app/sections/SectionsHost.h"
#include "app/sections/tests/SnapHoleFixture.h"
#include "base/BasicNumbers.h"
#include "base/ByteReader.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <map>
#include <limits>
#include <optional>

namespace {

using OpenGL_display_list::item_list;
namespace fs = std::filesystem;

class DigitiseWindowTest : public modelfixture::ModelFileTest {
protected:
    VBTreeView* scratch = nullptr;
    std::unique_ptr<sections::Form_section_digitise> form;

    void SetUp() override {
        modelfixture::ModelFileTest::SetUp();
        sections::reset_section_state();
        graphics::drawing_state().gl_view_dc = 1;  // the record builders need the view's context
        scratch = new VBTreeView(window.get());
        auto& host = sections::sections_host();
        host = {};
        host.tree = [this] { return tree; };
        host.scratch_tree = [this] { return scratch; };
        host.session_root = [this] { return folder.path().string(); };
    }
    void TearDown() override {
        form.reset();
        sections::sections_host() = {};
        OpenGL::drillhole_snap_set() = {};
        modelfixture::ModelFileTest::TearDown();
    }
    void open() { form = std::make_unique<sections::Form_section_digitise>(); }
    void add_point(double x, double y, double z) {
        sections::digitised_points().add_point({x, y, z, x, y, z});
        sections::digitised_points().point_name.back() = "Section pick";
    }
    std::int32_t item_named(const std::string& name) {
        for (std::size_t i = 1; i < item_list().size(); ++i)
            if (item_list()[i].ChildOf >= 0 && trimmed_item_name(item_list()[i]) == name)
                return static_cast<std::int32_t>(i);
        return -1;
    }
};

TEST_F(DigitiseWindowTest, OpeningShowsTheLastPointAndTheSessionItem) {
    for (int i = 0; i < 12; ++i)
        add_point(i * 100.0, 0, 0);
    open();
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Point Count: 12");
    EXPECT_EQ(form->Text_x->text(), "1100.0");
    EXPECT_TRUE(form->Command_section_delete_point->isEnabled());
    EXPECT_TRUE(sections::section_windows().digitise_open);
    EXPECT_GT(form->base_index(), 4);
    EXPECT_EQ(item_named("Section Digitising"), form->base_index());
    // Showing point 0 changes nothing but the caption.
    form->update_selected_digitised_location_paper(0);
    EXPECT_EQ(sections::digitised_points().selected_point, 12);
}

// With top-and-bottom snapping the points come in pairs and "Delete Current Point"
// removes the pair's rows from the current one on (the later rows move up), then
// shows the current point limited to the new count; with no pair left the list
// empties.
TEST_F(DigitiseWindowTest, DeletingTheCurrentPointOfAPairRemovesTheWholePair) {
    struct Case {
        int count, current;
        int kept;
        std::vector<double> xs;  // x of the points kept, in order
        const char* caption;
    };
    const Case cases[] = {
        {4, 2, 2, {200, 300}, "Digitised Point Count: 2"},  // the bottom of pair 1
        {4, 3, 2, {0, 100}, "Digitised Point Count: 2"},
        {6, 6, 4, {0, 100, 200, 300}, "Digitised Point Count: 4"},
        {2, 1, 0, {}, "Digitised Points"},
    };
    sections::digitising_state().snap_action = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " points, point " << c.current << " current");
        form.reset();
        sections::digitised_points().clear();
        for (int i = 0; i < c.count; ++i)
            add_point(i * 100.0, 0, 0);
        open();
        form->update_selected_digitised_location_paper(c.current);
        form->Command_section_delete_point->click();
        const sections::DigitisedPointSet& set = sections::digitised_points();
        ASSERT_EQ(set.point_count(), c.kept);
        for (int k = 1; k <= c.kept; ++k)
            EXPECT_EQ(set.points[static_cast<std::size_t>(k)][0], c.xs[static_cast<std::size_t>(k - 1)]) << k;
        EXPECT_EQ(form->Frame_coords->title().toStdString(), c.caption);
        EXPECT_EQ(set.selected_point, std::min(c.current, c.kept));
        EXPECT_EQ(form->Command_section_delete_point->isEnabled(), c.kept > 0);
        EXPECT_EQ(form->VScroll_section_digitise->maximum(), std::max(c.kept, 1));
        if (c.kept > 0) {
            EXPECT_EQ(form->Text_x->text().toStdString(),
                      base::Format(c.xs[static_cast<std::size_t>(std::min(c.current, c.kept) - 1)], "0.0"));
        } else {
            EXPECT_EQ(form->Text_x->text(), "");
            EXPECT_EQ(form->VScroll_section_digitise->maximum(), 1);
        }
    }
    // With single points one row goes.
    sections::digitising_state().snap_action = 1;
    form.reset();
    sections::digitised_points().clear();
    for (int i = 0; i < 3; ++i)
        add_point(i * 100.0, 0, 0);
    open();
    // With no current point nothing goes.
    sections::digitised_points().selected_point = 0;
    form->Command_section_delete_point_Click();
    EXPECT_EQ(sections::digitised_points().point_count(), 3);
    form->update_selected_digitised_location_paper(2);
    form->Command_section_delete_point->click();
    ASSERT_EQ(sections::digitised_points().point_count(), 2);
    EXPECT_EQ(sections::digitised_points().points[2][0], 200.0);
    EXPECT_EQ(form->Text_x->text(), "200.0");
}

// A surface grown from `count` points (2 to 5): the first facet on points 1 to 3,
// each later point a facet on the current edge.
void grow_surface(int count) {
    sections::DigitisedPointSet& s = sections::digitised_points();
    const std::array<double, 3> corners[] = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {100, 100, 10}, {200, 50, 20}};
    std::int32_t index = 0;
    for (int i = 0; i < count; ++i) {
        const auto& p = corners[i];
        sections::grow_with_new_point(s, {p[0], p[1], p[2], p[0], p[1], p[2]}, 25.0, index);
        if (i == 1)
            sections::start_two_point_segment(s);
    }
}

// Opening with no points shows empty boxes and "Digitised Points"; a closed surface
// opens paused ("Resume") and refuses to resume until "Delete Last Polygon" opens
// it again. "Delete All Points" asks first; a Yes empties the list, facets and
// closed flag with it, so that no facet names a deleted point.
TEST_F(DigitiseWindowTest, AClosedSurfaceResumesOnlyOnceReopenedAndDeletingAllAsksFirst) {
    open();
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Points");
    EXPECT_EQ(form->Text_x->text(), "");
    EXPECT_FALSE(form->Command_section_delete_point->isEnabled());
    EXPECT_FALSE(sections::section_windows().section_cursor_shown);
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Pause Digitising");
    EXPECT_TRUE(sections::section_windows().digitise_open);
    form.reset();
    EXPECT_FALSE(sections::section_windows().digitise_open) << "closing the window clears its open flag";

    sections::digitising_state().digitise_action = sections::kDigitiseSurface;
    grow_surface(4);
    sections::DigitisedPointSet& set = sections::digitised_points();
    ASSERT_EQ(set.face_count(), 2);
    set.surface_closed = 1;
    // Only Surface mode opens paused on a closed surface.
    sections::digitising_state().digitise_action = sections::kDigitisePoint;
    open();
    EXPECT_FALSE(sections::digitising_state().digitising_paused);
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Pause Digitising");
    form.reset();
    sections::digitising_state().digitise_action = sections::kDigitiseSurface;
    open();
    EXPECT_TRUE(sections::digitising_state().digitising_paused);
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Resume");
    EXPECT_TRUE(sections::section_windows().section_cursor_shown);
    EXPECT_FALSE(form->Frame_point_mode->isVisibleTo(form.get()));

    form->Command_pause_digitising[0]->click();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"You cannot add more facets to a closed surface"});
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Resume");
    EXPECT_TRUE(sections::digitising_state().digitising_paused);
    form->Command_delete_last_polygon_Click();
    EXPECT_EQ(set.face_count(), 1);
    EXPECT_EQ(set.surface_closed, 0);
    form->Command_pause_digitising[0]->click();
    EXPECT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(sections::digitising_state().digitising_paused);
    EXPECT_EQ(sections::digitising_state().digitising_active, -1);
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Pause Digitising");
    form->Command_pause_digitising[0]->click();
    EXPECT_TRUE(sections::digitising_state().digitising_paused);
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Resume Digitising");

    const std::int32_t points = set.point_count();
    ASSERT_GT(points, 0);
    ui->plan_message_answer(platform::vbNo);
    form->Command_delete_all_points->click();
    EXPECT_EQ(ui->messages().back(), "Do you wish to discard the existing digitised data?");
    EXPECT_EQ(set.point_count(), points);
    EXPECT_EQ(set.face_count(), 1);
    ui->plan_message_answer(platform::vbYes);
    form->Command_delete_all_points->click();
    EXPECT_EQ(set.point_count(), 0);
    EXPECT_EQ(set.selected_point, 0);
    EXPECT_EQ(set.face_count(), 0);
    EXPECT_EQ(set.surface_closed, 0);
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Points");
    EXPECT_EQ(form->Text_x->text(), "");
    EXPECT_EQ(form->Text_label->text(), "");
    EXPECT_EQ(form->VScroll_section_digitise->maximum(), 1);
    EXPECT_FALSE(form->Command_section_delete_point->isEnabled());
    EXPECT_FALSE(form->Check_move_to_break->isEnabled());
}

// "Delete Last Polygon" takes the last facet with the point it added and shows the
// point that is current now; with one facet left it empties points and facets.
TEST_F(DigitiseWindowTest, DeletingTheLastPolygonTakesThePointItAdded) {
    sections::digitising_state().digitise_action = sections::kDigitiseSurface;
    grow_surface(5);
    sections::DigitisedPointSet& set = sections::digitised_points();
    ASSERT_EQ(set.face_count(), 3);
    ASSERT_EQ(set.point_count(), 5);
    open();
    EXPECT_FALSE(sections::digitising_state().digitising_paused) << "an open surface opens ready to digitise";
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Pause Digitising");
    set.selected_face = 3;
    form->Command_delete_last_polygon_Click();
    EXPECT_EQ(set.face_count(), 2);
    EXPECT_EQ(set.point_count(), 4);
    EXPECT_EQ(set.selected_face, 0);
    EXPECT_EQ(set.selected_point, 4);
    EXPECT_EQ(set.surface_closed, 0);
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Point Count: 4");
    EXPECT_EQ(form->Text_x->text(), "100.0");
    EXPECT_EQ(form->Text_z->text(), "10.0");
    EXPECT_TRUE(form->Command_delete_last_polygon->isEnabled());
    form->Command_delete_last_polygon_Click();
    form->Command_delete_last_polygon_Click();
    EXPECT_EQ(set.face_count(), 0);
    EXPECT_EQ(set.point_count(), 0);
    EXPECT_EQ(set.selected_point, 0);
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Points");
    EXPECT_EQ(form->Text_x->text(), "");
    EXPECT_FALSE(form->Command_section_delete_point->isEnabled());
    EXPECT_FALSE(form->Command_delete_last_polygon->isEnabled());
}

// The x and y move bars step the current point by the step distance and spring
// back to 0; while snapping to drill holes they move nothing.
TEST_F(DigitiseWindowTest, TheMoveBarsStepTheCurrentPointUnlessSnappingToHoles) {
    add_point(100, 200, -50);
    add_point(300, 400, -60);
    auto& dig = sections::digitising_state();
    dig.step_distance = 12.5f;
    open();
    form->update_selected_digitised_location_paper(1);
    const sections::DigitisedPointSet& set = sections::digitised_points();
    form->HScroll_x->setValue(1);
    EXPECT_EQ(set.points[1][0], 112.5);
    EXPECT_EQ(form->Text_x->text(), "112.5");
    EXPECT_EQ(form->HScroll_x->value(), 0);
    form->HScroll_y->setValue(-1);
    EXPECT_EQ(set.points[1][1], 187.5);
    EXPECT_EQ(form->Text_y->text(), "187.5");
    EXPECT_EQ(set.points[2][0], 300.0) << "only the current point moves";
    dig.snap_to_hole = true;
    form->HScroll_x->setValue(1);
    form->HScroll_y->setValue(1);
    EXPECT_EQ(set.points[1][0], 112.5);
    EXPECT_EQ(set.points[1][1], 187.5);
    EXPECT_EQ(form->HScroll_x->value(), 0);
}

// "Close surface at edge" shows only in Surface mode with top-and-bottom snapping.
// With points present the snap action cannot switch into or out of pairs: the
// list goes back to the action in force.
TEST_F(DigitiseWindowTest, TheSnapActionKeepsItsPairsWhilePointsExist) {
    auto& dig = sections::digitising_state();
    struct Case {
        float mode;
        std::int32_t action;
        bool shown;
    };
    const Case cases[] = {{sections::kDigitiseSurface, 3, true},
                          {sections::kDigitiseSurface, 1, false},
                          {sections::kDigitisePoint, 3, false}};
    for (const Case& c : cases) {
        dig.digitise_action = c.mode;
        dig.snap_action = c.action;
        open();
        EXPECT_EQ(!form->Check_close_at_edge->isHidden(), c.shown) << c.mode << " " << c.action;
        form.reset();
    }
    dig.digitise_action = sections::kDigitisePoint;
    dig.snap_action = 1;
    open();
    form->Combo_drillhole_snap_action->setCurrentIndex(1);  // bottom: no pairs either way
    EXPECT_EQ(dig.snap_action, 2);
    form->Combo_drillhole_snap_action->setCurrentIndex(2);  // no points yet: into pairs
    EXPECT_EQ(dig.snap_action, 3);
    form->Combo_drillhole_snap_action->setCurrentIndex(0);
    EXPECT_EQ(dig.snap_action, 1);
    EXPECT_TRUE(ui->messages().empty());
    // In Surface mode choosing top and bottom shows "Close surface at edge";
    // a refused switch shows it as the action in force has it.
    dig.digitise_action = sections::kDigitiseSurface;
    form->Combo_drillhole_snap_action->setCurrentIndex(2);
    EXPECT_FALSE(form->Check_close_at_edge->isHidden());
    add_point(0, 0, 0);
    form->Combo_drillhole_snap_action->setCurrentIndex(0);
    EXPECT_EQ(dig.snap_action, 3);
    EXPECT_FALSE(form->Check_close_at_edge->isHidden());
    sections::digitised_points().clear();
    form->Combo_drillhole_snap_action->setCurrentIndex(0);
    EXPECT_TRUE(form->Check_close_at_edge->isHidden());
    dig.digitise_action = sections::kDigitisePoint;
    ui->calls.clear();
    add_point(0, 0, 0);
    for (const std::int32_t held : {1, 3, 0}) {
        SCOPED_TRACE(held);
        dig.snap_action = held;
        {
            const program::FillingScope filling;
            form->Combo_drillhole_snap_action->setCurrentIndex(held == 3 ? 2 : held == 1 ? 0 : 1);
        }
        ui->calls.clear();
        form->Combo_drillhole_snap_action->setCurrentIndex(held == 3 ? 0 : 2);
        EXPECT_EQ(ui->messages(),
                  std::vector<std::string>{"You cannot change to this mode unless you delete all current digitised data"});
        EXPECT_EQ(dig.snap_action, held);
        EXPECT_EQ(form->Combo_drillhole_snap_action->currentIndex(), held >= 1 ? held - 1 : -1);
    }
}

// The colour boxes open the chooser on their colour: a cancel changes nothing, a
// colour is stored in the option of its box.
TEST_F(DigitiseWindowTest, TheColourBoxesStoreTheChosenColourAndACancelKeepsIt) {
    open();
    auto& dig = sections::digitising_state();
    ASSERT_EQ(dig.view_point_colour, 0xFF0000);
    ui->plan_colour({false, 0x00FF00, {}});
    form->Text_colour_Click(form->Text_Orvelle_point_colour);
    EXPECT_EQ(dig.view_point_colour, 0xFF0000);
    EXPECT_EQ(form->Text_Orvelle_point_colour->property("colour").toInt(), 0xFF0000);
    ui->plan_colour({true, 0x00FF00, {}});
    form->Text_colour_Click(form->Text_Orvelle_point_colour);
    EXPECT_EQ(dig.view_point_colour, 0x00FF00);
    EXPECT_EQ(dig.colour, 0xFF0000);
    EXPECT_EQ(form->Text_Orvelle_point_colour->property("colour").toInt(), 0x00FF00);
    ui->plan_colour({true, 0x0000FF, {}});
    form->Text_colour_Click(form->Text_point_colour);
    EXPECT_EQ(dig.colour, 0x0000FF);
    EXPECT_EQ(dig.view_point_colour, 0x00FF00);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseColour).size(), 3u);
}

TEST_F(DigitiseWindowTest, OptionBoxesIgnoreBadTextAndSmallChanges) {
    open();
    auto& dig = sections::digitising_state();
    for (const char* bad : {"abc", "0", "-2"})
        form->Text_snap_distance->setText(bad);
    EXPECT_EQ(dig.snap_distance, 25.0f);
    form->Text_Orvelle_transparency->setText("1.5");
    EXPECT_EQ(dig.view_transparency, 0.0f);
    form->Text_Orvelle_transparency->setText("1");
    EXPECT_EQ(dig.view_transparency, 1.0f);
    form->Text_Orvelle_point_size->setText("0.1005");
    EXPECT_EQ(dig.view_point_size, 0.1f);
    form->Text_Orvelle_point_size->setText("0.102");
    EXPECT_FLOAT_EQ(dig.view_point_size, 0.102f);
    // Each box takes a number in its range that differs by more than its tolerance.
    struct Case {
        QLineEdit* box;
        float* field;
        const char* text;
        float kept;
    };
    const Case cases[] = {
        {form->Text_point_size, &dig.point_size, "0.1005", 0.1f},
        {form->Text_point_size, &dig.point_size, "0.098", 0.098f},
        {form->Text_point_size, &dig.point_size, "-1", 0.098f},
        {form->Text_step_distance, &dig.step_distance, "0", 10.0f},
        {form->Text_step_distance, &dig.step_distance, "12.5", 12.5f},
        {form->Text_snap_distance, &dig.snap_distance, "7", 7.0f},
        {form->Text_default_separation, &dig.snap_separation, "abc", dig.snap_separation},
        {form->Text_default_separation, &dig.snap_separation, "2.5", 2.5f},
        {form->Text_Orvelle_transparency, &dig.view_transparency, "0", 0.0f},
        {form->Text_Orvelle_transparency, &dig.view_transparency, "-0.5", 0.0f},
        {form->Text_snap_value, &dig.snap_threshold, "0.00005", 0.0f},
        {form->Text_snap_value, &dig.snap_threshold, "-3.25", -3.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        c.box->setText(c.text);
        EXPECT_FLOAT_EQ(*c.field, c.kept);
    }
    // While the program fills the boxes only the snap value is taken.
    {
        const program::FillingScope filling;
        form->Text_step_distance->setText("40");
        form->Text_snap_value->setText("8");
    }
    EXPECT_FLOAT_EQ(dig.step_distance, 12.5f);
    EXPECT_FLOAT_EQ(dig.snap_threshold, 8.0f);
    // Resuming a closed surface is refused.
    dig.digitise_action = sections::kDigitiseSurface;
    sections::digitised_points().faces.push_back({1, 2, 3, 0, 0, 0});
    sections::digitised_points().face_normals.push_back({0, 0, 1});
    sections::digitised_points().surface_closed = 1;
    form->Command_pause_digitising[0]->click();
    form->Command_pause_digitising[0]->click();
    EXPECT_EQ(ui->messages().back(), "You cannot add more facets to a closed surface");
    EXPECT_TRUE(dig.digitising_paused);
}

TEST_F(DigitiseWindowTest, GenerationIsRefusedBeforeThePointsAreDiscarded) {
    add_point(0, 0, 0);
    open();
    ui->plan_message_answer(platform::vbYes);
    form->Command_drillhole_generate_surface->click();
    EXPECT_EQ(ui->messages().back(), "You need to select the field to snap to");
    EXPECT_EQ(sections::digitised_points().point_count(), 1);
    // With a numeric field that no sample reaches: a No to the question keeps
    // the points; a Yes discards them, and with no intercept nothing is saved.
    form.reset();
    OpenGL::drillhole_snap_set() = snaptest::make_set({{"DH1", 0.0, 0.0, 0.0, {0, 50, 90}, {1, 2, 1}}}, 0);
    auto& dig = sections::digitising_state();
    dig.snap_field_position = 1, dig.snap_field = 1, dig.snap_to_field = true;
    dig.snap_operator = 0, dig.snap_threshold = 1000.0f;
    open();
    form->Text_section_name->setText("Deep");
    ui->calls.clear();
    ui->plan_message_answer(platform::vbNo);
    form->Command_drillhole_generate_surface->click();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Do you wish to discard the existing digitised data?"});
    EXPECT_EQ(sections::digitised_points().point_count(), 1);
    ui->calls.clear();
    ui->plan_message_answer(platform::vbYes);
    form->Command_drillhole_generate_surface->click();
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"Do you wish to discard the existing digitised data?",
                                                        "No matching intercepts were found"}));
    EXPECT_EQ(sections::digitised_points().point_count(), 0);
    EXPECT_FALSE(fs::exists(folder.path() / "Section Digitising" / "Deep.def"));
}

TEST_F(DigitiseWindowTest, ATetrahedronDigitisedOnTheSectionBecomesAFacetItemOfTheReopenedModel) {
    // The model the item is added to, opened from a file.
    const std::string model = folder.file("model.bin");
    ASSERT_EQ(OpenGL_binary_models::write_binary_model(1, model, 0, *tree), 0);
    modelfiles::model_file_state().current_model_path = model;

    sections::digitising_state().digitise_action = sections::kDigitiseSurface;
    open();
    // Clicks on the section with nothing under the mouse: each lands at the cursor.
    std::array<double, 3> cursor{};
    sections::DigitiseServices sv;
    sv.selection_pass = [](std::int32_t, std::vector<std::uint32_t>&) { return 0; };
    sv.model_of_display = [](const std::array<double, 3>& d) { return d; };
    sv.display_of_model = [](double x, double y, double z) { return std::array<double, 3>{x, y, z}; };
    sv.cursor_model = [&](std::int32_t) { return cursor; };
    sv.show_point = [&](std::int32_t p) { form->update_selected_digitised_location_paper(p); };
    for (const auto& p : std::vector<std::array<double, 3>>{
             {0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {30, 30, 100}, {1, 0, 0}, {0, 101, 0}}) {
        cursor = p;
        sections::DigitiseClick click;
        click.window = 1;
        sections::process_digitised_location_paper(click, sv);
    }
    ASSERT_EQ(sections::digitised_points().surface_closed, 1);
    ASSERT_EQ(sections::digitised_points().face_count(), 4);

    form->Text_section_name->setText("Body");
    form->Text_section_parent->setText("\\Geology\\");
    form->Command_display_facets[1]->click();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{}) << testing::PrintToString(ui->messages());
    const std::int32_t body = item_named("Body");
    ASSERT_GT(body, 0);
    EXPECT_EQ(item_list()[static_cast<std::size_t>(body)].Type, sections::kDigitisedFacetsItem);
    EXPECT_GT(item_list()[static_cast<std::size_t>(body)].BinaryDataLength, 2);
    EXPECT_EQ(item_list()[static_cast<std::size_t>(body)].ChildOf, item_named("Geology"));
    // The session was saved on the way.
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Section Digitising" / "Geology" / "Body.3dp"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Section Digitising" / "Geology" / "Body.def"));

    // The model file was rewritten: re-opened, it holds the item and its geometry.
    const auto bytes = item_list()[static_cast<std::size_t>(body)].BinaryData;
    const auto length = item_list()[static_cast<std::size_t>(body)].BinaryDataLength;
    std::int32_t status = 0;
    OpenGL_binary_models::read_binary_model(model, 0, item_list(), *tree, nullptr, status);
    ASSERT_EQ(status, 0);
    const std::int32_t reopened = item_named("Body");
    ASSERT_GT(reopened, 0);
    EXPECT_EQ(item_list()[static_cast<std::size_t>(reopened)].Type, sections::kDigitisedFacetsItem);
    ASSERT_EQ(item_list()[static_cast<std::size_t>(reopened)].BinaryDataLength, length);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + length,
                           item_list()[static_cast<std::size_t>(reopened)].BinaryData.begin()));

    // The session lists under its folder and reads back into the window.
    form->load_digitising_list();
    ASSERT_EQ(form->menu_digitising_file.size(), 1u);
    EXPECT_EQ(form->menu_digitising_file[0]->text(), "Geology");
    form->menu_digitising_file[0]->trigger();
    EXPECT_EQ(sections::digitised_points().face_count(), 4);
    EXPECT_EQ(sections::digitised_points().surface_closed, 1);
    EXPECT_EQ(form->Text_section_name->text(), "Body");
}

// ---- sessions chosen from the menu ---------------------------------------------------

// The menu entry of the session whose caption is `caption`, or null.
QAction* session_entry(const sections::Form_section_digitise& form, const QString& caption) {
    for (QAction* a : form.menu_digitising_file)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// A closed tetrahedron's surface file, line by line (header first).
std::vector<std::string> tetrahedron_lines() {
    sections::DigitisedPointSet s;
    std::int32_t index = 0;
    sections::grow_with_new_point(s, {0, 0, 0, 0, 0, 0}, 25.0, index);
    sections::grow_with_new_point(s, {100, 0, 0, 100, 0, 0}, 25.0, index);
    sections::start_two_point_segment(s);
    sections::grow_with_new_point(s, {0, 100, 0, 0, 100, 0}, 25.0, index);
    sections::grow_with_new_point(s, {30, 30, 100, 30, 30, 100}, 25.0, index);
    sections::close_onto_point(s, 1);
    sections::close_onto_point(s, 3);
    const std::string text = sections::points_file_text(s, sections::kDigitiseSurface);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// A session whose files are refused (a facet corner outside the points, a file
// shorter than its counts, a value "nan") leaves the points on screen and the
// window's count as they were, and Save still writes them all; a good session
// still replaces them.
TEST_F(DigitiseWindowTest, ARefusedSessionKeepsThePointsOnScreen) {
    const std::vector<std::string> good = tetrahedron_lines();
    std::vector<std::string> bad_corner = good, cut(good.begin(), good.begin() + 7), nan_value = good;
    // Body lines 1-4 are the points, 5-8 the facets (three corners and three neighbours).
    bad_corner[5] = " 1  2  5  0  0  0 ";
    nan_value[2] = " nan  0  0  0 -1  x";
    sections::DigitisingSession surface;
    surface.ItemName = "Surface";
    surface.DigitisingMode = sections::kDigitiseSurface;
    const fs::path root = folder.path() / "Section Digitising";
    fs::create_directories(root);
    const struct {
        const char* name;
        std::string points;
    } sessions[] = {{"A bad corner", joined(bad_corner)}, {"B cut", joined(cut)}, {"C nan", joined(nan_value)},
                    {"D good", joined(good)},
                    {"E no facets", "X,Y,Z, Type, HoleID, Name ! NumPoints = 1\r\n 1  2  3  0 -1  a\r\n"}};
    for (const auto& session : sessions) {
        base::write_file_atomic(root / (std::string(session.name) + ".def"), sections::session_file_text(surface));
        base::write_file_atomic(root / (std::string(session.name) + ".3dp"), session.points);
    }
    for (int i = 0; i < 300; ++i)
        add_point(i * 10.0, 5.0, -1.0);
    open();
    ASSERT_EQ(form->menu_digitising_file.size(), 5u);
    for (const char* refused : {"A bad corner", "B cut", "C nan"}) {
        SCOPED_TRACE(refused);
        ui->calls.clear();
        QAction* entry = session_entry(*form, refused);
        ASSERT_NE(entry, nullptr);
        entry->trigger();
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].rfind("An error occurred while reading the digitised data: ", 0), 0u)
            << ui->messages()[0];
        EXPECT_EQ(sections::digitised_points().point_count(), 300);
        EXPECT_EQ(form->Frame_coords->title(), "Digitised Point Count: 300");
    }
    // Save digitised data writes the 300 points.
    const std::string saved = (folder.path() / "kept.3dp").string();
    ui->plan_save_file({true, saved, 1});
    form->menu_save_digitised_data_Click();
    const auto file = sections::parse_points_file(base::read_file_text(saved), sections::kDigitisePoint);
    EXPECT_EQ(file.xyz.size(), 300u);
    // A surface session whose points file has no facet count says so; the
    // session's values (its mode and name) are taken, the points on screen stay.
    ui->calls.clear();
    form->Text_section_name->clear();
    session_entry(*form, "E no facets")->trigger();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"The specified file does not contain facet information"});
    EXPECT_EQ(form->Text_section_name->text(), "Surface");
    EXPECT_EQ(sections::digitising_state().digitise_action, sections::kDigitiseSurface);
    EXPECT_EQ(sections::digitised_points().point_count(), 300);
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Point Count: 300");
    // A good session replaces them.
    ui->calls.clear();
    session_entry(*form, "D good")->trigger();
    EXPECT_TRUE(ui->messages().empty()) << ui->messages()[0];
    EXPECT_EQ(sections::digitised_points().point_count(), 4);
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Point Count: 4");
}

// Installs the holes with the field LITH, whose codes are WASTE (1) and ORE (2)
// in the given colours.
void install_lith_holes(const std::vector<snaptest::Hole>& holes, std::vector<std::int32_t> colours) {
    OpenGL::DrillholeSnapSet set = snaptest::make_set(holes, 2);
    set.FieldNames[1] = "LITH";
    set.CategoryValues.assign(3, {});
    set.CategoryValues[1].type = 8, set.CategoryValues[1].text = "WASTE";
    set.CategoryValues[2].type = 8, set.CategoryValues[2].text = "ORE";
    set.CategoryColours = std::move(colours);
    OpenGL::drillhole_snap_set() = set;
}

// A session that snaps to the code ORE (the second code of LITH) keeps that
// code when it is chosen (refilling the code list ran the list's handler, which
// put the first code, WASTE, in its place), and the intercepts generated then
// are those of the ORE intervals.
TEST_F(DigitiseWindowTest, AChosenSessionKeepsItsSnappingCode) {
    // Three vertical holes, collars at z 0: WASTE 0-50, ORE 50-90, WASTE 90-200.
    std::vector<snaptest::Hole> holes;
    for (int h = 0; h < 3; ++h)
        holes.push_back({"DH" + std::to_string(h + 1), 1000.0 * h, 0.0, 0.0, {0, 50, 90, 200}, {1, 2, 1, 1}});
    install_lith_holes(holes, {0, 0x808080, 0x0000FF});

    sections::DigitisingSession rule;
    rule.ItemName = "Ore zone";
    rule.DigitisingMode = sections::kDigitisePoint;
    rule.SnapToField = 1;
    rule.FieldPosition = 1;
    rule.FieldNumber = 1;
    rule.ValuePosition = 2;
    rule.ValueColour = 0x0000FF;
    rule.SnapAction = 3;
    const fs::path root = folder.path() / "Section Digitising";
    fs::create_directories(root);
    base::write_file_atomic(root / "Ore zone.def", sections::session_file_text(rule));
    base::write_file_atomic(root / "Ore zone.3dp", "X,Y,Z, Type, HoleID, Name ! NumPoints = 1\r\n 1  2  3  0 -1  a\r\n");
    open();
    ASSERT_EQ(form->menu_digitising_file.size(), 1u);
    form->menu_digitising_file[0]->trigger();
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    EXPECT_EQ(sections::digitising_state().snap_value, 2);
    EXPECT_EQ(form->Combo_drillhole_snap_value->currentText(), "ORE");
    EXPECT_EQ(form->Combo_drillhole_snap_field->currentText(), "LITH");

    ui->plan_message_answer(platform::vbYes);  // discard the session's point
    form->Command_drillhole_generate_surface->click();
    const sections::DigitisedPointSet& points = sections::digitised_points();
    ASSERT_EQ(points.point_count(), 6) << testing::PrintToString(ui->messages());
    for (std::int32_t k = 1; k <= 6; ++k)
        EXPECT_EQ(points.points[static_cast<std::size_t>(k)][2], k % 2 == 1 ? -50.0 : -90.0) << k;
    // Each point carries its display position.
    const view3d::WorldDisplay& w = view3d::world_display();
    for (std::int32_t k = 1; k <= 6; ++k)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(points.points[static_cast<std::size_t>(k)][static_cast<std::size_t>(3 + axis)],
                      view3d::display_coordinate(w, axis, points.points[static_cast<std::size_t>(k)][static_cast<std::size_t>(axis)]))
                << k << " " << axis;

    // With no snap action chosen the intercepts are generated as tops, and the
    // action becomes Top.
    sections::digitising_state().snap_action = 0;
    ui->plan_message_answer(platform::vbYes);
    form->Command_drillhole_generate_surface->click();
    EXPECT_EQ(sections::digitising_state().snap_action, 1);
    ASSERT_EQ(points.point_count(), 3) << testing::PrintToString(ui->messages());
    for (std::int32_t k = 1; k <= 3; ++k) EXPECT_EQ(points.points[static_cast<std::size_t>(k)][2], -50.0) << k;
}

// "Read Digitised Data": a cancelled dialog or a missing file ends silently. In
// Point mode with points present the user chooses to append (Yes), to replace
// (No) or to stop (Cancel); in Surface mode a No to the discard question stops
// and a Yes replaces. Without points nothing is asked.
TEST_F(DigitiseWindowTest, ReadingDigitisedDataAppendsOrReplacesAsAnswered) {
    const std::string file = folder.file("three.3dp");
    base::write_file_atomic(file, "X,Y,Z, Type, HoleID, Name ! NumPoints = 1\r\n 7  8  9  0 -1  read\r\n");
    const std::string surface = folder.file("tetrahedron.3dp");
    base::write_file_atomic(surface, joined(tetrahedron_lines()));
    const char* append = "Do you wish to append the data from the file to the existing digitised data?";
    const char* discard = "Do you wish to discard the existing digitised data?";
    struct Case {
        float mode;
        int present;                 // points before the read
        std::optional<std::string> chosen;  // the dialog's answer; nullopt = cancelled
        int answer;                  // to the question, when one is asked
        const char* question;        // nullptr: none asked
        int count;                   // points after
        double last_x;
    };
    const Case cases[] = {
        {sections::kDigitisePoint, 2, std::nullopt, 0, nullptr, 2, 100},
        {sections::kDigitisePoint, 2, folder.file("missing.3dp"), 0, nullptr, 2, 100},
        {sections::kDigitisePoint, 2, file, platform::vbYes, append, 3, 7},
        {sections::kDigitisePoint, 2, file, platform::vbNo, append, 1, 7},
        {sections::kDigitisePoint, 2, file, platform::vbCancel, append, 2, 100},
        {sections::kDigitisePoint, 0, file, 0, nullptr, 1, 7},
        {sections::kDigitisePoint, 1, file, platform::vbNo, append, 1, 7},  // a single point is asked about too
        {sections::kDigitiseSurface, 1, surface, platform::vbNo, discard, 1, 0},
        {sections::kDigitiseSurface, 2, surface, platform::vbNo, discard, 2, 100},
        {sections::kDigitiseSurface, 2, surface, platform::vbYes, discard, 4, 30},
    };
    // The folder of the files is the current one: a cancelled dialog keeps its
    // "*.3dp", which names files there, and still reads nothing.
    const Module_QORVBUtils::CurrentFolderGuard back_to_the_folder_before;
    fs::current_path(folder.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.present << " points, answer " << c.answer
                                        << (c.chosen ? " " + *c.chosen : std::string(" cancelled")));
        form.reset();
        sections::digitised_points().clear();
        sections::digitising_state().digitise_action = c.mode;
        for (int i = 0; i < c.present; ++i)
            add_point(i * 100.0, 0, 0);
        open();
        ui->calls.clear();
        if (c.chosen)
            ui->plan_open_file(platform::chosen(*c.chosen));
        if (c.question)
            ui->plan_message_answer(c.answer);
        form->menu_read_digitised_data->trigger();
        const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].title, "Select the digitised data file to read");
        EXPECT_EQ(dialogs[0].file.initial_name, "*.3dp");
        EXPECT_FALSE(dialogs[0].file.multi_select);
        EXPECT_EQ(ui->messages(), c.question ? std::vector<std::string>{c.question} : std::vector<std::string>{});
        if (c.question)
            EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::MessageBox)[0].style & 7,
                      c.question == append ? platform::vbYesNoCancel : platform::vbYesNo);
        const sections::DigitisedPointSet& set = sections::digitised_points();
        ASSERT_EQ(set.point_count(), c.count);
        if (c.count > 0)
            EXPECT_EQ(set.points[static_cast<std::size_t>(c.count)][0], c.last_x);
        EXPECT_EQ(form->Frame_coords->title().toStdString(), "Digitised Point Count: " + std::to_string(c.count));
    }
}

// "Save digitised data" with no points says so; it offers "*.3dp" in the model's
// folder, and asks before it overwrites a file: No leaves the file as it was.
TEST_F(DigitiseWindowTest, SavingAsksBeforeOverwritingAndRefusesWithoutPoints) {
    open();
    form->menu_save_digitised_data->trigger();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"There is no data to save"});
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).empty());
    add_point(1, 2, 3);
    modelfiles::model_file_state().current_model_path = folder.file("model.bin");
    const std::string target = folder.file("old.3dp");
    base::write_file_atomic(target, "old");
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        ui->calls.clear();
        ui->plan_save_file({true, target, 1});
        ui->plan_message_answer(answer);
        form->menu_save_digitised_data->trigger();
        const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].title, "Select the digitised data file to create");
        EXPECT_EQ(dialogs[0].file.initial_name, "*.3dp");
        EXPECT_EQ(fs::path(dialogs[0].file.initial_folder), folder.path());
        EXPECT_EQ(dialogs[0].file.default_extension, "3dp");
        EXPECT_EQ(ui->messages(), std::vector<std::string>{"That file already exists. Overwrite it?"});
        if (answer == platform::vbNo) {
            EXPECT_EQ(base::read_file_text(target), "old");
        } else {
            const auto file = sections::parse_points_file(base::read_file_text(target), sections::kDigitisePoint);
            ASSERT_EQ(file.xyz.size(), 1u);
            EXPECT_EQ(file.xyz[0][2], 3.0);
        }
    }
    // A file that cannot be written says so.
    ui->calls.clear();
    ui->plan_save_file({true, folder.file("no such folder/new.3dp"), 1});
    form->menu_save_digitised_data->trigger();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the digitised data: ", 0), 0u)
        << ui->messages()[0];
    // A cancelled dialog writes nothing.
    ui->calls.clear();
    fs::remove(target);
    form->menu_save_digitised_data->trigger();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(ui->messages().empty());
    modelfiles::model_file_state().current_model_path.clear();
}

// Showing a point above the count changes nothing but the caption; the
// window's boxes show the options in their formats, the transparency clamped
// into 0 to 1 (not a number gives 0).
TEST_F(DigitiseWindowTest, ThePointListAndTheOptionBoxesShowWhatIsStored) {
    add_point(10, 20, 30);
    add_point(40, 50, 60);
    auto& dig = sections::digitising_state();
    dig.point_size = 0.25f, dig.snap_distance = 12.25f, dig.view_point_size = 0.0625f, dig.step_distance = 7.75f;
    struct Case {
        float transparency;
        const char* shown;
        float kept;
    };
    const Case cases[] = {{0.5f, "0.500", 0.5f},
                          {2.0f, "1.000", 1.0f},
                          {-0.5f, "0.000", 0.0f},
                          {std::numeric_limits<float>::quiet_NaN(), "0.000", 0.0f}};
    for (const Case& c : cases) {
        dig.view_transparency = c.transparency;
        form.reset();
        open();
        EXPECT_EQ(form->Text_Orvelle_transparency->text(), c.shown) << c.transparency;
        EXPECT_EQ(dig.view_transparency, c.kept) << c.transparency;
    }
    EXPECT_EQ(form->Text_point_size->text(), "0.250");
    EXPECT_EQ(form->Text_snap_distance->text(), "12.3");
    EXPECT_EQ(form->Text_Orvelle_point_size->text(), "0.063");
    EXPECT_EQ(form->Text_step_distance->text(), "7.8");
    EXPECT_EQ(form->VScroll_section_digitise->maximum(), 2);
    EXPECT_EQ(form->VScroll_section_digitise->value(), 2);
    EXPECT_EQ(form->Text_z->text(), "60.0");
    form->update_selected_digitised_location_paper(1);
    EXPECT_EQ(form->VScroll_section_digitise->value(), 1);
    EXPECT_EQ(form->Text_x->text(), "10.0");
    sections::digitised_points().selected_point = 1;
    add_point(70, 80, 90);
    form->update_selected_digitised_location_paper(4);
    EXPECT_EQ(sections::digitised_points().selected_point, 1);
    EXPECT_EQ(form->Text_x->text(), "10.0");
    EXPECT_EQ(form->Frame_coords->title(), "Digitised Point Count: 3");
    // The scroll bar grows to a new point and shows it.
    form->update_selected_digitised_location_paper(3);
    EXPECT_EQ(form->VScroll_section_digitise->maximum(), 3);
    EXPECT_EQ(form->VScroll_section_digitise->value(), 3);
    EXPECT_EQ(form->Text_label->text(), "Section pick");
    // Moving the bar shows its point.
    form->VScroll_section_digitise->setValue(2);
    EXPECT_EQ(sections::digitised_points().selected_point, 2);
    EXPECT_EQ(form->Text_y->text(), "50.0");
}

// The z bar moves a point that is no drill-hole point by the step, down for a
// press of +1; a point whose hole is not in the snapping data offers to drop
// the identification (No keeps it, Yes clears it). Each time the bar springs
// back to 0 and stays enabled.
TEST_F(DigitiseWindowTest, TheZBarMovesThePointOrOffersToDropABadHole) {
    add_point(100, 200, -50);
    auto& dig = sections::digitising_state();
    dig.step_distance = 5.0f;
    open();
    form->update_selected_digitised_location_paper(1);
    sections::DigitisedPointSet& set = sections::digitised_points();
    form->VScroll_z->setValue(1);
    EXPECT_EQ(set.points[1][2], -55.0);
    EXPECT_EQ(form->Text_z->text(), "-55.0");
    EXPECT_EQ(form->VScroll_z->value(), 0);
    EXPECT_TRUE(form->VScroll_z->isEnabled());
    form->VScroll_z->setValue(-1);
    EXPECT_EQ(set.points[1][2], -50.0);
    EXPECT_TRUE(ui->messages().empty());
    set.hole_index[1] = 5;
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        ui->plan_message_answer(answer);
        form->VScroll_z->setValue(1);
        EXPECT_EQ(ui->messages().back(),
                  "The hole identification for this point is not valid. Do you wish to delete the identification?");
        EXPECT_EQ(set.hole_index[1], answer == platform::vbYes ? -1 : 5);
        EXPECT_EQ(set.points[1][2], -50.0);
        EXPECT_EQ(form->VScroll_z->value(), 0);
        EXPECT_TRUE(form->VScroll_z->isEnabled());
    }
    // With top-and-bottom snapping a bottom cannot rise to its top: a beep, and
    // the point stays. Without pairs the same step is made.
    form.reset();
    set.clear();
    OpenGL::drillhole_snap_set() = snaptest::make_set({{"DH1", 0.0, 0.0, 100.0, {0, 10, 20, 30}, {1, 1, 1, 1}}}, 0);
    for (const double z : {95.0, 85.0}) {  // depths 5 and 15
        const std::int32_t i = set.add_point({0, 0, z, 0, 0, z});
        set.point_type[static_cast<std::size_t>(i)] = 1;
        set.hole_index[static_cast<std::size_t>(i)] = 1;
    }
    dig.step_distance = 10.0f;
    dig.snap_action = 3;
    open();
    ui->calls.clear();
    form->VScroll_z->setValue(-1);
    EXPECT_EQ(ui->beep_count, 1);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_EQ(set.points[2][2], 85.0);
    EXPECT_EQ(form->VScroll_z->value(), 0);
    EXPECT_TRUE(form->VScroll_z->isEnabled());
    dig.snap_action = 1;
    form->VScroll_z->setValue(-1);
    EXPECT_EQ(ui->beep_count, 1);
    EXPECT_NEAR(set.points[2][2], 95.0, 1e-9);
    EXPECT_EQ(form->Text_z->text(), "95.0");
}

// A session naming a picking file that has gone says so and keeps the rest of
// the session; in Point mode a paused window resumes even with a closed surface
// in memory.
TEST_F(DigitiseWindowTest, ASessionWithAMissingPickingFileSaysSo) {
    sections::DigitisingSession s;
    s.ItemName = "Faults";
    s.DigitisingMode = sections::kDigitisePoint;
    s.PickingFile = folder.file("gone.3dd");
    s.SnapDistance = 3.5f;
    const fs::path root = folder.path() / "Section Digitising";
    fs::create_directories(root);
    base::write_file_atomic(root / "Faults.def", sections::session_file_text(s));
    base::write_file_atomic(root / "Faults.3dp", "X,Y,Z, Type, HoleID, Name ! NumPoints = 1\r\n 1  2  3  0 -1  a\r\n");
    open();
    ASSERT_EQ(form->menu_digitising_file.size(), 1u);
    form->menu_digitising_file[0]->trigger();
    EXPECT_EQ(ui->messages(),
              std::vector<std::string>{"The digitising picking file does not exist: " + folder.file("gone.3dd")});
    EXPECT_EQ(form->Text_section_name->text(), "Faults");
    EXPECT_EQ(sections::digitising_state().snap_distance, 3.5f);
    EXPECT_EQ(sections::digitised_points().point_count(), 1);

    sections::DigitisedPointSet& set = sections::digitised_points();
    set.faces.push_back({1, 1, 1, 0, 0, 0});
    set.face_normals.push_back({0, 0, 1});
    set.surface_closed = 1;
    form->Command_pause_digitising[0]->click();
    form->Command_pause_digitising[0]->click();
    EXPECT_FALSE(sections::digitising_state().digitising_paused);
    EXPECT_EQ(form->Command_pause_digitising[0]->text(), "Pause Digitising");
    EXPECT_EQ(ui->messages().size(), 1u);
    // "Stop Digitising" ends the digitising and closes the window.
    form->show();
    form->Command_pause_digitising[1]->click();
    EXPECT_EQ(sections::digitising_state().digitising_active, 0);
    EXPECT_FALSE(form->isVisible());
}

// With a numeric snapping field the value frame shows the operator and the
// threshold; choosing "<=" stores operator 1. Choosing a code stores its
// colour and names the item after it while no name is typed. The snap check
// box locks the x and y bars; the trace check box repaints while snapping.
// A changed option repaints only when there are points.
TEST_F(DigitiseWindowTest, TheSnappingControlsStoreTheirChoices) {
    std::vector<snaptest::Hole> holes{{"DH1", 0.0, 0.0, 0.0, {0, 50, 90}, {1, 2, 1}}};
    OpenGL::DrillholeSnapSet set = snaptest::make_set(holes, 0);
    OpenGL::drillhole_snap_set() = set;
    auto& dig = sections::digitising_state();
    dig.snap_threshold = 2.5f;
    int now = 0, later = 0;
    sections::sections_host().repaint_now = [&] { ++now; };
    sections::sections_host().request_repaint = [&] { ++later; };
    open();
    ASSERT_FALSE(form->Frame_drillhole_snap_options->isHidden());
    form->Combo_drillhole_snap_field->setCurrentIndex(0);
    EXPECT_EQ(dig.snap_field, 1);
    EXPECT_EQ(dig.snap_field_position, 1);
    EXPECT_FALSE(form->Frame_snap_value->isHidden());
    EXPECT_EQ(form->Combo_snap_value_operator->currentIndex(), 0);
    EXPECT_EQ(form->Text_snap_value->text(), "2.5");
    form->Combo_snap_value_operator->setCurrentIndex(1);
    EXPECT_EQ(dig.snap_operator, 1);
    // Choosing the field again shows the stored "<=".
    form->Combo_drillhole_snap_field->setCurrentIndex(-1);
    form->Combo_drillhole_snap_field->setCurrentIndex(0);
    EXPECT_EQ(form->Combo_snap_value_operator->currentIndex(), 1);
    EXPECT_EQ(dig.snap_field_position, 1);
    form->Combo_snap_value_operator->setCurrentIndex(0);
    EXPECT_EQ(dig.snap_operator, 0);
    form->Check_do_drillhole_snap_field->click();
    EXPECT_TRUE(dig.snap_to_field);
    form->Check_do_drillhole_snap_field->click();
    EXPECT_FALSE(dig.snap_to_field);

    form.reset();
    install_lith_holes(holes, {0, 0xFFFFFF, 0x0000FF});  // white, the last colour there is
    open();
    form->Combo_drillhole_snap_field->setCurrentIndex(0);
    EXPECT_TRUE(form->Frame_snap_value->isHidden());
    form->Combo_drillhole_snap_value->setCurrentIndex(1);
    EXPECT_EQ(dig.snap_value, 2);
    EXPECT_EQ(dig.snap_value_colour, 0x0000FF);
    EXPECT_EQ(form->Text_section_name->text(), "ORE");
    form->Combo_drillhole_snap_value->setCurrentIndex(0);
    EXPECT_EQ(dig.snap_value_colour, 0xFFFFFF);
    EXPECT_EQ(form->Text_section_name->text(), "ORE");

    // The traces repaint only while snapping to holes.
    form->Check_show_only_selected_intervals->click();
    EXPECT_TRUE(dig.snap_traces_shown);
    EXPECT_TRUE(dig.snap_holes_shown);
    form->Check_show_only_selected_intervals->click();
    EXPECT_FALSE(dig.snap_holes_shown);
    EXPECT_EQ(now, 0);
    form->Check_do_drillhole_snap->click();
    EXPECT_TRUE(dig.snap_to_hole);
    EXPECT_FALSE(form->HScroll_x->isEnabled());
    EXPECT_FALSE(form->HScroll_y->isEnabled());
    now = 0;
    form->Check_show_only_selected_intervals->click();
    EXPECT_TRUE(dig.snap_traces_shown);
    EXPECT_EQ(now, 1);
    form->Check_show_only_selected_intervals_Orvelle->click();
    EXPECT_TRUE(dig.snap_apply_to_main);
    EXPECT_EQ(now, 2);
    form->Check_do_drillhole_snap->click();
    EXPECT_TRUE(form->HScroll_x->isEnabled());
    form->Check_show_only_selected_intervals_Orvelle->click();
    EXPECT_EQ(now, 2);

    // Option changes: a repaint on the timer only for the drawn options, and
    // only with points.
    form->Text_Orvelle_point_size->setText("0.5");
    EXPECT_EQ(later, 0);
    add_point(1, 2, 3);
    form->Text_Orvelle_point_size->setText("0.25");
    form->Text_point_size->setText("0.75");
    form->Text_Orvelle_transparency->setText("0.5");
    EXPECT_EQ(later, 3);
    form->Text_snap_distance->setText("9");
    form->Text_step_distance->setText("9");
    EXPECT_EQ(later, 3);
    ui->plan_colour({true, 0x00FF00, {}});
    form->Text_colour_Click(form->Text_point_colour);
    EXPECT_EQ(later, 4);
    ui->plan_colour({true, 0x00FF00, {}});
    form->Text_colour_Click(form->Text_point_colour);  // the same colour again
    EXPECT_EQ(later, 4);
}

// Opening shows the snapping frame and both trace check boxes only with snapping
// data; the lists then select the stored positions, or nothing for a position
// below 1 or past the list's end, an operator other than "<=" becomes ">=",
// and snapping to holes locks the x and y bars.
TEST_F(DigitiseWindowTest, OpeningShowsTheStoredSnappingOptions) {
    // No dataset, one without fields and one without samples: all hidden.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        OpenGL::DrillholeSnapSet holes;
        if (variant > 0) {
            holes = snaptest::make_set({{"DH1", 0.0, 0.0, 0.0, {0, 50}, {1, 2}}}, 0);
            (variant == 1 ? holes.FieldCount : holes.PointCount) = 0;
        }
        OpenGL::drillhole_snap_set() = holes;
        form.reset();
        open();
        EXPECT_TRUE(form->Frame_drillhole_snap_options->isHidden());
        EXPECT_TRUE(form->Check_show_only_selected_intervals->isHidden());
        EXPECT_TRUE(form->Check_show_only_selected_intervals_Orvelle->isHidden());
    }
    form.reset();

    install_lith_holes({{"DH1", 0.0, 0.0, 0.0, {0, 50, 90}, {1, 2, 1}}}, {0, 0x808080, 0x0000FF});
    auto& dig = sections::digitising_state();
    struct Case {
        bool hole, field, traces, traces_in_view;
        std::int32_t field_position, value, action, op;
        float separation, threshold;
        int field_index, value_index, action_index, op_index;
        const char* separation_text;
        const char* threshold_text;
    };
    const Case cases[] = {
        {true, false, true, false, 1, 2, 3, 5, 2.5f, 1.25f, 0, 1, 2, 0, "2.5", "1.25"},
        {false, true, false, true, 2, 3, 4, 1, 40.0f, -7.0f, -1, -1, -1, 1, "40.0", "-7"},
        {false, false, false, false, 0, 0, 0, 0, 5.0f, 0.0f, -1, -1, -1, 0, "5.0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field_position << ", value " << c.value << ", action "
                                        << c.action);
        form.reset();
        dig.snap_to_hole = c.hole, dig.snap_to_field = c.field;
        dig.snap_traces_shown = c.traces, dig.snap_apply_to_main = c.traces_in_view;
        dig.snap_field_position = c.field_position, dig.snap_value = c.value, dig.snap_action = c.action;
        dig.snap_operator = c.op, dig.snap_separation = c.separation, dig.snap_threshold = c.threshold;
        open();
        EXPECT_FALSE(form->Frame_drillhole_snap_options->isHidden());
        EXPECT_FALSE(form->Check_show_only_selected_intervals->isHidden());
        EXPECT_FALSE(form->Check_show_only_selected_intervals_Orvelle->isHidden());
        EXPECT_EQ(form->Combo_drillhole_snap_field->count(), 1);
        EXPECT_EQ(form->Combo_drillhole_snap_value->count(), 2);
        EXPECT_EQ(form->Check_do_drillhole_snap->isChecked(), c.hole);
        EXPECT_EQ(form->Check_do_drillhole_snap_field->isChecked(), c.field);
        EXPECT_EQ(form->HScroll_x->isEnabled(), !c.hole);
        EXPECT_EQ(form->HScroll_y->isEnabled(), !c.hole);
        EXPECT_EQ(form->Combo_drillhole_snap_field->currentIndex(), c.field_index);
        EXPECT_EQ(form->Combo_drillhole_snap_value->currentIndex(), c.value_index);
        EXPECT_EQ(form->Combo_drillhole_snap_action->currentIndex(), c.action_index);
        EXPECT_EQ(form->Combo_snap_value_operator->currentIndex(), c.op_index);
        EXPECT_EQ(dig.snap_operator, c.op_index);
        EXPECT_EQ(form->Text_default_separation->text(), c.separation_text);
        EXPECT_EQ(form->Text_snap_value->text(), c.threshold_text);
        EXPECT_EQ(form->Check_show_only_selected_intervals->isChecked(), c.traces);
        EXPECT_EQ(form->Check_show_only_selected_intervals_Orvelle->isChecked(), c.traces_in_view);
    }
}

// A session written in full carries every option of the window and of the
// snapping; read back into a fresh state it restores each of them.
TEST_F(DigitiseWindowTest, ASessionWrittenInFullReadsBackEveryOption) {
    add_point(1, 2, 3);
    open();
    auto& dig = sections::digitising_state();
    struct Values {
        bool hole, field;
        std::int32_t position, number, value, colour, action, op;
    };
    for (const Values v : {Values{true, false, 2, 3, 4, 0xABCDEF, 2, 1}, Values{false, true, 1, 2, 3, 0x00FF00, 3, 0}}) {
        SCOPED_TRACE(v.hole);
        dig.point_size = 0.3f, dig.colour = 0x123456, dig.snap_distance = 7.0f;
        dig.view_point_size = 0.2f, dig.view_point_colour = 0x654321, dig.view_transparency = 0.25f;
        dig.snap_to_hole = v.hole, dig.snap_to_field = v.field;
        dig.snap_field_position = v.position, dig.snap_field = v.number;
        dig.snap_value = v.value, dig.snap_value_colour = v.colour;
        dig.snap_action = v.action, dig.snap_separation = 6.5f, dig.snap_operator = v.op, dig.snap_threshold = 1.25f;
        form->Text_max_side_length->setText("40");
        form->Text_edge_padding->setText("3");
        form->Text_section_parent->setText("\\A\\B\\");
        form->Text_section_name->setText("Item");
        std::string path;
        ASSERT_TRUE(form->save_digitised_data(1, path));
        EXPECT_EQ(fs::path(path), folder.path() / "Section Digitising" / "A" / "B" / "Item.3dp");
        const std::string def = base::read_file_text(sections::session_file_beside(path));
        const sections::DigitisingSession s = sections::parse_session_file(def);
        // The two flags are written as 1 or 0 (lines 7 and 8).
        std::vector<std::string> def_lines;
        for (std::size_t at = 0; at < def.size();) {
            const std::size_t end = def.find("\r\n", at);
            def_lines.push_back(def.substr(at, end - at));
            at = end + 2;
        }
        ASSERT_GE(def_lines.size(), 8u);
        EXPECT_EQ(def_lines[6], v.hole ? " 1 " : " 0 ");
        EXPECT_EQ(def_lines[7], v.field ? " 1 " : " 0 ");
        EXPECT_EQ(s.ItemName, "Item");
        EXPECT_EQ(s.SnapToHole, v.hole ? 1 : 0);
        EXPECT_EQ(s.SnapToField, v.field ? 1 : 0);
        EXPECT_EQ(s.FieldPosition, v.position);
        EXPECT_EQ(s.FieldNumber, v.number);
        EXPECT_EQ(s.ValuePosition, v.value);
        EXPECT_EQ(s.ValueColour, v.colour);
        EXPECT_EQ(s.SnapAction, v.action);
        EXPECT_EQ(s.SnapOperator, v.op);

        dig = sections::DigitisingState{};
        form->Text_max_side_length->clear(), form->Text_edge_padding->clear();
        form->Text_section_parent->clear(), form->Text_section_name->clear();
        form->read_digitised_data_file(path, true);
        ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
        EXPECT_FLOAT_EQ(dig.point_size, 0.3f);
        EXPECT_EQ(dig.colour, 0x123456);
        EXPECT_FLOAT_EQ(dig.snap_distance, 7.0f);
        EXPECT_FLOAT_EQ(dig.view_point_size, 0.2f);
        EXPECT_EQ(dig.view_point_colour, 0x654321);
        EXPECT_FLOAT_EQ(dig.view_transparency, 0.25f);
        EXPECT_EQ(dig.snap_to_hole, v.hole);
        EXPECT_EQ(dig.snap_to_field, v.field);
        EXPECT_EQ(dig.snap_field_position, v.position);
        EXPECT_EQ(dig.snap_field, v.number);
        EXPECT_EQ(dig.snap_value, v.value);
        EXPECT_EQ(dig.snap_value_colour, v.colour);
        EXPECT_EQ(dig.snap_action, v.action);
        EXPECT_FLOAT_EQ(dig.snap_separation, 6.5f);
        EXPECT_EQ(dig.snap_operator, v.op);
        EXPECT_FLOAT_EQ(dig.snap_threshold, 1.25f);
        EXPECT_EQ(form->Text_max_side_length->text(), "40");
        EXPECT_EQ(form->Text_edge_padding->text(), "3");
        EXPECT_EQ(form->Text_section_parent->text(), "\\A\\B\\");
        EXPECT_EQ(form->Text_section_name->text(), "Item");
        EXPECT_EQ(sections::digitised_points().point_count(), 1);
        EXPECT_EQ(sections::digitised_points().points[1][2], 3.0);
    }
}

// "Move to next  break" is offered only for a current point on a drill hole
// while a snapping field is chosen; with no point shown it stays off.
TEST_F(DigitiseWindowTest, MoveToNextBreakIsOfferedOnlyForAHolePointWithAField) {
    open();
    EXPECT_FALSE(form->Check_move_to_break->isEnabled());
    form.reset();
    add_point(0, 0, 0);
    add_point(100, 0, 0);
    open();
    sections::DigitisedPointSet& set = sections::digitised_points();
    auto& dig = sections::digitising_state();
    struct Case {
        std::int32_t hole, field;
        bool enabled;
    };
    const Case cases[] = {{1, 1, true}, {-1, 1, false}, {0, 1, false}, {1, 0, false}, {7, 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hole " << c.hole << ", field " << c.field);
        set.hole_index[1] = c.hole;
        dig.snap_field = c.field;
        form->update_selected_digitised_location_paper(1);
        EXPECT_EQ(form->Check_move_to_break->isEnabled(), c.enabled);
        form->update_selected_digitised_location_paper(2);  // no hole: off again
        EXPECT_FALSE(form->Check_move_to_break->isEnabled());
    }
}

// Every box sits right of its label on the label's row, the point boxes in one
// column and the name box below them; a window opened without a model tree works.
TEST_F(DigitiseWindowTest, ThePointBoxesLineUpWithTheirLabels) {
    sections::sections_host().tree = {};
    open();
    EXPECT_LT(form->base_index(), 1);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    std::map<QString, QLabel*> labels;  // "X", "Y" and "Z" of the point list, not of the move bars
    for (QLabel* l : form->Frame_coords->findChildren<QLabel*>())
        labels.emplace(l->text(), l);
    for (QLabel* l : form->findChildren<QLabel*>())
        labels.emplace(l->text(), l);
    auto in_window = [this](const QWidget* w) { return QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()); };
    const std::pair<const char*, QWidget*> rows[] = {
        {"X", form->Text_x},
        {"Y", form->Text_y},
        {"Z", form->Text_z},
        {"Snap Distance", form->Text_snap_distance},
        {"Parent Name", form->Text_section_parent},
        {"Item Name", form->Text_section_name},
        {"Point Size (cm)", form->Text_Orvelle_point_size},
        {"Object Colour", form->Text_Orvelle_point_colour},
        {"Transparency", form->Text_Orvelle_transparency},
        {"Min elev", form->Text_min_elevation},
        {"Max elev", form->Text_max_elevation},
        {"Step", form->Text_step_distance},
    };
    for (const auto& [text, box] : rows) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(labels.count(text));
        const QRect l = in_window(labels[text]), b = in_window(box);
        EXPECT_LT(l.right(), b.left());
        EXPECT_LT(b.left() - l.right(), 20);
        EXPECT_NEAR(l.center().y(), b.center().y(), 3);
    }
    for (QLineEdit* box : {form->Text_y, form->Text_z})
        EXPECT_EQ(box->geometry().left(), form->Text_x->geometry().left());
    // "Stop Digitising" sits beside "Pause Digitising" on its row.
    const QRect pause = in_window(form->Command_pause_digitising[0]), stop = in_window(form->Command_pause_digitising[1]);
    EXPECT_EQ(stop.top(), pause.top());
    EXPECT_GT(stop.left(), pause.right());
    EXPECT_LT(stop.left() - pause.right(), 20);
    EXPECT_LT(form->Text_x->geometry().bottom(), form->Text_y->geometry().top());
    EXPECT_LT(form->Text_y->geometry().bottom(), form->Text_z->geometry().top());
    EXPECT_LT(form->Text_z->geometry().bottom(), form->Text_label->geometry().top());
}

} // namespace

// "Add Points/Facets as Graphic Item": without usable data or without a name it
// says so and saves nothing. A points item holds, between its type code and
// its end code, one 18-byte record per point (code 105, the point size, the
// display position); it takes the window's colour and transparency, goes
// straight under "Section Digitising" for a parent of one backslash, and made
// again it replaces itself. A parent element that already holds geometry is
// refused. The session goes under the snapshot folder when there is one; a
// session that cannot be written makes no item.
TEST_F(DigitiseWindowTest, TheGraphicItemCommandChecksItsDataAndNameAndMakesPointItems) {
    auto& dig = sections::digitising_state();
    struct Refusal {
        float mode;
        int points, index;
        const char* name;
        const char* message;
    };
    const Refusal refusals[] = {
        {sections::kDigitisePoint, 2, 1, "Item", "There is no data to save"},
        {sections::kDigitisePoint, 0, 0, "Item", "There is no data to save"},
        {sections::kDigitiseSurface, 3, 0, "Item", "There is no data to save"},  // points but no facet
        {sections::kDigitiseSurface, 3, 1, "Item", "There is no data to save"},
        {sections::kDigitisePoint, 1, 0, "   ", "No name has been specified for displaying the data"},
        {sections::kDigitisePoint, 3, 1, "", "No name has been specified for displaying the data"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testing::Message() << "mode " << r.mode << ", " << r.points << " points, button " << r.index);
        form.reset();
        sections::digitised_points().clear();
        dig.digitise_action = r.mode;
        for (int i = 0; i < r.points; ++i)
            add_point(i * 100.0, 0, 0);
        open();
        form->Text_section_name->setText(r.name);
        ui->calls.clear();
        form->Command_display_facets_Click(r.index);
        EXPECT_EQ(ui->messages(), std::vector<std::string>{r.message});
        EXPECT_FALSE(fs::exists(folder.path() / "Section Digitising" / "Item.def"));
        EXPECT_EQ(item_named("Item"), -1);
    }

    form.reset();
    sections::digitised_points().clear();
    dig.digitise_action = sections::kDigitisePoint;
    dig.view_point_size = 0.5f, dig.view_point_colour = 0x336699, dig.view_transparency = 0.25f;
    add_point(10, 20, 30);
    add_point(-40, 50.5, 60);
    const fs::path snapshots = folder.path() / "snapshots";
    fs::create_directories(snapshots);
    sections::sections_host().snapshot_folder = [&] { return snapshots.string(); };
    open();
    form->Text_section_name->setText(" Picks ");
    form->Text_section_parent->setText("\\");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ui->calls.clear();
        form->Command_display_facets_Click(0);
        EXPECT_TRUE(ui->messages().empty()) << ui->messages()[0];
        int named = 0;
        for (std::size_t i = 1; i < item_list().size(); ++i)
            named += item_list()[i].ChildOf >= 0 && trimmed_item_name(item_list()[i]) == "Picks";
        EXPECT_EQ(named, 1);
        const std::int32_t picks = item_named("Picks");
        ASSERT_GT(picks, 0);
        const ThreeD_Graphic_Item& item = item_list()[static_cast<std::size_t>(picks)];
        EXPECT_EQ(item.ChildOf, form->base_index());
        EXPECT_EQ(item.Type, sections::kDigitisedPointsItem);
        ASSERT_EQ(item.BinaryDataLength, 2 + 18 * 2 + 2);
        base::ByteReader r(item.BinaryData.data(), static_cast<std::size_t>(item.BinaryDataLength));
        EXPECT_EQ(r.i16(), sections::kDigitisedPointsItem);
        for (const std::array<float, 3> p : {std::array<float, 3>{10, 20, 30}, std::array<float, 3>{-40, 50.5f, 60}}) {
            EXPECT_EQ(r.i16(), 105);
            EXPECT_EQ(r.f32(), 0.5f);
            for (const float v : p)
                EXPECT_EQ(r.f32(), v);
        }
        EXPECT_EQ(r.i16(), 0);
        EXPECT_FLOAT_EQ(item.RGB[0], 0x99 / 255.0f);
        EXPECT_FLOAT_EQ(item.RGB[1], 0x66 / 255.0f);
        EXPECT_FLOAT_EQ(item.RGB[2], 0x33 / 255.0f);
        EXPECT_EQ(item.EmmissiveRGB, item.RGB);
        EXPECT_EQ(item.Transparency, 0.25f);
        EXPECT_TRUE(fs::exists(snapshots / "Section Digitising" / "Picks.3dp"));
    }
    // "Picks" holds geometry: it cannot be a parent.
    form->Text_section_parent->setText("Picks");
    form->Text_section_name->setText("Inner");
    ui->calls.clear();
    form->Command_display_facets_Click(0);
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"The parent name you have specified contains an element: "
                                                       "Picks which already has graphic data defined"});
    EXPECT_EQ(item_named("Inner"), -1);
    // A session folder that cannot be made: the write fails and no item is made.
    form->Text_section_parent->clear();
    base::write_file_atomic(snapshots / "blocked", "a file");
    sections::sections_host().snapshot_folder = [&] { return (snapshots / "blocked").string(); };
    ui->calls.clear();
    form->Command_display_facets_Click(0);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("An error occurred while writing the digitised data: ", 0), 0u)
        << ui->messages()[0];
    EXPECT_EQ(item_named("Inner"), -1);
}

// A window opened before the model tree was there finds "Section Digitising"
// when the command runs; with no tree at all the session is saved and no item
// is made, silently.
TEST_F(DigitiseWindowTest, TheGraphicItemFindsItsBaseItemOnlyOnceThereIsATree) {
    add_point(1, 2, 3);
    sections::sections_host().tree = {};
    open();
    ASSERT_LT(form->base_index(), 1);
    form->Text_section_name->setText("Late");
    form->Command_display_facets_Click(0);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_TRUE(fs::exists(folder.path() / "Section Digitising" / "Late.def"));
    EXPECT_EQ(item_named("Late"), -1);
    sections::sections_host().tree = [this] { return tree; };
    form->Command_display_facets_Click(0);
    EXPECT_TRUE(ui->messages().empty());
    const std::int32_t base = item_named("Section Digitising");
    ASSERT_GT(base, 0);
    EXPECT_EQ(form->base_index(), base);
    ASSERT_GT(item_named("Late"), 0);
    EXPECT_EQ(item_list()[static_cast<std::size_t>(item_named("Late"))].ChildOf, base);
}

// A drill-hole snapping file of one vertical hole at (0, 0) with two samples
// and the one numeric field `field`.
void write_snap_file(const std::string& path, const std::string& field) {
    std::string out;
    auto i32 = [&](std::int32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto f64 = [&](double v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    auto text = [&](const std::string& t) {
        const auto n = static_cast<std::uint16_t>(t.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out += t;
    };
    for (const std::int32_t v : {1, 1, 2, 1, 0, 1000, 0, 0})  // holes, fields, samples, hole slots, -, stride, codes, -
        i32(v);
    text(""), text("DH1");
    i32(1), i32(2);
    for (const double depth : {0.0, 50.0})  // 0, x, y, z, depth, the field, 0
        for (const double v : {0.0, 0.0, 0.0, -depth, depth, 1.0, 0.0})
            f64(v);
    for (const double used : {0.0, 1.0})  // collars
        for (const double v : {0.0, 0.0, 0.0, 0.0, 0.0, used})
            f64(v);
    for (int h = 0; h < 2; ++h)  // directions
        for (const double v : {0.0, 1.0, 0.0, 0.0, 0.0})
            f64(v);
    text(""), text(field);
    for (int f = 2; f < OpenGL::DrillholeSnapSet::kFieldTableSize; ++f)
        text("");
    for (int k = 0; k < OpenGL::DrillholeSnapSet::kFieldTableSize + 4; ++k)  // code counts, reserved
        i32(0);
    base::write_file_atomic(path, out);
}

// "Read Drillhole Snapping File": a cancelled dialog or a missing file reads
// nothing; a chosen file becomes the snapping data in use and the window shows
// its field at once. A session naming the file in use does not read it again;
// one naming another file that exists reads that one.
TEST_F(DigitiseWindowTest, ASnappingFileReadFromTheMenuOrASessionFillsTheSnappingLists) {
    const std::string first = folder.file("first.3dd"), second = folder.file("second.3dd");
    write_snap_file(first, "GRADE");
    write_snap_file(second, "LITH");
    open();
    ASSERT_TRUE(form->Frame_drillhole_snap_options->isHidden());
    // With the files' folder current a cancelled dialog's "*.3dd" names them.
    const Module_QORVBUtils::CurrentFolderGuard back_to_the_folder_before;
    fs::current_path(folder.path());
    for (const std::optional<std::string>& chosen : {std::optional<std::string>{}, std::optional<std::string>{folder.file("gone.3dd")}}) {
        ui->calls.clear();
        if (chosen)
            ui->plan_open_file(platform::chosen(*chosen));
        form->menu_read_drillhole_digitised_data->trigger();
        const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile);
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].title, "Select the drillhole digitised data file to read");
        EXPECT_EQ(dialogs[0].file.initial_name, "*.3dd");
        EXPECT_TRUE(ui->messages().empty());
        EXPECT_EQ(OpenGL::drillhole_snap_set().HoleCount, 0);
        EXPECT_TRUE(form->Frame_drillhole_snap_options->isHidden());
    }
    ui->plan_open_file(platform::chosen(first));
    form->menu_read_drillhole_digitised_data->trigger();
    EXPECT_TRUE(ui->messages().empty()) << ui->messages()[0];
    EXPECT_EQ(fs::path(sections::digitising_state().snap_file_path), fs::path(first));
    EXPECT_FALSE(form->Frame_drillhole_snap_options->isHidden());
    ASSERT_EQ(form->Combo_drillhole_snap_field->count(), 1);
    EXPECT_EQ(form->Combo_drillhole_snap_field->itemText(0), "GRADE");

    const fs::path root = folder.path() / "Section Digitising";
    fs::create_directories(root);
    sections::DigitisingSession s;
    s.DigitisingMode = sections::kDigitisePoint;
    for (const std::string& picking : {sections::digitising_state().snap_file_path, second}) {
        SCOPED_TRACE(picking);
        OpenGL::drillhole_snap_set().FieldNames[1] = "EDITED";  // shows whether the file was read again
        s.ItemName = "Holes";
        s.PickingFile = picking;
        base::write_file_atomic(root / "Holes.def", sections::session_file_text(s));
        base::write_file_atomic(root / "Holes.3dp", "X,Y,Z, Type, HoleID, Name ! NumPoints = 1\r\n 1  2  3  0 -1  a\r\n");
        form->load_digitising_list();
        ASSERT_EQ(form->menu_digitising_file.size(), 1u);
        form->menu_digitising_file[0]->trigger();
        EXPECT_TRUE(ui->messages().empty()) << ui->messages()[0];
        EXPECT_EQ(form->Combo_drillhole_snap_field->itemText(0), picking == second ? "LITH" : "EDITED");
    }
    EXPECT_EQ(fs::path(sections::digitising_state().snap_file_path), fs::path(second));
}

// A session file of the older form (three display values, the snap action
// alone, no parent line) leaves the view values, the separation, the operator
// and the snap value as they were, and empties the parent name. "Read
// Digitised Data" asks its question for the mode of the file's session.
TEST_F(DigitiseWindowTest, AnOlderSessionKeepsTheValuesItDoesNotHold) {
    auto& dig = sections::digitising_state();
    dig.view_point_size = 0.75f, dig.view_point_colour = 0x00FF00, dig.view_transparency = 0.5f;
    dig.snap_separation = 12.0f, dig.snap_operator = 1, dig.snap_threshold = 4.5f;
    add_point(1, 1, 1);
    open();
    form->Text_section_parent->setText("Kept");
    const std::string points = folder.file("old.3dp");
    base::write_file_atomic(points, joined(tetrahedron_lines()));
    base::write_file_atomic(folder.file("old.def"),
                            "Old\r\n 2 \r\n .2  255  5 \r\n\r\n\r\n\r\n 0 \r\n 0 \r\n 0  40 \r\n 0  0 \r\n 2 \r\n");
    // Point mode on screen, a surface session in the file: the discard question.
    ui->plan_open_file(platform::chosen(points));
    ui->plan_message_answer(platform::vbYes);
    form->menu_read_digitised_data->trigger();
    EXPECT_EQ(ui->messages(), std::vector<std::string>{"Do you wish to discard the existing digitised data?"});
    EXPECT_EQ(dig.digitise_action, sections::kDigitiseSurface);
    EXPECT_EQ(sections::digitised_points().point_count(), 4);
    EXPECT_FLOAT_EQ(dig.point_size, 0.2f);
    EXPECT_EQ(dig.colour, 255);
    EXPECT_FLOAT_EQ(dig.snap_distance, 5.0f);
    EXPECT_EQ(dig.snap_action, 2);
    EXPECT_EQ(dig.snap_field, 40);  // no such field: no codes to choose from
    EXPECT_EQ(dig.snap_field_categories, 0);
    EXPECT_FLOAT_EQ(dig.view_point_size, 0.75f);
    EXPECT_EQ(dig.view_point_colour, 0x00FF00);
    EXPECT_FLOAT_EQ(dig.view_transparency, 0.5f);
    EXPECT_FLOAT_EQ(dig.snap_separation, 12.0f);
    EXPECT_EQ(dig.snap_operator, 1);
    EXPECT_FLOAT_EQ(dig.snap_threshold, 4.5f);
    EXPECT_EQ(form->Text_section_name->text(), "Old");
    EXPECT_EQ(form->Text_section_parent->text(), "");
}
