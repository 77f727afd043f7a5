// Carving the bodies of a modelling node into the cell model: interpretation
// boxes read from a CSV file, their "Rock Type" properties resolved against the
// rock-type table, the cells whose centres lie inside, and the overlap rules
// (later body wins, earlier keeps, ask once per pair, report and stop).
#include "app/modelling/BodyCarving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/interpretation/Module_interpretation_csv.h"
#include "app/interpretation/tests/InterpretationTestSupport.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "app/modelling/Module_inversion_modelling_model.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "platform/ComponentRegistry.h"
#include "testsupport/TempDir.h"

namespace {

namespace M = Module_inversion_modelling;
namespace fs = std::filesystem;

// A cube of side 40 centred on (east, north, top) with up to four named properties.
std::string cube_row(const std::string& path, double east, const std::string& properties) {
    // `properties` must hold eight fields, that is seven commas, for four name and value pairs;
    // with more or fewer, the columns after it would shift. With `east` 1000 the cube covers x
    // 980..1020, y 1980..2020 and z 280..320.
    return path + ",3,A box,1,geo,B1,65280,2,0," + std::to_string(east) + ",2000.00,300.00,40.00,40.00,40.00,0.00,0.00,0.00" +
           ",0.010,2.670,,,," + properties + ",12,6,0.500,0.250,1000.00";
}

// Each test starts from the same small mesh, a two-entry rock table and a node without bodies. The
// state lives in process-wide singletons, so both SetUp and TearDown reset it. A test calls
// `bodies` first, then carves, then reads the cells back through `rock`, `body` and `count_rock`.
class BodyCarvingTest : public interptest::InterpretationTest {
protected:
    void SetUp() override {
        interptest::InterpretationTest::SetUp();
        platform::ComponentRegistry::instance().release_all();
        // The old state is dropped before the node table is built; the other way round, the reset
        // would undo the table that `bodies` relies on through `node_at(1)`.
        M::reset_state();
        M::init_modelling_node_table();
        auto& rocks = Module_UBC_model_defs::state();
        // Names start at index 1, so a rock's index is the value expected in its cells: 1 for
        // Granite, 2 for Basalt. Entry 0 stays unnamed.
        rocks.rock_types.assign(17, {});
        rocks.rock_types[1].name = "Granite";
        rocks.rock_types[2].name = "Basalt";
        rocks.rock_type_count = 2;
        // 10 x 8 x 8 cells of 10 m: x 960..1060, y 1960..2040, z 340 down to 260.
        Module_UBC_model_defs::UBCMeshDefinition& mesh = M::state().modelling_mesh;
        mesh.nx = 10;
        mesh.ny = 8;
        mesh.nz = 8;
        // The centre arrays are 1-based, like the cell indices in the tests.
        mesh.centres_x.redim({{1, 10}});
        mesh.centres_y.redim({{1, 8}});
        mesh.centres_z.redim({{1, 8}});
        // Centres lie half a cell inside the mesh: i 1 gives 965 and i 10 gives 1055.
        for (int i = 1; i <= 10; ++i) mesh.centres_x(i) = 955.0 + 10.0 * i;
        for (int j = 1; j <= 8; ++j) mesh.centres_y(j) = 1955.0 + 10.0 * j;
        // Levels fall as k grows: k 1 is at 335, k 3 at 315, k 6 at 285 and k 8 at 265. A larger k
        // is therefore deeper.
        for (int k = 1; k <= 8; ++k) mesh.centres_z(k) = 345.0 - 10.0 * k;
        fresh_cells();
        // This is the node to which `bodies` adds its items; the two numbers must agree.
        M::state().current_modelling_node = 1;
    }
    // Every cell holding the layers' rock 9 and no body.
    static void fresh_cells() {
        // Rock 9 is a value none of the test bodies carves (they give 0, 1 or 2), so a cell still
        // holding 9 was left alone. Body number 0 likewise means that no body claimed the cell.
        auto& cells = M::state().CellModel;
        cells.model_cells.redim({{1, 10}, {1, 8}, {1, 8}});
        cells.model_cell_extras.redim({{0, 2}, {1, 10}, {1, 8}, {1, 8}});
        for (int k = 1; k <= 8; ++k)
            for (int j = 1; j <= 8; ++j)
                for (int i = 1; i <= 10; ++i) {
                    cells.model_cells(i, j, k) = 9.0f;
                    for (int e = 0; e <= 2; ++e) cells.model_cell_extras(e, i, j, k) = 0.0f;
                }
    }
    void TearDown() override {
        platform::ComponentRegistry::instance().release_all();
        M::reset_state();
        // The rock table belongs to another module's state and is emptied separately.
        Module_UBC_model_defs::state().rock_types.assign(17, {});
        Module_UBC_model_defs::state().rock_type_count = 0;
        interptest::InterpretationTest::TearDown();
    }

    // Reads the rows as features and gathers them as the node's bodies, in order.
    void bodies(std::initializer_list<std::pair<std::string, std::string>> rows) {
        // All rows go into one file, so the bodies of a test are read in a single pass. The
        // failing ASSERT macros below leave this helper only, not the test that called it.
        std::string text = std::string(Module_interpretation::kCsvHeader) + "\r\n";
        for (const auto& [path, row] : rows) text += row + "\r\n";
        ASSERT_EQ(read_text("bodies.csv", text), 0);
        for (const auto& [path, row] : rows) {
            const std::int32_t item = item_at_path(path);
            ASSERT_GT(item, 4) << path;
            // The order of adding sets the body numbers: the first row becomes body 1, the second
            // body 2. The overlap rules and the messages depend on it.
            M::node_at(1).add_body(item);
        }
    }
    float rock(int i, int j, int k) { return M::state().CellModel.model_cells(i, j, k); }
    float body(int i, int j, int k) { return M::state().CellModel.model_cell_extras(M::kBodyNumber, i, j, k); }
    // Cells holding `value` as their rock.
    int count_rock(float value) {
        // Exact comparison of floats is fine here, since the cells hold small whole numbers.
        int n = 0;
        for (int k = 1; k <= 8; ++k)
            for (int j = 1; j <= 8; ++j)
                for (int i = 1; i <= 10; ++i) n += rock(i, j, k) == value;
        return n;
    }
};

// Box A spans x 980..1020 (centres 985..1015, i 3..6), y 1980..2020 (j 3..6),
// z 280..320 (k 3..6): 64 cells. Box B, 20 m east, covers i 5..8: 32 cells shared.
const std::string kGranite = "Rock Type,Granite,,,,,,";
const std::string kBasalt = "Rock Type,Basalt,,,,,,";

// A and B have 64 cells each and share i 5..6, j 3..6, k 3..6, which is 2 x 4 x 4 = 32. B takes
// the shared ones, leaving A with 64 - 32 = 32.
TEST_F(BodyCarvingTest, LaterBodiesWinSharedCellsByDefault) {
    bodies({{"A", cube_row("A", 1000, kGranite)}, {"B", cube_row("B", 1020, kBasalt)}});
    EXPECT_EQ(modelling::carve_bodies_into_model(0, 0), 0);
    EXPECT_EQ(count_rock(1.0f), 32);
    EXPECT_EQ(count_rock(2.0f), 64);
    EXPECT_EQ(rock(5, 4, 4), 2.0f);
    EXPECT_EQ(body(5, 4, 4), 2.0f);
    EXPECT_EQ(rock(3, 3, 3), 1.0f);
    EXPECT_EQ(body(3, 3, 3), 1.0f);
    EXPECT_EQ(rock(1, 1, 1), 9.0f) << "cells outside every body keep the layers' rock";
    EXPECT_EQ(rock(3, 3, 2), 9.0f) << "k 2 (centre 325) lies above the box";
    EXPECT_TRUE(messages().empty() || messages().back() == Module_interpretation::kReadComplete);
}

// The second argument 1 turns the result round: A keeps its 64 cells and B gets only the 32 that A
// does not cover.
TEST_F(BodyCarvingTest, WithPriorityTheEarlierBodyKeepsSharedCells) {
    bodies({{"A", cube_row("A", 1000, kGranite)}, {"B", cube_row("B", 1020, kBasalt)}});
    EXPECT_EQ(modelling::carve_bodies_into_model(0, 1), 0);
    EXPECT_EQ(count_rock(1.0f), 64);
    EXPECT_EQ(count_rock(2.0f), 32);
    EXPECT_EQ(body(5, 4, 4), 1.0f);
}

TEST_F(BodyCarvingTest, AskOncePerPairAndStopOnNo) {
    bodies({{"A", cube_row("A", 1000, kGranite)}, {"B", cube_row("B", 1020, kBasalt)}});
    // Reading the CSV may already have left messages, so the question is counted from here. With
    // 32 shared cells, asking per cell would show up as more than one.
    const std::size_t before = ui->messages().size();
    ui->plan_message_answer(platform::vbYes);
    EXPECT_EQ(modelling::carve_bodies_into_model(1, 0), 0);
    ASSERT_EQ(ui->messages().size(), before + 1) << "one question for the pair";
    EXPECT_EQ(ui->messages().back(), "The bodies 1 and 2 overlap. Continue processing?");
    EXPECT_EQ(count_rock(2.0f), 64);

    // This carving starts from the cells the first one filled, as `fresh_cells` is not called in
    // between. The status 7 is the value of Visual Basic's vbNo.
    ui->plan_message_answer(platform::vbNo);
    EXPECT_EQ(modelling::carve_bodies_into_model(1, 0), 7);
}

// Action 2 states the overlap without a question, so no answer is planned, and the carving ends
// with -1.
TEST_F(BodyCarvingTest, ReportAndStop) {
    bodies({{"A", cube_row("A", 1000, kGranite)}, {"B", cube_row("B", 1020, kBasalt)}});
    EXPECT_EQ(modelling::carve_bodies_into_model(2, 0), -1);
    EXPECT_EQ(ui->messages().back(), "The bodies 1 and 2 overlap");
}

TEST_F(BodyCarvingTest, RockTypeProperties) {
    struct Case {
        std::string properties;
        float rock;  // -1: the body is left out
        const char* what;
    };
    // Schist is missing from the fixture's rock table and serves as the unknown name. Every
    // properties string keeps the seven commas that `cube_row` needs.
    const Case cases[] = {
        {",,,,,,,", -1, "no Rock Type property: left out"},
        {"Rock Type,None,,,,,,", 0, "None carves 0"},
        {"Rock Type,Schist,Rock Type,Basalt,,,,", 2, "an unknown name, then a known one: the second decides"},
        {"Rock Type,Basalt,Rock Type,Schist,,,,", 2, "a known name, then an unknown one: the first stands"},
        {"Rock Type,Basalt,Rock Type,Granite,,,,", 1, "a later known name overrides"},
        {"rock type,Basalt,,,,,,", -1, "the property name is matched exactly"},
    };
    int n = 0;
    for (const Case& c : cases) {
        fresh_cells();
        // Without this the cubes of earlier cases would stay on the node, and the new one would
        // not be body 1 as expected below.
        M::node_at(1).body_count = 0;
        // A path of its own (C1, C2 ...) keeps `item_at_path` from finding the item of an earlier
        // case.
        const std::string path = "C" + std::to_string(++n);
        bodies({{path, cube_row(path, 1000, c.properties)}});
        EXPECT_EQ(modelling::carve_bodies_into_model(0, 0), 0) << c.what;
        // Cell (4, 4, 4) has its centre at (995, 1995, 305), well inside the cube.
        EXPECT_EQ(rock(4, 4, 4), c.rock < 0 ? 9.0f : c.rock) << c.what;
        // Rock and body number are checked separately because None carves rock 0 and still claims
        // the cell for body 1, while a body left out changes neither.
        EXPECT_EQ(body(4, 4, 4), c.rock < 0 ? 0.0f : 1.0f) << c.what;
    }
}

// The model file command with two overlapping bodies and the overlap answered
// "No": the mesh copy written before the bodies stays, no model file is
// written and no closing message follows. Answered "Yes", the file is written.
TEST_F(BodyCarvingTest, AnOverlapAnsweredNoEndsTheModelFileAfterTheMeshCopy) {
    bodies({{"A", cube_row("A", 1000, kGranite)}, {"B", cube_row("B", 1020, kBasalt)}});
    M::MeshDefinitionRecord d;  // the fixture's 10 x 8 x 8 cells of 10 m
    // These limits are the outer faces, not centres: (1060 - 960) / 10 gives the 10 cells along x,
    // and 80 / 10 the 8 along y and z.
    d.min_val = {960.0, 1960.0, 260.0, 0};
    d.max_val = {1060.0, 2040.0, 340.0, 0};
    d.cell_size = {10.0, 10.0, 10.0, 1};
    d.num_cells = {10, 8, 8, 0};
    // Padding would add cells and break the match with the fixture's 10 x 8 x 8 model.
    d.add_padding_cells = 0;
    Module_UBC_model_defs::UBCMeshDefinition mesh;
    std::string message;
    ASSERT_TRUE(M::determine_modelling_mesh(d, mesh, message)) << message;
    testsupport::TempDir dir;
    M::node_at(1).mesh_file = dir.file("in.msh");
    ASSERT_TRUE(Module_UBC_model_defs::write_ubc_mesh(M::node_at(1).mesh_file, mesh));
    M::NumericGridSampler sampler;
    M::ModelFileCommand command;
    command.property_index = 1;
    command.use_topo = false;
    command.overlap_action = 1;  // ask
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        SCOPED_TRACE(answer);
        // Clearing the recorded calls makes `front()` and the message count below speak for this
        // pass alone.
        ui->calls.clear();
        // Separate names keep the files of one answer from satisfying the checks of the other.
        const std::string model = dir.file(answer == platform::vbNo ? "no.den" : "yes.den");
        ui->plan_save_file({true, model, 1});
        ui->plan_message_answer(answer);
        const std::int32_t status = M::create_model_file(command, sampler, nullptr, {});
        // The mesh copy takes the model's name with another extension, no.msh beside no.den, and
        // is expected whichever answer is given.
        EXPECT_TRUE(fs::exists(fs::path(model).replace_extension(".msh")));
        EXPECT_EQ(ui->messages().front(), "The bodies 1 and 2 overlap. Continue processing?");
        if (answer == platform::vbNo) {
            EXPECT_NE(status, 0);
            EXPECT_FALSE(fs::exists(model));
            // The question is the only message, so neither an error nor the closing message
            // follows a No.
            EXPECT_EQ(ui->messages().size(), 1u);
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(fs::exists(model));
            EXPECT_EQ(ui->messages().back(), "Model files have been created");
        }
    }
}

} // namespace
