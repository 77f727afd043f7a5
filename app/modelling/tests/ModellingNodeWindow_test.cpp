// The modelling-node editor and the mesh-creation dialog, driven as a user would:
// the value boxes, the layer grid, the survey-line tree and its designs, station
// sampling, and the mesh dialog's Done, Cancel and close box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/graphics/tests/TestPictures.h"
#include "app/modelling/Form_create_mesh.h"
#include "app/modelling/Form_modelling_node.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_survey.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "gridview/viewer/GridViewer.h"
#include "numlib/include/quantrel.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/ModalDialogDriver.h"
#include "testsupport/TempDir.h"

namespace {

using namespace Module_inversion_modelling;

// Grids of constant value: topography 100, magnetic 50100, gravity 12; the
// topography is blank east of x = 5100.
class ConstantSampler final : public ModelGridSampler {
public:
    void set_gridfile(const std::string& path) override { file_ = path; }
    std::string gridfile() const override { return file_; }
    std::int32_t LoadGrid(bool) override { return 0; }
    void GetGridValues(std::int32_t n, const float* x, const float*, float* z, std::int32_t& ierr) override {
        for (std::int32_t k = 0; k < n; ++k) {
            if (file_ == "topo.grd")
                z[k] = x[k] > 5100.0f ? -1e32f : 100.0f;
            else
                z[k] = file_ == "mag.grd" ? 50100.0f : 12.0f;
        }
        ierr = 0;
    }

private:
    std::string file_;
};

// A topography that rises 1 per 100 east and 1 per 1000 north from 7 at the origin.
class TiltedSampler final : public ModelGridSampler {
public:
    static float at(double x, double y) { return static_cast<float>(7.0 + 0.01 * x + 0.001 * y); }
    void set_gridfile(const std::string& path) override { file_ = path; }
    std::string gridfile() const override { return file_; }
    std::int32_t LoadGrid(bool) override { return 0; }
    void GetGridValues(std::int32_t n, const float* x, const float* y, float* z, std::int32_t& ierr) override {
        for (std::int32_t k = 0; k < n; ++k) z[k] = at(x[k], y[k]);
        ierr = 0;
    }

private:
    std::string file_;
};

class NodeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        init_modelling_node_table();
        reset_edit_data_request();
        ThreeD_Graphic_Item item;
        state().current_modelling_node = allocate_modelling_node(item);
        auto& rocks = Module_UBC_model_defs::state();
        rocks.rock_types.resize(3);
        rocks.rock_types[1].name = "Granite";
        rocks.rock_types[2].name = "Schist";
        rocks.rock_type_count = 2;
    }
    void TearDown() override {
        reset_state();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
        reset_edit_data_request();
    }
    std::unique_ptr<Form_modelling_node> open() {
        auto form = std::make_unique<Form_modelling_node>();
        form->set_grid_sampler(std::make_unique<ConstantSampler>());
        form->show();
        return form;
    }
    // Answers the next Edit Data dialogs, one after the other, with the given field
    // values; `before_last` looks at the last dialog's request before it is answered.
    static void answer_edit_data(std::vector<std::vector<float>> answers, std::function<void()> before_last = {}) {
        if (answers.empty()) return;
        const std::vector<float> values = answers.front();
        answers.erase(answers.begin());
        testsupport::when_modal_opens<Form_utility_edit_control>(
            [values, answers, before_last](Form_utility_edit_control& dialog) {
                if (answers.empty() && before_last) before_last();
                for (std::size_t f = 0; f < values.size(); ++f) edit_data_request().value[f + 1] = values[f];
                program::state().dialog_result = program::kDialogDone;
                dialog.accept();
                answer_edit_data(answers, before_last);
            },
            "the Edit Data dialog");
    }
    void select_node(Form_modelling_node& form, const std::string& key) {
        const std::int32_t node = form.TreeView_display_list->GetKeyNode(QString::fromStdString(key));
        ASSERT_GT(node, 0);
        form.TreeView_display_list_NodeClick(node);
    }
    // A fresh node with a topography grid only, its window open on the node's item.
    std::unique_ptr<Form_modelling_node> fresh_window_with_topography() {
        TearDown();
        SetUp();
        current_node().grid_file = {"topo.grd", "", ""};
        auto form = open();
        select_node(*form, "Item_0");
        return form;
    }
    platform::ScopedScriptedUi ui;
};

// The survey helpers the window's tree and designs rest on.
TEST(SurveyDesigns, KeysSlotsAndTransmitterElectrodes) {
    // Tree keys: a number beyond a whole number names no item.
    for (const auto& [key, item] : std::vector<std::pair<std::string, std::int32_t>>{
             {"Item_12", 12}, {"Item_", 0}, {"Item_0", 0}, {"Item_99999999999", 0}})
        EXPECT_EQ(survey_item_of_key(key), item) << key;

    // A table read from a file can be as long as its records while the capacity
    // is larger: the next item still gets an entry of its own.
    ModellingNode node;
    node.survey_list_capacity = 3;
    node.survey_list_count = 2;
    node.survey_lists.resize(3);
    EXPECT_EQ(append_survey_item(node), 3);
    EXPECT_GE(node.survey_lists.size(), 4u);
    EXPECT_EQ(node.survey_list_count, 3);

    // Worked values: start (5000, 2000), azimuth 90, 1000 of line at 25 (41
    // stations), Tx 100 off the line and 50 beyond its end: centre (6050, 2100)
    // (within the rounding of the 7-digit degrees-to-radians factor).
    SurveyDesign d;
    d.data_type = kGradientArray;
    d.start_x = 5000;
    d.start_y = 2000;
    d.azimuth = 90;
    d.length = 1000;
    d.spacing = 25;
    d.tx_line_offset = 100;
    d.tx_station_offset = 50;
    d.tx_dipole_length = 200;
    const std::array<double, 12> gradient = design_electrodes(d);
    const std::array<double, 12> gradient_expected = {5950, 2100, 0, 6150, 2100, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(gradient[i], gradient_expected[i], 1e-3) << "gradient " << i;
    d.data_type = kRipArray;
    d.tx_dipole_azimuth = 0;  // p = 0, q = 100
    const std::array<double, 12> rip = design_electrodes(d);
    const std::array<double, 12> rip_expected = {6050, 2000, 0, 6050, 2200, 0, 6150, 2100, 0, 5950, 2100, 0};
    for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(rip[i], rip_expected[i], 1e-3) << "RIP " << i;
}

// Rows of a design: one for a plain line, the offset lines either side of an offset
// array's Tx line, the Rx lines of a block.
TEST(SurveyDesigns, RowsOfEachLayout) {
    SurveyDesign d;
    d.row_lines = 3;
    const struct {
        std::int32_t data_type;
        bool offset_array;
        std::int32_t rows;
    } cases[] = {{kMagneticData, false, 1}, {kDipoleDipole, false, 1}, {kDipoleDipole, true, 7},
                 {kGradientArray, false, 3}, {kRipArray, false, 3}};
    for (const auto& c : cases) {
        d.data_type = c.data_type;
        d.offset_array = c.offset_array;
        EXPECT_EQ(design_rows(d), c.rows) << c.data_type << " " << c.offset_array;
    }
}

// The transmitter electrodes of a block take the topography at their own positions:
// A and B of a gradient array (C and D stay unset), all four of a RIP array.
TEST(SurveyDesigns, BlockElectrodesTakeTheGroundBelowEachOfThem) {
    SurveyDesign d;
    d.item_kind = kIpLine;
    d.start_x = 5000;
    d.start_y = 2000;
    d.azimuth = 0;  // north: centre (4900, 3050)
    d.length = 1000;
    d.spacing = 25;
    d.line_spacing = 500;
    d.row_lines = 2;
    d.row_spacing = 50;
    d.tx_line_offset = 100;
    d.tx_station_offset = 50;
    d.tx_dipole_length = 200;
    d.tx_dipole_azimuth = 0;
    const struct {
        std::int32_t data_type;
        std::array<double, 12> electrodes;  // x, y as laid out; z as sampled
    } cases[] = {
        {kGradientArray, {4900, 2950, TiltedSampler::at(4900, 2950), 4900, 3150, TiltedSampler::at(4900, 3150), 0, 0, 0,
                          0, 0, 0}},
        {kRipArray, {4900, 2950, TiltedSampler::at(4900, 2950), 4900, 3150, TiltedSampler::at(4900, 3150), 5000, 3050,
                     TiltedSampler::at(5000, 3050), 4800, 3050, TiltedSampler::at(4800, 3050)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data_type);
        d.data_type = c.data_type;
        ModellingNode node;
        node.grid_file[kTopographyGrid] = "topo.grd";
        node.survey_list_count = 1;
        node.survey_lists.resize(2);
        lay_out_survey_line(d, 1, node.survey_lists[1]);
        TiltedSampler sampler;
        ASSERT_TRUE(evaluate_dtm_and_data(node, 1, sampler));
        for (std::size_t i = 0; i < 12; ++i)
            EXPECT_NEAR(node.survey_lists[1].tx_electrodes[i], c.electrodes[i], 1e-3) << i;
    }
}

TEST_F(NodeWindow, LoadingRoundsTheValuesItShows) {
    ModellingNode& node = current_node();
    node.sensor_height[1] = 12.345f;
    node.regional_background[2] = 0.12345f;
    node.layer_count = 2;
    node.layer_name[1] = "Cover";
    node.layer_rock_name[1] = "Schist";
    node.layer_thickness[1] = 12.5f;
    node.layer_edge_softness[1] = 1.5f;
    node.layer_name[2] = "Old";
    node.layer_rock_name[2] = "Gone";
    auto form = open();
    EXPECT_EQ(node.sensor_height[1], 12.35f);
    EXPECT_EQ(node.regional_background[2], 0.123f);
    EXPECT_EQ(node.layer_rock_index[1], 2);
    EXPECT_EQ(node.layer_rock_index[2], -1);
    EXPECT_EQ(form->Grid_layers->item(1, 5)->text(), "Gone") << "an unknown rock keeps its name";
    EXPECT_EQ(form->Grid_layers->item(0, 3)->text(), "12.5");
    EXPECT_EQ(form->Grid_layers->item(0, 4)->text(), "1.5");
    EXPECT_EQ(form->windowTitle(), "3D Modelling");
    // The model frame opens with its defaults.
    EXPECT_TRUE(form->Check_use_topo->isChecked());
    EXPECT_TRUE(form->Check_use_default_limits->isChecked());
    EXPECT_EQ(form->Combo_overlap_warning->currentText(), "Ignore");
    EXPECT_EQ(form->Combo_overlap_priority->currentText(), "Last loaded");
    EXPECT_EQ(form->Combo_model_type->count(), 5);
    EXPECT_TRUE(graphics_test::save_picture(form->grab().toImage(), "modelling_node.png"));

    form->Text_regional_field[1]->setText("-5");
    EXPECT_EQ(node.regional_field[1], 0.0f) << "negative values are ignored";
    form->Text_regional_field[0]->setText("-5");
    EXPECT_EQ(node.regional_field[0], -5.0f) << "box 0 takes negatives";

    // Every value box of every set: a number of 0 or more is stored, a negative
    // one only by box 0; other texts change nothing. Each box sits in its own
    // frame with its own tool tip (the hidden background boxes 0 and 1 in the
    // topography and gravity frames).
    struct Box {
        const char* name;
        QLineEdit* box;
        float* field;
        bool negative_taken;
        QWidget* frame;
        const char* tip;
    };
    const char* density = "Regional density to use when creating gravity reference models and bounds files";
    const Box boxes[] = {
        {"sensor height 0", form->Text_sensor_height[0], &node.sensor_height[0], true, form->Frame_grid_file[0],
         "The height of the sensor above the topo."},
        {"sensor height 2", form->Text_sensor_height[2], &node.sensor_height[2], false, form->Frame_grid_file[2],
         "The height of the sensor above the topo."},
        {"regional field 2", form->Text_regional_field[2], &node.regional_field[2], false, form->Frame_grid_file[2],
         "Constant value to be subtracted from observed data"},
        {"background 0", form->Text_regional_background[0], &node.regional_background[0], true,
         form->Frame_grid_file[0], density},
        {"background 1", form->Text_regional_background[1], &node.regional_background[1], false,
         form->Frame_grid_file[2], density},
        {"background min", form->Text_regional_background[3], &node.regional_background[3], false, form->Frame_model,
         "Minimum data value for unconstrained cells in the model"},
        {"background max", form->Text_regional_background[4], &node.regional_background[4], false, form->Frame_model,
         "Maximum data value for unconstrained cells in the model"},
    };
    // The height boxes' captions stand on their boxes' rows.
    for (int g = 0; g < 3; ++g) {
        QLineEdit* box = form->Text_sensor_height[static_cast<std::size_t>(g)];
        const QString caption = g == 0 ? "Topo offset" : "Sensor height";
        const QLabel* label = nullptr;
        for (const QLabel* l : form->Frame_grid_file[static_cast<std::size_t>(g)]->findChildren<QLabel*>())
            if (l->text() == caption) label = l;
        ASSERT_NE(label, nullptr) << g;
        const int middle = label->geometry().center().y();
        EXPECT_TRUE(middle >= box->geometry().top() && middle <= box->geometry().bottom()) << g;
        EXPECT_LT(label->geometry().right(), box->geometry().left()) << g;
    }
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(b.frame->isAncestorOf(b.box));
        EXPECT_EQ(b.box->toolTip().toStdString(), b.tip);
        b.box->setText("2.5");
        EXPECT_EQ(*b.field, 2.5f);
        b.box->setText("abc");
        EXPECT_EQ(*b.field, 2.5f);
        b.box->setText("0");
        EXPECT_EQ(*b.field, 0.0f);
        b.box->setText("-1.5");
        EXPECT_EQ(*b.field, b.negative_taken ? -1.5f : 0.0f);
    }
    EXPECT_FALSE(form->Check_layers_under_topo->isChecked()) << "layers_under_topo 0 opens unticked";
    form->Check_layers_under_topo->setChecked(false);
    form->Check_layers_under_topo_Click();
    EXPECT_EQ(node.layers_under_topo, 0);
    form->Check_layers_under_topo->setChecked(true);
    form->Check_layers_under_topo_Click();
    EXPECT_EQ(node.layers_under_topo, 1);
    form.reset();
    EXPECT_TRUE(open()->Check_layers_under_topo->isChecked()) << "layers_under_topo 1 opens ticked";
}

// A grid file chosen for a grid: a file whose header cannot be read is "There was
// an error determining the grid limits", a raster image "Raster formats are not
// supported"; either way the node's grid file stays cleared. A grid that reads is
// taken with its limits.
TEST_F(NodeWindow, ChoosingAGridFileTakesOnlyGridsThatRead) {
    testsupport::TempDir dir;
    const std::string good = dir.file("topo.grd");
    std::int32_t source = 0, nx = 3, ny = 2, kx = -2, transform = 0, ierr = 0;
    std::vector<float> values{1, 2, 3, 4, 5, 6};
    double x0 = 10.0, y0 = 20.0, dx = 5.0, dy = 5.0;
    float dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUT(good.c_str(), static_cast<std::int32_t>(good.size()), &source, &nx, &ny, values.data(), &kx, &x0, &y0, &dx,
           &dy, &dummy, &transform, &zmin, &zmax, &ierr);
    ASSERT_EQ(ierr, 0);
    const std::string bad = dir.file("broken.grd");
    {
        std::FILE* f = std::fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a grid", f);
        std::fclose(f);
    }
    const std::string other = dir.file("topo.surf");
    std::filesystem::copy_file(good, other);
    const std::string picture = dir.file("photo.bmp");
    QImage(4, 4, QImage::Format_RGB32).save(QString::fromStdString(picture), "BMP");

    ModellingNode& node = current_node();
    auto form = open();
    struct Case {
        std::string path;
        const char* message;  // nullptr: taken
    };
    const Case cases[] = {
        {bad, "There was an error determining the grid limits"},
        {picture, "Raster formats are not supported"},
        {other, nullptr},  // no image format knows it: read as a grid
        {good, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        node.grid_file[0] = "old.grd";
        ui->calls.clear();
        ui->plan_open_file({true, c.path, 1});
        form->Command_select_model_grid_Click(0);
        if (c.message) {
            EXPECT_EQ(ui->messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(node.grid_file[0], "");
        } else {
            EXPECT_TRUE(ui->messages().empty()) << ui->messages()[0];
            EXPECT_EQ(node.grid_file[0], c.path);
            EXPECT_EQ(node.grid_nx[0], 3);
            EXPECT_EQ(node.grid_xmax[0], 20.0);
            EXPECT_EQ(node.grid_zmax[0], 6.0f);
        }
    }
    // A cancelled dialog keeps the grid file.
    ui->plan_open_file({false, "", 1});
    form->Command_select_model_grid_Click(0);
    EXPECT_EQ(node.grid_file[0], good);
}

TEST_F(NodeWindow, LayersAreTypedInsertedAndDeleted) {
    ModellingNode& node = current_node();
    auto form = open();
    form->Tab_modelling_node->setCurrentIndex(1);
    // A click on the grid's first line is a click on layer row 1.
    QApplication::processEvents();
    QTest::mouseClick(form->Grid_layers->viewport(), Qt::LeftButton, {},
                      form->Grid_layers->visualItemRect(form->Grid_layers->item(0, 1)).center());
    EXPECT_EQ(form->current_layer_row, 1);
    EXPECT_EQ(form->current_layer_column, 1);
    EXPECT_TRUE(form->new_layer_entry);
    form->Grid_layers_Click(3, 1);
    EXPECT_TRUE(form->Text_edit->isHidden()) << "row 3 cannot start a layer before rows 1 and 2";
    for (int row = 1; row <= 3; ++row) {
        form->Grid_layers_Click(row, 1);
        ASSERT_TRUE(form->new_layer_entry);
        QTest::keyClicks(form->Text_edit, QString("L%1").arg(row));
        EXPECT_EQ(node.layer_count, row) << "the first keystroke makes the layer";
        // The new layer's row: active, thickness and softness 0, no rock; the row
        // below stays empty.
        EXPECT_EQ(form->Grid_layers->item(row - 1, 2)->text(), "Yes");
        EXPECT_EQ(form->Grid_layers->item(row - 1, 3)->text(), "0");
        EXPECT_EQ(form->Grid_layers->item(row - 1, 4)->text(), "0");
        EXPECT_EQ(form->Grid_layers->item(row - 1, 5)->text(), "None");
        EXPECT_EQ(form->Grid_layers->item(row, 4)->text(), "");
    }
    EXPECT_EQ(node.layer_name[3], "L3");
    // A named layer's name, thickness and rock open their editors; a thickness of
    // 0 is taken, a negative one is not; the rock list shows the layer's rock,
    // "None" (the first entry) included.
    form->Grid_layers_Click(1, 1);
    EXPECT_FALSE(form->Text_edit->isHidden());
    EXPECT_FALSE(form->new_layer_entry);
    EXPECT_EQ(form->Text_edit->text(), "L1") << "the editor opens with the clicked cell's text";
    form->Grid_layers_Click(3, 1);
    EXPECT_EQ(form->Text_edit->text(), "L3") << "the last layer's cell as well";
    form->Grid_layers_Click(1, 1);
    const auto type = [&](const char* text) {
        form->Text_edit->setText("");
        QTest::keyClicks(form->Text_edit, text);
    };
    type("L1a");
    EXPECT_EQ(node.layer_name[1], "L1a");
    type("L1");
    form->Text_edit->clear();
    EXPECT_EQ(node.layer_name[1], "L1") << "an emptied editor leaves the last name";
    EXPECT_EQ(form->Grid_layers->item(0, 1)->text(), "L1");
    form->Grid_layers_Click(3, 3);
    // The editor lies over the clicked cell, 2 pixels in and 3 down, as wide as its column.
    const QRect cell = form->Grid_layers->visualItemRect(form->Grid_layers->item(2, 3));
    EXPECT_EQ(form->Text_edit->geometry().topLeft(), cell.topLeft() + QPoint(2, 3));
    EXPECT_EQ(form->Text_edit->width(), cell.width());
    type("5");
    EXPECT_EQ(node.layer_thickness[3], 5.0f);
    EXPECT_EQ(form->Grid_layers->item(2, 3)->text(), "5") << "the layer's own cell shows the thickness";
    EXPECT_EQ(form->Grid_layers->item(3, 3)->text(), "");
    type("0");
    EXPECT_EQ(node.layer_thickness[3], 0.0f);
    type("-2");
    EXPECT_EQ(node.layer_thickness[3], 0.0f);
    // The edge softness opens the editor as well.
    form->Grid_layers_Click(3, 4);
    ASSERT_FALSE(form->Text_edit->isHidden());
    type("1.5");
    EXPECT_EQ(node.layer_edge_softness[3], 1.5f);
    EXPECT_EQ(form->Grid_layers->item(2, 4)->text(), "1.5");
    EXPECT_EQ(node.layer_thickness[3], 0.0f);
    ASSERT_EQ(node.layer_rock_index[1], 0);
    form->Grid_layers_Click(1, 5);
    EXPECT_EQ(form->Combo_rock_name->currentIndex(), 0);
    form->Grid_layers_Click(2, 3);
    form->Text_edit->setText("");
    QTest::keyClicks(form->Text_edit, "25");
    EXPECT_EQ(node.layer_thickness[2], 25.0f);
    form->Grid_layers_Click(2, 2);
    EXPECT_EQ(node.layer_active[2], 0);
    EXPECT_EQ(form->Grid_layers->item(1, 2)->text(), "No") << "the clicked layer's own row";
    EXPECT_EQ(form->Grid_layers->item(2, 2)->text(), "Yes");
    form->Grid_layers_Click(2, 5);
    ASSERT_FALSE(form->Combo_rock_name->isHidden());
    form->Combo_rock_name->setCurrentIndex(1);
    form->Combo_rock_name_Click();
    EXPECT_EQ(node.layer_rock_name[2], "Granite");
    EXPECT_EQ(node.layer_rock_index[2], 1);
    // A list with nothing chosen leaves the rock as it was.
    form->Combo_rock_name->setCurrentIndex(-1);
    form->Combo_rock_name_Click();
    EXPECT_EQ(node.layer_rock_name[2], "Granite");
    EXPECT_EQ(node.layer_rock_index[2], 1);
    node.layer_note[2] = "note of L2";

    ui->plan_input(std::string("New"));
    form->Grid_layers_Click(2, 0);
    form->Command_insert_layer_Click();
    ASSERT_EQ(node.layer_count, 4);
    EXPECT_EQ(node.layer_name[1], "L1");
    EXPECT_EQ(node.layer_name[2], "New");
    EXPECT_EQ(node.layer_name[3], "L2");
    EXPECT_EQ(node.layer_note[3], "note of L2") << "notes move with their layers";
    EXPECT_EQ(node.layer_thickness[3], 25.0f);
    EXPECT_EQ(form->Grid_layers->item(3, 1)->text(), "L3");

    ui->plan_message_answer(platform::vbYes);
    form->Grid_layers_Click(2, 0);
    form->Command_delete_layer_Click();
    ASSERT_EQ(node.layer_count, 3);
    EXPECT_EQ(node.layer_name[2], "L2");
    EXPECT_EQ(node.layer_name[4], "") << "the position after the last layer is emptied";
    EXPECT_EQ(node.layer_active[4], 0);
    EXPECT_EQ(form->Grid_layers->item(3, 1)->text(), "") << "the grid row after the last layer is empty";
}

TEST_F(NodeWindow, AFullTableRefusesAnInsert) {
    ModellingNode& node = current_node();
    node.layer_count = kMaxLayers;
    for (int l = 1; l <= kMaxLayers; ++l) node.layer_name[static_cast<std::size_t>(l)] = "L" + std::to_string(l);
    auto form = open();
    EXPECT_EQ(form->Grid_layers->item(kMaxLayers - 1, 1)->text(), "L32") << "the last row shows the last layer";
    ui->plan_input(std::string("One more"));
    form->Grid_layers_Click(5, 0);
    form->Command_insert_layer_Click();
    EXPECT_EQ(node.layer_count, kMaxLayers);
    EXPECT_EQ(node.layer_name[32], "L32");
    ASSERT_EQ(ui->messages().size(), 1u);

    ui->plan_message_answer(platform::vbYes);
    form->Grid_layers_Click(32, 0);
    form->Command_delete_layer_Click();
    EXPECT_EQ(node.layer_count, kMaxLayers - 1);
    EXPECT_EQ(node.layer_name[32], "");
}

TEST_F(NodeWindow, LineListsAndTheirChecks) {
    ModellingNode& node = current_node();
    auto form = open();
    form->Command_add_item_Click(0);
    EXPECT_EQ(ui->messages().back(), "You have not selected a parent node");
    select_node(*form, "Item_0");
    ui->plan_input(std::string(" North "));
    form->Command_add_item_Click(0);
    ASSERT_EQ(node.survey_list_count, 1);
    EXPECT_EQ(node.survey_lists[1].name, "North");
    EXPECT_EQ(node.survey_lists[1].ticked, -1) << "a new list is ticked (Basic True)";
    EXPECT_TRUE(form->TreeView_display_list->NodeChecked(form->TreeView_display_list->GetKeyNode("Item_1")));
    EXPECT_EQ(node.survey_lists[1].folder, "Survey lines");
    EXPECT_EQ(node.survey_lists[1].parent_name, "Survey lines");
    ui->plan_input(std::string("NORTH"));
    form->Command_add_item_Click(0);
    EXPECT_EQ(ui->messages().back(), "There is already an item with that name");
    EXPECT_EQ(node.survey_list_count, 1);
    select_node(*form, "Item_1");
    ui->plan_input(std::string("North"));
    form->Command_add_item_Click(0);
    ASSERT_EQ(node.survey_list_count, 2) << "the same name under another list is accepted";
    EXPECT_EQ(node.survey_lists[2].folder, "Survey lines\\North");
    form->Command_add_item_Click(3);
    EXPECT_EQ(ui->messages().back(), "EM lines has not been implemented yet");

    // A click shows the list's type and data type ("Offset " before the offset
    // dipole arrays); the root shows "Survey Lines" and empties the rest.
    struct Shown {
        std::int32_t kind, data_type, offset;
        const char* type;
        const char* data;
    };
    const Shown shown[] = {
        {1, 101, 0, "Point Data Line", "Mag data"},
        {1, 102, 0, "Point Data Line", "Grav data"},
        {1, 103, 0, "Point Data Line", "Mag + Grav data"},
        {2, 201, 0, "IP Data Line", "Dipole-dipole data"},
        {2, 201, 1, "IP Data Line", "Offset Dipole-dipole data"},
        {2, 202, 1, "IP Data Line", "Offset Pole-dipole data (Tx<Rx)"},
        {2, 203, 0, "IP Data Line", "Dipole-pole data (Tx>Rx)"},
        {2, 204, 1, "IP Data Line", "Offset Pole-pole data"},
        {2, 205, 1, "IP Data Line", "Gradient array data"},
        {2, 206, 0, "IP Data Line", "RIP data"},
        {3, 301, 0, "EM Data Line", ""},
        {0, 0, 0, "Line List", ""},
    };
    for (const Shown& c : shown) {
        SCOPED_TRACE(c.data_type);
        SurveyLineList& list = node.survey_lists[2];
        list.item_kind = c.kind, list.data_type = c.data_type, list.offset_array = c.offset;
        list.num_rows = 4, list.num_stations = 21;
        select_node(*form, "Item_2");
        EXPECT_EQ(form->Text_line_name->text(), "North");
        EXPECT_EQ(form->Text_line_type->text().toStdString(), c.type);
        EXPECT_EQ(form->Text_line_data_type->text().toStdString(), c.data);
        EXPECT_EQ(form->Text_lines_num->text(), "4");
        EXPECT_EQ(form->Text_lines_points->text(), "21");
        EXPECT_EQ(!form->Command_calculate_dtm_and_data->isHidden(), c.kind != 0);
    }
    node.survey_lists[2].item_kind = 0;
    select_node(*form, "Item_0");
    EXPECT_EQ(form->Text_line_name->text(), "Survey Lines");
    EXPECT_EQ(form->Text_line_data_type->text(), "");
    EXPECT_EQ(form->Text_lines_num->text(), "");
    EXPECT_EQ(form->Text_lines_points->text(), "");
    EXPECT_TRUE(form->Command_calculate_dtm_and_data->isHidden());

    // A check on the root sets the lines' flag; on a list, that list's.
    VBTreeView& survey = *form->TreeView_display_list;
    const std::int16_t other = node.survey_lists[2].ticked;
    for (const bool on : {false, true}) {
        survey.setNodeChecked(survey.GetKeyNode("Item_0"), on);
        form->TreeView_display_list_NodeCheck(survey.GetKeyNode("Item_0"));
        EXPECT_EQ(node.survey_lines_checked, on ? -1 : 0);
        survey.setNodeChecked(survey.GetKeyNode("Item_1"), on);
        form->TreeView_display_list_NodeCheck(survey.GetKeyNode("Item_1"));
        EXPECT_EQ(node.survey_lists[1].ticked, on ? -1 : 0);
        EXPECT_EQ(node.survey_lists[2].ticked, other) << "the other list keeps its own";
    }

    // The tree is rebuilt from the table with the items' check states.
    node.survey_lists[2].ticked = 0;
    form->load_survey_lines();
    const std::int32_t second = form->TreeView_display_list->GetKeyNode("Item_2");
    ASSERT_GT(second, 0);
    EXPECT_FALSE(form->TreeView_display_list->NodeChecked(second));
    EXPECT_EQ(form->TreeView_display_list->NodeParent(second), form->TreeView_display_list->GetKeyNode("Item_1"));
}

// Point-data lines on a node without its mag and gravity grids ask, for each grid
// the data type needs, whether to go on: Yes goes on, No adds nothing.
TEST_F(NodeWindow, PointDataLinesAskAboutEachMissingGridTheyNeed) {
    const std::string mag = "The mag grid is not defined. Do you wish to proceed?";
    const std::string grav = "The gravity grid is not defined. Do you wish to proceed?";
    struct Case {
        float position;  // "Mag only", "Grav only", "Mag and grav"
        std::vector<std::string> asked;
        bool yes;
    };
    const Case cases[] = {{0, {mag}, true}, {1, {grav}, true}, {2, {mag, grav}, true}, {2, {mag}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        auto form = fresh_window_with_topography();
        ModellingNode& node = current_node();
        ui->calls.clear();
        for (std::size_t q = 0; q < c.asked.size(); ++q) ui->plan_message_answer(c.yes ? platform::vbYes : platform::vbNo);
        std::vector<std::vector<float>> answers = {{c.position}};
        if (c.yes) answers.push_back({5000, 2000, 90, 10000, 25, 100, 100, 1});
        answer_edit_data(answers);
        form->Command_add_item_Click(1);
        QApplication::processEvents();
        std::vector<std::string> expected = c.asked;
        if (c.yes) expected.push_back("The lines have been added");
        EXPECT_EQ(ui->messages(), expected);
        EXPECT_EQ(node.survey_list_count, c.yes ? 1 : 0);
    }
}

TEST_F(NodeWindow, PointDataLinesAreLaidOutAndSampled) {
    ModellingNode& node = current_node();
    node.grid_file = {"topo.grd", "mag.grd", ""};
    node.sensor_height = {2.0f, 30.0f, 0.0f};
    node.regional_field = {0.0f, 50000.0f, 0.0f};
    auto form = open();
    select_node(*form, "Item_0");
    answer_edit_data({{0}, {5000, 2000, 90, 10000, 25, 100, 100, 3}});  // "Mag only", three lines
    form->Command_add_item_Click(1);
    ASSERT_EQ(node.survey_list_count, 3) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_EQ(ui->messages().back(), "The lines have been added");
    const SurveyLineList& line = node.survey_lists[2];
    EXPECT_EQ(line.name, "Line 10100");
    for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(node.survey_lists[static_cast<std::size_t>(i)].ticked, -1) << i;
    EXPECT_EQ(line.num_stations, 5);
    EXPECT_NEAR(line.start_x, 5000.0, 1e-3);
    EXPECT_NEAR(line.start_y, 2100.0, 1e-3);
    EXPECT_NEAR(line.station_x(1, 5), 5100.0, 1e-3);
    EXPECT_EQ(line.station_topo(1, 1), 102.0);
    EXPECT_EQ(line.station_z(1, 1), 132.0);
    EXPECT_EQ(line.data_values(1, 1, 1), 100.0);
    EXPECT_EQ(node.survey_lists[1].station_topo(1, 5), 102.0);
    // The line dialog's fields: label, tip and least value.
    const EditDataRequest& request = edit_data_request();
    ASSERT_EQ(request.count, 8);
    const float none = EditDataRequest::kNoLimit;
    const std::tuple<const char*, const char*, float> fields[] = {
        {"Start Easting", "", none},
        {"Start Northing", "", none},
        {"Line Azimuth", "Clockwise from North", none},
        {"Start Line Number", "", 0},
        {"Station spacing", "Distance between readings", 0},
        {"Line Length", "", 0},
        {"Line spacing", "Distance between lines", 0},
        {"Number of lines", "", 1},
    };
    for (std::size_t f = 1; f <= 8; ++f) {
        const auto& [label, info, minimum] = fields[f - 1];
        EXPECT_EQ(request.label[f], label) << f;
        EXPECT_EQ(request.info[f], info) << f;
        EXPECT_EQ(request.minimum[f], minimum) << f;
        EXPECT_EQ(request.maximum[f], none) << f;
    }
}

// Dipole-dipole lines take the maximum n-level of the ninth field.
TEST_F(NodeWindow, DipoleLinesTakeTheirMaximumNLevel) {
    ModellingNode& node = current_node();
    node.grid_file = {"topo.grd", "", ""};
    auto form = open();
    select_node(*form, "Item_0");
    answer_edit_data({{0, 0}, {5000, 2000, 90, 10000, 25, 100, 100, 1, 3}});
    form->Command_add_item_Click(2);
    ASSERT_EQ(node.survey_list_count, 1) << (ui->messages().empty() ? "" : ui->messages().back());
    EXPECT_EQ(node.survey_lists[1].max_n_level, 3);
    EXPECT_EQ(edit_data_request().label[9], "Maximum n-level");
    EXPECT_EQ(edit_data_request().minimum[9], 1.0f);
}

// A 41 x 41 grid from (4900, 1900) at 10 m written by the numeric library:
// z = base + tilt x (x - 4900).
std::string write_plane_grid(const testsupport::TempDir& dir, const std::string& name, float base, float tilt) {
    const std::string path = dir.file(name);
    std::int32_t source = 0, nx = 41, ny = 41, kx = -2, transform = 0, ierr = 0;
    std::vector<float> values(41 * 41);
    for (int j = 0; j < 41; ++j)
        for (int i = 0; i < 41; ++i) values[static_cast<std::size_t>(j * 41 + i)] = base + tilt * 10.0f * i;
    double x0 = 4900.0, y0 = 1900.0, d = 10.0;
    float dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUT(path.c_str(), static_cast<std::int32_t>(path.size()), &source, &nx, &ny, values.data(), &kx, &x0, &y0, &d,
           &d, &dummy, &transform, &zmin, &zmax, &ierr);
    EXPECT_EQ(ierr, 0);
    return path;
}

// Opening the window reads each named grid's header into the node (a grid of
// 5 columns 10 apart and 3 rows 20 apart) and clears the mesh's cell counts.
TEST_F(NodeWindow, OpeningTheWindowReadsTheGridHeaders) {
    testsupport::TempDir dir;
    const std::string path = dir.file("gravity.grd");
    std::int32_t source = 0, nx = 5, ny = 3, kx = -2, transform = 0, ierr = 0;
    std::vector<float> values(15);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = 2.0f + static_cast<float>(k);
    double x0 = 100.0, y0 = 200.0, dx = 10.0, dy = 20.0;
    float dummy = -1e32f, zmin = 0, zmax = 0;
    GEOOUT(path.c_str(), static_cast<std::int32_t>(path.size()), &source, &nx, &ny, values.data(), &kx, &x0, &y0, &dx,
           &dy, &dummy, &transform, &zmin, &zmax, &ierr);
    ASSERT_EQ(ierr, 0);
    ModellingNode& node = current_node();
    node.grid_file = {"", "", path};
    Module_inversion_modelling::state().MeshDefinition.num_cells = {4, 5, 6};
    auto form = open();
    EXPECT_EQ(node.grid_nx[2], 5);
    EXPECT_EQ(node.grid_ny[2], 3);
    EXPECT_EQ(node.grid_xmin[2], 100.0);
    EXPECT_EQ(node.grid_xmax[2], 140.0);
    EXPECT_EQ(node.grid_ymin[2], 200.0);
    EXPECT_EQ(node.grid_ymax[2], 240.0);
    EXPECT_EQ(node.grid_dx[2], 10.0);
    EXPECT_EQ(node.grid_dy[2], 20.0);
    EXPECT_EQ(node.grid_zmin[2], 2.0f);
    EXPECT_EQ(node.grid_zmax[2], 16.0f);
    EXPECT_EQ(Module_inversion_modelling::state().MeshDefinition.num_cells[0], 0);
    EXPECT_EQ(Module_inversion_modelling::state().MeshDefinition.num_cells[1], 0);
    EXPECT_EQ(Module_inversion_modelling::state().MeshDefinition.num_cells[2], 0);
}

TEST_F(NodeWindow, TheWindowsGridViewerShowsAndSamplesTheNodesGrids) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp("TMPDIR", dir.path().string());
    ModellingNode& node = current_node();
    // (A level grid would not do: the viewer refuses a grid without a range of values.)
    node.grid_file = {write_plane_grid(dir, "topo.grd", 100.0f, 0.1f), write_plane_grid(dir, "mag.grd", 50000.0f, 0.5f),
                      ""};
    node.sensor_height = {2.0f, 30.0f, 0.0f};
    node.regional_field = {0.0f, 50000.0f, 0.0f};
    auto form = std::make_unique<Form_modelling_node>();  // the window's own sampler: its viewer
    form->show();

    // "View Grid File" shows the magnetic grid in the viewer over the whole
    // window; "Done" hides it again.
    ASSERT_NE(form->Frame_image_display, nullptr);
    EXPECT_FALSE(form->Frame_image_display->isVisible());
    form->Command_view_grid_file[1]->click();
    EXPECT_TRUE(form->Frame_image_display->isVisible());
    EXPECT_EQ(form->Frame_image_display->geometry(), form->rect());
    EXPECT_EQ(form->GridView_model_grid->gridfile(), node.grid_file[1]);
    EXPECT_TRUE(form->GridView_model_grid->grid_state().image_shown);
    form->Command_done_image->click();
    EXPECT_FALSE(form->Frame_image_display->isVisible());

    // The stations of new lines are sampled through the viewer.
    select_node(*form, "Item_0");
    answer_edit_data({{0}, {5000, 2000, 90, 10000, 25, 100, 100, 3}});  // "Mag only", three lines
    form->Command_add_item_Click(1);
    ASSERT_EQ(node.survey_list_count, 3) << (ui->messages().empty() ? "" : ui->messages().back());
    const SurveyLineList& line = node.survey_lists[2];
    for (int k = 1; k <= line.num_stations; ++k) {
        EXPECT_NEAR(line.station_topo(1, k), 102.0 + 0.1 * (line.station_x(1, k) - 4900.0), 1e-3) << "station " << k;
        EXPECT_NEAR(line.data_values(1, k, 1), 0.5 * (line.station_x(1, k) - 4900.0), 1e-2) << "station " << k;
    }

    // A grid file that has gone says so and shows nothing.
    node.grid_file[2] = dir.file("gone.grd");
    form->Command_view_grid_file[2]->click();
    EXPECT_EQ(ui->messages().back(), "The specified grid file does not exist");
    EXPECT_FALSE(form->Frame_image_display->isVisible());
}

TEST_F(NodeWindow, GradientBlocksCarryTheirElectrodes) {
    ModellingNode& node = current_node();
    node.grid_file = {"topo.grd", "", ""};
    auto form = open();
    select_node(*form, "Item_0");
    // "Gradient array", two blocks of four Rx lines.
    // The block dialog proposes its defaults: spacing 0, one Rx line, no Tx offsets.
    // The block dialog proposes its defaults and least values: spacing 0 (least 0),
    // one Rx line (least 1), Tx offsets and dipole length 0 without a least value.
    std::vector<std::tuple<std::string, float, float>> proposed;
    answer_edit_data({{4, 0}, {5000, 2000, 0, 10000, 25, 1000, 500, 2}, {50, 4, 100, 0, 200}}, [&proposed] {
        for (int f = 1; f <= 5; ++f)
            proposed.emplace_back(edit_data_request().label[f], edit_data_request().value[f],
                                  edit_data_request().minimum[f]);
    });
    form->Command_add_item_Click(2);
    const float none = EditDataRequest::kNoLimit;
    EXPECT_EQ(proposed, (std::vector<std::tuple<std::string, float, float>>{{"Rx Line spacing", 0.0f, 0.0f},
                                                                             {"Number of Rx lines", 1.0f, 1.0f},
                                                                             {"Tx line offset", 0.0f, none},
                                                                             {"Tx station offset", 0.0f, none},
                                                                             {"Tx dipole length", 0.0f, none}}));
    ASSERT_EQ(node.survey_list_count, 2);
    const SurveyLineList& block = node.survey_lists[1];
    EXPECT_EQ(block.name, "Block 10000");
    EXPECT_EQ(node.survey_lists[2].name, "Block 10500");
    EXPECT_EQ(block.num_rows, 4);
    EXPECT_EQ(block.num_values, 2);
    EXPECT_EQ(block.tx_electrodes, node.survey_lists[2].tx_electrodes);
    EXPECT_EQ(block.tx_electrodes[2], 100.0) << "the bare topography at electrode A";
    EXPECT_EQ(block.station_z(1, 1), block.station_topo(1, 1)) << "IP lines: sensor on the ground";
}

// The offset-array box makes offset arrays of the four dipole arrays only, the
// last of them (pole-pole) included; a gradient block with the box ticked stays a block.
TEST_F(NodeWindow, OffsetArraysAreMadeOfTheDipoleArraysOnly) {
    struct Case {
        float position;  // in the data-type list: 0 dipole-dipole .. 3 pole-pole, 4 gradient
        float offset;    // the offset-array box
        std::vector<float> third;
        std::int32_t data_type, offset_array, rows;
        const char* name;
    };
    const Case cases[] = {
        {0, 1, {50, 2}, 201, 1, 5, "Tx Line 10000"},
        {3, 1, {50, 1}, 204, 1, 3, "Tx Line 10000"},
        {3, 0, {}, 204, 0, 1, "Line 10000"},
        {4, 1, {50, 4, 100, 0, 200}, 205, 0, 4, "Block 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data_type);
        auto form = fresh_window_with_topography();
        ModellingNode& node = current_node();
        std::vector<std::vector<float>> answers = {{c.position, c.offset}, {5000, 2000, 90, 10000, 25, 100, 100, 1}};
        if (c.data_type != 205) answers[1].push_back(3);  // the maximum n-level
        if (!c.third.empty()) answers.push_back(c.third);
        std::vector<std::tuple<std::string, float>> third;
        answer_edit_data(answers, [&third, &c] {
            if (c.third.empty()) return;
            for (int f = 1; f <= 2; ++f) third.emplace_back(edit_data_request().label[f], edit_data_request().minimum[f]);
        });
        form->Command_add_item_Click(2);
        // A dialog answer left over (one dialog too few was shown) fails here, not in the next case.
        QApplication::processEvents();
        ASSERT_EQ(node.survey_list_count, 1) << (ui->messages().empty() ? "" : ui->messages().back());
        const SurveyLineList& line = node.survey_lists[1];
        EXPECT_EQ(line.data_type, c.data_type);
        EXPECT_EQ(line.offset_array, c.offset_array);
        EXPECT_EQ(line.num_rows, c.rows);
        EXPECT_EQ(line.name, c.name);
        if (c.offset_array == 1)
            EXPECT_EQ(third, (std::vector<std::tuple<std::string, float>>{{"Offset distance", 0.0f},
                                                                           {"Number of offset lines", 1.0f}}));
    }
}

// The mesh file is offered as "*.msh" while none is named; a chosen file is named
// in the node, shown without its folder and read as the working mesh; a cancelled
// dialog changes nothing. "Done" leaves the dialog result done.
TEST_F(NodeWindow, ChoosingTheMeshFileReadsItAndDoneClosesAsDone) {
    testsupport::TempDir dir;
    const std::string path = dir.write("small.msh", "3 2 1\n100 200 50\n3*10\n2*20\n5\n");
    ModellingNode& node = current_node();
    auto form = open();
    platform::FileDialogResult cancelled;
    ui->plan_open_file(cancelled);
    form->Command_select_mesh_file->click();
    ASSERT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile).size(), 1u);
    const platform::ScriptedUiServices::Call asked = ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile).back();
    EXPECT_EQ(asked.title, "Select the mesh defintion file");
    EXPECT_EQ(asked.file.initial_name, "*.msh");
    EXPECT_EQ(node.mesh_file, "");
    EXPECT_EQ(state().modelling_mesh.nx, 0);

    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.path = path;
    ui->plan_open_file(chosen);
    QTest::mouseDClick(form->Text_UBC_mesh_file, Qt::LeftButton);
    EXPECT_EQ(node.mesh_file, path);
    EXPECT_EQ(form->Text_UBC_mesh_file->text(), "small.msh");
    EXPECT_EQ(state().modelling_mesh.nx, 3);
    EXPECT_EQ(state().modelling_mesh.ny, 2);
    EXPECT_EQ(state().modelling_mesh.nz, 1);
    EXPECT_EQ(state().modelling_mesh.z0, 50.0);
    ui->plan_open_file(cancelled);
    form->Command_select_mesh_file->click();
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::OpenFile).back().file.initial_name, "small.msh")
        << "a named mesh file is offered in place of the pattern";
    EXPECT_EQ(node.mesh_file, path);

    program::state().dialog_result = program::kDialogCancelled;
    form->Command_done->click();
    EXPECT_EQ(program::state().dialog_result, program::kDialogDone);
    EXPECT_FALSE(form->isVisible());
}

// A layer whose rock type has left the table keeps its name and shows no selection.
TEST_F(NodeWindow, RockTypesLeavingTheTableLeaveTheirLayersUnmatched) {
    ModellingNode& node = current_node();
    node.layer_count = 3;
    node.layer_name[1] = "Top";
    node.layer_rock_name[1] = "None";
    node.layer_name[2] = "Middle";
    node.layer_rock_name[2] = "Schist";
    node.layer_name[3] = "Bottom";
    node.layer_rock_name[3] = "Granite";
    auto form = open();
    EXPECT_EQ(node.layer_rock_index[1], 0);
    EXPECT_EQ(node.layer_rock_index[2], 2);
    EXPECT_EQ(node.layer_rock_index[3], 1);
    EXPECT_EQ(form->Combo_rock_name->count(), 3);
    EXPECT_EQ(form->Combo_rock_name->itemText(0), "None");
    EXPECT_EQ(form->Combo_rock_name->currentIndex(), -1);
    form->Grid_layers_Click(2, 5);
    EXPECT_EQ(form->Combo_rock_name->currentIndex(), 2);
    // Schist is removed: the table now holds Granite alone.
    auto& rocks = Module_UBC_model_defs::state();
    rocks.rock_types.resize(2);
    rocks.rock_type_count = 1;
    form->load_rock_properties();
    EXPECT_EQ(form->Combo_rock_name->count(), 2);
    EXPECT_EQ(node.layer_rock_index[1], 0);
    EXPECT_EQ(node.layer_rock_index[2], -1);
    EXPECT_EQ(node.layer_rock_index[3], 1);
    form->Grid_layers_Click(2, 5);
    EXPECT_FALSE(form->Combo_rock_name->isHidden());
    EXPECT_EQ(form->Combo_rock_name->currentIndex(), -1);
    EXPECT_EQ(form->Grid_layers->item(1, 5)->text(), "Schist");
    form->Grid_layers_Click(3, 5);
    EXPECT_EQ(form->Combo_rock_name->currentIndex(), 1) << "the last layer's rock as well";
}

TEST_F(NodeWindow, SamplingWithoutStationsChangesNothingAndSaysSo) {
    ModellingNode& node = current_node();
    node.survey_list_count = 1;
    node.survey_lists.resize(2);
    node.survey_lists[1].name = "Empty";
    node.survey_lists[1].item_kind = kPointDataLine;
    node.survey_lists[1].data_type = kMagneticData;
    auto form = open();
    select_node(*form, "Item_1");
    EXPECT_FALSE(form->Command_calculate_dtm_and_data->isHidden());
    form->Command_calculate_dtm_and_data_Click();
    EXPECT_EQ(ui->messages().back(), "The line has no stations to update");
    node.survey_lists[1].dimension_tables(1, 3, 1);
    form->Command_calculate_dtm_and_data_Click();
    EXPECT_EQ(ui->messages().back(), "The dtm and data have been updated") << "a node without grids";
}

TEST_F(NodeWindow, MeshDialogDoneCancelAndCloseBox) {
    MeshDefinitionRecord& d = state().MeshDefinition;
    d = MeshDefinitionRecord{};
    d.add_padding_cells = 1;
    {
        Form_create_mesh dialog;
        dialog.show();
        EXPECT_FALSE(dialog.Command_copy_grid_limits_to_mesh_limits[0]->isEnabled()) << "the node has no topography grid";
        dialog.Text_min_val[0]->setText("0");
        dialog.Text_max_val[0]->setText("1049");
        dialog.Text_cell_size[0]->setText("100");
        dialog.Text_min_val[1]->setText("0");
        dialog.Text_max_val[1]->setText("500");
        dialog.Text_cell_size[1]->setText("50");
        dialog.Text_min_val[2]->setText("-300");
        dialog.Text_max_val[2]->setText("0");
        dialog.Text_cell_size[2]->setText("50");
        program::state().dialog_result = 5;
        dialog.Command_done_Click();
        EXPECT_EQ(program::state().dialog_result, program::kDialogDone);
        EXPECT_EQ(d.max_val[0], 1000.0) << "Done fits the limits to whole cells";
        EXPECT_EQ(dialog.Text_max_val[0]->text(), "1000");
        EXPECT_EQ(state().modelling_mesh.nx, 18);
        EXPECT_EQ(dialog.Text_min_val[3]->text(), "-300.0");
    }
    {
        Form_create_mesh dialog;
        dialog.show();
        dialog.Text_max_val[0]->setText("100");  // one cell: refused by the build
        program::state().dialog_result = 5;
        dialog.Command_done_Click();
        ASSERT_GE(ui->messages().size(), 2u);
        EXPECT_EQ(ui->messages()[ui->messages().size() - 2], "The x mesh limits are not valid");
        EXPECT_EQ(ui->messages().back(), "The specified mesh is not valid");
        EXPECT_TRUE(dialog.isVisible());
        program::state().dialog_result = program::kDialogDone;
        dialog.close();
        EXPECT_EQ(program::state().dialog_result, program::kDialogCancelled) << "the close box is Cancel";
    }
}

// "Create Mesh File" asks for the file only when the mesh dialog ends with Done;
// the mesh is written there and becomes the node's mesh file.
TEST_F(NodeWindow, CreateMeshFileWritesTheMeshOnlyAfterDone) {
    testsupport::TempDir dir;
    ModellingNode& node = current_node();
    auto form = open();
    testsupport::when_modal_opens<Form_create_mesh>([](Form_create_mesh& dialog) { dialog.close(); },
                                                    "the mesh dialog");
    form->Command_create_mesh_file_Click();
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).empty());
    EXPECT_EQ(node.mesh_file, "");

    const std::string path = dir.file("made.msh");
    testsupport::when_modal_opens<Form_create_mesh>(
        [](Form_create_mesh& dialog) {
            const char* values[3][3] = {{"0", "1000", "100"}, {"0", "500", "50"}, {"-300", "0", "50"}};
            for (int a = 0; a < 3; ++a) {
                dialog.Text_min_val[static_cast<std::size_t>(a)]->setText(values[a][0]);
                dialog.Text_max_val[static_cast<std::size_t>(a)]->setText(values[a][1]);
                dialog.Text_cell_size[static_cast<std::size_t>(a)]->setText(values[a][2]);
            }
            dialog.Command_done_Click();
        },
        "the mesh dialog");
    ui->plan_save_file({true, path, 1});
    form->Command_create_mesh_file_Click();
    ASSERT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(node.mesh_file, path);
    EXPECT_EQ(form->Text_UBC_mesh_file->text(), "made.msh");
    Module_UBC_model_defs::UBCMeshDefinition written;
    std::int32_t status = -1;
    Module_UBC_model_defs::read_ubc_mesh(path, written, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(written.nx, state().modelling_mesh.nx);
    EXPECT_EQ(written.nz, state().modelling_mesh.nz);
    EXPECT_GT(written.nx, 0);
}

TEST_F(NodeWindow, MeshDialogShowsReadsAndFitsTheDefinition) {
    MeshDefinitionRecord& d = state().MeshDefinition;
    d = MeshDefinitionRecord{};
    d.min_val = {0, 0, -300, -300};
    d.max_val = {1000, 500, 0, 0};
    d.cell_size = {100, 50, 50, 2.5};
    d.num_cells = {10, 10, 6, 3};
    d.add_padding_cells = 0;
    ModellingNode& node = current_node();
    node.grid_file[0] = "topo.grd";
    node.grid_xmin[0] = 1000;
    node.grid_xmax[0] = 2000;
    node.grid_dx[0] = 25;
    node.grid_ymin[0] = 0;
    node.grid_ymax[0] = 500;
    node.grid_dy[0] = 50;

    Form_create_mesh dialog;
    dialog.show();
    // Shown, then read back silently: the non-uniform count box starts empty, so
    // the reopened dialog has no non-uniform bottom, but keeps its multiplier.
    EXPECT_FALSE(dialog.Check_add_padding_cells->isChecked());
    EXPECT_EQ(dialog.Text_max_val[0]->text(), "1000");
    EXPECT_EQ(dialog.Text_cell_size[1]->text(), "50");
    EXPECT_EQ(dialog.Text_num_cells[2]->text(), "6");
    EXPECT_EQ(dialog.Text_num_cells[3]->text(), "0");
    EXPECT_EQ(dialog.Text_cell_size[3]->text(), "2.5");
    EXPECT_EQ(d.num_cells[3], 0);
    EXPECT_EQ(dialog.Text_num_cells[4]->text(), "6");
    EXPECT_EQ(dialog.Text_min_val[3]->text(), "-300.0");
    EXPECT_EQ(dialog.Text_num_cells[5]->text(), "600");
    EXPECT_TRUE(dialog.Command_copy_grid_limits_to_mesh_limits[0]->isEnabled());
    EXPECT_FALSE(dialog.Command_copy_grid_limits_to_mesh_limits[1]->isEnabled());

    // Typing: a field that does not make a valid axis is not read (and says
    // nothing); a valid one is read at once; a change under 0.1 waits.
    dialog.Text_max_val[0]->setText("abc");
    EXPECT_EQ(d.num_cells[0], 10);
    dialog.Text_max_val[0]->setText("1200");
    EXPECT_EQ(d.num_cells[0], 12);
    EXPECT_EQ(dialog.Text_num_cells[0]->text(), "12");
    EXPECT_EQ(dialog.Text_num_cells[5]->text(), "720");
    dialog.Text_max_val[0]->setText("1250.05");
    EXPECT_EQ(d.max_val[0], 1250.05);
    dialog.Text_max_val[0]->setText("1250.1");
    EXPECT_EQ(d.max_val[0], 1250.05) << "a change under 0.1 waits for the next read";
    dialog.Text_cell_size[3]->setText("1");
    EXPECT_EQ(d.cell_size[3], 1.0);
    dialog.Text_cell_size[2]->setText("25");
    EXPECT_EQ(d.num_cells[2], 12) << "the core's cell height is read with a multiplier of 1";
    dialog.Text_num_cells[3]->setText("2");
    EXPECT_EQ(d.num_cells[3], 2);
    EXPECT_EQ(dialog.Text_min_val[3]->text(), "-350.0");
    EXPECT_EQ(dialog.Text_num_cells[4]->text(), "14");
    dialog.Text_min_val[2]->setText("-290");
    EXPECT_EQ(d.num_cells[2], 12) << "290 / 25 rounds to 12";
    EXPECT_TRUE(ui->messages().empty()) << "typing shows no message";

    // Done fits the limits to whole cells: x from the minimum, z from the top.
    program::state().dialog_result = 5;
    dialog.Command_done_Click();
    EXPECT_EQ(program::state().dialog_result, program::kDialogDone);
    EXPECT_EQ(d.max_val[0], 1300.0);
    EXPECT_EQ(dialog.Text_max_val[0]->text(), "1300");
    EXPECT_EQ(d.min_val[2], -300.0);
    EXPECT_EQ(dialog.Text_min_val[2]->text(), "-300");
    EXPECT_EQ(d.min_val[3], -350.0);
    EXPECT_EQ(dialog.Text_min_val[3]->text(), "-350.0");
    EXPECT_EQ(state().modelling_mesh.nx, 13);
    EXPECT_EQ(state().modelling_mesh.nz, 14);

    // The topography grid's limits: x 1000 to 2000 at 25, 40 cells, the z cell
    // height 25, z limits untouched.
    d.min_val[2] = -290;
    Form_create_mesh again;
    again.show();
    again.Command_copy_grid_limits_to_mesh_limits[0]->click();
    EXPECT_EQ(again.Text_min_val[0]->text(), "1000");
    EXPECT_EQ(again.Text_max_val[0]->text(), "2000");
    EXPECT_EQ(again.Text_cell_size[0]->text(), "25");
    EXPECT_EQ(again.Text_num_cells[0]->text(), "40");
    EXPECT_EQ(again.Text_cell_size[2]->text(), "25");
    EXPECT_EQ(again.Text_cell_size[3]->text(), "1") << "the multiplier shown again";
    EXPECT_EQ(d.min_val[2], -290.0);
    again.Check_add_padding_cells->click();
    EXPECT_EQ(d.add_padding_cells, 1);
    // Done's silent read takes a multiplier of 0 unchecked; z is fitted all the same.
    again.Text_cell_size[3]->setText("0");
    again.Command_done_Click();
    EXPECT_EQ(d.min_val[2], -300.0);
    EXPECT_EQ(again.Text_min_val[2]->text(), "-300");
}

} // namespace
