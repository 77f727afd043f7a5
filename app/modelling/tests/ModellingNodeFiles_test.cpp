// The modelling-node folders beside a model: their bytes, round trips, the earlier
// form, and the files that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <utility>
#include <string>

#include "app/items/OpenGL_display_list_items.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_files.h"
#include "app/scene/ModelState.h"
#include "base/BasicNumbers.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace Module_inversion_modelling;

// Each test runs on a fresh fixture with its own temporary folder and scripted user interface, but
// the node table, the display-list items and the model file state are shared by the whole process.
// SetUp and TearDown therefore put them back on both sides of a test. A typical test places an
// item with node_item, fills its slot with filled_node or writes a definition file by hand, runs
// the write or the read, and then checks the files, the slot and the messages shown.
class NodeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        init_modelling_node_table();
        OpenGL_display_list::reset_state();
        // The writer takes the folder for its output from this path, so node folders land inside
        // the temporary folder. The file model.bin itself is never created, since the tests need
        // just its location. Clearing the path makes the write fail with its message.
        modelfiles::model_file_state().current_model_path = dir.file("model.bin");
    }
    void TearDown() override {
        // These states outlive the fixture object, so a slot or item left here would be seen by
        // the next test in the same process.
        reset_state();
        OpenGL_display_list::reset_state();
        modelfiles::reset_model_state();
    }
    // A modelling-node item at `slot` of the main list under `path` (its own name last).
    ThreeD_Graphic_Item& node_item(int slot, const std::string& name, const std::string& path) {
        ThreeD_Graphic_Item& item = OpenGL_display_list::item_list()[static_cast<std::size_t>(slot)];
        item.set_name(name);
        item.Type = kUbcNodeType;
        // 0 marks the item as in use here; an item with -1 is passed over by the writer.
        item.ChildOf = 0;
        item.PathName = path;
        return item;
    }
    std::string read(const std::string& relative) const { return testsupport::TempDir::read(dir.file(relative)); }
    // Reads the model's node folders back as a model read does, after clearing the slot.
    void read_back() {
        modelling_nodes_cleared();
        read_modelling_nodes(dir.file("model.bin"), OpenGL_display_list::item_list());
    }
    // The entries are overwritten in place and the table keeps its size, so slot numbers and
    // references to nodes stay valid across the call, though what they refer to is now empty.
    void modelling_nodes_cleared() {
        for (ModellingNode& node : state().modelling_nodes) node = ModellingNode{};
    }

    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
};

// Takes a slot for the item and fills it with values picked for how they must look in the files:
// texts with commas, empty fields, fractions below 1, and stations with and without values. The
// reference returned points into the shared table, so a test can alter the node before writing it.
// Several tests compare exact bytes or offsets that follow from these values, so a change here has
// to be carried into them.
ModellingNode& filled_node(ThreeD_Graphic_Item& item) {
    ModellingNode& node = node_at(allocate_modelling_node(item));
    // The comma in the path forces quotes around this text in the definition file.
    node.mesh_file = "/data/a,b/mesh.msh";
    node.grid_file[0] = "/data/topo.grd";
    // Entry 1 stays empty on purpose: it must still take a line of its own, or the third grid
    // would be read back as the second.
    node.grid_file[2] = "gravity.grd";
    node.layer_count = 2;
    node.kind = 0;
    // Layers are numbered from 1, so entry 0 is not used and layer_count is also the index of the
    // last layer.
    node.layer_name[1] = "Cover";
    node.layer_active[1] = 1;
    node.layer_thickness[1] = 12.5f;
    node.layer_edge_softness[1] = 0.1f;
    node.layer_rock_name[1] = "Sediment";
    node.layer_note[1] = "note, with comma";
    node.layer_name[2] = "Basement";
    node.layer_active[2] = 0;
    node.layer_thickness[2] = 1234.567f;
    node.layer_rock_name[2] = "None";
    node.layers_under_topo = 1;
    node.sensor_height = {2.0f, 30.0f, 1.0f};
    node.regional_field = {0.0f, 50000.0f, -0.25f};
    node.regional_background = {2.67f, 0.0f, 2.7f, -0.5f, 0.75f};
    node.survey_list_count = 3;
    // Survey lists are numbered from 1 too, so three lists need four entries.
    node.survey_lists.resize(4);
    SurveyLineList& list = node.survey_lists[1];
    // -1 is the true value of this field and is written as "True"; 0 is written as "False".
    list.ticked = -1;
    list.name = "North";
    // No record bears this name. It is written as it stands, but the read finds nothing to link it
    // to and leaves the parent name empty.
    list.parent_name = "Survey lines";
    list.item_kind = kLineList;
    list.folder = "Survey lines";
    SurveyLineList& line = node.survey_lists[2];
    line.ticked = 0;
    line.name = "Line 10000";
    line.parent_name = "North";
    line.item_kind = kPointDataLine;
    line.folder = "Survey lines\\North";
    line.data_type = kMagneticAndGravityData;
    line.start_x = 500000.125;
    line.start_y = 7000000.3;
    line.azimuth = 90;
    line.line_length = 1000;
    line.station_spacing = 25;
    line.line_spacing = 100;
    // The twelve values are written in four rows of three, so entry 3 opens the second row and
    // entry 11 closes the last. Two nonzero values in different rows show up any mix of rows and
    // columns.
    line.tx_electrodes[3] = 1.5;
    line.tx_electrodes[11] = -2.25;
    // One row of two stations with two values each. The tables have to be dimensioned before the
    // assignments below, and entries that are not assigned afterwards hold the no-value number,
    // which appears in the file as -1E+32.
    line.dimension_tables(1, 2, 2);
    line.station_x(1, 1) = 1234.567;
    line.station_y(1, 1) = 7000000.3;
    line.station_topo(1, 1) = 102.0;
    line.station_z(1, 1) = 132.0;
    line.data_values(1, 1, 1) = 100.125;
    line.data_values(1, 2, 2) = 0.1;
    // The second station gets a position but neither height nor topography, so its line shows how
    // missing values are written.
    line.station_x(1, 2) = 1259.567;
    line.station_y(1, 2) = 7000000.3;
    // This list never has its tables dimensioned, so it has a definition file but no data file.
    SurveyLineList& empty = node.survey_lists[3];
    empty.ticked = -1;
    empty.name = "IP";
    empty.item_kind = kIpLine;
    empty.folder = "Survey lines";
    empty.data_type = kDipoleDipole;
    return node;
}

TEST_F(NodeFiles, NodeAndSurveyFilesHoldTheirLines) {
    ThreeD_Graphic_Item& item = node_item(5, "Node A", "\\Node A");
    filled_node(item);
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];

    const std::string def = read("Node A/Node A.def");
    // The start of the file in order: the form's title, the mesh, three grids, the layer count
    // with the kind beside it, six lines for each layer, and the layers-under-topography flag.
    // Numbers stand between a blank for the sign and a closing blank, and a fraction drops its
    // leading zero, so 0.1 becomes " .1 ". The empty line after "None" is the second layer's empty
    // note.
    const std::string expected_start =
        "Modelling node V1.0\r\n"
        "\"/data/a,b/mesh.msh\"\r\n"
        "/data/topo.grd\r\n"
        "\r\n"
        "gravity.grd\r\n"
        " 2  0 \r\n"
        "Cover\r\n 1 \r\n 12.5 \r\n .1 \r\nSediment\r\n\"note, with comma\"\r\n"
        "Basement\r\n 0 \r\n 1234.567 \r\n 0 \r\nNone\r\n\r\n"
        " 1 \r\n";
    EXPECT_EQ(def.substr(0, expected_start.size()), expected_start);
    // Each record takes three lines: the tick, the name and the parent name. The last record has
    // no parent and so ends with an empty line, which must be kept or the reader would take the
    // next number as the parent.
    EXPECT_NE(def.find("\r\n 3 \r\nTrue\r\nNorth\r\nSurvey lines\r\nFalse\r\nLine 10000\r\nNorth\r\nTrue\r\nIP\r\n\r\n"),
              std::string::npos);
    // The last 13 characters are "-.5" with its line end (6) and " .75" with its line end (7).
    // These are entries 3 and 4 of the regional background, which come after the survey records.
    EXPECT_EQ(def.substr(def.size() - 13), "-.5 \r\n .75 \r\n");

    const std::string survey = read("Node A/Survey lines/North/Line 10000/Line 10000.def");
    // The kind and data type come first, then the start point, azimuth, length and spacings. After
    // the four electrode rows the three table counts close the file, which lets other tests
    // replace them by searching from the end.
    EXPECT_EQ(survey,
              " 1 \r\n 103 \r\n 500000.125 \r\n 7000000.3 \r\n 90 \r\n 1000 \r\n 25 \r\n 100 \r\n 0 \r\n 0 \r\n"
              " 0  0  0 \r\n 1.5  0  0 \r\n 0  0  0 \r\n 0  0 -2.25 \r\n 1 \r\n 2 \r\n 2 \r\n");
    const std::string data = read("Node A/Survey lines/North/Line 10000/Line 10000.dat");
    const std::string first_line = data.substr(0, data.find("\r\n"));
    // The four station columns are 12 characters wide and right-aligned, hence the offsets 0, 12,
    // 24 and 36. A position is written with two decimals, so 1234.567 becomes 1234.57 and the
    // third decimal is lost.
    EXPECT_EQ(first_line.substr(0, 12), "     1234.57") << "station x: 0.00 after five blanks";
    EXPECT_EQ(first_line.substr(12, 12), "  7000000.30");
    // The height is written before the topography, so 132 comes ahead of 102 although the node was
    // filled in the other order.
    EXPECT_EQ(first_line.substr(24, 12), "         132");
    EXPECT_EQ(first_line.substr(36, 12), "         102");
    // The two data values come first and the two second values after them. Only the first was set
    // for this station, so the other three show the no-value number.
    EXPECT_EQ(first_line.substr(48), "  100.125 -1E+32 -1E+32 -1E+32");
    const std::string second_line = data.substr(data.find("\r\n") + 2);
    EXPECT_EQ(second_line.substr(24, 12), "      -1E+32") << "no value: exponent form after six blanks";
    EXPECT_TRUE(fs::exists(dir.file("Node A/Survey lines/IP/IP.def")));
    EXPECT_FALSE(fs::exists(dir.file("Node A/Survey lines/IP/IP.dat"))) << "a line without stations has no data file";
    EXPECT_FALSE(fs::exists(dir.file("Node A/Survey lines/North/North.def"))) << "line lists have no files";
}

TEST_F(NodeFiles, RoundTripKeepsEveryStoredValue) {
    ThreeD_Graphic_Item& item = node_item(5, "Node A", "\\Group\\Node A");
    ModellingNode& filled = filled_node(item);
    // The text for this limit must not round upwards when written, or the reader would refuse the
    // file as holding a value out of range.
    filled.layer_edge_softness[2] = std::numeric_limits<float>::max();  // the largest 32-bit real
    // Texts that begin with a blank or a TAB are written in quotes, or the reader
    // would drop what leads them.
    filled.layer_rock_name[2] = " Granite";
    filled.layer_note[2] = "\tfaulted";
    // A station field of exactly 12 characters, and one longer, still stand apart.
    SurveyLineList& stations = filled.survey_lists[2];
    // 123456789.25 fills the whole 12-character column and 1234567890.50 needs 13, so padding
    // alone would run them together. With a blank before each, the two fields take 1 + 12 + 1 + 13
    // = 27 characters, the length compared below.
    stations.station_x(1, 2) = 123456789.25;
    stations.station_y(1, 2) = 1234567890.5;
    // This has to be a copy: `filled` refers to the slot that read_back empties, so comparing
    // against it would compare the node with itself.
    const ModellingNode written = filled;
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty()) << "missing parent folders are created";
    ASSERT_TRUE(fs::is_directory(dir.file("Group/Node A")));
    const std::string data = read("Group/Node A/Survey lines/North/Line 10000/Line 10000.dat");
    EXPECT_EQ(data.substr(data.find("\r\n") + 2, 27), " 123456789.25 1234567890.50");

    read_back();
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    // Slots in use are numbered from 1, so this guards the lookup below against an item that was
    // given no node.
    ASSERT_GE(item.ModellingNodeIndex, 1);
    const ModellingNode& node = node_at(item.ModellingNodeIndex);
    EXPECT_EQ(node.in_use, 1);
    EXPECT_EQ(node.mesh_file, written.mesh_file);
    EXPECT_EQ(node.grid_file, written.grid_file);
    EXPECT_EQ(node.layer_count, 2);
    for (std::size_t l = 1; l <= 2; ++l) {
        EXPECT_EQ(node.layer_name[l], written.layer_name[l]);
        EXPECT_EQ(node.layer_active[l], written.layer_active[l]);
        EXPECT_EQ(node.layer_thickness[l], written.layer_thickness[l]);
        EXPECT_EQ(node.layer_edge_softness[l], written.layer_edge_softness[l]);
        EXPECT_EQ(node.layer_rock_name[l], written.layer_rock_name[l]);
        EXPECT_EQ(node.layer_note[l], written.layer_note[l]);
    }
    EXPECT_EQ(node.layers_under_topo, 1);
    EXPECT_EQ(node.sensor_height, written.sensor_height);
    EXPECT_EQ(node.regional_field, written.regional_field);
    EXPECT_EQ(node.regional_background, written.regional_background);
    ASSERT_EQ(node.survey_list_count, 3);
    const SurveyLineList& list = node.survey_lists[1];
    EXPECT_EQ(list.parent_item, 0);
    EXPECT_EQ(list.parent_name, "") << "\"Survey lines\" names no record";
    EXPECT_EQ(list.folder, "Survey lines");
    EXPECT_EQ(list.item_kind, kLineList);
    const SurveyLineList& line = node.survey_lists[2];
    EXPECT_EQ(line.ticked, 0);
    // The parent is linked by record number: "North" is record 1.
    EXPECT_EQ(line.parent_item, 1);
    EXPECT_EQ(line.folder, "Survey lines\\North");
    EXPECT_EQ(line.data_type, kMagneticAndGravityData);
    // Values in the definition file come back exactly, because their text carries as many digits
    // as needed. Station positions in the data file do not, as the two-decimal check below shows.
    EXPECT_EQ(line.start_x, 500000.125);
    EXPECT_EQ(line.start_y, 7000000.3);
    EXPECT_EQ(line.tx_electrodes, written.survey_lists[2].tx_electrodes);
    ASSERT_EQ(line.num_values, 2);
    // 1234.567 was stored, but the two decimals of the data file bring back 1234.57.
    EXPECT_EQ(line.station_x(1, 1), 1234.57);
    EXPECT_EQ(line.station_z(1, 1), 132.0);
    EXPECT_EQ(line.data_values(1, 1, 1), 100.125);
    EXPECT_EQ(line.data_values(1, 2, 2), 0.1);
    EXPECT_EQ(line.data_values2(1, 2, 2), kNoValue);
    EXPECT_EQ(line.station_x(1, 2), 123456789.25);
    EXPECT_EQ(line.station_y(1, 2), 1234567890.5);
    EXPECT_EQ(line.station_z(1, 2), kNoValue);
    EXPECT_EQ(node.survey_lists[3].item_kind, kIpLine);
    EXPECT_EQ(node.survey_lists[3].num_rows, 0);
}

TEST_F(NodeFiles, RealTextsReadBackToTheSameValue) {
    // The text is read as a double and narrowed, the way a stored 32-bit real returns. The values
    // cover fractions without an exact binary form, whole numbers past 7 digits, and both ends of
    // the exponent range. The literal 16777217 has no 32-bit form and is held as 16777216.
    for (float f : {0.1f, 1.0f / 3.0f, 16777217.0f, 1e-7f, -1e32f, 3.4e38f, 12.35f})
        EXPECT_EQ(static_cast<float>(base::Val(node_real_text(f))), f) << node_real_text(f);
    for (double d : {0.1, 1.0 / 3.0, 7000000.3, 1e-300, -1e32, 123456789.123456789})
        EXPECT_EQ(base::Val(node_real_text(d)), d) << node_real_text(d);
    // The blank keeps the place of a minus sign, and no zero is written before the point.
    EXPECT_EQ(node_real_text(0.5f), " .5");
    // 32-bit reals that 7 digits do not give back take 8 or 9, in the same layout.
    const float above_tenth = std::nextafter(0.1f, 1.0f);
    // This value is about .1000000238. With 8 digits it would be .10000002, which lies nearer to
    // the real just below it (about .1000000164), so reading it back would give the wrong
    // neighbour. The ninth digit, .100000024, settles it.
    const float three_above_tenth = std::nextafter(std::nextafter(above_tenth, 1.0f), 1.0f);
    const std::pair<float, const char*> longer[] = {{above_tenth, " .10000001"},
                                                    {-above_tenth, "-.10000001"},
                                                    {three_above_tenth, " .100000024"},
                                                    {-16777216.0f, "-16777216"}};
    for (const auto& [value, text] : longer) EXPECT_EQ(node_real_text(value), text);
    EXPECT_EQ(node_real_text(-1e32), "-1E+32");
}

TEST_F(NodeFiles, EarlierFormKeepsDataLimitsAndSurveyLists) {
    ThreeD_Graphic_Item& item = node_item(5, "Old", "\\Old");
    // Without the title line the file is taken to be of the earlier form, where the first line is
    // already the mesh. The layer count stands alone with no kind beside it, and the nine reals
    // end the file; the last of them, 7, is entry 2 of the regional background.
    dir.write("Old/Old.def",
              "C:\\models\\mesh.msh\r\ntopo.grd\r\n\r\n\r\n 1 \r\nOnly\r\n 1 \r\n 50 \r\n 0 \r\nNone\r\n\"open, quote\r\n 0 \r\n"
              " 1 \r\n 0 \r\n 0 \r\n 2 \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n");
    modelling_nodes_cleared();
    // The mark goes into every slot because the test does not choose which one the read will take.
    // Finding 9 there afterwards shows that the read left the data limits alone.
    for (ModellingNode& node : state().modelling_nodes) node.regional_background[3] = 9.0f;
    read_modelling_nodes(dir.file("model.bin"), OpenGL_display_list::item_list());
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    const ModellingNode& node = node_at(item.ModellingNodeIndex);
    EXPECT_EQ(node.mesh_file, "C:\\models\\mesh.msh");
    EXPECT_EQ(node.layer_count, 1);
    EXPECT_EQ(node.kind, 0) << "nothing after the layer count";
    EXPECT_EQ(node.layer_thickness[1], 50.0f);
    EXPECT_EQ(node.layer_note[1], "open, quote") << "a quote never closed runs to the line end";
    EXPECT_EQ(node.regional_background[2], 7.0f);
    EXPECT_EQ(node.regional_background[3], 9.0f) << "the earlier form has no data limits";
    EXPECT_EQ(node.survey_list_count, 0);
}

// Files that are refused: each gives the reading message and leaves no crash.
TEST_F(NodeFiles, DamagedFilesGiveTheReadingMessage) {
    // The title, a mesh named "m" and three empty grid lines, so that each case below starts at
    // the layer count.
    const std::string head = "Modelling node V1.0\r\nm\r\n\r\n\r\n\r\n";
    // Nine reals, each taking 5 characters with its line end, so substr(5) drops exactly one of
    // them and makes room for a value under test.
    const std::string grids = " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
    struct Case {
        const char* what;
        std::string content;
        const char* says;
    };
    // Each content goes wrong in one place. 2147483648 is one more than a signed 32-bit number
    // holds, and 1E+999 is beyond a double. The last case, 3.4028235677973366E+38, lies halfway
    // between the largest 32-bit real and the next power of two, so it is a valid double that
    // would become infinite when narrowed.
    const Case cases[] = {
        {"33 layers", head + " 33  0 \r\n", "not between 0 and 32"},
        {"negative layers", head + " -1  0 \r\n", "not between 0 and 32"},
        {"text for a number", head + " 0  0 \r\nyes\r\n" + grids, "\"yes\" is not a number"},
        {"an empty line for a number", head + " 0  0 \r\n  \r\n" + grids, "\"\" is not a number"},
        {"a number beyond every real", head + " 0  0 \r\n 1E+999 \r\n" + grids, "is not a number"},
        {"a whole number beyond 32 bits", head + " 0  0 \r\n 2147483648 \r\n" + grids, "whole number is out of range"},
        {"ends early", head + " 1  0 \r\nL\r\n 1 \r\n", "ends too early"},
        {"survey count beyond the file", head + " 0  0 \r\n 0 \r\n" + grids + " 1000000000 \r\n",
         "does not fit the file"},
        {"a real that rounds beyond the largest 32-bit real",
         head + " 0  0 \r\n 0 \r\n 3.4028235677973366E+38 \r\n" + grids.substr(5 * 1) + " 0 \r\n",
         "a value is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeD_Graphic_Item& item = node_item(5, "Bad", "\\Bad");
        dir.write("Bad/Bad.def", c.content);
        // Messages pile up over the loop, so without this the count of one would hold for the
        // first case alone.
        ui->calls.clear();
        read_back();
        ASSERT_EQ(ui->messages().size(), 1u);
        // Searching backwards from position 0 can match at the very start and nowhere else, so
        // this checks that the message begins with the prefix.
        EXPECT_EQ(ui->messages()[0].rfind(kReadErrorPrefix, 0), 0u) << ui->messages()[0];
        EXPECT_NE(ui->messages()[0].find(c.says), std::string::npos) << ui->messages()[0];
        // The item receives its slot before its file is read, so a refused file still leaves it
        // linked to a node.
        EXPECT_GE(item.ModellingNodeIndex, 1);
    }
}

// A file edited elsewhere: LF or CR line ends, the last line without one, a text led by
// TABs and blanks. Every value is read, the data limits too.
TEST_F(NodeFiles, LineEndsOfEitherKindAndNoneAtTheEndAreRead) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    for (const char* end : {"\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        // Each bar stands for one line end. After "None" come an empty note, the
        // layers-under-topography flag, nine reals, a survey-list count of 0 and the two data
        // limits, the last without a line end.
        std::string content = "Modelling node V1.0|m|||| 1 1|\t \tDeep| 1| 50| 0|None|| 0|"
                              " 0| 0| 0| 0| 0| 0| 0| 0| 0| 0|-4.5| 6.25";
        for (char& c : content)
            if (c == '|') c = end[0];
        dir.write("N/N.def", content);
        read_back();
        ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
        const ModellingNode& node = node_at(item.ModellingNodeIndex);
        EXPECT_EQ(node.mesh_file, "m");
        EXPECT_EQ(node.kind, 1);
        EXPECT_EQ(node.layer_name[1], "Deep");
        EXPECT_EQ(node.layer_thickness[1], 50.0f);
        EXPECT_EQ(node.regional_background[3], -4.5f);
        EXPECT_EQ(node.regional_background[4], 6.25f);
    }
}

TEST_F(NodeFiles, StationCountsBeyondTheDataFileAreRefused) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    // The reference is used again after the read. That works because clearing overwrites the slots
    // in place and does not move the table.
    ModellingNode& node = filled_node(item);
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty());
    const std::string folder = "N/Survey lines/North/Line 10000/";
    const std::string original = read(folder + "Line 10000.def");
    std::string def = original;
    // The counts are the last three lines, 5 characters each, so searching from the end finds them
    // and 15 characters are replaced. 1000 rows of 1000000 stations would be a thousand million
    // stations, far more than the two lines in the data file, so the counts have to be checked
    // before tables of that size are made.
    def.replace(def.rfind(" 1 \r\n 2 \r\n 2 \r\n"), 15, " 1000 \r\n 1000000 \r\n 1000 \r\n");
    dir.write(folder + "Line 10000.def", def);
    read_back();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("more than its data file holds"), std::string::npos) << ui->messages()[0];
    EXPECT_EQ(node.survey_lists[2].num_rows, 0);

    // A short data file: ends too early.
    ui->calls.clear();
    dir.write(folder + "Line 10000.def", original);
    const std::string data = read(folder + "Line 10000.dat");
    // The first station's line stays whole. The second station needs eight numbers and finds two
    // after the blank lines, so the file runs out in the middle of a station.
    dir.write(folder + "Line 10000.dat", data.substr(0, data.find("\r\n") + 2) + "\r\n\r\n   1  2");
    read_back();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0].find("ends too early"), std::string::npos) << ui->messages()[0];
}

// A survey line whose counts hold a 0 reads no data file and comes back with all
// three counts 0, as does one whose data file is missing; a record without a
// definition file becomes a line list.
TEST_F(NodeFiles, CountsWithAZeroAndMissingDefinitionsComeBackEmpty) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    filled_node(item);
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty());
    const std::string folder = "N/Survey lines/North/Line 10000/";
    const std::string original = read(folder + "Line 10000.def");
    // Each of the three counts is 0 in turn while the other two are not, so a check on one count
    // alone would not pass.
    for (const char* counts : {" 0 \r\n 2 \r\n 2 \r\n", " 1 \r\n 0 \r\n 2 \r\n", " 1 \r\n 2 \r\n 0 \r\n"}) {
        SCOPED_TRACE(counts);
        std::string def = original;
        def.replace(def.rfind(" 1 \r\n 2 \r\n 2 \r\n"), 15, counts);
        dir.write(folder + "Line 10000.def", def);
        read_back();
        ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
        const SurveyLineList& line = node_at(item.ModellingNodeIndex).survey_lists[2];
        EXPECT_EQ(line.num_rows, 0);
        EXPECT_EQ(line.num_stations, 0);
        EXPECT_EQ(line.num_values, 0);
    }

    // The data file gone: the counts are read, then set to 0.
    dir.write(folder + "Line 10000.def", original);
    // The definition file has its true counts of 1, 2 and 2 again, so it is the missing data file
    // that makes the tables empty here.
    fs::remove(dir.file(folder + "Line 10000.dat"));
    read_back();
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    {
        const SurveyLineList& line = node_at(item.ModellingNodeIndex).survey_lists[2];
        EXPECT_EQ(line.item_kind, kPointDataLine);
        EXPECT_EQ(line.num_rows, 0);
        EXPECT_EQ(line.num_stations, 0);
        EXPECT_EQ(line.num_values, 0);
    }

    // The IP line's definition file gone: its record, read over one that held a
    // dipole-dipole line, keeps its name but neither kind nor data type.
    fs::remove(dir.file("N/Survey lines/IP/IP.def"));
    ModellingNode& node = node_at(item.ModellingNodeIndex);
    // A capacity of 40 is above the 3 + 16 this file needs, so the read reuses these entries and
    // does not make new ones. The old kind and data type in entry 3 are then still there unless
    // the read overwrites them.
    node.survey_list_capacity = 40;
    node.survey_lists.assign(41, SurveyLineList{});
    node.survey_lists[3].item_kind = kIpLine;
    node.survey_lists[3].data_type = kDipoleDipole;
    // Called directly, since read_back would first throw away the table prepared above.
    read_modelling_nodes(dir.file("model.bin"), OpenGL_display_list::item_list());
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    const SurveyLineList& ip = node_at(item.ModellingNodeIndex).survey_lists[3];
    EXPECT_EQ(ip.name, "IP");
    EXPECT_EQ(ip.item_kind, kLineList);
    EXPECT_EQ(ip.data_type, 0);
}

TEST_F(NodeFiles, DataValuesMayContinueOnTheNextNonEmptyLine) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    filled_node(item);
    write_modelling_nodes(0);
    const std::string folder = "N/Survey lines/North/Line 10000/";
    // Lines ended by CR LF, by LF alone and by CR alone read alike.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        const std::string e = end;
        // Each of the two stations takes eight numbers: x, y, height, topography, two values and
        // two second values. The first station is spread over two lines with an empty one between;
        // the second mixes semicolon, comma, blank and TAB as separators. So 5 is the first value
        // and 7 the first second value.
        dir.write(folder + "Line 10000.dat", "1 2 3 4 5" + e + e + "6 7 8" + e + "11;12,13 14 15 16\t17 18" + e);
        read_back();
        ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
        const SurveyLineList& line = node_at(item.ModellingNodeIndex).survey_lists[2];
        EXPECT_EQ(line.data_values(1, 1, 1), 5.0);
        EXPECT_EQ(line.data_values2(1, 1, 1), 7.0);
        EXPECT_EQ(line.data_values2(1, 1, 2), 8.0);
        EXPECT_EQ(line.station_x(1, 2), 11.0);
        EXPECT_EQ(line.station_y(1, 2), 12.0);
        EXPECT_EQ(line.data_values2(1, 2, 2), 18.0);
    }
}

// Parent names that run in a circle (a damaged file) give no folders: the read
// refuses the node's survey lists with its message, and nothing half-linked stays.
TEST_F(NodeFiles, ParentNamesInACircleAreRefusedWithTheReadingMessage) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    // The three records are A under B, B under A, and C under A. C is not part of the circle, but
    // its chain leads into it, so no folder can be built for any of them.
    dir.write("N/N.def", "Modelling node V1.0\r\nm\r\n\r\n\r\n\r\n 0  0 \r\n 0 \r\n"
                         " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
                         " 3 \r\nTrue\r\nA\r\nB\r\nTrue\r\nB\r\nA\r\nTrue\r\nC\r\nA\r\n");
    read_back();
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind(kReadErrorPrefix, 0), 0u) << ui->messages()[0];
    EXPECT_NE(ui->messages()[0].find("circle"), std::string::npos) << ui->messages()[0];
    ASSERT_GE(item.ModellingNodeIndex, 1);
    // The node itself stays, but all its survey lists are dropped, including those read before the
    // circle was found.
    EXPECT_EQ(node_at(item.ModellingNodeIndex).survey_list_count, 0);
    // A parent chain without a circle still links.
    ui->calls.clear();
    dir.write("N/N.def", "Modelling node V1.0\r\nm\r\n\r\n\r\n\r\n 0  0 \r\n 0 \r\n"
                         " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
                         " 3 \r\nTrue\r\nA\r\n\r\nTrue\r\nB\r\nA\r\nTrue\r\nC\r\nB\r\n");
    read_back();
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    const ModellingNode& node = node_at(item.ModellingNodeIndex);
    ASSERT_EQ(node.survey_list_count, 3);
    EXPECT_EQ(node.survey_lists[1].folder, "Survey lines");
    // C lies under B, which lies under A. The folder lists the parents from the top down and
    // leaves out the record's own name.
    EXPECT_EQ(node.survey_lists[3].folder, "Survey lines\\A\\B");
    EXPECT_EQ(node.survey_lists[3].parent_item, 2);
}

TEST_F(NodeFiles, NamesThatLeaveTheModelFolderAreRefused) {
    // The paths climb out with either kind of separator, name the model folder itself, hold an
    // empty part, or lack the leading separator. Each must give one writing message.
    for (const char* path : {"\\..\\escape", "\\../escape", "\\.", "\\a\\\\b", "no separator"}) {
        SCOPED_TRACE(path);
        OpenGL_display_list::reset_state();
        init_modelling_node_table();
        ThreeD_Graphic_Item& item = node_item(5, "escape", path);
        filled_node(item);
        ui->calls.clear();
        write_modelling_nodes(0);
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].rfind(kWriteErrorPrefix, 0), 0u);
    }
    // An escaping path would have put its folder beside the temporary folder, so that is where the
    // check looks.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape"));

    // A survey line named "..": refused before anything of it is written.
    OpenGL_display_list::reset_state();
    init_modelling_node_table();
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    filled_node(item).survey_lists[2].name = "..";
    ui->calls.clear();
    write_modelling_nodes(0);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_FALSE(fs::exists(dir.file("N/Survey lines/..def")));
}

TEST_F(NodeFiles, AppendingKeepsTheSlotsOfNodesPresent) {
    ThreeD_Graphic_Item& present = node_item(5, "Here", "\\Here");
    filled_node(present);
    const std::int32_t slot = present.ModellingNodeIndex;
    // A list apart from the main one, as when another model is appended. Reading into it must
    // leave the slots of the nodes already present in use, whereas a read into the main list
    // releases them all first.
    ThreeD_Graphic_Item_List appended(7);
    appended[6].set_name("Other");
    appended[6].Type = kUbcNodeType;
    appended[6].ChildOf = 0;
    appended[6].PathName = "\\Other";
    // The file ends after a survey-list count of 0, with no data limits. That is accepted, as the
    // empty message list shows.
    dir.write("Other/Other.def", "Modelling node V1.0\r\nother.msh\r\n\r\n\r\n\r\n 0  0 \r\n 0 \r\n"
                                 " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    read_modelling_nodes(dir.file("model.bin"), appended);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    EXPECT_EQ(node_at(slot).in_use, 1);
    EXPECT_EQ(node_at(slot).survey_list_count, 3);
    EXPECT_NE(appended[6].ModellingNodeIndex, slot);
    EXPECT_EQ(node_at(appended[6].ModellingNodeIndex).mesh_file, "other.msh");
}

TEST_F(NodeFiles, ModelNeverSavedGivesTheWritingMessage) {
    // An empty path means there is no folder to put the nodes in, so the write must stop with its
    // message.
    modelfiles::model_file_state().current_model_path.clear();
    filled_node(node_item(5, "N", "\\N"));
    write_modelling_nodes(0);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind(kWriteErrorPrefix, 0), 0u);
}

// A layer count beyond the table stops the writing with its message; the node's
// earlier definition file stays whole. No layers at all is a count like any other.
TEST_F(NodeFiles, ALayerCountBeyondTheTableStopsTheWritingAndKeepsTheOldFile) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    ModellingNode& node = filled_node(item);
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    // A node of no layers yet is written like any other.
    node.layer_count = 0;
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    // This is the file of the node without layers, and it is the one the refused writes below must
    // leave untouched.
    const std::string good = read("N/N.def");
    EXPECT_NE(good.find("\r\n 0  0 \r\n 1 \r\n"), std::string::npos) << "no layer lines before the layers under the topography";
    // One above the largest count and one below the smallest, so both ends of the range are tried.
    for (const std::int32_t layers : {kMaxLayers + 1, -1}) {
        SCOPED_TRACE(layers);
        node.layer_count = layers;
        ui->calls.clear();
        write_modelling_nodes(0);
        ASSERT_EQ(ui->messages().size(), 1u);
        EXPECT_EQ(ui->messages()[0].rfind(kWriteErrorPrefix, 0), 0u) << ui->messages()[0];
        EXPECT_EQ(read("N/N.def"), good);
    }
}

// Reading: a node whose folder is missing keeps the slot number stored with its
// item and gets nothing; a folder without a definition file gives the node a
// fresh slot and nothing more; the nodes after them are read.
TEST_F(NodeFiles, NodesWithoutAFolderOrADefinitionFileReadNothing) {
    ThreeD_Graphic_Item& gone = node_item(4, "Gone", "\\Gone");
    // The stored number is chosen by hand, so that finding 7 again shows the read did not touch
    // it.
    gone.ModellingNodeIndex = 7;
    ThreeD_Graphic_Item& bare = node_item(5, "Bare", "\\Bare");
    fs::create_directories(dir.file("Bare"));
    ThreeD_Graphic_Item& read_one = node_item(6, "Read", "\\Read");
    dir.write("Read/Read.def", "Modelling node V1.0\r\nread.msh\r\n\r\n\r\n\r\n 0  0 \r\n 0 \r\n"
                               " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n");
    for (ModellingNode& node : state().modelling_nodes) {
        node = ModellingNode{};
        // With this text and the in-use mark in every slot, each check can tell a slot that was
        // released, one that was taken without being read, and one whose fields were filled from a
        // file.
        node.mesh_file = "stale";
        node.in_use = 1;
    }
    read_modelling_nodes(dir.file("model.bin"), OpenGL_display_list::item_list());
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    EXPECT_EQ(gone.ModellingNodeIndex, 7);
    EXPECT_EQ(node_at(7).in_use, 0) << "every slot is released before the nodes are read";
    ASSERT_GE(bare.ModellingNodeIndex, 1);
    EXPECT_NE(bare.ModellingNodeIndex, 7);
    EXPECT_EQ(node_at(bare.ModellingNodeIndex).in_use, 1);
    EXPECT_EQ(node_at(bare.ModellingNodeIndex).mesh_file, "stale") << "no definition file: nothing is read";
    ASSERT_GE(read_one.ModellingNodeIndex, 1);
    EXPECT_EQ(node_at(read_one.ModellingNodeIndex).mesh_file, "read.msh");
}

// Survey-list records whose name or parent chain would lead out of the node's folder
// are read as line lists: no definition file is looked for where the names point.
TEST_F(NodeFiles, RecordsNamedOutOfTheNodeFolderComeBackAsLineLists) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    // The records are ".." at the top, B whose parent is "..", and C at the top. The first two
    // would lead out of "Survey lines", and C is the plain one for comparison.
    dir.write("N/N.def", "Modelling node V1.0\r\nm\r\n\r\n\r\n\r\n 0  0 \r\n 0 \r\n"
                         " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
                         " 3 \r\nTrue\r\n..\r\n\r\nTrue\r\nB\r\n..\r\nTrue\r\nC\r\n\r\n");
    // Where the names would lead: "Survey lines/../.." and "Survey lines/../B".
    const std::string survey = " 1 \r\n 1 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
                               " 0 0 0 \r\n 0 0 0 \r\n 0 0 0 \r\n 0 0 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
    dir.write("N/...def", survey);
    dir.write("N/B/B.def", survey);
    // The same text at a proper place: C comes back as a point data line, which proves the planted
    // files are readable and that the other two were passed over because of their names.
    dir.write("N/Survey lines/C/C.def", survey);
    read_back();
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    const ModellingNode& node = node_at(item.ModellingNodeIndex);
    ASSERT_EQ(node.survey_list_count, 3);
    EXPECT_EQ(node.survey_lists[1].item_kind, kLineList);
    EXPECT_EQ(node.survey_lists[2].folder, "Survey lines\\..");
    EXPECT_EQ(node.survey_lists[2].item_kind, kLineList);
    EXPECT_EQ(node.survey_lists[3].item_kind, kPointDataLine) << "a record named plainly is read";
}

// A node of no survey lists, of the most layers a node holds, of kind 1 and of the
// other node type, written and read back: the count line holds 0 and the data
// limits follow it; every layer, the kind and the limits come back. An item not in
// use or of another type writes nothing.
TEST_F(NodeFiles, ANodeWithoutSurveyListsAndWithEveryLayerReadsBack) {
    ThreeD_Graphic_Item& item = node_item(5, "Full", "\\Full");
    item.Type = kVpmgNodeType;
    ModellingNode& node = node_at(allocate_modelling_node(item));
    node.mesh_file = "mesh.msh";
    node.layer_count = kMaxLayers;
    node.kind = 1;
    for (std::int32_t l = 1; l <= kMaxLayers; ++l) {
        node.layer_name[static_cast<std::size_t>(l)] = "Layer " + std::to_string(l);
        // The thickness differs from layer to layer, so a shifted layer would show: layer 32 gets
        // 32 * 2.5 = 80.
        node.layer_thickness[static_cast<std::size_t>(l)] = static_cast<float>(l) * 2.5f;
    }
    node.regional_background = {1.0f, 2.0f, 3.0f, -4.5f, 6.25f};
    // Four more items follow, each unfit for writing for one reason: not in use, of another type,
    // without a slot, and with a slot number past the table.
    ThreeD_Graphic_Item& unused = node_item(6, "Unused", "\\Unused");
    unused.ChildOf = -1;
    filled_node(unused);
    ThreeD_Graphic_Item& other = node_item(7, "Other", "\\Other");
    filled_node(other);
    other.Type = 1012;
    ThreeD_Graphic_Item& no_slot = node_item(8, "NoSlot", "\\NoSlot");
    no_slot.ModellingNodeIndex = 0;
    ThreeD_Graphic_Item& beyond = node_item(9, "Beyond", "\\Beyond");
    // The size is one more than the last valid index, so this is the nearest number the writer has
    // to turn away before looking up a node.
    beyond.ModellingNodeIndex = static_cast<std::int32_t>(state().modelling_nodes.size());
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    EXPECT_FALSE(fs::exists(dir.file("Unused")));
    EXPECT_FALSE(fs::exists(dir.file("Other")));
    EXPECT_FALSE(fs::exists(dir.file("NoSlot")));
    EXPECT_FALSE(fs::exists(dir.file("Beyond")));
    const std::string def = read("Full/Full.def");
    EXPECT_NE(def.find("\r\n 32  1 \r\nLayer 1\r\n"), std::string::npos);
    const std::string tail = " 3 \r\n 0 \r\n-4.5 \r\n 6.25 \r\n";  // grid 2's background, no lists, the limits
    ASSERT_GT(def.size(), tail.size());
    EXPECT_EQ(def.substr(def.size() - tail.size()), tail);

    read_back();
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    const ModellingNode& back = node_at(item.ModellingNodeIndex);
    EXPECT_EQ(back.kind, 1);
    ASSERT_EQ(back.layer_count, kMaxLayers);
    EXPECT_EQ(back.layer_name[kMaxLayers], "Layer 32");
    EXPECT_EQ(back.layer_thickness[kMaxLayers], 80.0f);
    EXPECT_EQ(back.survey_list_count, 0);
    EXPECT_EQ(back.regional_background, node.regional_background);
}

// A current-form file that ends right after its survey-list records keeps the data
// limits the slot held; ticked is false for "0", "NO" and "FALSE" in any case and
// true for anything else; a parent name held by two records links to the lower.
TEST_F(NodeFiles, RecordsReadTheirTickAndParentAndAFileMayEndAfterThem) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    // Six records of three lines each. Two are named A, and B names A as its parent, so the link
    // has a choice between records 1 and 2. C names a parent Z that does not exist.
    dir.write("N/N.def", "Modelling node V1.0\r\nm\r\n\r\n\r\n\r\n 0  0 \r\n 0 \r\n"
                         " 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n"
                         " 6 \r\n0\r\nA\r\n\r\nno\r\nA\r\n\r\n False \r\nB\r\nA\r\nYes\r\nC\r\nZ\r\n1\r\nD\r\n\r\nx\r\nE\r\n\r\n");
    modelling_nodes_cleared();
    for (ModellingNode& node : state().modelling_nodes) node.regional_background[3] = 9.0f;
    read_modelling_nodes(dir.file("model.bin"), OpenGL_display_list::item_list());
    ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
    const ModellingNode& node = node_at(item.ModellingNodeIndex);
    ASSERT_EQ(node.survey_list_count, 6);
    // This array starts at 0 and the records at 1, hence the k - 1 below. -1 stands for true.
    const std::int16_t ticked[] = {0, 0, 0, -1, -1, -1};
    for (std::size_t k = 1; k <= 6; ++k) EXPECT_EQ(node.survey_lists[k].ticked, ticked[k - 1]) << k;
    EXPECT_EQ(node.survey_lists[3].parent_item, 1);
    EXPECT_EQ(node.survey_lists[3].folder, "Survey lines\\A");
    EXPECT_EQ(node.survey_lists[4].parent_item, 0) << "no record is named Z";
    EXPECT_EQ(node.survey_lists[4].parent_name, "");
    EXPECT_EQ(node.regional_background[3], 9.0f);
}

// The survey-list table is dimensioned afresh (entries 0 to count + 16, all empty)
// unless the slot's capacity is already above count + 16, when its entries are
// overwritten field by field and the rest stay.
TEST_F(NodeFiles, TheSurveyListTableIsDimensionedAfreshUnlessItIsLargerThanNeeded) {
    ThreeD_Graphic_Item& item = node_item(5, "N", "\\N");
    filled_node(item);
    write_modelling_nodes(0);
    ASSERT_TRUE(ui->messages().empty());
    // With three records the needed capacity is 3 + 16 = 19. A capacity of exactly 19 is not above
    // it, so the table is made afresh; 20 is above it, so the table is kept.
    for (const std::int32_t capacity : {3 + kTableGrowth, 3 + kTableGrowth + 1}) {
        SCOPED_TRACE(capacity);
        ModellingNode& node = node_at(item.ModellingNodeIndex);
        node.survey_list_capacity = capacity;
        node.survey_lists.assign(static_cast<std::size_t>(capacity) + 1, SurveyLineList{});
        // Entry 5 lies past the three records, so no record overwrites it. The text survives when
        // the table is kept and is gone when the table is made anew.
        node.survey_lists[5].name = "stale";
        read_modelling_nodes(dir.file("model.bin"), OpenGL_display_list::item_list());
        ASSERT_TRUE(ui->messages().empty()) << ui->messages()[0];
        const ModellingNode& back = node_at(item.ModellingNodeIndex);
        const bool kept = capacity > 3 + kTableGrowth;
        EXPECT_EQ(back.survey_list_capacity, kept ? capacity : 3 + kTableGrowth);
        EXPECT_EQ(back.survey_lists.size(), static_cast<std::size_t>(back.survey_list_capacity) + 1);
        EXPECT_EQ(back.survey_lists[5].name, kept ? "stale" : "");
        EXPECT_EQ(back.survey_lists[2].name, "Line 10000");
    }
}

} // namespace
