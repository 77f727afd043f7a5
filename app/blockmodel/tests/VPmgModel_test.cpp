// VPmg model files: the header's checks and messages, the records, the writer's
// round trip, sampling and the conversion to a UBC mesh and model.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/VPmgModel.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace vpmg;

// A complete header for the gravity method: tag, title, extents, cell sizes, layer count, one line
// for each layer (value, minimum, maximum, description), surface line and control line. The layer
// lines differ in form on purpose: "!" starts a remark that is dropped, a lone number after the
// bounds is itself the description, and three numbers before a word are passed over.
const std::string kGravityHeader =
    "#MOD_3D#\n"
    "Test model\n"
    "0 1000 0 500\n"
    "50 50\n"
    "3\n"
    "2.67 2.5 2.8 Granite ! the host\n"
    "2.2 2.0 2.4 7\n"
    "3.0 2.9 3.1 0, 0, 0 Basalt\n"
    "400 2.67 1\n"
    "0\n";

// Each test feeds text to read() and then looks at model, which holds the outcome of the latest
// call, and at the messages gathered by ui. Messages pile up over several reads within a test, so
// checks use back() or compare counts.
class VPmgRead : public ::testing::Test {
protected:
    // Starts from a fresh model so that nothing of an earlier read can satisfy a check. The method
    // must be set before reading, because it decides how many numbers a layer line holds. ierr
    // begins at 99, a value that is neither success (0) nor refusal (-1), so a reader that left it
    // alone would be noticed.
    std::int32_t read(const std::string& text, std::int32_t method = kGravity) {
        model = VPmgModel{};
        model.gn_inversion_method = method;
        std::int32_t ierr = 99;
        read_vpmg_model_text(model, text, ierr);
        return ierr;
    }
    VPmgModel model;
    platform::ScopedScriptedUi ui;
};

TEST_F(VPmgRead, HeaderFields) {
    ASSERT_EQ(read(kGravityHeader), 0) << (ui->messages().empty() ? "" : ui->messages()[0]);
    EXPECT_EQ(model.gn_3d_layers, 1);
    EXPECT_EQ(model.chtitle, "Test model");
    // Column counts come from extent and cell size: 1000 / 50 = 20 and 500 / 50 = 10.
    EXPECT_EQ(model.gnx, 20);
    EXPECT_EQ(model.gny, 10);
    EXPECT_EQ(model.gnlayer, 3);
    EXPECT_EQ(model.ldescription[1], "Granite");
    EXPECT_EQ(model.ldescription[2], "7");
    EXPECT_EQ(model.ldescription[3], "Basalt");
    EXPECT_EQ(model.lremq[1], 0.0f);
    EXPECT_EQ(model.zsurf, 400.0f);
    EXPECT_EQ(model.ehsfix, 1);
    EXPECT_EQ(model.minel, 0);
    // The range spans the bounds of all the layers, not their values: the smallest of 2.5, 2.0 and
    // 2.9, and below it the largest of 2.8, 2.4 and 3.1.
    EXPECT_EQ(model.gn_layer_parameter_min, 2.0f);
    EXPECT_EQ(model.gn_layer_parameter_max, 3.1f);
    EXPECT_NE(model.gn_inversion_layer_colour[1], model.gn_inversion_layer_colour[2]);

    // The tag is recognised in any case and with blanks around it. When the extent is no whole
    // number of cells, the maximum is moved to fit the rounded count: 0 + 10 * 1 = 10, not 10.5.
    ASSERT_EQ(read("  #mod_3d#  \nT\n0 10.5 0 10\n1 1\n1\n1 0 2\n0 1\n0\n"), 0);
    EXPECT_EQ(model.gnx, 10) << "10.5 rounds to even";
    EXPECT_EQ(model.gxmax, 10.0);
    // Without a tag the first line is already the title and the file counts as 2-D.
    ASSERT_EQ(read("Title line\n0 10 0 10\n1 1\n1\n1 0 2\n0 1\n0\n"), 0);
    EXPECT_EQ(model.gn_3d_layers, 0);
    EXPECT_EQ(model.chtitle, "Title line");
    // A description after the bounds that begins with a point reads as a number
    // field: alone it is the description, with more after it three fields go.
    ASSERT_EQ(read("T\n0 10 0 10\n1 1\n2\n1 0 2 .5 0 0 Shale\n2 0 3 .25\n0 1\n0\n"), 0);
    EXPECT_EQ(model.ldescription[1], "Shale");
    EXPECT_EQ(model.ldescription[2], ".25");

    // Each axis from its own fields: a grid off the origin with cells longer in x
    // than in y, and every field of the magnetic layer and the control lines.
    ASSERT_EQ(read("#MOD_2D#\nT\n100 1100 -200 250\n50 25\n1\n0.01 0.005 0.02 0.5 10 -60 Dyke\n300 0.001 0\n"
                   "2 3 1 12.5\n",
                   kMagnetic),
              0)
        << ui->messages().back();
    EXPECT_EQ(model.gxmin, 100.0);
    EXPECT_EQ(model.gymin, -200.0);
    EXPECT_EQ(model.gdx, 50.0);
    EXPECT_EQ(model.gdy, 25.0);
    EXPECT_EQ(model.gnx, 20);
    // (250 - -200) / 25 = 18, while x gives (1100 - 100) / 50 = 20, so a mix-up of the axes would
    // show in the counts.
    EXPECT_EQ(model.gny, 18);
    EXPECT_EQ(model.gxmax, 1100.0);
    EXPECT_EQ(model.gymax, 250.0);
    EXPECT_EQ(model.lparameter[1], 0.01f);
    EXPECT_EQ(model.ldensmin[1], 0.005f);
    EXPECT_EQ(model.ldensmax[1], 0.02f);
    // For a magnetic method three more numbers follow the bounds: Q, declination and inclination,
    // in that order, and the description comes after them.
    EXPECT_EQ(model.lremq[1], 0.5f);
    EXPECT_EQ(model.lremdec[1], 10.0f);
    EXPECT_EQ(model.lreminc[1], -60.0f);
    EXPECT_EQ(model.ldescription[1], "Dyke");
    EXPECT_EQ(model.zsurf, 300.0f);
    EXPECT_EQ(model.backden, 0.001f);
    EXPECT_EQ(model.ehsfix, 0);
    EXPECT_EQ(model.ibackg, 2);
    EXPECT_EQ(model.minel, 3);
    EXPECT_EQ(model.iMask, 1);
    EXPECT_EQ(model.distmask, 12.5f);

    // Whole numbers round half to even over the whole 32-bit range.
    ASSERT_EQ(read("T\n0 10 0 10\n1 1\n1\n1 0 2\n0 1\n-2147483647.5 2.5\n"), 0) << ui->messages().back();
    // -2147483647.5 lies midway between two whole numbers, and the even one is -2147483648, the
    // smallest 32-bit value. 2.5 likewise goes to 2.
    EXPECT_EQ(model.ibackg, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(model.minel, 2);
    // The same tie at the upper end rounds to 2147483648, one more than 32 bits hold, so the
    // header is refused instead of wrapping round.
    EXPECT_EQ(read("T\n0 10 0 10\n1 1\n1\n1 0 2\n0 1\n2147483647.5\n"), -1);
    EXPECT_EQ(ui->messages().back(), "There was an error reading the model file header: Overflow");
}

// A grid whose axes differ (origin off zero, cells longer in x than in y): each
// record finds its column along its own axis, the first and the last column and
// row included, and a point on the grid's east or north edge lies outside it.
TEST_F(VPmgRead, RecordsFindTheirColumnAlongEachAxis) {
    // The negative layer count announces a list of heterogeneous layers on the same line: 2
    // layers, 1 entry, layer 1, cell size 10. The grid has 20 columns and 18 rows.
    const std::string head = "#MOD_3D#\nT\n100 1100 -200 250\n50 25\n-2 1 1 10\n1 0 2\n2 0 3\n400 9\n0\n";
    // A column number is the whole part of the distance from the minimum over the cell size, plus
    // 1. For x = 1099 that is 999 / 50 = 19.98, column 20, and for y = 249 it is 449 / 25 = 17.96,
    // row 18. At x = 1100 the quotient is exactly 20, which would be column 21.
    const std::string text = head +
                             "120 -190 100 2 50 1.01\n"   // column 1, row 1
                             "1099 249 90 2 40 1.01\n"    // column 20, row 18
                             "1100 0 80 2 30 1.01\n"      // on the east edge: outside
                             "600 250 80 2 30 1.01\n"     // on the north edge: outside
                             "600 -201 80 2 30 1.01\n"    // south of the grid: outside
                             "99 0 80 2 30 1.01\n"        // west of the grid: outside
                             "BASEMENT\n"
                             "1099 249 -50 7.5\n"
                             "1100 0 -70 8.5\n"
                             "HETEROGN\n"
                             "120 -190 1 1 100 50 2 1.5 1 2.5 0\n"
                             "600 250 1 1 100 50 1 9 0\n";
    ASSERT_EQ(read(text), 0) << ui->messages().back();
    ASSERT_EQ(model.gnx, 20);
    ASSERT_EQ(model.gny, 18);
    // Counts the surface pairs taken from records inside the grid, one for each of the two here.
    // The four outside records leave no trace and raise no error.
    EXPECT_EQ(model.model_layer_numdat, 2);
    EXPECT_EQ(model.depth(1, 1, 0), 100.0f);
    EXPECT_EQ(model.depth(1, 1, 1), 50.0f);
    EXPECT_EQ(model.depth(20, 18, 0), 90.0f);
    EXPECT_EQ(model.depth(20, 18, 1), 40.0f);
    EXPECT_EQ(model.depth(20, 1, 0), 400.0f) << "a column without record keeps the half-space elevation";
    EXPECT_EQ(model.model_basement_numdat, 1);
    // Entry 0 of the flags is the column's status: 1 for a layer record, plus 2 for each basement
    // record or for the default basement.
    EXPECT_EQ(model.flag(20, 18, 0), 3) << "a layer record and a basement record";
    EXPECT_EQ(model.flag(1, 1, 0), 1) << "basement records were read: no default basement";
    // The basement surface lies right after the column's own surfaces. With a count of 2 these are
    // 0 and 1, so the basement is at 2.
    EXPECT_EQ(model.depth(20, 18, 2), -50.0f);
    EXPECT_EQ(model.model_basement_value[model.column(20, 18)], 7.5f);
    EXPECT_EQ(model.model_basement_value[model.column(1, 1)], 2.0f) << "the last layer's value";
    EXPECT_EQ(model.model_hetero_numdat, 1);
    ASSERT_EQ(model.model_hetero_units[model.column(1, 1)].size(), 1u);
    // The unit starts at 100, which is the elevation of surface 0 of that column. Cell values
    // count from 1, so 2.5 is the second cell's.
    EXPECT_EQ(model.model_hetero_units[model.column(1, 1)][0].start_surface, 0);
    EXPECT_EQ(model.model_hetero_units[model.column(1, 1)][0].cell_values[2], 2.5f);
    // The depth range takes in the basement surface at -50 but not the -70 of the record on the
    // east edge, nor the 400 with which columns without a record are filled.
    EXPECT_EQ(model.model_layer_depth_min, -50.0);
    EXPECT_EQ(model.model_layer_depth_max, 100.0);
}

// Layers take their display colours in a cycle of fifteen: the sixteenth
// layer has the first one's colour, and the fifteen before it all differ.
TEST_F(VPmgRead, LayerColoursCycleThroughFifteen) {
    std::string text = "#MOD_3D#\nT\n0 10 0 10\n1 1\n16\n";
    for (int i = 1; i <= 16; ++i) text += "2.5 2 3 layer" + std::to_string(i) + "\n";
    ASSERT_EQ(read(text + "0 1\n0\n"), 0);
    ASSERT_EQ(model.gnlayer, 16);
    // Compares each pair among the first fifteen once. A cycle shorter than fifteen would give two
    // equal colours here, a longer one would fail the check after the loop.
    for (int i = 1; i <= 15; ++i)
        for (int j = i + 1; j <= 15; ++j)
            EXPECT_NE(model.gn_inversion_layer_colour[i], model.gn_inversion_layer_colour[j]) << i << " " << j;
    EXPECT_EQ(model.gn_inversion_layer_colour[16], model.gn_inversion_layer_colour[1]);
}

TEST_F(VPmgRead, HeterogeneousLayerList) {
    // The list may use commas, and the tag line may carry more text. The entry's layer number is
    // negative: the sign is kept in glayHeteroInd, which is indexed by entry, while glayHetero and
    // glayHeteroCell are indexed by the layer number without its sign.
    ASSERT_EQ(read("#VPEM3D# extra\nT\n0 10 0 10\n1 1\n-3, 1, -2, 25\n1 0 2\n1 0 2\n1 0 2\n0 1\n0\n"), 0);
    EXPECT_EQ(model.gnHetero, 1);
    EXPECT_EQ(model.glayHetero[2], 1);
    EXPECT_EQ(model.glayHeteroInd[1], -2);
    EXPECT_EQ(model.glayHeteroCell[2], 25.0f);

    // The list holds 256 entries, as many as there can be layers: a layer named
    // again keeps the later entry, and a 257th entry is refused.
    const auto header = [](int entries) {
        std::string text = "#VPEM3D#\nT\n0 10 0 10\n1 1\n-256 " + std::to_string(entries);
        for (int j = 1; j <= entries; ++j) text += " 1 " + std::to_string(j);
        text += "\n";
        for (int i = 0; i < 256; ++i) text += "1 0 2\n";
        return text + "0 1\n0\n";
    };
    ASSERT_EQ(read(header(256)), 0);
    EXPECT_EQ(model.gnHetero, 256);
    // All 256 entries name layer 1, so the last one stays: entry 256, with cell size 256.
    EXPECT_EQ(model.glayHetero[1], 256);
    EXPECT_EQ(model.glayHeteroInd[256], 1);
    EXPECT_EQ(model.glayHeteroCell[1], 256.0f);
    const std::size_t before = ui->messages().size();
    EXPECT_EQ(read(header(257)), -1);
    // The count is compared with the one before the call, so the refusal must raise exactly one
    // message and not a second one on the way out.
    ASSERT_EQ(ui->messages().size(), before + 1);
    EXPECT_EQ(ui->messages().back(), "There was an error reading the model file header: Subscript out of range");
}

// Walks down the header line by line, breaking one field at a time, and checks that the reader
// stops at that field with the right message.
TEST_F(VPmgRead, EveryHeaderMessage) {
    const std::string head = "#MOD_3D#\nT\n";
    struct Case {
        std::string text;
        std::int32_t method;
        std::string message;  // "" for a failure without a message
    };
    // Each text ends soon after its faulty field, so an earlier check that let it pass would show
    // up as a different message. A missing field is reported as not valid with nothing after the
    // colon, an empty line where a whole group is due has its own "No ... supplied" message, and a
    // line of blanks counts as a line with an empty field. That the minimum lies below the maximum
    // is checked only once the cell sizes have been read, which is why those cases carry a valid
    // cell line.
    const std::vector<Case> cases = {
        {"", kGravity, ""},
        {"\nT\n", kGravity, ""},
        {head + "\n", kGravity, ""},
        {head + "a 1 0 1\n", kGravity, "Minimum x field is not valid : a"},
        {head + "0 b 0 1\n", kGravity, "Maximum x field is not valid : b"},
        {head + "0 1 c 1\n", kGravity, "Minimum y field is not valid : c"},
        {head + "0 1 0\n", kGravity, "Maximum y field is not valid : "},
        {head + "0 1 0 1\n\n", kGravity, "No cell sizes were supplied"},
        {head + "0 1 0 1\nx 1\n", kGravity, "The x cell field is not valid : x"},
        {head + "0 1 0 1\n1 y\n", kGravity, "The y cell field is not valid : y"},
        {head + "0 1 0 1\n0 1\n", kGravity, "The x cell size must be positive"},
        {head + "0 1 0 1\n1 -1\n", kGravity, "The y cell size must be positive"},
        {head + "0 1 0 1\n-1 1\n", kGravity, "The x cell size must be positive"},
        {head + "0 1 0 1\n1 0\n", kGravity, "The y cell size must be positive"},
        {head + "1 1 0 1\n1 1\n", kGravity, "The minimum x must be smaller than the maximum x"},
        {head + "0 1 1 1\n1 1\n", kGravity, "The minimum y must be smaller than the maximum y"},
        {head + "0 1 0 1\n1 1\n\n", kGravity, "No layer count field was supplied"},
        {head + "0 1 0 1\n1 1\nn\n", kGravity, "The layer count field is not valid : n"},
        {head + "0 1 0 1\n1 1\n0\n", kGravity, "The number of layers is invalid : 0"},
        {head + "0 1 0 1\n1 1\n257\n", kGravity, "There can be at most 256 layers"},
        {head + "0 1 0 1\n1 1\n-257\n", kGravity, "There can be at most 256 layers"},
        {head + "0 1 0 1\n1 1\n-3 0\n", kGravity, "The number of heterogeneous layers is not valid : 0"},
        {head + "0 1 0 1\n1 1\n-3 1 3 25\n", kGravity, "The heterogeneous layer index 1 is not valid : 3"},
        {head + "0 1 0 1\n1 1\n-3 1 2 -5\n", kGravity, "The heterogeneous layer cell size 1 is not valid : -5"},
        {head + "0 1 0 1\n1 1\n-3 x\n", kGravity, "The number of heterogeneous layers is not valid : x"},
        {head + "0 1 0 1\n1 1\n-3 0.5 1 25\n", kGravity, "The number of heterogeneous layers is not valid : 0.5"},
        {head + "0 1 0 1\n1 1\n-3 1 x 25\n", kGravity, "The heterogeneous layer index 1 is not valid : x"},
        {head + "0 1 0 1\n1 1\n-3 1 1e10 25\n", kGravity, "The heterogeneous layer index 1 is not valid : 1e10"},
        {head + "0 1 0 1\n1 1\n-3 1 0 25\n", kGravity, "The heterogeneous layer index 1 is not valid : 0"},
        {head + "0 1 0 1\n1 1\n-3 1 -3 25\n", kGravity, "The heterogeneous layer index 1 is not valid : -3"},
        {head + "0 1 0 1\n1 1\n-3 1 2 0\n", kGravity, "The heterogeneous layer cell size 1 is not valid : 0"},
        {head + "0 1 0 1\n1 1\n-3 2 1 25 -2 c\n", kGravity, "The heterogeneous layer cell size 2 is not valid : c"},
        {head + "0 1 0 1\n1 1\n2\n1 0 2\n\n", kGravity, "Not enough density values were supplied"},
        {head + "0 1 0 1\n1 1\n1\nx 0 2\n", kGravity, "density value 1 is not valid : x"},
        {head + "0 1 0 1\n1 1\n1\n1 x 2\n", kGravity, "Minimum density value 1 is not valid : x"},
        {head + "0 1 0 1\n1 1\n1\n1 0 x\n", kGravity, "Maximum density value 1 is not valid : x"},
        {head + "0 1 0 1\n1 1\n1\n0.01 0 0.1\n", kMagnetic, "Remanent Q value 1 is not valid : "},
        {head + "0 1 0 1\n1 1\n1\n0.01 0 0.1 1 x\n", kMagnetic, "Remanent declination value 1 is not valid : x"},
        {head + "0 1 0 1\n1 1\n1\n0.01 0 0.1 1 0 x\n", kMagnetic, "Remanent inclination value 1 is not valid : x"},
        {head + "0 1 0 1\n1 1\n1\n1 0 2\n\n", kGravity, "No zsurf field was supplied"},
        {head + "0 1 0 1\n1 1\n1\n1 0 2\n   \n", kGravity, "The zsurf field is not valid : "},
        {head + "0 1 0 1\n1 1\n1\n1 0 2\n0 q\n", kTem, "The background conductivity is not valid : q"},
        {head + "0 1 0 1\n1 1\n1\n1 0 2\n0 1\n\n", kGravity, "No background flag was supplied"},
        {head + "0 1000000 0 1000000\n1 1\n1\n1 0 2\n0 1\n0\n", kGravity,
         "The model grid of 1000000 x 1000000 columns is too large"},
        // A grid of a million columns from a file that holds no records for them.
        {head + "4 1000 0 100000\n1 100\n1\n1 0 2\n0 1\n0\n550 550 1\n", kGravity,
         "The model grid of 996 x 1000 columns is too large"},
    };
    // A grid of more than a million surface entries is taken from a file of at
    // least one byte for every sixteen of them (blank lines count), and refused
    // one byte short of that: 1024 x 1024 x 2 entries need 131072 bytes.
    const std::string million = head + "0 1023 0 1023\n1 1\n1\n1 0 2\n0 1\n0\n";
    // The padding length below is an unsigned subtraction, and a header longer than the target
    // would wrap it to a huge number.
    ASSERT_LT(million.size(), 131071u);
    EXPECT_EQ(read(million + std::string(131072 - million.size(), '\n')), 0);
    EXPECT_EQ(model.gnx, 1023);
    // Row and column 0 are stored as well, so 1023 columns take 1024 places, and one layer has 2
    // surfaces. That makes 2097152 entries, and a sixteenth of them is 131072.
    EXPECT_EQ(model.model_layer_depth.size(), 1024u * 1024u * 2u);
    EXPECT_EQ(read(million + std::string(131071 - million.size(), '\n')), -1);
    EXPECT_EQ(ui->messages().back(), "The model grid of 1023 x 1023 columns is too large");
    // Every refusal gives -1. Cases without a message must leave the list untouched, the others
    // must add exactly one entry, so a fault that is reported twice fails as well.
    for (const Case& c : cases) {
        const std::size_t before = ui->messages().size();
        EXPECT_EQ(read(c.text, c.method), -1) << c.text;
        if (c.message.empty()) {
            EXPECT_EQ(ui->messages().size(), before) << c.text;
        } else {
            ASSERT_EQ(ui->messages().size(), before + 1) << c.text;
            EXPECT_EQ(ui->messages().back(), c.message);
        }
    }
    // A negative Q warns and goes on.
    const std::size_t before = ui->messages().size();
    // The reading still succeeds after the warning, and the count shows that the warning was given
    // once.
    EXPECT_EQ(read(head + "0 1 0 1\n1 1\n1\n0.01 0 0.1 -1 0 0\n0 1\n   \n", kMagnetic), 0);
    ASSERT_EQ(ui->messages().size(), before + 1);
    EXPECT_EQ(ui->messages().back(), "Remanent Q value 1 cannot be negative : -1");
    EXPECT_EQ(model.ibackg, 0) << "a control line of blanks reads as zeros";
    // A Q of 0 is not negative: no warning.
    EXPECT_EQ(read(head + "0 1 0 1\n1 1\n1\n0.01 0 0.1 0 0 0\n0 1\n0\n", kMagnetic), 0);
    EXPECT_EQ(ui->messages().size(), before + 1);
}

// A new model file starts from empty extents and counts, and a parameter
// range that any layer's bounds replace.
TEST_F(VPmgRead, InitialisedModelHoldsNoGrid) {
    ASSERT_EQ(read(kGravityHeader), 0);
    init_vpmg_model_data(model);
    for (double v : {model.gxmin, model.gxmax, model.gdx, model.gymin, model.gymax, model.gdy}) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(model.gnx, 0);
    EXPECT_EQ(model.gny, 0);
    EXPECT_EQ(model.gnlayer, 0);
    // The minimum starts high and the maximum low, so that the first layer's bounds, for instance
    // 0 and 2, replace both. Starting both from 0 would leave a minimum of 0 in a file whose
    // bounds are all positive.
    EXPECT_EQ(model.gn_layer_parameter_min, 1000000.0f);
    EXPECT_EQ(model.gn_layer_parameter_max, -1000000.0f);
}

const std::string k2DHeader = "#MOD_2D#\nT\n0 1000 0 1000\n100 100\n3\n1 0 2\n2 0 3\n3 0 4\n150 9\n0\n";

TEST_F(VPmgRead, LayerRecords2D) {
    // A 2-D record is x, y, top elevation and then pairs of elevation and code, with no surface
    // count. The code packs two numbers: its rounded value is the vary flag and its hundredths are
    // the unit index, so 1.01 is flag 1, index 1 and 0.02 is flag 0, index 2. x = 500 lies on an
    // inner cell edge and belongs to the cell that starts there, 500 / 100 + 1 = 6.
    ASSERT_EQ(read(k2DHeader + "500 700 100 80 1.01 60 0.02\n"), 0);
    EXPECT_EQ(model.depth(6, 8, 0), 100.0f);
    EXPECT_EQ(model.depth(6, 8, 1), 80.0f);
    EXPECT_EQ(model.depth(6, 8, 2), 60.0f);
    EXPECT_EQ(model.flag(6, 8, 1), 1);
    EXPECT_EQ(model.index(6, 8, 1), 1);
    EXPECT_EQ(model.flag(6, 8, 2), 0);
    EXPECT_EQ(model.index(6, 8, 2), 2);
    EXPECT_EQ(model.model_layer_numdat, 2);
    // 1 for the layer record plus 2 for the default basement, which every column gets when the
    // file has no basement records. Columns without a layer record therefore show 2.
    EXPECT_EQ(model.flag(6, 8, 0), 3) << "a layer record and the default basement";
    EXPECT_EQ(model.flag(1, 1, 0), 2);
    EXPECT_EQ(model.flag(model.gnx, model.gny, 0), 2) << "the default basement reaches the last row and column";
    EXPECT_EQ(model.depth(6, 8, 3), 60.0f) << "no basement records: the basement has no thickness";

    ASSERT_EQ(read(k2DHeader + "500 700 100 80 1.01\n60 0.02\n"), 0);
    EXPECT_EQ(model.depth(6, 8, 2), 60.0f) << "a record continued on the next line";
    EXPECT_EQ(read(k2DHeader + "\n500 700 100 80\n1.01 60 0.02\n"), -1);
    EXPECT_EQ(ui->messages().back(), "The input layer vary flag is not valid :  on line 2");

    ASSERT_EQ(read(k2DHeader + "500 700 100 80 1.5 60 0.5\n"), 0);
    // Halves round to even, so 1.5 gives flag 2 and 0.5 gives flag 0. The index comes from the
    // fraction on its own, 50 in both cases, and is not affected by how the flag rounds.
    EXPECT_EQ(model.flag(6, 8, 1), 2);
    EXPECT_EQ(model.index(6, 8, 1), 50);
    EXPECT_EQ(model.flag(6, 8, 2), 0);
    EXPECT_EQ(model.index(6, 8, 2), 50);

    // The word line stops the layer records, so the valid record after it is not read either and
    // the count stays 0.
    ASSERT_EQ(read(k2DHeader + "-5 700 100 80 1 60 0\nSomething else\n500 700 100 80 1 60 0\n"), 0);
    EXPECT_EQ(model.model_layer_numdat, 0) << "a record left of the grid is ignored, a word ends the reading";
}

// A 3-D record has a surface count after the top elevation. The count includes the top, so 6 is
// followed by five pairs.
TEST_F(VPmgRead, BasementAndHeterogeneousRecords3D) {
    const std::string head = "#MOD_3D#\nT\n0 1000 0 1000\n100 100\n-4 1 2 25\n1 0 2\n2 0 3\n3 0 4\n4 0 5\n150 9\n0\n";
    const std::string text = head +
                             "550 550 100 6 80 1.03 60 -1.03 40 1 20 1 10 1\n"
                             "Basement records\n"
                             "550 550 -50 7.5\n"
                             "550 550 -60 8.5\n"
                             "HETEROGN\n"
                             "DC_SHIFT 1\n"
                             "550 550 1 2 80.005 60 4 1 1 2 1 3 1 4 1\n"
                             "550 550 1 2 40 20 1 9 0\n"
                             "EAST\n"
                             "550 550 1 2 0 -10 1 5 5\n";
    ASSERT_EQ(read(text), 0) << ui->messages().back();
    EXPECT_EQ(model.surfaces, 6) << "n = 6 enlarges the surfaces of a 4-layer file";
    // Entry 0 of the index array holds the column's surface count, just as entry 0 of the flags
    // holds its status.
    EXPECT_EQ(model.index(6, 6, 0), 6);
    // A negative code keeps its sign in the flag only: -1.03 is flag -1 with index 3.
    EXPECT_EQ(model.flag(6, 6, 2), -1);
    EXPECT_EQ(model.index(6, 6, 2), 3);
    EXPECT_EQ(model.model_basement_title, "Basement records");
    EXPECT_EQ(model.model_basement_numdat, 2);
    EXPECT_EQ(model.flag(6, 6, 0), 5) << "two basement records add 2 twice";
    // When a column has several basement records the last one wins, for the surface as well as for
    // the value, although each one is counted in the status.
    EXPECT_EQ(model.depth(6, 6, 6), -60.0f);
    EXPECT_EQ(model.model_basement_value[model.column(6, 6)], 8.5f);
    EXPECT_EQ(model.model_hetero_numdat, 2);
    const auto& units = model.model_hetero_units[model.column(6, 6)];
    ASSERT_EQ(units.size(), 2u) << "a second record appends its units";
    // The unit starts at 80.005 and surface 1 lies at 80, so surfaces are matched within a small
    // tolerance and not by equality.
    EXPECT_EQ(units[0].start_surface, 1);
    EXPECT_EQ(units[0].cell_count, 4);
    EXPECT_EQ(units[0].cell_values[3], 3.0f);
    EXPECT_EQ(units[1].cell_values[1], 9.0f);
    // The second number is how many units the column holds, and it grows with each appended
    // record.
    EXPECT_EQ(model.model_layer_hetero_nLayer[model.column(6, 6)][1], 2);

    // A column of 3-D layers is sampled down to its own surface count (6 here),
    // not the file's four layers: a depth below the fourth surface is still in a
    // layer, not the basement.
    std::int32_t layer = 0, unit = 0, cell = 0;
    float value = 0;
    // 15 lies between surface 4 at 20 and surface 5 at 10. The layer is named by the index of its
    // lower surface, so entry 5 is the one expected.
    sample_vpmg_model(model, 15, 6, 6, layer, unit, cell, value);
    EXPECT_EQ(layer, model.index(6, 6, 5));
    EXPECT_EQ(value, model.lparameter.at(static_cast<std::size_t>(layer)));
    EXPECT_NE(value, 8.5f) << "not the basement";
}

// Heterogeneous units are matched to the column's own surfaces (its surface
// count, not the file's layers); a unit starting on coincident surfaces counts
// its cells from the layer below them. The sampler keeps cells between 1 and
// the unit's count. Without basement records the basement surface of each
// column is its own last surface.
TEST_F(VPmgRead, HeterogeneousUnitsFollowTheColumnsSurfaces) {
    // The header allows heterogeneous units in layer 2 of four. The records below give the columns
    // 8, 4 and 5 surfaces, so that the file's layer count fits none of the larger ones.
    const std::string head = "#MOD_3D#\nT\n0 1000 0 1000\n100 100\n-4 1 2 25\n1 0 2\n2 0 3\n3 0 4\n4 0 5\n150 9\n0\n";
    // Surfaces 0..7 of column (6, 6): 100, 90, 80, 80, 80, 60, 40, 20; of column
    // (2, 2) 0..3: 100, 80, 80, 80, the coincident ones reaching its last surface.
    const std::string text = head +
                             "550 550 100 8 90 1.01 80 1.02 80 1.03 80 1.03 60 1.03 40 1.04 20 1\n"
                             "150 150 100 4 80 1.01 80 1.02 80 1.03\n"
                             "250 250 100 5 80 1.01 80 1.02 60 1.03 40 1.04\n"
                             "HETEROGN\n"
                             "550 550 2 1 90 80 2 2 80.005 50 1 1 1 2 1 3 0\n"
                             "150 150 1 1 80 60 4 1 1 2 1 3 1 4 1\n"
                             "250 250 1 1 80 60 2 1 1 2 1\n";
    ASSERT_EQ(read(text), 0) << ui->messages().back();
    // Column (3, 3), surfaces 100, 80, 80, 60, 40: the layer below the coincident
    // pair is the column's last one, 60 to 40, and gives the cell thickness.
    const auto& lowest = model.model_hetero_units[model.column(3, 3)];
    ASSERT_EQ(lowest.size(), 1u);
    // Counts the further surfaces at the same elevation as the start surface. Surfaces 1 and 2
    // both lie at 80, so it is 1.
    EXPECT_EQ(lowest[0].coincident_surfaces, 1);
    EXPECT_EQ(lowest[0].effective_thickness, 20.0f);
    EXPECT_EQ(lowest[0].effective_top, 100.0f) << "end depth 60 plus two cells of 20";
    const auto& last = model.model_hetero_units[model.column(2, 2)];
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].start_surface, 1);
    EXPECT_EQ(last[0].coincident_surfaces, 2);
    // With no layer left to take a thickness from, the unit's own extent is divided by its cells:
    // (80 - 60) / 4 = 5.
    EXPECT_EQ(last[0].effective_top, 80.0f) << "no surface below the coincident ones: its own top";
    EXPECT_EQ(last[0].effective_thickness, 5.0f);
    // A 2-D file matches no surface: the same unit starts on none.
    ASSERT_EQ(read("#MOD_2D#\nT\n0 1000 0 1000\n100 100\n-3 1 1 25\n1 0 2\n2 0 3\n3 0 4\n150 9\n0\n"
                   "150 150 100 80 1 80 1\nHETEROGN\n150 150 1 1 80 60 4 1 1 2 1 3 1 4 1\n"),
              0)
        << ui->messages().back();
    ASSERT_EQ(model.model_hetero_units[model.column(2, 2)].size(), 1u);
    EXPECT_EQ(model.model_hetero_units[model.column(2, 2)][0].start_surface, 0);
    EXPECT_EQ(model.model_hetero_units[model.column(2, 2)][0].coincident_surfaces, 0);
    EXPECT_EQ(model.model_hetero_units[model.column(2, 2)][0].effective_top, 80.0f);
    // The 2-D text has replaced the model, so the 3-D one is read again for the checks that
    // follow.
    ASSERT_EQ(read(text), 0) << ui->messages().back();
    EXPECT_EQ(model.depth(6, 6, 8), 20.0f) << "the basement surface of the column lies on its last surface";
    const auto& units = model.model_hetero_units[model.column(6, 6)];
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].start_surface, 1);
    EXPECT_EQ(units[0].coincident_surfaces, 0);
    EXPECT_EQ(units[0].effective_top, 90.0f);
    // No surfaces coincide at the start of this unit, so its own extent counts: (90 - 80) / 2 = 5.
    EXPECT_EQ(units[0].effective_thickness, 5.0f);
    EXPECT_EQ(units[1].start_surface, 2);
    EXPECT_EQ(units[1].coincident_surfaces, 2);
    EXPECT_EQ(units[1].effective_thickness, 20.0f) << "surface 5 minus surface 6";
    EXPECT_EQ(units[1].effective_top, 70.0f) << "end depth 50 plus one cell of 20";

    const struct {
        double z;
        std::int32_t unit, cell;
        float value;
    } samples[] = {
        {90.0, 1, 1, 1.0f},  // the unit's top
        {85.0, 1, 2, 2.0f},
        {80.0, 1, 2, 2.0f},  // (90 - 80) / 5 + 1 = 3, kept at the last cell
        {75.0, 2, 1, 3.0f},  // above the effective top 70: raised to cell 1
        {45.0, 0, 0, 4.0f},  // below every unit: the layer between surfaces 6 and 7
    };
    // For the last sample, 45 is below the end of unit 2 at 50, so no unit holds it and unit and
    // cell must be set to 0. The column's surfaces 5 (60) and 6 (40) enclose it, and the code 1.04
    // of surface 6 names layer 4, whose value is 4.
    for (const auto& c : samples) {
        SCOPED_TRACE(c.z);
        // Starting from -1 shows that the sampler writes unit and cell itself, even when the
        // answer is "none", which is 0.
        std::int32_t layer = -1, unit = -1, cell = -1;
        float value = 0;
        sample_vpmg_model(model, c.z, 6, 6, layer, unit, cell, value);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(cell, c.cell);
        EXPECT_EQ(value, c.value);
    }
}

// The records read the same whatever their line ends, TABs, stray control
// characters and blank lines.
TEST_F(VPmgRead, LineFormsReadAlike) {
    // The header keeps its form throughout and only the records are altered, so any difference
    // comes from the way the record lines are split.
    const std::string head = "#MOD_3D#\nT\n0 1000 0 1000\n100 100\n-4 1 2 25\n1 0 2\n2 0 3\n3 0 4\n4 0 5\n150 9\n0\n";
    const std::string records = "550 550 100 6 80 1.03 60 -1.03 40 1 20 1 10 1\n"
                                "150 250 90 3 70 1 50 -1\n"
                                "Basement records\n"
                                "550 550 -50 7.5\n"
                                "HETEROGN\n"
                                "550 550 1 2 80.005 60 4 1 1 2 1 3 1 4 1\n";
    ASSERT_EQ(read(head + records), 0) << ui->messages().back();
    // A copy, since each later read() replaces the model. The records are chosen to fill layers,
    // basement and heterogeneous units, so all the arrays compared below hold data.
    const VPmgModel plain = model;
    // The search goes on behind the inserted text. Several replacements contain the text they
    // replace, such as "\r\n" for "\n", and starting again at the same place would never end.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        for (std::size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
        return text;
    };
    // The forms cover CR LF, a lone CR, TABs, a control character after each blank, lines of only
    // blanks or TABs between the records, and blanks at both ends of a line.
    const std::vector<std::string> forms = {
        replaced(records, "\n", "\r\n"),
        replaced(records, "\n", "\r"),
        replaced(records, " ", "\t"),
        replaced(records, " ", " \x01"),
        replaced(records, "\n", "\n  \n\t\n"),
        replaced(records, "\n", "  \n   "),
    };
    for (const std::string& form : forms) {
        ASSERT_EQ(read(head + form), 0) << ui->messages().back();
        EXPECT_EQ(model.model_layer_depth, plain.model_layer_depth) << form;
        EXPECT_EQ(model.model_layer_flags, plain.model_layer_flags) << form;
        EXPECT_EQ(model.model_layer_index, plain.model_layer_index) << form;
        EXPECT_EQ(model.model_basement_value, plain.model_basement_value) << form;
        EXPECT_EQ(model.model_basement_title, plain.model_basement_title) << form;
        EXPECT_EQ(model.model_layer_numdat, plain.model_layer_numdat) << form;
        EXPECT_EQ(model.model_hetero_numdat, plain.model_hetero_numdat) << form;
    }
}

// What ends each section or drops a line without failing the reading: a bad x, y
// or z0 or an "EAST" line ends the layer records (the column of a bad z0 keeps
// its status), a bad surface count drops its line, a record cut by the end of the
// file ends; "EAST" and "DC_SHIFT" end the basement records; inside the
// heterogeneous records "HETEROGN" and "DC_SHIFT" lines are skipped, a record of
// no units counts as read, and fields read without a check take their leading
// number (0 when missing).
TEST_F(VPmgRead, SectionsEndOrSkipLinesSilently) {
    const std::string head = "#MOD_3D#\nT\n0 1000 0 1000\n100 100\n-3 1 1 25\n1 0 2\n2 0 3\n3 0 4\n150 9\n0\n";
    struct Case {
        std::string tail;
        std::int32_t layers, basements, heteros;
        // The status is 1 for a layer record plus 2 for a basement. Thus 3 is a layer record with
        // the default basement, 2 a basement alone, and 0 a column that got neither, which happens
        // once basement records were read and none fell on it.
        std::array<std::int32_t, 3> status;  // of columns (2, 2), (3, 3) and (4, 4)
    };
    // Most cases put a good record behind the ending line, and its column shows whether reading
    // really stopped. With the bad z0 the column (3, 3) already has status 3 although the record
    // adds no surface, whereas with the bad count its column stays at 2 and the next record is
    // still read.
    const std::vector<Case> cases = {
        {"150 150 100 2 80 1\nEAST\n250 250 100 2 80 1\n", 1, 0, 0, {3, 2, 2}},
        {"150 150 100 2 80 1\n250 y 100 2 80 1\n350 350 100 2 80 1\n", 1, 0, 0, {3, 2, 2}},
        {"150 150 100 2 80 1\n250 250 z 2 80 1\n350 350 100 2 80 1\n", 1, 0, 0, {3, 3, 2}},
        {"150 150 100 n 80 1\n250 250 100 2 80 1\n", 1, 0, 0, {2, 3, 2}},
        {"150 150 100 4 80 1", 1, 0, 0, {3, 2, 2}},
        {"BASEMENT\n150 150 -5 7\nEAST\n250 250 -5 8\n", 0, 1, 0, {2, 0, 0}},
        {"BASEMENT\n150 150 -5 7\nDC_SHIFT\n250 250 -5 8\n", 0, 1, 0, {2, 0, 0}},
        {"HETEROGN\n150 150 0\nHETEROGN\nDC_SHIFT 2\n250 250 -1\n", 0, 0, 2, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        ASSERT_EQ(read(head + c.tail), 0) << ui->messages().back();
        EXPECT_EQ(model.model_layer_numdat, c.layers);
        EXPECT_EQ(model.model_basement_numdat, c.basements);
        EXPECT_EQ(model.model_hetero_numdat, c.heteros);
        EXPECT_EQ(model.flag(2, 2, 0), c.status[0]);
        EXPECT_EQ(model.flag(3, 3, 0), c.status[1]);
        EXPECT_EQ(model.flag(4, 4, 0), c.status[2]);
    }
    // Looks at the model left by the last case of the loop, the heterogeneous one, so that case
    // must stay last. The pair is 1 for a record read and 0 for its units, and a unit count of -1
    // gives the same as 0.
    EXPECT_EQ(model.model_layer_hetero_nLayer[model.column(2, 2)], (std::array<std::int32_t, 2>{1, 0}));
    EXPECT_EQ(model.model_layer_hetero_nLayer[model.column(3, 3)], (std::array<std::int32_t, 2>{1, 0}));

    ASSERT_EQ(read(head + "150 150 100 2 80 1\nBASEMENT\n150 150 55m 7.5\nHETEROGN\n150 150 1u 1 80 60 2 7.5 1\n"), 0)
        << ui->messages().back();
    // "55m" is taken as 55 and "1u" as 1. The column has two surfaces, 0 and 1, so its basement
    // surface is entry 2.
    EXPECT_EQ(model.depth(2, 2, 2), 55.0f);
    const auto& units = model.model_hetero_units[model.column(2, 2)];
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].cell_values[1], 7.5f);
    EXPECT_EQ(units[0].cell_flags[1], 1);
    // The unit has 2 cells but the line holds a pair for the first only. The missing value and
    // flag read as 0.
    EXPECT_EQ(units[0].cell_values[2], 0.0f);
    EXPECT_EQ(units[0].cell_flags[2], 0);
}

// A file that cannot be read is refused with the header's message.
TEST_F(VPmgRead, AnUnreadableFileIsRefused) {
    testsupport::TempDir dir;
    model = VPmgModel{};
    // A start value that is neither 0 nor -1, so that a pass means the reader set it.
    std::int32_t ierr = 5;
    read_vpmg_model(model, dir.file("missing.txt"), ierr);
    EXPECT_EQ(ierr, -1);
    ASSERT_EQ(ui->messages().size(), 1u);
    // Only the beginning is compared, because rfind from position 0 succeeds just for a prefix.
    // What follows the colon names the cause and is left open.
    EXPECT_EQ(ui->messages()[0].rfind("There was an error reading the model file header: ", 0), 0u);
    // The same model object is used again after the refusal, which must not hinder a good read.
    read_vpmg_model(model, dir.write("m.txt", kGravityHeader), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(model.gnlayer, 3);
}

// Two kinds of refusal: a field that is no number is named in the message, and a count that the
// rest of the file cannot back gets the general message. The second kind must be caught before
// storage of that size is asked for.
TEST_F(VPmgRead, RecordFaultsAndBudgets) {
    struct Case {
        std::string tail;
        std::string message;
    };
    const std::string head3 = "#MOD_3D#\nT\n0 1000 0 1000\n100 100\n3\n1 0 2\n2 0 3\n3 0 4\n150 9\n0\n";
    const std::vector<Case> cases = {
        {"BASEMENT\nx 1 2 3\n", "The input basement density x coordinate is not valid : x on line 2"},
        {"BASEMENT\n1 y 2 3\n", "The input basement density y coordinate is not valid : y on line 2"},
        {"BASEMENT\n1 1 2 v\n", "The input basement density is not valid : v on line 2"},
        {"HETEROGN\n550 550 1 2 x\n", "An error occured while reading the VPmg model file on line 2\rCheck the file and try again."},
        {"550 550 100 1000000000 80 1\n", "An error occured while reading the VPmg model file on line 1\rCheck the file and try again."},
        // Ten thousand surfaces for each of the 121 columns, none of them in the file.
        {"550 550 100 10000 80 1\n", "An error occured while reading the VPmg model file on line 1\rCheck the file and try again."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read(head3 + c.tail), -1) << c.tail;
        EXPECT_EQ(ui->messages().back(), c.message);
    }
    const std::string hetero = "#MOD_3D#\nT\n0 1000 0 1000\n100 100\n-3 1 1 25\n1 0 2\n2 0 3\n3 0 4\n150 9\n0\nHETEROGN\n";
    // Two fields are needed for each cell. In the last case two units of 20 cells ask for 80
    // fields and the line has four, so the sum over the units is what counts, not one unit by
    // itself. A cell count of 0 is named as not valid, while 0.4 passes that check and fails once
    // it is rounded to 0.
    const std::vector<Case> hetero_cases = {
        {"x 1\n", "The input heterogn density x coordinate is not valid : x on line 2"},
        {"1 y\n", "The input heterogn density y coordinate is not valid : y on line 2"},
        {"1 1 1 1 5 0 x\n", "The heterog num cells density is not valid : x on line 2"},
        // A count above 0 that rounds to no cell.
        {"1 1 1 1 5 0 0.4\n", "An error occured while reading the VPmg model file on line 2\rCheck the file and try again."},
        {"1 1 1 1 z 0 1\n", "The heterog start depth density is not valid : z on line 2"},
        {"1 1 1 1 5 z 1\n", "The heterog end depth density is not valid : z on line 2"},
        {"1 1 1 1 5 0 0\n", "The heterog num cells density is not valid : 0 on line 2"},
        {"1 1 1 1 5 0 1000000000\n", "An error occured while reading the VPmg model file on line 2\rCheck the file and try again."},
        // Cell counts whose values the file cannot hold (two fields a cell).
        {"1 1 1 1 5 0 100000\n", "An error occured while reading the VPmg model file on line 2\rCheck the file and try again."},
        {"1 1 2 1 5 0 20 1 0 -5 20 1 1 2 1\n", "An error occured while reading the VPmg model file on line 2\rCheck the file and try again."},
    };
    for (const Case& c : hetero_cases) {
        EXPECT_EQ(read(hetero + c.tail), -1) << c.tail;
        EXPECT_EQ(ui->messages().back(), c.message);
    }
}

// A one-layer file whose records run on past their layer: each further pair is
// one more surface for every column (new surfaces 0), the earlier columns keeping
// theirs.
TEST_F(VPmgRead, RecordsAddSurfacesOneAfterAnother) {
    const std::string head = "#MOD_2D#\nT\n0 1000 0 1000\n100 100\n1\n1 0 2\n400 9\n0\n";
    // The three records bring 1, 2 and 4 pairs. The second and third each run past the surfaces
    // known so far, so the arrays grow while earlier columns already hold data.
    ASSERT_EQ(read(head + "150 150 100 90 1\n250 250 100 90 1 80 1\n350 350 100 90 1 80 1 70 -1 60 1.02\n"), 0)
        << ui->messages().back();
    ASSERT_EQ(model.surfaces, 4);
    // Surfaces 0 to 4 for 11 by 11 places, since row and column 0 are stored too.
    EXPECT_EQ(model.model_layer_depth.size(), 11u * 11u * 5u);
    EXPECT_EQ(model.depth(3, 3, 2), 80.0f);
    EXPECT_EQ(model.depth(4, 4, 2), 80.0f);
    EXPECT_EQ(model.depth(4, 4, 3), 70.0f);
    EXPECT_EQ(model.flag(4, 4, 3), -1);
    EXPECT_EQ(model.depth(4, 4, 4), 60.0f);
    // From the code 1.02, whose hundredths give 2 although the file has a single layer.
    EXPECT_EQ(model.index(4, 4, 4), 2);
    EXPECT_EQ(model.depth(2, 2, 2), 0.0f) << "a surface added after the record";
    EXPECT_EQ(model.depth(5, 5, 0), 400.0f) << "a column without record: the top surface";
    EXPECT_EQ(model.index(5, 5, 1), 1);
    EXPECT_EQ(model.depth(5, 5, 3), 0.0f);
    EXPECT_EQ(model.index(5, 5, 4), 0);
    EXPECT_EQ(model.depth(0, 0, 0), 0.0f) << "row and column 0 stay 0";
    // Pairs of all three records, 1 + 2 + 4.
    EXPECT_EQ(model.model_layer_numdat, 7);
}

// Sampling takes two steps: the first finds the column of a point and its status, the second goes
// down that column to the elevation asked for. The second needs the column and row that the first
// returns.
TEST_F(VPmgRead, Sampling) {
    ASSERT_EQ(read(k2DHeader + "550 550 100 80 1 60 1\nBasement\n550 550 20 9.5\n"), 0);
    std::int32_t col = 0, row = 0;
    float grid = -7;
    locate_sample_in_vpmg_model(model, 0.0, 0.0, col, row, grid);
    EXPECT_EQ(col, 1) << "the west edge lies in column 1";
    locate_sample_in_vpmg_model(model, -0.001, 0.0, col, row, grid);
    // -1 marks a point outside the grid, and such a column must not be passed on to the sampler.
    EXPECT_EQ(col, -1);
    locate_sample_in_vpmg_model(model, 550, 550, col, row, grid);
    ASSERT_EQ(col, 6);
    // The grid value is the column's status, 1 for its layer record plus 2 for its basement
    // record.
    EXPECT_EQ(grid, 3.0f);
    std::int32_t layer = 0, unit = 0, cell = 0;
    float value = 0;
    sample_vpmg_model(model, 100.01, col, row, layer, unit, cell, value);
    EXPECT_EQ(value, -1e32f) << "above the top surface: air";
    sample_vpmg_model(model, 100, col, row, layer, unit, cell, value);
    // A sample exactly on the top surface is already in the ground and belongs to layer 1.
    EXPECT_EQ(value, 1.0f);
    sample_vpmg_model(model, 80, col, row, layer, unit, cell, value);
    EXPECT_EQ(layer, 2) << "a sample on surface 1 belongs to the layer below it";
    EXPECT_EQ(value, 2.0f);
    sample_vpmg_model(model, 59, col, row, layer, unit, cell, value);
    // 59 is still above the basement surface at 20, yet it lies under surface 2 at 60, the last
    // one that bounds a layer from above the basement. So 9.5 is expected and not the 3 of the
    // third layer.
    EXPECT_EQ(value, 9.5f) << "below surface nlayer - 1: the basement value";
}

TEST_F(VPmgRead, WrittenModelReadsBack) {
    // The values are chosen to be hard to write: susceptibilities of 0.00001 need enough decimals,
    // and the extents do not start at 0. The last layer has no description.
    const std::string head = "#VPEM3D#\nT\n1000 2000 5000 6000\n100 100\n-4 1 2 25\n"
                             "0.00001 0 0.1 0 0 0 A\n0.02 0 0.1 0 0 0 B\n0.03 0 0.1 0 0 0 C\n0.04 0 0.1 0 0 0\n150 0.001\n0\n";
    const std::string text = head + "1550 5550 100 4 80 1.03 60 -1.49 40 1\nBasement\n1550 5550 -50 0.00002\n"
                                    "HETEROGN\n1550 5550 1 2 80 60 2 0.00003 1 0.5 -1\n";
    ASSERT_EQ(read(text, kMagnetic), 0) << ui->messages().back();
    testsupport::TempDir folder;
    const std::string path = folder.file("out.sus");
    save_vpmg_as_vpmg_model(model, path);
    EXPECT_EQ(ui->messages().back(), "The model has been written");
    const std::string written = testsupport::TempDir::read(path);
    // The tag read was #VPEM3D#, but a model with 3-D layers is written under #MOD_3D#, and lines
    // end in CR LF.
    EXPECT_EQ(written.substr(0, 10), "#MOD_3D#\r\n");
    EXPECT_NE(written.find("\r\n     1000.00      2000.00     5000.000     6000.000\r\n"), std::string::npos);
    EXPECT_NE(written.find("\r\n-4 1 2 25.0000\r\n"), std::string::npos);
    EXPECT_NE(written.find("     0.50   -1\r\n"), std::string::npos) << "a cell's flag is 4 wide";
    // Must be copied before the written text is read, because read() replaces the model.
    VPmgModel first = model;
    ASSERT_EQ(read(written, kMagnetic), 0) << ui->messages().back();
    EXPECT_EQ(model.lparameter[1], first.lparameter[1]) << "a small susceptibility is not written as 0";
    EXPECT_EQ(model.depth(6, 6, 2), first.depth(6, 6, 2));
    // The code was -1.49, which holds flag -1 and index 49. It survives only if the writer puts
    // sign and hundredths together the way the reader takes them apart.
    EXPECT_EQ(model.flag(6, 6, 2), first.flag(6, 6, 2));
    EXPECT_EQ(model.index(6, 6, 2), first.index(6, 6, 2));
    EXPECT_EQ(model.depth(6, 6, 4), -50.0f) << "the basement surface reads back";
    EXPECT_EQ(model.model_basement_value[model.column(6, 6)], 0.00002f);
    const auto& units = model.model_hetero_units[model.column(6, 6)];
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].cell_values[1], 0.00003f);
    EXPECT_EQ(units[0].cell_flags[2], -1);

    // No to the overwrite question leaves the file as it was.
    folder.write("out.sus", "old");
    // The answer has to be planned before the save, since the question comes up inside that call.
    ui->plan_message_answer(platform::vbNo);
    save_vpmg_as_vpmg_model(model, path);
    EXPECT_EQ(testsupport::TempDir::read(path), "old");
}

// The written lines in their fixed columns: a layer line of three numbers for
// gravity and six for a magnetic method, a record for each column with layer
// pairs (none for one without surfaces), the basement record of the reader's
// layout and a heterogeneous record on one line, its values in the method's form.
TEST_F(VPmgRead, WrittenLinesKeepTheirColumns) {
    // The second record has a count of 0 and so no surface pairs, and no line may be written for
    // it. The third layer has no description.
    const std::string text = "#MOD_3D#\nT\n0 1000 0 1000\n100 100\n-3 1 1 25\n2.67 0 3 0 0 0 A\n2.2 0 3 0 0 0 B\n"
                             "3 0 3 0 0 0\n150 9\n0\n"
                             "550 550 100 3 80 1.01 60 1\n150 150 100 0\n"
                             "Basement\n550 550 20 9.5\n"
                             "HETEROGN\n550 550 1 1 80 60 2 1.5 1 2.5 0\n";
    const std::string centre = "      550.00       550.00";
    // The same text is read and written under two methods. A gravity layer line drops the three
    // remanence numbers and gives cell values four decimals, a magnetic gradient line keeps all
    // six and gives cell values two.
    const struct {
        std::int32_t method;
        std::string layer_line;
        std::string hetero_line;
    } cases[] = {
        {kGravity, "      2.6700       0.0000       3.0000 A",
         centre + "    1    1    80.00    60.00    2     1.5000    1     2.5000    0"},
        {kMagneticGradient, "      2.6700       0.0000       3.0000       0.0000       0.0000       0.0000 A",
         centre + "    1    1    80.00    60.00    2     1.50    1     2.50    0"},
    };
    testsupport::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_EQ(read(text, c.method), 0) << ui->messages().back();
        const std::string path = folder.file("layout.mod");
        save_vpmg_as_vpmg_model(model, path);
        std::vector<std::string> lines;
        std::istringstream in(testsupport::TempDir::read(path));
        for (std::string l; std::getline(in, l);) {
            ASSERT_FALSE(l.empty());
            // Lines are split at the line feed, so the carriage return is still at the end. It is
            // checked for each line and cut off before the comparison.
            ASSERT_EQ(l.back(), '\r');
            lines.push_back(l.substr(0, l.size() - 1));
        }
        // The lines of layers 2 and 3 are made from that of layer 1: the last two characters, "
        // A", are cut off, and the value in positions 6 to 11 is exchanged. A layer without
        // description still gets the separating blank, hence the " " at the end.
        const std::vector<std::string> expected = {
            "#MOD_3D#",
            "T",
            "        0.00      1000.00        0.000     1000.000",
            "    100.0000     100.0000",
            "-3 1 1 25.0000",
            c.layer_line,
            c.layer_line.substr(0, c.layer_line.size() - 2).replace(6, 6, "2.2000") + " B",
            c.layer_line.substr(0, c.layer_line.size() - 2).replace(6, 6, "3.0000") + " ",
            "    150.00       9.00      0",
            "     0      0      0       0.00",
            centre + "     100.00   3    80.00   1.01    60.00   1.00",
            "Basement",
            centre + "    20.00     9.50",
            "Heterogn",
            c.hetero_line,
        };
        EXPECT_EQ(lines, expected);
    }
}

// Records longer than 500 characters go on in further lines (after 36 blanks in
// a 3-D file) and read back whole.
TEST_F(VPmgRead, LongRecordsGoOnInFurtherLines) {
    for (const bool three_d : {false, true}) {
        SCOPED_TRACE(three_d ? "3-D" : "2-D");
        std::string text = std::string(three_d ? "#MOD_3D#" : "#MOD_2D#") + "\nT\n0 1000 0 1000\n100 100\n40\n";
        // Forty layers allow 39 pairs after the top elevation. A pair takes 16 characters, so 39
        // of them are 624 and the record cannot stay within 500.
        for (int i = 1; i <= 40; ++i) text += std::to_string(i) + " 0 50\n";
        text += "500 9\n0\n550 550 400" + std::string(three_d ? " 40" : "");
        // Elevations fall by 10 from 390 to 10 and the indices run through 0 to 9, so a pair lost
        // or doubled at the line break would shift the values that follow.
        for (int k = 1; k <= 39; ++k) text += " " + std::to_string(400 - 10 * k) + " 1.0" + std::to_string(k % 10);
        text += "\n";
        ASSERT_EQ(read(text), 0) << ui->messages().back();
        const VPmgModel first = model;
        testsupport::TempDir folder;
        const std::string path = folder.file("long.mod");
        save_vpmg_as_vpmg_model(model, path);
        const std::string written = testsupport::TempDir::read(path);
        std::istringstream in(written);
        int record_lines = 0;
        for (std::string l; std::getline(in, l);) {
            // The length is tested before a pair is added, so a line may pass 500 by one pair of
            // 16 characters. The last 1 is the carriage return that getline leaves in place.
            EXPECT_LE(l.size(), 500u + 16u + 1u);
            // Picks out the record lines, as the header and layer lines are much shorter. The
            // second of them is the continuation.
            if (l.size() > 100) {
                ++record_lines;
                if (record_lines == 2) {
                    // The indent, then a blank and the next elevation right-aligned in 8.
                    const size_t indent = three_d ? 36 + 1 : 1;
                    EXPECT_EQ(l.substr(0, indent), std::string(indent, ' ')) << l;
                    EXPECT_LT(l.find_first_not_of(' '), indent + 8) << l;
                }
            }
        }
        EXPECT_EQ(record_lines, 2);
        ASSERT_EQ(read(written), 0) << ui->messages().back();
        for (int k = 0; k <= 39; ++k) {
            EXPECT_EQ(model.depth(6, 6, k), first.depth(6, 6, k)) << k;
            EXPECT_EQ(model.flag(6, 6, k), first.flag(6, 6, k)) << k;
            EXPECT_EQ(model.index(6, 6, k), first.index(6, 6, k)) << k;
        }
    }
}

TEST_F(VPmgRead, Written2DModelKeepsItsFlags) {
    // 1.45 carries flag 1 and index 45, and -1.03 a negative flag, so both parts of the code have
    // to come through the writer.
    ASSERT_EQ(read(k2DHeader + "550 550 100 80 1.45 60 -1.03\n"), 0);
    testsupport::TempDir folder;
    const std::string path = folder.file("two.den");
    save_vpmg_as_vpmg_model(model, path);
    VPmgModel first = model;
    ASSERT_EQ(read(testsupport::TempDir::read(path)), 0);
    EXPECT_EQ(model.gn_3d_layers, 0);
    EXPECT_EQ(model.flag(6, 6, 1), first.flag(6, 6, 1));
    EXPECT_EQ(model.index(6, 6, 1), 45) << "the unit index survives in a 2-D file";
    EXPECT_EQ(model.flag(6, 6, 2), -1);
}

// The converted model is checked cell by cell against a sampler written apart from the C++ one,
// with each column given its own surfaces so that swapped rows and columns would show.
TEST_F(VPmgRead, ConversionToUbcAgainstNumpy) {
    const std::string text = "#MOD_2D#\nT\n0 1000 0 500\n50 50\n3\n2.67 0 3\n2.2 0 3\n3.0 0 3\n400 2.67\n0\n";
    std::string records;
    // One record at each cell centre, for instance 25, 25 for the first. The top surface depends
    // on the column, the second on the row and the third on the column again: 400 - col, 300 - 5 *
    // row and 100 + col. The script builds the same surfaces from i + 1 and j + 1.
    for (int row = 1; row <= 10; ++row)
        for (int col = 1; col <= 20; ++col)
            records += std::to_string(col * 50 - 25) + " " + std::to_string(row * 50 - 25) + " " +
                       std::to_string(400 - col) + " " + std::to_string(300 - row * 5) + " 1 " + std::to_string(100 + col) + " 1\n";
    ASSERT_EQ(read(text + records), 0);
    // The caller sets the horizontal cell size and the elevation range before converting. The top
    // is 399, from column 1, and the bottom is 101 - 500 = -399.
    model.ubc_cell_size = 50;
    model.ubc_top_elevation = model.model_layer_depth_max;
    model.ubc_bottom_elevation = model.model_layer_depth_min - 500;
    testsupport::TempDir folder;
    const std::string den = folder.file("m_ubc.den");
    std::int32_t ierr = 5;
    save_vpmg_as_ubc_model(model, den, ierr);
    ASSERT_EQ(ierr, 0);
    const std::string mesh = testsupport::TempDir::read(folder.file("m_ubc.msh"));
    // The range is 798 and the cells are 10 high, which makes 79.8 levels, rounded to 80. The mesh
    // file lies beside the model under the same name with the extension .msh.
    EXPECT_EQ(mesh.substr(0, mesh.find("\r\n")), "20 10 " + std::to_string(static_cast<int>(std::nearbyint((399.0 - 101 + 500) / 10))));
    EXPECT_NE(mesh.find("\r\n20*50.0000\r\n10*50.0000\r\n"), std::string::npos) << "the mesh covers the whole model";

    // A numpy sampler of the same model: layers between the surfaces of each column.
    const auto out = oracle::run_python(folder, R"PY(
import numpy, sys
nx, ny = 20, 10
top = 399.0; bottom = 101.0 - 500; dz = 10.0
nz = int(round((top - bottom) / dz))
vals = numpy.float32([2.67, 2.2, 3.0])
lines = open(sys.argv[1], 'rb').read().decode().split('\r\n')[:-1]
bad = 0
for j in range(ny):
    for i in range(nx):
        s0 = numpy.float32(400 - (i + 1)); s1 = numpy.float32(300 - (j + 1) * 5); s2 = numpy.float32(100 + i + 1)
        for k in range(nz):
            z = top - (k + 0.5) * dz
            if z > s0: v = numpy.float32(-100.0)
            elif z > s1: v = vals[0]
            elif z > s2: v = vals[1]
            else: v = numpy.float32(3.0)
            line = lines[(j * nx + i) * nz + k]
            if abs(float(line) - float(v)) > 1e-5 * max(1.0, abs(float(v))) or not line.endswith(' '):
                bad += 1
print(len(lines), nx * ny * nz, bad)
)PY",
                                          den);
    // The script samples at the middle of each level and finds a cell at (j * nx + i) * nz + k,
    // that is with z running fastest, then x, then y. It also counts a line as bad when it does
    // not end in a blank.
    ASSERT_TRUE(out.has_value());
    std::istringstream fields(*out);
    // bad starts at -1, so output that could not be parsed does not pass for "no bad cells".
    long lines = 0, cells = 0, bad = -1;
    fields >> lines >> cells >> bad;
    EXPECT_EQ(lines, cells);
    EXPECT_EQ(bad, 0);

    // No to the overwrite question writes neither file.
    folder.write("m_ubc.den", "old");
    ui->plan_message_answer(platform::vbNo);
    save_vpmg_as_ubc_model(model, den, ierr);
    // Declining is reported as -1, like a failure, and nothing is written.
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(testsupport::TempDir::read(den), "old");
    // A full disk leaves both as they were.
    const std::string old_mesh = testsupport::TempDir::read(folder.file("m_ubc.msh"));
    {
        // The 16000 value lines need far more than 4096 bytes, so writing the model breaks off
        // partway. The limit holds only inside these braces and is gone before the files are read
        // back.
        testsupport::FileSizeLimit limit(4096);
        save_vpmg_as_ubc_model(model, den, ierr);
    }
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(testsupport::TempDir::read(den), "old");
    // The mesh is small enough to fit under the limit, so it stays unchanged only if the old file
    // is not replaced before the model has been written as well.
    EXPECT_EQ(testsupport::TempDir::read(folder.file("m_ubc.msh")), old_mesh);
}

// The model file's extension sets the scaling and the air value; a name without
// one gets ".msh" appended for its mesh and the default scaling.
TEST_F(VPmgRead, UbcScalingFollowsTheExtension) {
    // All four columns are alike, with surfaces at 100 and 50, so a single column is enough to
    // know every value in the file.
    ASSERT_EQ(read("#MOD_2D#\nT\n0 100 0 100\n50 50\n2\n2.5 0 3\n3 0 4\n400 2.67\n0\n"
                   "25 25 100 50 1\n75 25 100 50 1\n25 75 100 50 1\n75 75 100 50 1\n"),
              0);
    model.ubc_cell_size = 50;
    // From 110 down to 40 in cells of 10 gives 7 levels with their middles at 105, 95 and so on.
    // The top level is deliberately above the ground so that an air value is written.
    model.ubc_top_elevation = 110;
    model.ubc_bottom_elevation = 40;
    // The extension counts in either case, as "m.DEN" shows. For ".sus" the layer's 2.5 is divided
    // by 1000, and a name without extension is treated the same way. Each kind has its own air
    // value, except that these two share -1.
    const struct {
        const char* name;
        const char* mesh;
        const char* air;
        const char* layer;
    } cases[] = {
        {"m.con", "m.msh", "1.00000E-08", "2.50000E+00"},
        {"m.DEN", "m.msh", "-1.00000E+02", "2.50000E+00"},
        {"m.sus", "m.msh", "-1.00000E+00", "2.50000E-03"},
        {"model", "model.msh", "-1.00000E+00", "2.50000E-03"},
    };
    testsupport::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t ierr = 5;
        save_vpmg_as_ubc_model(model, folder.file(c.name), ierr);
        ASSERT_EQ(ierr, 0);
        const std::string mesh = testsupport::TempDir::read(folder.file(c.mesh));
        EXPECT_EQ(mesh.substr(0, mesh.find("\r\n")), "2 2 7");
        EXPECT_NE(mesh.find("\r\n7*10.0000\r\n"), std::string::npos);
        std::istringstream in(testsupport::TempDir::read(folder.file(c.name)));
        std::vector<std::string> cells;
        // Splitting at the line feed leaves the carriage return in each entry, which is why the
        // expected texts end in " \r".
        for (std::string l; std::getline(in, l);) cells.push_back(l);
        ASSERT_EQ(cells.size(), 2u * 2u * 7u);
        EXPECT_EQ(cells[0], std::string(c.air) + " \r") << "level 1 (105) is above the top surface";
        EXPECT_EQ(cells[1], std::string(c.layer) + " \r") << "level 2 (95) is in the first layer";
        // With 7 levels in a column and z running fastest, entry 7 is the top level of the second
        // column.
        EXPECT_EQ(cells[7], cells[0]) << "the next column starts in the air again";
    }
}

} // namespace
