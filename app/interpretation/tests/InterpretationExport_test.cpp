// Export of interpretation items: the CSV round trip (read by Python's csv), the
// packed blob goldens (read by Python's struct), per-item facet files and the
// combined DXF (read and audited by ezdxf).
#include "app/interpretation/tests/InterpretationTestSupport.h"

#include "app/foundation/Form_utility_edit_control.h"
#include "app/items/tests/RecordFixtures.h"
#include "app/interpretation/Module_interpretation_csv.h"
#include "app/modelfiles/Module_DXF_defs.h"
#include "app/view3d/OpenGL_view_setup.h"
#include "base/BasicNumbers.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"

#include <QApplication>
#include <QTimer>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using interptest::InterpretationTest;

using platform::chosen;

// Runs the export, conversion and framing functions of Module_interpretation against a scripted
// user interface and checks the files, messages and values they leave. A case builds its model
// with add_feature, which fills the one shared current feature and packs it into a tree item, and
// add_group. It then queues the dialog and message-box answers in `ui`, which must happen before
// the call that asks for them, and runs the export. Output is read back from the test folder, by
// text search or by a Python script whose printed line is compared whole. Clearing `ui->calls`
// separates the messages of one export from those before it.
class ExportTest : public InterpretationTest {
protected:
    void SetUp() override {
        InterpretationTest::SetUp();
        Module_DXF_defs::init_dxf_colour_table();  // as the program does at start-up
    }
    // A feature item of `type` under `parent` named `name`, in the tree.
    std::int32_t add_feature(std::int32_t type, const std::string& name, std::int32_t parent = 0,
                             std::array<float, 3> rgb = {0.2f, 0.4f, 0.6f}) {
        // The feature is a single shared object, and store_interpretation_feature takes what it
        // packs from there, not from an argument. After the call it still holds this feature, so a
        // case that stores again must fill it anew.
        InterpretationFeature& f = Module_interpretation::current_feature();
        // Starting from a blank feature keeps fields that are not set below from carrying over
        // from an earlier call or case.
        f = InterpretationFeature{};
        f.FeatureType = type;
        f.Description = "Feature, \"" + name + "\"";
        f.Author = "geo";
        f.Label = name;
        // The type is worked into the easting so that features of different types lie at different
        // places: type 3 is at 1003 and type 13 at 1013. A mix-up of rows in the CSV round trip
        // would show in East.
        f.East = 1000 + type;
        f.North = 2000;
        f.Top = -50;
        f.Length = 40;
        // Type 5 takes the width 0.2 that an older line reads back with, so it is not taken for
        // one of those and moved; see the case on older lines below.
        f.Width = type == 5 ? 0.2 : 20;
        f.Depth = 10;
        f.Dip = 45;
        f.Strike = 30;
        // -1e32f stands for "no value"; the CSV case treats anything at or below -1e30 as unset.
        // Types 5, 9 and 10 go without a plunge, so that the cases cover both a set and an unset
        // one.
        f.Plunge = type == 9 || type == 10 || type == 5 ? -1e32f : 5.0f;
        f.Susceptibility = 0.01f;
        f.Density = 2.7f;
        f.Conductivity = -1e32f;
        f.Resistivity = 100;
        f.Chargeability = -1e32f;
        f.PropertyName[1] = "Rock Type";
        f.PropertyValue[1] = "Granite";
        f.numSectors = type == 6 ? 16 : type == 7 ? 1 : 0;  // 1: the least count written
        f.numSegments = type == 7 ? 1 : 0;
        // With a largest triangle size of 15 the faces of type 3 are subdivided, while other types
        // keep 0. That is why the cases that count exactly 12 triangles for a box use type 4.
        f.maxTriangleSize = type == 3 ? 15.0f : 0.0f;
        std::int32_t slot = -1, status = 0;
        // The slot comes back through the reference argument. 1201 marks the item as a feature;
        // add_group passes 0 in the same place.
        OpenGL_treeview_list::update_tree_item(*tree, OpenGL_display_list::item_list(), 1201, parent, name, slot,
                                               status);
        ThreeD_Graphic_Item& item = OpenGL_display_list::item_list()[static_cast<std::size_t>(slot)];
        item.RGB = rgb;
        // These bytes are 1201 in little-endian order (0x04B1), the same number as the item type
        // above. The packed feature goes after them, so they must be in place, with the length at
        // 2, before the store below.
        item.BinaryData = {0xB1, 0x04};
        item.BinaryDataLength = 2;
        OpenGL_display_list::store_interpretation_feature(slot);
        return slot;
    }
    // Adds a tree item of type 0 that holds no feature bytes. It serves as a parent for other
    // items, and the name becomes a folder when a node is exported to a file per item.
    std::int32_t add_group(const std::string& name, std::int32_t parent = 0) {
        std::int32_t slot = -1, status = 0;
        OpenGL_treeview_list::update_tree_item(*tree, OpenGL_display_list::item_list(), 0, parent, name, slot, status);
        return slot;
    }
};

// Answers every Edit Data form that opens while it lives (taking the form's
// values) and counts them, so that a form no case expects fails the case rather
// than waiting for a user.
class EditDataAnswers {
public:
    // A modal form keeps the export from returning while it runs its own event loop. A timer still
    // fires within that loop, which lets this object press the button from the same thread. The
    // timer is a member, so the answering stops when the object goes out of scope.
    EditDataAnswers() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // With no modal window open the pointer is null and the cast gives null, and a modal
            // window of another class also gives null, so such ticks do nothing.
            if (auto* dialog = qobject_cast<Form_utility_edit_control*>(QApplication::activeModalWidget())) {
                ++asked;
                dialog->Command_done_Click();
            }
        });
        timer_.start();
    }
    // Forms answered so far. A case compares it with the number of forms its export should open,
    // which is 0 where no body is written.
    int asked = 0;

private:
    QTimer timer_;
};

TEST_F(ExportTest, TheCsvOfAllFourteenTypesReadsBackAndPythonReadsItsColumns) {
    // Type numbers run from 0 to 13, and a name such as "T7" carries its type, so that the items
    // can be found again by path after the file is read.
    for (std::int32_t type = 0; type <= 13; ++type) add_feature(type, "T" + std::to_string(type));
    const std::string path = dir.file("all.csv");
    // Queues the answer of the save dialog before the export asks for it.
    ui->plan_save_file(chosen(path));
    std::int32_t status = 0;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportCsv, 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages().back(), "Interpretation output complete");

    // Python's csv module serves as an independent reader: it must undo the quoting of a
    // description that holds both a comma and double quotes, and find 36 fields in each row.
    const std::optional<std::string> printed = oracle::run_python(dir, R"(
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
print(len(rows), len(rows[0]), all(len(r) == 36 for r in rows))
r = rows[1]
print(r[0].split('\\')[-1] + "|" + r[2] + "|" + r[12] + "|" + r[17] + "|" + r[20] + "|" + r[21] + "|" + r[23] + "|" + r[31])
)", path);
    // The result is dereferenced next, so a script that gave no output has to end the case here.
    ASSERT_TRUE(printed.has_value());
    // The 15 rows are the header and the 14 features. The row shown is type 0: length 40.00 and
    // plunge 5.00 with two decimals, resistivity 100.000 with three, and the quotes in the
    // description back to single ones.
    EXPECT_EQ(*printed, "15 36 True\nT0|Feature, \"T0\"|40.00|5.00||100.000|Rock Type|\n");

    // Read back into a fresh scene: the same types, texts, positions and sizes.
    std::vector<InterpretationFeature> written;
    // In the scene built by the fixture the first item added takes slot 5, so the 14 features are
    // in slots 5 to 18 in the order of their types. They are copied out now because the next step
    // replaces the scene.
    for (std::int32_t i = 5; i < 5 + 14; ++i) written.push_back(feature_of(i));
    itemstest::fresh_scene();
    // The tree has to show the fresh list before the reader adds items to it; otherwise it would
    // still hold the nodes of the scene just dropped.
    OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list());
    std::int32_t read_status = -1;
    Module_interpretation::read_interpretation_path(*tree, path, read_status);
    ASSERT_EQ(read_status, 0);
    for (std::int32_t type = 0; type <= 13; ++type) {
        // Looked up by tree path rather than by slot, so the check does not depend on where the
        // reader puts the items.
        const std::int32_t item = item_at_path("T" + std::to_string(type));
        ASSERT_GT(item, 0) << type;
        const InterpretationFeature back = feature_of(item);
        const InterpretationFeature& was = written[static_cast<std::size_t>(type)];
        EXPECT_EQ(back.FeatureType, type);
        EXPECT_EQ(back.Description, was.Description);
        EXPECT_EQ(back.Label, was.Label);
        // Lengths are written with two decimals, so a value may move by half of 0.01, which is the
        // tolerance here and for the length and width.
        EXPECT_NEAR(back.East, was.East, 0.005);
        EXPECT_NEAR(back.Length, was.Length, 0.005);
        EXPECT_NEAR(back.Width, was.Width, 0.005);
        // A value at or below -1e30 counts as unset and has to read back as exactly -1e32f, while
        // a set plunge such as 5 has to come back as itself.
        EXPECT_FLOAT_EQ(back.Plunge, was.Plunge <= -1e30f ? -1e32f : was.Plunge);
        EXPECT_LE(back.Conductivity, -1e30f);
        EXPECT_NEAR(back.Resistivity, 100.0f, 1e-3);
        EXPECT_EQ(back.PropertyValue[1], "Granite");
        EXPECT_EQ(back.numSectors, was.numSectors);
        EXPECT_EQ(back.numSegments, was.numSegments);
        EXPECT_FLOAT_EQ(back.maxTriangleSize, was.maxTriangleSize);
        const ThreeD_Graphic_Item& it = OpenGL_display_list::item_list()[static_cast<std::size_t>(item)];
        // The tolerance is half a step of 1/255, the most a colour part can move when it is
        // rounded to one of 256 levels. The green part of 0.4 is 102 of 255.
        EXPECT_NEAR(it.RGB[1], 0.4f, 0.5f / 255.0f);
    }
}

TEST_F(ExportTest, ACsvExportThatFailsLeavesTheOldFileWhole) {
    add_feature(3, "B");
    const std::string path = dir.write("kept.csv", "old content");
    ui->plan_save_file(chosen(path));
    std::int32_t status = 0;
    {
        // The limit of 64 bytes is too small for the header and a row, so the write fails part of
        // the way. It ends with this block, before the file is read again.
        testsupport::FileSizeLimit limit(64);
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportCsv, 0, status);
    }
    EXPECT_NE(messages().back().find("An error occurred while writing the interpretation file : "), std::string::npos);
    // The old text survives a failed export, so an implementation must not truncate or write over
    // the chosen file before the new content is complete.
    EXPECT_EQ(testsupport::TempDir::read(path), "old content");
}

TEST_F(ExportTest, PackedBlobsMatchTheirGoldenSizesAndPythonsReading) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = 100;
    f.Description = "d";
    f.Author = "a";
    f.Label = "l";
    f.East = 12.5;
    f.VertexCount = 10;
    f.Vertices.assign(60, 0.0f);
    // Each float holds its own index, so reading 1.0 at index 1 and 59.0 at index 59 shows that
    // the array starts at the right offset and runs to its end.
    for (std::size_t i = 0; i < 60; ++i) f.Vertices[i] = static_cast<float>(i);
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Set", 0, 1201);
    item.BinaryData = {0xB1, 0x04};
    item.BinaryDataLength = 2;
    OpenGL_display_list::store_interpretation_feature(5);
    // The 595 bytes add up along the Python reader: 8 for total and type, 5 + 4 + 5 for the two
    // texts and the number between them, 24 for the position, 5 for the label, 60 skipped, 32 for
    // eight empty texts, 132 skipped, 4 for the count, 240 for the floats and 76 at the end. A
    // change to the packed layout breaks this sum and the script together.
    ASSERT_EQ(item.BinaryDataLength, 2 + 595);
    const std::string path = dir.file("blob.bin");
    {
        std::ofstream out(path, std::ios::binary);
        // Leaves out the two leading type bytes, so that offset 0 of the file is the start of the
        // packed feature, where the script expects the total length.
        out.write(reinterpret_cast<const char*>(item.BinaryData.data() + 2), 595);
    }
    const std::optional<std::string> printed = oracle::run_python(dir, R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
total, kind = struct.unpack_from('<ii', b, 0)
p = 8
def text():
    global p
    n, = struct.unpack_from('<i', b, p); p += 4
    s = b[p:p + n].decode('cp1252'); p += n
    return s
d = text(); cls, = struct.unpack_from('<i', b, p); p += 4; a = text()
east, north, top = struct.unpack_from('<ddd', b, p); p += 24
l = text(); p += 4 + 24 + 12 + 20
for i in range(8): text()
p += 4 + 128
count, = struct.unpack_from('<i', b, p); p += 4
v = struct.unpack_from('<60f', b, p); p += 240
p += 76
print(total, kind, d, a, l, east, count, v[1], v[59], p == total)
)", path);
    ASSERT_TRUE(printed.has_value());
    // The last value is True when the reader has walked exactly to the stored total, which shows
    // that the total counts its own four bytes as well.
    EXPECT_EQ(*printed, "595 100 d a l 12.5 10 1.0 59.0 True\n");
}

TEST_F(ExportTest, AnOlderLineStoredCentredOnItsPointReadsAsALineStartingThere) {
    InterpretationFeature& f = Module_interpretation::current_feature();
    f = InterpretationFeature{};
    f.FeatureType = 5;
    f.Length = 100;
    // A width of -1 is what sets this line apart from those of add_feature, which carry 0.2. It
    // reads back below as a line of the old kind, moved and given that width.
    f.Width = -1;
    f.Strike = 90;
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Line", 0, 1201);
    item.BinaryData = {0xB1, 0x04};
    item.BinaryDataLength = 2;
    OpenGL_display_list::store_interpretation_feature(5);
    const InterpretationFeature back = feature_of(5);
    // The point moves back by half the length along the strike: 50 units at strike 90, which is
    // due east, take the easting from 0 to -50 and leave the northing at 0.
    EXPECT_NEAR(back.East, -50.0, 1e-4);
    EXPECT_NEAR(back.North, 0.0, 1e-4);
    EXPECT_DOUBLE_EQ(back.Width, 0.2);
}

TEST_F(ExportTest, NodeExportWritesAFilePerItemUnderItsSanitisedPath) {
    const std::int32_t faults = add_group("Faults");
    const std::int32_t north = add_group("North", faults);
    // The dot in the name must not pass into the file name, where "F1.2" could be taken for a name
    // with an extension; it becomes "F1_2".
    add_feature(4, "F1.2", north);
    // Used as it stands, this name would mean the parent folder. With its dots replaced it is the
    // ordinary file name "__".
    add_feature(0, "..", north);
    const std::string chosen_path = dir.file("out.dxf");
    ui->plan_save_file(chosen(chosen_path));
    ui->plan_message_answer(platform::vbNo);  // a file per item
    std::int32_t status = -1;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, north, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages().back(), "Node export complete") << messages().front();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Faults" / "North" / "F1_2.dxf"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Faults" / "North" / "__.dxf"));
    const std::optional<std::string> printed = oracle::run_python(dir, R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
faces = [e for e in doc.modelspace() if e.dxftype() == '3DFACE']
print(len(faces), len(doc.audit().errors))
)", (dir.path() / "Faults" / "North" / "F1_2.dxf").string());
    ASSERT_TRUE(printed.has_value());
    // An undivided box has six faces of two triangles each, hence twelve 3DFACE entities, and
    // ezdxf's audit finds no error.
    EXPECT_EQ(*printed, "12 0\n");

    // An item without a tree path is named by its own name, its separators and
    // dots made "_" as well, in the chosen folder.
    const std::int32_t loose = add_group("Loose");
    add_feature(4, "B", loose);
    ThreeD_Graphic_Item& unplaced = OpenGL_display_list::item_list()[static_cast<std::size_t>(add_feature(4, "C", loose))];
    // Clearing the path after the item was placed leaves its own name as the one source for the
    // file name, though its parent is still the group.
    unplaced.PathName.clear();
    // The name is x/y\z.1: both kinds of slash and the dot are replaced, which gives x_y_z_1. A
    // slash left in place would ask for a subfolder.
    unplaced.set_name("x/y\\z.1");
    ui->calls.clear();
    ui->plan_save_file(chosen(dir.file("loose.dxf")));
    ui->plan_message_answer(platform::vbNo);  // a file per item
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, loose, status);
    EXPECT_EQ(messages().back(), "Node export complete") << messages().back();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "x_y_z_1.dxf"));
    // The neighbour that kept its path still goes to the folder of its group, so the fallback
    // applies to one item and not to the whole export.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Loose" / "B.dxf"));
}

TEST_F(ExportTest, ACombinedDxfHasALayerPerItemInItsColourAndPassesEzdxfsAudit) {
    // The extent is set by hand because the DXF header takes its limits from it: 1234.5 is looked
    // for below as the value after group code 10, with two decimals and a trailing blank.
    view3d::world_display().ModelMin = {1234.5, 0, -100};
    view3d::world_display().ModelMax = {2000, 3000, 100};
    const std::int32_t group = add_group("Bodies");
    // A colon is not allowed in a DXF layer name, so the layer is expected as "Box_1".
    add_feature(4, "Box:1", group, {1.0f, 0.0f, 0.0f});
    add_feature(1, "Ball", group, {0.0f, 0.0f, 1.0f});
    // A negative first colour part stands for "no colour". The item still gets a layer, but one
    // with no colour and no entities.
    add_feature(102, "Empty", group, {-1.0f, 0.0f, 0.0f});  // no body, no colour
    const std::string path = dir.file("all.dxf");
    ui->plan_save_file(chosen(path));
    ui->plan_message_answer(platform::vbYes);  // combine
    std::int32_t status = -1;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
    EXPECT_EQ(messages().back(), "Node export complete");
    const std::string text = testsupport::TempDir::read(path);
    EXPECT_NE(text.find(" 10\r\n1234.50 \r\n"), std::string::npos);
    // Group code 70 is followed by the number of layers, three here, so the layer without a body
    // is counted too.
    EXPECT_NE(text.find(" 70\r\n  3\r\n"), std::string::npos);
    const std::optional<std::string> printed = oracle::run_python(dir, R"(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
names = sorted(l.dxf.name for l in doc.layers if l.dxf.name not in ('0', 'Defpoints'))
box = doc.layers.get('Box_1')
ball = doc.layers.get('Ball')
counts = {}
for e in doc.modelspace():
    counts[e.dxf.layer] = counts.get(e.dxf.layer, 0) + 1
print(len(auditor.errors), ','.join(names), box.dxf.color, ball.dxf.color, counts.get('Box_1'), counts.get('Empty', 0),
      counts.get('Ball', 0) > 0, doc.layers.get('Empty').dxf.hasattr('color'))
)", path);
    ASSERT_TRUE(printed.has_value());
    // The colour numbers are indices of the DXF palette, where 1 is red and 5 is blue. The box has
    // its twelve faces on its own layer, and the empty item has a layer with neither entities nor
    // a colour attribute.
    EXPECT_EQ(*printed, "0 Ball,Box_1,Empty 1 5 12 0 True False\n");
}

// Combined into one DTM pair, each item is an object of its own whose triangles
// number the points after those of the items before it.
TEST_F(ExportTest, ACombinedDtmPairHoldsEachItemAsItsOwnObject) {
    const std::int32_t group = add_group("Bodies");
    add_feature(4, "First", group);
    add_feature(4, "Second", group);
    const std::string path = dir.file("all.dtm");
    ui->plan_save_file(chosen(path));
    ui->plan_message_answer(platform::vbYes);  // combine
    std::int32_t status = -1;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
    EXPECT_EQ(messages().back(), "Node export complete") << messages().front();
    // Splits on CR LF and drops a last piece that has no line end. A file written with bare LF
    // would give no lines at all, so the checks below also cover the line endings.
    const auto lines_of = [](const std::string& text) {
        std::vector<std::string> lines;
        for (std::size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2)
            lines.push_back(text.substr(p, e - p));
        return lines;
    };
    const std::vector<std::string> dtm = lines_of(testsupport::TempDir::read(path));
    // Choosing the .dtm file also writes the points to a .str file of the same stem beside it.
    const std::vector<std::string> str = lines_of(testsupport::TempDir::read(dir.file("all.str")));
    std::vector<std::string> objects;
    int largest_corner = 0;
    for (const std::string& line : dtm) {
        if (line.rfind("OBJECT,", 0) == 0) objects.push_back(line);
        // A line that starts with a digit is a triangle. The cast matters because std::isdigit is
        // undefined for a negative char.
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            std::istringstream in(line);
            std::string number;
            // The first field is the number of the triangle itself; reading past it keeps it out
            // of the largest corner, which is taken from the three fields after it.
            std::getline(in, number, ',');
            for (int c = 0; c < 3 && std::getline(in, number, ','); ++c) largest_corner = std::max(largest_corner, std::stoi(number));
        }
    }
    EXPECT_EQ(objects, (std::vector<std::string>{"OBJECT, 1,", "OBJECT, 2,"}));
    const auto points = std::count_if(str.begin(), str.end(), [](const std::string& l) { return l.rfind("1, ", 0) == 0; });
    EXPECT_EQ(points, 16);  // two boxes of eight corners
    // If the second box numbered its points from 1 again, the largest corner would be 8. The value
    // 16 shows that its triangles go on after the eight points of the first.
    EXPECT_EQ(largest_corner, 16);
    // Guards back() below, which is undefined on an empty vector.
    ASSERT_FALSE(str.empty());
    EXPECT_EQ(str.back(), "0,0,0,0.0, END");
    // The end mark closes the file and not each item, so combining two items must leave just one.
    EXPECT_EQ(std::count(str.begin(), str.end(), "0,0,0,0.0, END"), 1);
}

// Top-level items combine into one DXF, a layer each; a node holding one item is
// written to the file chosen, whatever other items the model holds.
TEST_F(ExportTest, TopLevelItemsCombineAndANodeOfOneItemIsTheFileChosen) {
    add_feature(4, "A");
    add_feature(3, "B");
    const std::string top = dir.file("top.dxf");
    ui->plan_save_file(chosen(top));
    ui->plan_message_answer(platform::vbYes);  // combine
    std::int32_t status = -1;
    // The top-level mode is called with node 0, since it takes its items from the top of the tree
    // and not from a chosen node.
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportGraphicFiles, 0, status);
    EXPECT_EQ(messages().back(), "Node export complete") << messages().front();
    const std::string text = testsupport::TempDir::read(top);
    // In DXF, group code 2 after LAYER carries the name, so this finds the layer entry itself and
    // not some other use of the letter.
    EXPECT_NE(text.find("LAYER\r\n  2\r\nA\r\n"), std::string::npos);
    EXPECT_NE(text.find("LAYER\r\n  2\r\nB\r\n"), std::string::npos);

    const std::int32_t group = add_group("G");
    add_feature(4, "C", group);
    const std::string one = dir.file("one.dxf");
    ui->calls.clear();
    ui->plan_save_file(chosen(one));
    // No answer to the question about combining is queued: with a single item there is nothing to
    // combine, and the list of messages below proves that nothing was asked.
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(messages(), std::vector<std::string>{"Node export complete"});
    EXPECT_TRUE(std::filesystem::exists(one));
    // A folder named after the group belongs to the export with a file per item, and must not
    // appear when the one item goes to the chosen file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "G"));
}

// An item with geometry converts through its records: in world coordinates when
// asked, in display coordinates otherwise.
TEST_F(ExportTest, AGeometryItemConvertsToWorldCoordinatesWhenAsked) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldScale = 0.1f;
    // With these values a display coordinate is divided by the scale and added to the origin: for
    // y = 10 that is 2000 + 10 / 0.1 = 2100.
    w.WorldOrigin = {1000.0, 2000.0, 50.0};
    itemstest::Bytes records;
    records.i16(1012);
    // The nine floats are three points, and 0, 1, 2 are the corners of the one triangle, counted
    // from zero. The third point (0, 10, -2) is the one checked, as it differs from zero in both y
    // and z.
    records.i16(503).i16(1).i32(0).i32(3).i32(1).floats({0, 0, 0, 10, 0, 0, 0, 10, -2}).ints({0, 1, 2}).i16(0);
    records.i16(0);
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Surface", 0);
    item.Type = 1012;
    itemstest::set_geometry(item, records);
    for (const std::int16_t asked : {-1, 0}) {
        SCOPED_TRACE(asked);
        // The flag is passed by reference and can be changed by the call, so each round works on a
        // copy and keeps the value asked for in `asked`.
        std::int16_t world = asked;
        std::int32_t vertices = 0, triangles = 0, status = -1;
        Module_interpretation::convert_interpretation_item(5, world, vertices, triangles, status);
        ASSERT_EQ(status, 0) << testing::PrintToString(messages());
        ASSERT_EQ(vertices, 3);
        EXPECT_EQ(triangles, 1);
        const Module_interpretation::FacetBody& body = Module_interpretation::facet_body();
        // The points are stored flat, x, y and z in turn, so the size is checked before the third
        // point is read at indices 6 to 8.
        ASSERT_EQ(body.vertices.size(), 9u);
        const std::array<double, 3> third = asked != 0 ? OpenGL::display_to_world({0, 10, -2})
                                                       : std::array<double, 3>{0, 10, -2};
        if (asked != 0) EXPECT_NEAR(third[1], 2100.0, 1e-3);  // ten display units at a world scale of 0.1
        EXPECT_NEAR(body.vertices[6], third[0], 1e-6);
        EXPECT_NEAR(body.vertices[7], third[1], 1e-6);
        EXPECT_NEAR(body.vertices[8], third[2], 1e-6);
    }
}

TEST_F(ExportTest, AnExportIntoAFolderThatIsAPlainFileIsReportedAndWritesNothing) {
    const std::int32_t group = add_group("G");
    add_feature(3, "A", group);
    // A second item keeps this from being the single-item case, so the export has to make a folder
    // below the chosen path.
    add_feature(3, "B", group);
    dir.write("blocked", "a plain file");
    // The folder part of this path is the plain file written above, so neither a folder nor a file
    // can be made there.
    ui->plan_save_file(chosen(dir.file("blocked/out.ts")));
    std::int32_t status = -1;
    EditDataAnswers forms;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
    EXPECT_EQ(forms.asked, 0) << "no body is written";
    EXPECT_NE(messages().back().find("An error occurred while writing the interpretation file : "), std::string::npos)
        << messages().back();
    // The file standing in the way must come through with its text unchanged.
    EXPECT_EQ(testsupport::TempDir::read(dir.file("blocked")), "a plain file");
}

TEST_F(ExportTest, AnExistingTsFileIsReplacedByTheExportNotAddedTo) {
    const std::int32_t group = add_group("G");
    add_feature(4, "A", group);
    add_feature(4, "B", group);
    std::filesystem::create_directories(dir.path() / "G");
    // The old file is placed where the export will write item A, so that adding to it, instead of
    // replacing it, would leave "name:old" in the result.
    dir.write("G/A.ts", "GOCAD TSurf 1\nHEADER {\nname:old\n}\nEND\n");
    ui->plan_save_file(chosen(dir.file("out.ts")));
    // Each body carries a property: the data type is asked for once per file.
    std::int32_t status = -1;
    {
        // Without this object the export would wait on the first form. It is limited to the block
        // so that no later form is answered unnoticed.
        EditDataAnswers forms;
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
        // Two bodies go to two files, and each has the property "Rock Type" set by add_feature, so
        // the form opens twice.
        EXPECT_EQ(forms.asked, 2);
    }
    EXPECT_EQ(messages().back(), "Node export complete");
    const std::string text = testsupport::TempDir::read(dir.file("G/A.ts"));
    EXPECT_EQ(text.find("name:old"), std::string::npos);
    EXPECT_NE(text.find("GOCAD TSurf"), std::string::npos);
    // The data type taken (the list's first, marked) names the property class.
    EXPECT_NE(text.find("PROPERTY_CLASSES Sus\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("PROPERTY_CLASS_HEADER Sus {"), std::string::npos);
    // A file of this working name must not stay beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(dir.file("G/~A.export.ts")));
}

TEST_F(ExportTest, ModeOneExportsTopLevelItemsAndSaysWhenOnlyGroupsHoldThem) {
    const std::int32_t group = add_group("G");
    add_feature(3, "Inside", group);
    ui->plan_save_file(chosen(dir.file("top.dxf")));
    std::int32_t status = -1;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportGraphicFiles, 0, status);
    // The export answers with a message that points to "Export Node", yet the status is 0: finding
    // the items only inside groups does not count as a failure.
    EXPECT_EQ(status, 0);
    EXPECT_NE(messages().back().find("Export Node"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("top.dxf")));
}

TEST_F(ExportTest, ConvertInterpretationNodeConvertsOnlyShownFeatureItems) {
    const std::int32_t item = add_feature(3, "B");
    std::int32_t status = 0;
    Module_interpretation::convert_interpretation_node(*tree, item, status);
    EXPECT_EQ(status, 0);
    // An undivided box has 12 triangles. With sides of 20, 40 and 10 and a limit of 15 some faces
    // must be split, so the count has to be higher.
    EXPECT_GT(Module_interpretation::facet_body().triangle_count, 12);  // subdivided at 15
    const std::int32_t group = add_group("G");
    Module_interpretation::convert_interpretation_node(*tree, group, status);
    EXPECT_EQ(status, -1);
    // A group converts to an empty body, in no frame.
    std::int16_t world = -1;
    std::int32_t vertices = -1, triangles = -1;
    // The arguments start at -1, so the zeros checked below must have been written by the call.
    Module_interpretation::convert_interpretation_item(group, world, vertices, triangles, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(world, 0);
    EXPECT_EQ(vertices, 0);
    EXPECT_EQ(triangles, 0);
    // Unchecking the node hides the item, and the conversion that succeeded above must now refuse
    // it.
    tree->setNodeChecked(OpenGL_treeview_list::node_of_item(*tree, item), false);
    Module_interpretation::convert_interpretation_node(*tree, item, status);
    EXPECT_EQ(status, -1);
    // Indices outside the list name nothing.
    for (const std::int32_t index : {-1, static_cast<std::int32_t>(OpenGL_display_list::item_list().size())}) {
        status = 0;
        Module_interpretation::convert_interpretation_node(*tree, index, status);
        EXPECT_EQ(status, -1) << index;
    }
}

// The extent of the feature items is that of their bodies (worked by hand: boxes
// centred on their points, Width across, Length along, Depth down), leaving out
// freed slots, other items and features that cannot be read, and keeping the
// current feature; a new model is framed on it, and without a feature nothing
// changes.
TEST_F(ExportTest, ANewModelIsFramedOnTheExtentOfItsFeatureItems) {
    // Values no feature would give: a call that finds no feature must return false and leave both
    // corners as they were.
    std::array<double, 3> low{-7, -7, -7}, high{7, 7, 7};
    EXPECT_FALSE(Module_interpretation::feature_items_extent(OpenGL_display_list::item_list(), low, high));
    EXPECT_EQ(low, (std::array<double, 3>{-7, -7, -7}));
    EXPECT_EQ(high, (std::array<double, 3>{7, 7, 7}));
    view3d::WorldDisplay& w = view3d::world_display();
    w.PlotScale = 1000.0f;
    w.WorldScale = 0.1f;
    // An offset and a view distance that framing would change, so that a call without any feature
    // can be shown to leave the view alone.
    w.DisplayOffset = {5.0f, 5.0f, 5.0f};
    w.ViewDistance = 125.0f;
    EXPECT_FALSE(Module_interpretation::frame_model_on_features());
    EXPECT_EQ(w.DisplayOffset, (std::array<float, 3>{5.0f, 5.0f, 5.0f}));
    EXPECT_EQ(w.ViewDistance, 125.0f);

    // Stores a box of its own feature into the feature item `slot`.
    const auto store_box = [&](std::int32_t slot, double east, double north, double top, double width,
                               double length, double depth) {
        InterpretationFeature& f = Module_interpretation::current_feature();
        f.FeatureType = 3;
        f.East = east;
        f.North = north;
        f.Top = top;
        f.Width = width;
        f.Length = length;
        f.Depth = depth;
        f.Dip = 0;
        f.Strike = 0;
        f.Plunge = 0;
        f.maxTriangleSize = 0;
        ThreeD_Graphic_Item& item = OpenGL_display_list::item_list()[static_cast<std::size_t>(slot)];
        // The item already holds a packed feature from add_feature. Cutting it back to the two
        // type bytes gives the store the same starting point as for a new item.
        item.BinaryData = {0xB1, 0x04};
        item.BinaryDataLength = 2;
        OpenGL_display_list::store_interpretation_feature(slot);
    };
    const auto box = [&](const std::string& name, double east, double north, double top, double width,
                         double length, double depth) {
        const std::int32_t slot = add_feature(3, name);
        store_box(slot, east, north, top, width, length, depth);
        return slot;
    };
    // Box A spans 990 to 1010 east, 1980 to 2020 north and -55 to -45 in height; half of each size
    // goes to either side of the point. B spans 2995 to 3005, 2495 to 2505 and 98 to 102.
    const std::int32_t a = box("A", 1000, 2000, -50, 20, 40, 10);
    box("B", 3000, 2500, 100, 10, 10, 4);
    // Its packed feature cut short: it cannot be read.
    const std::int32_t cut = box("Cut", -1e6, -1e6, -1e6, 1, 1, 1);
    // A length of 20 is far less than a packed feature needs. The box lies at -1e6, so reading it
    // all the same would pull the lower corner far out.
    OpenGL_display_list::item_list()[static_cast<std::size_t>(cut)].BinaryDataLength = 20;
    std::int32_t mesh = -1, status = 0;
    OpenGL_treeview_list::update_tree_item(*tree, OpenGL_display_list::item_list(), 1013, 0, "Mesh", mesh, status);
    ASSERT_GT(mesh, 4);
    // A slot freed last, so that no later item takes it.
    const std::int32_t freed = box("Freed", 1e6, 1e6, 1e6, 1, 1, 1);
    // A parent of -1 marks the slot as free. Its bytes still describe a box at 1e6, which would
    // push the upper corner out if the slot were counted.
    OpenGL_display_list::item_list()[static_cast<std::size_t>(freed)].ChildOf = -1;
    // An item of another type holding a feature's bytes is no feature.
    ThreeD_Graphic_Item& other = OpenGL_display_list::item_list()[static_cast<std::size_t>(mesh)];
    // The bytes are those of the box at 1e6, so the item must be left out by its type; its content
    // alone would pass for a feature.
    other.BinaryData = OpenGL_display_list::item_list()[static_cast<std::size_t>(freed)].BinaryData;
    other.BinaryDataLength = OpenGL_display_list::item_list()[static_cast<std::size_t>(freed)].BinaryDataLength;
    Module_interpretation::current_feature() = InterpretationFeature{};
    // Finding the extent means reading the features of the items, and the label shows whether the
    // shared current feature is put back afterwards.
    Module_interpretation::current_feature().Label = "kept";

    ASSERT_TRUE(Module_interpretation::feature_items_extent(OpenGL_display_list::item_list(), low, high));
    // The low corner comes from A in all three directions and the high one from B: 3000 + 5, 2500
    // + 5 and 100 + 2.
    EXPECT_EQ(low, (std::array<double, 3>{990, 1980, -55}));
    EXPECT_EQ(high, (std::array<double, 3>{3005, 2505, 102}));
    EXPECT_EQ(Module_interpretation::current_feature().Label, "kept");

    // A list made in the frame before (a name of 0 asks OpenGL for nothing) goes.
    OpenGL_display_list::item_list()[static_cast<std::size_t>(a)].glNumber = 0;
    ASSERT_TRUE(Module_interpretation::frame_model_on_features());
    EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(a)].glNumber, -1);
    EXPECT_EQ(w.ModelMin, low);
    EXPECT_EQ(w.ModelMax, high);
    // Over the centre, a fifth of the height (157) above the top.
    EXPECT_EQ(w.WorldOrigin, (std::array<double, 3>{1997.5, 2242.5, 102 + 157 / 5.0}));
    EXPECT_EQ(w.DisplayOffset, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(w.ViewLimits, (std::array<double, 4>{990, 3005, 1980, 2505}));
    // Scaled values are taken from the new origin: (990 - 1997.5) * 0.1 = -100.75, (2505 - 2242.5)
    // * 0.1 = 26.25 and (-55 - 133.4) * 0.1 = -18.84. The x range is 2015 * 0.1 = 201.5.
    EXPECT_FLOAT_EQ(w.ScaledMin[0], -100.75f);
    EXPECT_FLOAT_EQ(w.ScaledMax[1], 26.25f);
    EXPECT_FLOAT_EQ(w.ScaledMin[2], -18.84f);
    EXPECT_FLOAT_EQ(w.ScaledRange[0], 201.5f);
    EXPECT_FLOAT_EQ(w.LargestRange, 201.5f);
    EXPECT_EQ(w.PlotScale, 1000.0f);
    // A view of no size yet, 100 pixels square, at 45 degrees: the x reach of 100.75
    // with a tenth to spare.
    EXPECT_NEAR(w.ViewDistance, 100.75 * 1.1 / std::tan(22.5 * 3.14159265358979323846 / 180.0), 1e-3);
    EXPECT_EQ(Module_interpretation::current_feature().Label, "kept");

    // Box A moved far north: now y reaches farthest, and the largest range is y's
    // whatever it was before.
    store_box(a, 2000, 8000, 0, 10, 10, 4);
    // A large value left from before: taking the greater of old and new would keep it, where the
    // range has to be worked out afresh.
    w.LargestRange = 1e6f;
    ASSERT_TRUE(Module_interpretation::frame_model_on_features());
    EXPECT_FLOAT_EQ(w.ScaledRange[0], 101.0f);
    EXPECT_FLOAT_EQ(w.ScaledRange[1], 551.0f);
    EXPECT_FLOAT_EQ(w.LargestRange, 551.0f);
}

// Nothing shown to export in the model: the message of the mode, status -1, and no
// file asked for. Only shown feature items count: neither a hidden item nor one
// under a hidden group, nor an item of another type.
TEST_F(ExportTest, NothingShownToExportIsSaidWithoutAskingForAFile) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    const std::int32_t group = add_group("Hidden");
    add_feature(3, "Inside", group);
    // Hiding the group leaves the item inside it marked as shown, so the export has to look at the
    // parents as well as at the item.
    list[static_cast<std::size_t>(group)].Show = 0;
    list[static_cast<std::size_t>(add_feature(3, "Off"))].Show = 0;
    // A group that is shown but is no feature must not make the model count as having something to
    // export.
    add_group("Shown");
    for (const std::int32_t mode : {Module_interpretation::kExportCsv, Module_interpretation::kExportGraphicFiles}) {
        SCOPED_TRACE(mode);
        ui->calls.clear();
        // Starts at 0, so that the -1 checked below can come only from the call.
        std::int32_t status = 0;
        Module_interpretation::export_interpretation_items(mode, 0, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(messages(), std::vector<std::string>{"There are no displayed interpretation items in the model"});
        EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).empty());
    }
    // A node that names no item of the list: the node's own message.
    for (const std::int32_t node : {-1, static_cast<std::int32_t>(list.size())}) {
        SCOPED_TRACE(node);
        ui->calls.clear();
        std::int32_t status = 0;
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, node, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(messages(),
                  std::vector<std::string>{"There are no displayed items in the list belonging to the selected node"});
        EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).empty());
    }
}

// A node of one item over an existing file: the file dialog's own question
// decides for a DXF (No writes nothing, Yes replaces it); a TS file kept for
// adding to is asked about once more, and replaced only on Yes.
TEST_F(ExportTest, ANodeOfOneItemAsksBeforeReplacingTheFileChosen) {
    const std::int32_t group = add_group("G");
    add_feature(4, "A", group);
    const std::string dxf = dir.write("one.dxf", "old");
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        SCOPED_TRACE(answer);
        ui->calls.clear();
        // The dialogs are scripted, so the question about an existing file is answered from the
        // queue, with No in the first round and Yes in the second. The order matters: the first
        // round needs the file still to hold "old".
        ui->plan_save_file(chosen(dxf));
        ui->plan_message_answer(answer);
        std::int32_t status = 0;
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
        EXPECT_EQ(status, answer == platform::vbNo ? -1 : 0);
        // With No the question is the one message and the export stops with -1. With Yes the
        // message of completion follows it.
        ASSERT_EQ(messages().size(), answer == platform::vbNo ? 1u : 2u);
        const std::string text = testsupport::TempDir::read(dxf);
        if (answer == platform::vbNo) {
            EXPECT_EQ(text, "old");
        } else {
            EXPECT_EQ(messages().back(), "Node export complete");
            EXPECT_NE(text.find("3DFACE"), std::string::npos) << text.substr(0, 200);
        }
    }
    const std::string ts = dir.write("one.ts", "old");
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        SCOPED_TRACE(answer);
        ui->calls.clear();
        ui->plan_save_file(chosen(ts));
        // Answers are used in the order queued: this one is for the first question, and the one
        // after it for the question checked at messages()[1].
        ui->plan_message_answer(platform::vbYes);  // keep the file to add to
        ui->plan_message_answer(answer);
        std::int32_t status = -1;
        EditDataAnswers forms;
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
        // Unlike the DXF case, a No to the second question still ends with status 0 and the
        // message of completion; only the content of the file tells the two rounds apart.
        EXPECT_EQ(status, 0);
        ASSERT_EQ(messages().size(), 3u);
        EXPECT_EQ(messages()[1], "That file already exists. Overwrite it?");
        EXPECT_EQ(messages()[2], "Node export complete");
        const std::string text = testsupport::TempDir::read(ts);
        if (answer == platform::vbNo) {
            // With the old file kept no body is written, so the data type is not asked for either.
            EXPECT_EQ(forms.asked, 0);
            EXPECT_EQ(text, "old");
        } else {
            EXPECT_EQ(text.find("old"), std::string::npos);
            EXPECT_NE(text.find("GOCAD TSurf"), std::string::npos) << text.substr(0, 200);
        }
    }
}

TEST_F(ExportTest, TheCsvExportAsksBeforeReplacingAFileAndWritesOnlyShownItems) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    add_feature(3, "A");
    add_feature(4, "B");
    list[static_cast<std::size_t>(add_feature(3, "Off"))].Show = 0;
    const std::int32_t group = add_group("G");
    add_feature(3, "InHidden", group);
    // The item inside keeps its own Show, so it has to be left out because of its group.
    list[static_cast<std::size_t>(group)].Show = 0;

    // An empty result stands for a cancelled dialog. The export then ends with -1 and says
    // nothing.
    ui->plan_save_file(platform::FileDialogResult{});
    std::int32_t status = 0;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportCsv, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(messages().empty());
    const auto asked = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].file.title, "Select the 3D Interpretation file to create");
    EXPECT_EQ(asked[0].file.initial_name, "*.csv");
    ASSERT_FALSE(asked[0].file.filter.empty());
    EXPECT_EQ(asked[0].file.filter[0].second, "*.csv");

    const std::string path = dir.write("out.csv", "old");
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        SCOPED_TRACE(answer);
        ui->calls.clear();
        ui->plan_save_file(chosen(path));
        ui->plan_message_answer(answer);
        status = -1;
        Module_interpretation::export_interpretation_items(Module_interpretation::kExportCsv, 0, status);
        EXPECT_EQ(status, 0);
        // Both answers give status 0 and the same two messages. The content is read after the
        // loop, so it is that of the Yes round, which must come last.
        EXPECT_EQ(messages(),
                  (std::vector<std::string>{"That file already exists. Overwrite it?", "Interpretation output complete"}));
    }
    const std::string text = testsupport::TempDir::read(path);
    std::vector<std::string> lines;
    for (std::size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2) lines.push_back(text.substr(p, e - p));
    // The header, A and B: the item hidden itself and the one under the hidden group have no row.
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0], Module_interpretation::kCsvHeader);
    // A row starts with the tree path and the type number, here for item A of type 3.
    EXPECT_EQ(lines[1].rfind("A,3,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("B,4,", 0), 0u) << lines[2];
}

// Mode 1 writes a file per shown item at the top of the tree, each status shown in
// turn, replacing an existing file without a question; a hidden item and an item
// inside a group are not written, though the group's item is counted. A node whose
// items are all hidden still asks for its file and ends with its message, having
// written nothing.
TEST_F(ExportTest, FilesPerItemAreTheShownTopLevelItemsOrTheNodesShownChildren) {
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    add_feature(4, "A");
    list[static_cast<std::size_t>(add_feature(3, "Off"))].Show = 0;
    const std::int32_t group = add_group("G");
    // This item makes a second one for the count, which is why the question about combining is
    // asked although just one file is written.
    add_feature(3, "C", group);
    dir.write("A.dxf", "old");
    std::vector<std::string> shown;
    // The hook holds a reference to a local vector, so it has to be cleared below before the case
    // ends; left in place it would write to a vector that is gone.
    Module_interpretation::export_hooks().status_text = [&shown](const std::string& text) { shown.push_back(text); };
    ui->plan_save_file(chosen(dir.file("top.dxf")));
    ui->plan_message_answer(platform::vbNo);  // not combined
    std::int32_t status = -1;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportGraphicFiles, 0, status);
    Module_interpretation::export_hooks().status_text = nullptr;
    EXPECT_EQ(status, 0);
    // The existing A.dxf was replaced, yet the question about combining is the only one in the
    // list.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Combine all of the objects into a single output file?",
                                                    "Node export complete"}));
    EXPECT_EQ(shown, std::vector<std::string>{"Exporting: A"});
    EXPECT_NE(testsupport::TempDir::read(dir.file("A.dxf")).find("3DFACE"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Off.dxf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("C.dxf")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "G"));
    // The chosen name supplies the folder and the extension. The file itself is named after the
    // item, so top.dxf must not appear.
    EXPECT_FALSE(std::filesystem::exists(dir.file("top.dxf")));

    // Hides what the group holds so far. The loop can start after the group because its children
    // were added later and took higher slots.
    for (std::int32_t i = group + 1; i < static_cast<std::int32_t>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)].ChildOf == group) list[static_cast<std::size_t>(i)].Show = 0;
    // A second hidden child, so that the node holds more than a single item when it is exported.
    list[static_cast<std::size_t>(add_feature(4, "D", group))].Show = 0;
    ui->calls.clear();
    ui->plan_save_file(chosen(dir.file("hidden.ts")));
    status = -1;
    EditDataAnswers forms;
    Module_interpretation::export_interpretation_items(Module_interpretation::kExportNode, group, status);
    EXPECT_EQ(forms.asked, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).size(), 1u);
    // No question about combining comes up here, and the export still reports completion.
    EXPECT_EQ(messages(), std::vector<std::string>{"Node export complete"});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "G"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("hidden.ts")));
}

// An item that gathers polyline points only converts to those points, each raised
// by the item's vertical shift, in world coordinates when asked; an item whose
// records draw nothing converts to no body in no frame.
TEST_F(ExportTest, AnItemOfPolylinePointsConvertsToItsRaisedPoints) {
    view3d::WorldDisplay& w = view3d::world_display();
    w.WorldScale = 0.1f;
    w.WorldOrigin = {1000.0, 2000.0, 50.0};
    ThreeD_Graphic_Item& item = itemstest::make_item(5, "Line", 0);
    item.Type = 1012;
    itemstest::set_geometry(item, fixtures::stream(1012, {fixtures::point_array(300, {1, 2, 3, 4, 5, 6, 7, 8, 9})}));
    // The shift is set in element 0, but it raises z: the first point (1, 2, 3) is expected at (1,
    // 2, 8).
    item.Shift[0] = 5.0f;
    for (const std::int16_t asked : {0, -1}) {
        SCOPED_TRACE(asked);
        // A fresh copy for each round, since the call may change the flag.
        std::int16_t world = asked;
        std::int32_t vertices = 0, triangles = -1, status = -1;
        Module_interpretation::convert_interpretation_item(5, world, vertices, triangles, status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(vertices, 3);
        EXPECT_EQ(triangles, 0);
        const Module_interpretation::FacetBody& body = Module_interpretation::facet_body();
        ASSERT_EQ(body.vertices.size(), 9u);
        for (std::size_t p = 0; p < 3; ++p) {
            // Point p of the nine floats begins at 1 + 3p, so the points are (1, 2, 3), (4, 5, 6)
            // and (7, 8, 9) before z is raised by 5.
            const std::array<double, 3> display{1.0 + 3.0 * p, 2.0 + 3.0 * p, 3.0 + 3.0 * p + 5.0};
            const std::array<double, 3> expected = asked != 0 ? OpenGL::display_to_world(display) : display;
            for (std::size_t a = 0; a < 3; ++a) EXPECT_NEAR(body.vertices[3 * p + a], expected[a], 1e-4) << p << a;
        }
    }
    // A colour record can be read but draws nothing, so the conversion succeeds with an empty body
    // and the flag asked for as -1 comes back as 0.
    itemstest::set_geometry(item, fixtures::stream(1012, {fixtures::colour(1, 0, 0)}));
    std::int16_t world = -1;
    std::int32_t vertices = -1, triangles = -1, status = -1;
    Module_interpretation::convert_interpretation_item(5, world, vertices, triangles, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(world, 0);
    EXPECT_EQ(vertices, 0);
    EXPECT_EQ(triangles, 0);
    // Records that cannot be read fail the conversion, with the reader's message.
    itemstest::set_geometry(item, fixtures::stream(1012, {fixtures::code(150).i32(1)}));
    ui->calls.clear();
    // The flag and status are set again because the call before left both at 0; a negative status
    // below must come from this call.
    world = -1;
    status = 0;
    Module_interpretation::convert_interpretation_item(5, world, vertices, triangles, status);
    EXPECT_LT(status, 0);
    // A failed conversion reports zero counts too, so a caller that reads the counts first does
    // not find those of an earlier body.
    EXPECT_EQ(vertices, 0);
    EXPECT_EQ(triangles, 0);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind("An error occurred while processing the binary item Line", 0), 0u) << messages()[0];
}

} // namespace
