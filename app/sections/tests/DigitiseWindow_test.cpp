// The digitising window on real widgets over a real scene: showing points, the
// pair deletion, options, sessions saved and read back through the menus, and
// the main road: a tetrahedron digitised, closed, added as a facet item under
// its parents, written with the model and found again in the re-opened model.
#include "app/sections/Form_section_digitise.h"

#include "app/scene/DrawingState.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/ModelState.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/modelfiles/tests/ModelFileFixtures.h"
#include "app/sections/DigitisedItems.h"
#include "app/sections/DigitisingStep.h"
#include "app/sections/SectionsHost.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <filesystem>

namespace {

using OpenGL_display_list::item_list;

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

TEST_F(DigitiseWindowTest, DeletingTheCurrentPointOfAPairRemovesTheWholePair) {
    for (int i = 0; i < 4; ++i)
        add_point(i * 100.0, 0, 0);
    sections::digitising_state().snap_action = 3;
    open();
    form->update_selected_digitised_location_paper(2);  // the bottom of pair 1
    form->Command_section_delete_point->click();
    ASSERT_EQ(sections::digitised_points().point_count(), 2);
    EXPECT_EQ(sections::digitised_points().points[1][0], 200.0);  // pair 2 stays whole
    EXPECT_EQ(sections::digitised_points().points[2][0], 300.0);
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

} // namespace
