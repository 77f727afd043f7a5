// The netCDF grid header reader (format 21): COARDS/CF and older GMT layouts
// made by ncgen from CDL text in both offset sizes, files written by GDAL and GMT
// compared with gdalinfo and gmt grdinfo, hand-built hostile headers, and the
// whole GRDRDH path. Where a fixture holds known values, the value stored at
// header_size is read back with Python's struct to check where the grid starts,
// its element type and which corner is stored first.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/HeaderReaders.h"
#include "numlib/gridfile/NetcdfHeader.h"
#include "numlib/tests/HeaderReaderTesting.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;
namespace status = gridfile::netcdf_status;
using header_test::PresetRecords;

constexpr int32_t kNetcdfCode = 21;
// Stands both for the preset dummy and for a value range that the file does not give.
constexpr double kNoValue = -1e32;

// Returns the reader's status and leaves the result in `r`. The records start from presets, so a
// field about which the file says nothing keeps its preset; several cases check exactly that. Each
// reading needs fresh records, or values of an earlier file could pass for presets.
int32_t read_file(const std::string& path, PresetRecords& r) {
    return read_netcdf_header(header_test::binary_source_for(path), r.h);
}

// ncgen's names of the file kinds.
constexpr const char* kClassic = "classic";
// Both names go into the -k option as they stand, so they must be spelled as ncgen spells them.
// The classic kind stores where a variable begins in 4 bytes, this one in 8.
constexpr const char* k64BitOffset = "64-bit-offset";

// A netCDF file of `kind` made by ncgen from `cdl`; nothing when ncgen fails.
std::optional<std::string> ncgen(const testsupport::TempDir& dir, const std::string& name, const std::string& cdl,
                                 const std::string& kind) {
    // The CDL source and the result share `name`, so a name used twice in one folder overwrites
    // the earlier fixture; callers number their cases.
    const std::string source = dir.write(name + ".cdl", cdl);
    const std::string target = dir.file(name + ".nc");
    if (!header_test::make_fixture("ncgen -b -k " + kind + " -o '" + target + "' '" + source + "'"))
        return std::nullopt;
    return target;
}

// The element stored `offset` bytes into the file, big-endian, as Python's
// struct reads it for the element size and kind the reader gave.
std::optional<double> stored_value(const std::string& path, int64_t offset, int32_t element_size, int32_t kind) {
    // The size alone does not settle the type: -4 is a float or an int depending on the kind. A
    // pair that is not listed gives no value, which the callers report as a failure.
    const char* code = nullptr;
    if (kind == kind_real && element_size == -4) code = ">f";
    if (kind == kind_real && element_size == -8) code = ">d";
    if (kind == kind_signed && element_size == -2) code = ">h";
    if (kind == kind_signed && element_size == -4) code = ">i";
    if (kind == kind_signed && element_size == -1) code = ">b";
    if (!code) return std::nullopt;
    // The program is in double quotes for the shell and the path in single quotes, so neither may
    // contain its own kind of quote. Python's repr prints enough digits for std::stod to get back
    // exactly the same double.
    const std::string command = std::string(oracle::kPython) + " -c \"import struct,sys; f=open(sys.argv[1],'rb'); f.seek(" +
                                std::to_string(offset) + "); print(repr(float(struct.unpack('" + code + "', f.read(" +
                                std::to_string(std::abs(element_size)) + "))[0])))\" '" + path + "'";
    const auto out = oracle::run(command);
    if (!out) return std::nullopt;
    return std::stod(*out);
}

// Checks three fields at once: a wrong start, element size or kind would decode other bytes and
// give another number. The comparison is exact because the fixtures store small whole numbers
// there. A failed ASSERT leaves just this helper, and the calling test goes on.
void expect_first_stored_value(const std::string& path, const GridHeaders& h, double expected) {
    const auto value = stored_value(path, h[header_size], h[element_size], h[element_kind]);
    ASSERT_TRUE(value.has_value()) << "element size " << h[element_size] << " kind " << h[element_kind];
    EXPECT_EQ(*value, expected);
}

// ---------------------------------------------------------------------------
// Layouts from CDL text

// What a case expects of the records (checked only where set).
struct Expected {
    // The defaults describe a grid of 4-byte floats stored from the south-west without packing, so
    // a case sets just what differs from that.
    int32_t status = 0;
    int32_t columns = 0, rows = 0;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0, x_spacing = 0, y_spacing = 0;
    // The multiplier is the reciprocal of scale_factor: a stored value v stands for v / multiplier
    // + base. A scale_factor of 0.5 is therefore expected as 2.
    double dummy = kNoValue, base = 0, multiplier = 1;
    // The storage codes used here are 1 for rows from the south, each from the west; -2 for rows
    // from the north, each from the west; 3 for rows from the north, each from the east; and -4
    // for rows from the south, each from the east.
    int32_t storage = 1, element_size = -4, kind = kind_real;
    // When these are left unset, expect_records demands the preset kNoValue, so an unset range
    // states that the reader found none.
    std::optional<double> z_min, z_max;
    std::optional<double> first_value; // the element stored at header_size
};

struct CdlCase {
    const char* name;
    std::string cdl;
    Expected expected;
};

// A COARDS/CF file over dimensions x and y with the given attribute lines.
std::string coards_cdl(int columns, int rows, const std::string& globals, const std::string& x_attributes,
                       const std::string& y_attributes, const std::string& z_attributes, const std::string& data = {}) {
    // Attribute arguments are whole CDL lines that end in a newline, since they are joined without
    // separators. Without `data` the coordinates hold no useful values and the extent has to come
    // from actual_range. Several cases edit the result by searching for pieces such as "float z"
    // or " double y(y) ;", so a change of spacing here breaks them.
    return "netcdf g {\ndimensions:\n x = " + std::to_string(columns) + " ;\n y = " + std::to_string(rows) +
           " ;\nvariables:\n double x(x) ;\n" + x_attributes + " double y(y) ;\n" + y_attributes +
           " float z(y, x) ;\n" + z_attributes + "\n" + globals + (data.empty() ? "" : "data:\n" + data) + "}\n";
}

const std::string kCoards = " :Conventions = \"COARDS\" ;\n";
const std::string kRange0To100 = "  x:actual_range = 0., 100. ;\n";
const std::string kRange0To50 = "  y:actual_range = 0., 50. ;\n";
// z is declared over (y, x), so the x index runs fastest: the first value, 1, belongs to x = 0, y
// = 10 and the fourth to x = 0, y = 11.
const std::string kSmallData = " x = 0, 1, 2 ;\n y = 10, 11 ;\n z = 1, 2, 3, 4, 5, 6 ;\n";

// The spacing comes from nodes, not cells: 100 / (101 - 1) = 1 and 50 / (51 - 1) = 1.
Expected nodes_101_by_51() {
    Expected e;
    e.columns = 101;
    e.rows = 51;
    e.x_max = 100;
    e.y_max = 50;
    e.x_spacing = 1;
    e.y_spacing = 1;
    return e;
}

// Matches kSmallData, where the extent has to come from the coordinate values because the callers
// give no actual_range.
Expected small_grid() {
    Expected e;
    e.columns = 3;
    e.rows = 2;
    e.x_max = 2;
    e.y_min = 10;
    e.y_max = 11;
    e.x_spacing = 1;
    e.y_spacing = 1;
    e.first_value = 1; // stored first: the row of y = 10, the southern one
    return e;
}

// Builds the fixtures that must read successfully. Many cases start from one Expected or one CDL
// text and change it step by step; push_back copies the current state, so the order of the
// statements within a block matters.
std::vector<CdlCase> cdl_cases() {
    std::vector<CdlCase> cases;
    cases.push_back({"COARDS 101 by 51, node_offset absent",
                     coards_cdl(101, 51, kCoards, kRange0To100, kRange0To50, ""), nodes_101_by_51()});
    {
        // With cell edges the range is divided by the number of cells and the nodes lie half a
        // cell inside: x from 0 to 101 over 101 columns gives nodes from 0.5 to 100.5, and y from
        // 0 to 50 over 51 rows gives a spacing of about 0.980 and a first node near 0.490.
        Expected e = nodes_101_by_51();
        e.x_min = 0.5;
        e.x_max = 100.5;
        e.y_min = 0.5 * 50.0 / 51.0;
        e.y_max = 50 - 0.5 * 50.0 / 51.0;
        e.y_spacing = 50.0 / 51.0;
        cases.push_back({"global node_offset 1 after the COARDS attribute: ranges are cell edges",
                         coards_cdl(101, 51, kCoards + " :node_offset = 1 ;\n", "  x:actual_range = 0., 101. ;\n",
                                    kRange0To50, ""),
                         e});
        cases.push_back({"global node_offset 1 before the COARDS attribute counts the same",
                         coards_cdl(101, 51, " :node_offset = 1 ;\n" + kCoards, "  x:actual_range = 0., 101. ;\n",
                                    kRange0To50, ""),
                         e});
    }
    {
        // A NaN cannot serve as a dummy that is found by comparison, so the expected dummy stays
        // at the preset -1e32.
        Expected e = nodes_101_by_51();
        cases.push_back({"_FillValue NaN gives the library's dummy",
                         coards_cdl(101, 51, kCoards, kRange0To100, kRange0To50, "  z:_FillValue = NaNf ;\n"), e});
        e.dummy = -9999;
        cases.push_back({"float _FillValue -9999",
                         coards_cdl(101, 51, kCoards, kRange0To100, kRange0To50, "  z:_FillValue = -9999.f ;\n"), e});
        e.dummy = -99;
        cases.push_back({"missing_value stands in for an absent _FillValue",
                         coards_cdl(101, 51, kCoards, kRange0To100, kRange0To50, "  z:missing_value = -99.f ;\n"), e});
    }
    {
        Expected e = nodes_101_by_51();
        e.multiplier = 2;
        e.base = 10;
        // The value range is expected just as actual_range gives it, -5 to 25.5, and is not scaled
        // a second time.
        e.z_min = -5;
        e.z_max = 25.5;
        cases.push_back({"scale_factor 0.5 and add_offset 10; z actual_range",
                         coards_cdl(101, 51, kCoards, kRange0To100, kRange0To50,
                                    "  z:scale_factor = 0.5 ;\n  z:add_offset = 10. ;\n  z:actual_range = -5., 25.5 ;\n"),
                         e});
    }
    // Attribute values are padded to 4 bytes in the file: three shorts take 6 bytes and occupy 8,
    // and five bytes occupy 8 too. A reader that skipped the bare length would lose its place
    // before reaching the attributes that matter.
    cases.push_back({"three short values and a global byte attribute before those that matter",
                     coards_cdl(101, 51, " :flags = 1b, 2b, 3b, 4b, 5b ;\n" + kCoards,
                                "  x:valid = 1s, 2s, 3s ;\n" + kRange0To100,
                                "  y:odd = \"abcde\" ;\n  y:tiny = 7b ;\n" + kRange0To50, "  z:short3 = 4s, 5s, 6s ;\n"),
                     nodes_101_by_51()});
    {
        Expected e;
        e.columns = 3;
        e.rows = 2;
        // Held as a float, 500000.3 would become 500000.3125, an error far beyond what
        // EXPECT_DOUBLE_EQ allows.
        e.x_min = 500000.3;
        e.x_max = 500002.3;
        // Written as the calculation because the difference of the two rounded doubles need not be
        // exactly 2.
        e.x_spacing = (500002.3 - 500000.3) / 2;
        e.y_max = 1;
        e.y_spacing = 1;
        cases.push_back({"a double range keeps its precision (500000.3)",
                         coards_cdl(3, 2, kCoards, "  x:actual_range = 500000.3, 500002.3 ;\n",
                                    "  y:actual_range = 0., 1. ;\n", ""),
                         e});
    }
    // The convention may stand alone or in a list, separated by a comma or a slash, and its
    // version is not tied to one number.
    for (const char* conventions : {"CF-1.5", "COARDS, CF-1.5", "COARDS/CF-1.0", "CF-1.7"}) {
        cases.push_back({conventions,
                         coards_cdl(3, 2, std::string(" :Conventions = \"") + conventions + "\" ;\n", "", "", "",
                                    kSmallData),
                         small_grid()});
    }
    // CF named after another convention: the file is read as COARDS/CF even
    // beside a variable named like one of the older layout's.
    cases.push_back({"CF after ACDD, beside a variable named dimension",
                     coards_cdl(3, 2, " int dimension ;\n :Conventions = \"ACDD-1.3, CF-1.8\" ;\n", "", "", "",
                                kSmallData),
                     small_grid()});
    // The attribute's value counts here, not its name, and the blanks after the word must not
    // prevent the match.
    cases.push_back({"a text attribute \"COARDS\" under another name",
                     coards_cdl(3, 2, " :title = \"COARDS  \" ;\n", "", "", "", kSmallData), small_grid()});
    cases.push_back({"no convention named, no older-layout variables: read as COARDS/CF",
                     coards_cdl(3, 2, " :title = \"grid\" ;\n", "", "", "", kSmallData), small_grid()});
    {
        // No coordinate variable named after the column dimension: the variable "x"
        // stands in, but it runs along the rows' dimension, so only its actual_range
        // describes the columns, and they run upwards; its own values (decreasing,
        // one per row) are never taken for the columns'.
        Expected e;
        // The storage sense stays 1: the values 5, 4, 3 of x fall, but they belong to the rows'
        // dimension and must not turn the columns round.
        e.columns = 2;
        e.rows = 3;
        e.x_max = 1;
        e.y_min = 10;
        e.y_max = 12;
        e.x_spacing = 1;
        e.y_spacing = 1;
        cases.push_back({"x along the rows' dimension: its actual_range alone, columns increasing",
                         "netcdf g {\ndimensions:\n lon = 2 ;\n y = 3 ;\nvariables:\n double x(y) ;\n"
                         "  x:actual_range = 0., 1. ;\n double y(y) ;\n float z(y, lon) ;\n" +
                             kCoards + "data:\n x = 5, 4, 3 ;\n y = 10, 11, 12 ;\n z = 1, 2, 3, 4, 5, 6 ;\n}\n",
                         e});
    }
    {
        // GDAL's geographic layout written top-down: lon/lat named after their
        // dimensions, y decreasing, a grid named Band1, a scalar grid-mapping
        // variable and a variable without attributes before the grid.
        Expected e;
        e.columns = 4;
        e.rows = 3;
        e.x_min = 10;
        e.x_max = 11.5;
        e.x_spacing = 0.5;
        // The extent is given in rising order although latitude 0 is stored first; the direction
        // shows in the storage sense alone. The spacing is positive as well.
        e.y_min = -2;
        e.y_max = 0;
        e.y_spacing = 1;
        e.storage = -2;
        e.dummy = -32768;
        e.element_size = -2;
        e.kind = kind_signed;
        e.first_value = 100; // the row of lat 0, the northern one
        // The scalar variable has no dimensions and `plain` has no attributes, so the reader has
        // to step over both forms of empty list before it reaches the grid.
        cases.push_back({"lon/lat, Band1, y decreasing, short grid",
                         "netcdf g {\ndimensions:\n lon = 4 ;\n lat = 3 ;\nvariables:\n"
                         " char crs ;\n  crs:grid_mapping_name = \"latitude_longitude\" ;\n"
                         " int plain ;\n"
                         " double lat(lat) ;\n  lat:units = \"degrees_north\" ;\n"
                         " double lon(lon) ;\n  lon:units = \"degrees_east\" ;\n"
                         " short Band1(lat, lon) ;\n  Band1:_FillValue = -32768s ;\n  Band1:grid_mapping = \"crs\" ;\n"
                         " :Conventions = \"CF-1.5\" ;\n"
                         "data:\n lat = 0, -1, -2 ;\n lon = 10, 10.5, 11, 11.5 ;\n plain = 5 ;\n"
                         " Band1 = 100, 101, 102, 103, 200, 201, 202, 203, 300, 301, 302, 303 ;\n}\n",
                         e});
    }
    {
        Expected e = small_grid();
        e.element_size = -8;
        std::string cdl = coards_cdl(3, 2, kCoards, "", "", "", kSmallData);
        // Each replacement works on the text the previous one left: float becomes double, then
        // byte, then int. The search strings follow that chain, so these blocks cannot be
        // reordered.
        cdl.replace(cdl.find("float z"), 5, "double");
        cases.push_back({"a grid of doubles", cdl, e});
        e.element_size = -1;
        e.kind = kind_signed;
        cdl.replace(cdl.find("double z"), 6, "byte");
        cases.push_back({"a grid of bytes", cdl, e});
        // The kind is still signed from the byte case, which is what distinguishes this -4 from
        // the 4-byte float of the defaults.
        e.element_size = -4;
        cdl.replace(cdl.find("byte z"), 4, "int");
        cases.push_back({"a grid of ints", cdl, e});
    }
    {
        // A variable named like one of the older layout's: the convention alone
        // makes it a COARDS/CF file, named in lower case too.
        std::string cdl = coards_cdl(3, 2, " :Conventions = \"cf-1.8\" ;\n", "", "", "",
                                     std::string(kSmallData) + " x_range = 7, 8, 9 ;\n");
        // A replacement of length 0 inserts the declaration before that of y. Its values were
        // already added to the data section above, and ncgen needs both.
        cdl.replace(cdl.find(" double y(y) ;"), 0, " double x_range(x) ;\n");
        cases.push_back({"conventions in lower case beside an older layout's variable", cdl, small_grid()});
    }
    cases.push_back({"a global node_offset of 2 is not one of cell edges",
                     coards_cdl(101, 51, kCoards + " :node_offset = 2 ;\n", kRange0To100, kRange0To50, ""),
                     nodes_101_by_51()});
    // A scale of 0 has no reciprocal, so the multiplier stays 1, and the NaN offset leaves the
    // base at 0. One NaN in the value range discards the whole pair: the 3 is not taken as a
    // maximum.
    cases.push_back({"scale_factor 0, add_offset and z actual_range NaN keep their presets",
                     coards_cdl(101, 51, kCoards, kRange0To100, kRange0To50,
                                "  z:scale_factor = 0. ;\n  z:add_offset = NaN ;\n  z:actual_range = NaN, 3. ;\n"),
                     nodes_101_by_51()});
    {
        Expected e = small_grid();
        // The first stored value, 1, belongs to x = 2, y = 11, the north-east corner, while the
        // extent is still expected in rising order.
        e.storage = 3; // rows from the north, each from the east
        e.first_value = 1;
        cases.push_back({"x and y decreasing",
                         coards_cdl(3, 2, kCoards, "", "", "", " x = 2, 1, 0 ;\n y = 11, 10 ;\n z = 1, 2, 3, 4, 5, 6 ;\n"),
                         e});
    }
    {
        Expected e = small_grid();
        // Now the first stored value belongs to x = 2, y = 10, the south-east corner.
        e.storage = -4; // rows from the south, each from the east
        e.first_value = 1;
        cases.push_back({"x decreasing",
                         coards_cdl(3, 2, kCoards, "", "", "", " x = 2, 1, 0 ;\n y = 10, 11 ;\n z = 1, 2, 3, 4, 5, 6 ;\n"),
                         e});
    }
    {
        // The older GMT layout: ranges, spacing and dimension as variables; z one-dimensional
        // and stored from the north.
        Expected e;
        // 21 by 11 nodes make the 231 values of xysize. With z one-dimensional, the shape can be
        // learned just from the variable `dimension`.
        e.columns = 21;
        e.rows = 11;
        e.x_max = 10;
        e.y_max = 5;
        e.x_spacing = 0.5;
        e.y_spacing = 0.5;
        e.z_min = -3;
        e.z_max = 7.25;
        e.storage = -2;
        // The packing is 1 / 0.25 = 4 with a base of 1, taken from the attributes of z, while the
        // extent comes from variables.
        e.multiplier = 4;
        e.base = 1;
        // NODE is a placeholder, not CDL: each variant replaces it with 0 or 1 before the text
        // goes to ncgen.
        const std::string older = "netcdf g {\ndimensions:\n side = 2 ;\n xysize = 231 ;\nvariables:\n"
                                  " double x_range(side) ;\n double y_range(side) ;\n double z_range(side) ;\n"
                                  " double spacing(side) ;\n int dimension(side) ;\n"
                                  " float z(xysize) ;\n  z:scale_factor = 0.25 ;\n  z:add_offset = 1. ;\n"
                                  "  z:node_offset = NODE ;\n"
                                  " :title = \"older\" ;\n"
                                  "data:\n x_range = 0, 10 ;\n y_range = 0, 5 ;\n z_range = -3, 7.25 ;\n"
                                  " spacing = 0.5, 0.5 ;\n dimension = 21, 11 ;\n}\n";
        std::string gridline = older;
        gridline.replace(gridline.find("NODE"), 4, "0");
        cases.push_back({"older layout, doubles, gridline", gridline, e});
        // A convention that is neither COARDS nor CF leaves the older layout.
        std::string acdd = gridline;
        // The 19 is the length of the text searched for, as in the other replacements here; a
        // changed title line needs a new count.
        acdd.replace(acdd.find(" :title = \"older\" ;"), 19, " :Conventions = \"ACDD-1.3\" ;");
        cases.push_back({"older layout under another convention", acdd, e});
        // Ranges of ints are not read: the extent keeps its presets.
        std::string int_range = gridline;
        int_range.replace(int_range.find(" double x_range"), 15, " int x_range");
        Expected ints = e;
        // Just x_max differs: columns, spacing and the y range come from other variables and are
        // still read.
        ints.x_max = 0;
        cases.push_back({"older layout, an x_range of ints is not read", int_range, ints});
        std::string pixel = older;
        pixel.replace(pixel.find("NODE"), 4, "1");
        // The ranges are cell edges here, so the nodes lie half a spacing inside: 0 + 0.25 and 10
        // - 0.25. The spacing itself is stored in the file and stays 0.5.
        e.x_min = 0.25;
        e.x_max = 9.75;
        e.y_min = 0.25;
        e.y_max = 4.75;
        cases.push_back({"older layout, node_offset 1 on z", pixel, e});
        // Ranges and spacing as floats, the dimension as doubles, a z_range of NaN.
        std::string floats = gridline;
        // The 8 counts " double " with both blanks, so the type and the name are replaced together
        // and the names in the data section stay as they are.
        for (const char* name : {"x_range", "y_range", "z_range", "spacing"})
            floats.replace(floats.find(std::string(" double ") + name), 8 + std::strlen(name), std::string(" float ") + name);
        floats.replace(floats.find(" int dimension"), 14, " double dimension");
        floats.replace(floats.find("z_range = -3, 7.25"), 18, "z_range = NaN, 7.25");
        // Takes back the cell-edge extent that the pixel case put into the shared `e`.
        e.x_min = 0, e.x_max = 10, e.y_min = 0, e.y_max = 5;
        e.z_min.reset(), e.z_max.reset();
        cases.push_back({"older layout, float ranges and double dimension", floats, e});
    }
    return cases;
}

// Extents and spacings may have passed through arithmetic, so they are compared within a few units
// in the last place; counts, codes, packing and the value range are compared exactly. A single
// band and a positive start of the data are required in each case.
void expect_records(const GridHeaders& h, const Expected& e) {
    EXPECT_EQ(h[column_count], e.columns);
    EXPECT_EQ(h[row_count], e.rows);
    EXPECT_DOUBLE_EQ(h[x_min], e.x_min);
    EXPECT_DOUBLE_EQ(h[x_max], e.x_max);
    EXPECT_DOUBLE_EQ(h[y_min], e.y_min);
    EXPECT_DOUBLE_EQ(h[y_max], e.y_max);
    EXPECT_DOUBLE_EQ(h[x_spacing], e.x_spacing);
    EXPECT_DOUBLE_EQ(h[y_spacing], e.y_spacing);
    EXPECT_EQ(h[dummy_value], e.dummy);
    EXPECT_EQ(h[z_base], e.base);
    EXPECT_EQ(h[z_multiplier], e.multiplier);
    EXPECT_EQ(h[storage_sense], e.storage);
    EXPECT_EQ(h[element_size], e.element_size);
    EXPECT_EQ(h[element_kind], e.kind);
    EXPECT_EQ(h[z_min], e.z_min.value_or(kNoValue));
    EXPECT_EQ(h[z_max], e.z_max.value_or(kNoValue));
    EXPECT_EQ(h[band_count], 1);
    EXPECT_GT(h[header_size], 0);
}

TEST(NetcdfHeader, LayoutsFromCdlReadTheSameInBothOffsetSizes) {
    // A machine without ncgen fails the test instead of skipping it, so the layouts cannot go
    // unchecked unnoticed.
    if (!header_test::have_program("ncgen")) FAIL() << "ncgen is not installed";
    testsupport::TempDir dir;
    int n = 0;
    for (const CdlCase& c : cdl_cases()) {
        // The two kinds differ in the version byte and in the width of the stored begins, so the
        // same expectations must hold while the data start at other offsets.
        for (const char* kind : {kClassic, k64BitOffset}) {
            SCOPED_TRACE(std::string(c.name) + " (" + kind + ")");
            const auto path = ncgen(dir, "case" + std::to_string(n++), c.cdl, kind);
            ASSERT_TRUE(path.has_value()) << c.cdl;
            PresetRecords r(kNetcdfCode);
            // ASSERT, because after a failed read the records hold presets and the checks below
            // would just report the same failure many times.
            ASSERT_EQ(read_file(*path, r), c.expected.status);
            expect_records(r.h, c.expected);
            // The grid must lie inside the file.
            EXPECT_LE(r.h[header_size] + int64_t{r.h[column_count]} * r.h[row_count] * std::abs(r.h[element_size]),
                      header_test::size_of(*path));
            if (c.expected.first_value) expect_first_stored_value(*path, r.h, *c.expected.first_value);
        }
    }
}

TEST(NetcdfHeader, FilesTheReaderCannotDescribeAreRefused) {
    if (!header_test::have_program("ncgen")) FAIL() << "ncgen is not installed";
    const std::string small = coards_cdl(3, 2, kCoards, "", "", "", kSmallData);
    std::string three_dims = "netcdf g {\ndimensions:\n x = 3 ;\n y = 2 ;\n t = 2 ;\nvariables:\n"
                             " float z(t, y, x) ;\n :Conventions = \"COARDS\" ;\n}\n";
    std::string no_dims = "netcdf g {\nvariables:\n int v ;\n :Conventions = \"COARDS\" ;\n}\n";
    std::string text_grid = small;
    // The replacement has a blank after "char" to keep five characters. The numbers must become
    // text as well, or ncgen would not accept the data for a character variable.
    text_grid.replace(text_grid.find("float z"), 5, "char ");
    text_grid.replace(text_grid.find(" z = 1, 2, 3, 4, 5, 6 ;"), 23, " z = \"abcdef\" ;");
    std::string no_grid = "netcdf g {\ndimensions:\n x = 3 ;\n y = 2 ;\nvariables:\n double x(x) ;\n double y(y) ;\n"
                          " :Conventions = \"CF-1.7\" ;\n}\n";
    std::string no_y = small;
    // The declaration and the data line go together, since ncgen refuses values for a variable
    // that does not exist. The dimension y stays, so the grid is still two-dimensional but its
    // rows have no coordinates.
    no_y.replace(no_y.find(" double y(y) ;\n"), 15, "");
    no_y.replace(no_y.find(" y = 10, 11 ;\n"), 14, "");
    std::string record_grid = small;
    // ncgen writes a record dimension with length 0 in its header entry, so the grid has no fixed
    // row count there.
    record_grid.replace(record_grid.find(" y = 2 ;"), 8, " y = UNLIMITED ;");
    // One column gives equal ends and zero intervals, so no spacing can be worked out from its
    // coordinate.
    std::string one_column = coards_cdl(1, 2, kCoards, "", "", "", " x = 0 ;\n y = 10, 11 ;\n z = 1, 2 ;\n");
    // The older layout with z stored first, so that the small variables after it
    // keep a grid that is too short inside the file.
    const auto older = [](int z_values, const std::string& dimension) {
        // `z_values` sets how many values are stored and `dimension` what the file claims, so the
        // two can be made to disagree: 230 values against 21 * 11 = 231.
        return "netcdf g {\ndimensions:\n side = 2 ;\n xysize = " + std::to_string(z_values) +
               " ;\nvariables:\n float z(xysize) ;\n double x_range(side) ;\n double y_range(side) ;\n"
               " double spacing(side) ;\n int dimension(side) ;\n"
               "data:\n x_range = 0, 10 ;\n y_range = 0, 5 ;\n spacing = 0.5, 0.5 ;\n dimension = " +
               dimension + " ;\n}\n";
    };
    std::string nan_range = older(231, "21, 11");
    nan_range.replace(nan_range.find(" x_range = 0, 10 ;"), 18, " x_range = NaN, 10 ;");
    std::string short_dimension = older(231, "21, 11");
    short_dimension.replace(short_dimension.find(" int dimension"), 14, " short dimension");
    // 3e9 does not fit the int that `dimension` is declared with, nor a 32-bit column count of at
    // most 2147483647, so the variable has to be made a double to carry it.
    std::string huge_dimension = older(231, "3e9, 11");
    huge_dimension.replace(huge_dimension.find(" int dimension"), 14, " double dimension");
    std::string no_z = older(231, "21, 11");
    // The renamed variable keeps its shape and data, which shows that in this layout the grid is
    // found by the name z and not by its size.
    no_z.replace(no_z.find("float z(xysize)"), 15, "float w(xysize)");
    const struct {
        const char* name;
        std::string cdl;
        const char* kind;
        int32_t status;
    } cases[] = {
        {"three dimensions", three_dims, kClassic, status::kNotTwoDimensions},
        {"no dimensions", no_dims, kClassic, status::kNoDimensionList},
        {"CDF-5 (64-bit data)", small, "64-bit-data", status::kUnsupportedVersion},
        {"netCDF-4 (HDF5)", small, "netCDF-4", status::kUnsupportedVersion},
        {"a grid of characters", text_grid, kClassic, status::kNoGridVariable},
        {"no two-dimensional variable", no_grid, kClassic, status::kNoGridVariable},
        {"a grid along the record dimension", record_grid, kClassic, status::kNoGridVariable},
        {"no y coordinate", no_y, kClassic, status::kNoGeometry},
        {"one node per row: no x spacing", one_column, kClassic, status::kNoGeometry},
        {"older layout: z holds fewer values than the dimension says", older(230, "21, 11"), kClassic,
         status::kGridBeyondFile},
        {"older layout: no rows", older(231, "21, 0"), kClassic, status::kNoGeometry},
        {"older layout: a negative column count", older(231, "-21, 11"), kClassic, status::kNoGeometry},
        {"older layout without z", no_z, kClassic, status::kNoGridVariable},
        {"older layout: a dimension of shorts is not read", short_dimension, kClassic, status::kNoGeometry},
        {"older layout: a column count beyond 32 bits", huge_dimension, kClassic, status::kNoGeometry},
        {"older layout: a range that is not a number", nan_range, kClassic, status::kNoGeometry},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = ncgen(dir, "refused" + std::to_string(n++), c.cdl, c.kind);
        ASSERT_TRUE(path.has_value()) << c.cdl;
        PresetRecords r(kNetcdfCode);
        // Each case expects its own status and not merely a failure, so a file refused for another
        // reason than the intended one is noticed.
        EXPECT_EQ(read_file(*path, r), c.status);
    }
}

// ---------------------------------------------------------------------------
// Files written by GDAL and GMT

// An ArcInfo ASCII grid of z = x + y with `columns` by `rows` nodes, lower-left
// node (x0, y0) and spacing `step`, for GDAL to convert.
std::string sum_grid_asc(const testsupport::TempDir& dir, int columns, int rows, double x0, double y0, double step) {
    // std::to_string writes six decimals, which is enough for the origins and steps used here,
    // such as 500000.3 and 0.5. The centre keywords place the origin on a node and not on a cell
    // corner.
    std::string text = "ncols " + std::to_string(columns) + "\nnrows " + std::to_string(rows) +
                       "\nxllcenter " + std::to_string(x0) + "\nyllcenter " + std::to_string(y0) +
                       "\ncellsize " + std::to_string(step) + "\nNODATA_value -9999\n";
    // An ArcInfo ASCII grid starts with its northern row, so the row index, which counts from the
    // south, runs downwards.
    for (int j = rows - 1; j >= 0; --j) {
        for (int i = 0; i < columns; ++i) text += std::to_string(x0 + i * step + y0 + j * step) + " ";
        text += "\n";
    }
    return dir.write("sum.asc", text);
}

// The first stored element of a z = x + y grid: the south-western node for rows
// stored from the south, the north-western one for rows from the north.
double first_sum(const GridHeaders& h) {
    // Handles the two senses that these files produce, both starting in the west; for a grid
    // stored from the east it would name the wrong corner.
    return h[x_min] + (h[storage_sense] == -2 ? h[y_max] : h[y_min]);
}

TEST(NetcdfHeader, GdalFilesMatchGdalinfo) {
    if (!header_test::have_program("gdal_translate")) FAIL() << "GDAL is not installed";
    testsupport::TempDir dir;
    const std::string asc = sum_grid_asc(dir, 11, 6, 0, 0, 1);
    // The -a_ullr option states outer edges, upper left corner first: 500000.3 to 500011.3 over 11
    // columns gives a spacing of 1, and 10 to 10.55 gives 0.05.
    const struct {
        const char* name;
        std::string options;
        int32_t storage;
    } cases[] = {
        {"NC", "-co FORMAT=NC", 1},
        {"NC2 (64-bit offsets)", "-co FORMAT=NC2", 1},
        {"NC, rows from the north", "-co FORMAT=NC -co WRITE_BOTTOMUP=NO", -2},
        {"NC, UTM with an origin of 500000.3", "-co FORMAT=NC -a_srs EPSG:32633 -a_ullr 500000.3 4000000 500011.3 3999994", 1},
        {"NC2, geographic", "-co FORMAT=NC2 -a_srs EPSG:4326 -a_ullr 10 50 10.55 49.7", 1},
        {"NC, short values", "-co FORMAT=NC -ot Int16", 1},
        {"NC, double values", "-co FORMAT=NC -ot Float64", 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("gdal" + std::to_string(n++) + ".nc");
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of netCDF " + c.options + " '" + asc + "' '" + path + "'"));
        // The expected geometry comes from GDAL's own reading of the file, so the test does not
        // depend on how the converter rounds or places the coordinates.
        const auto oracle = header_test::gdal_grid(dir, path);
        ASSERT_TRUE(oracle.has_value());
        PresetRecords r(kNetcdfCode);
        ASSERT_EQ(read_file(path, r), 0);
        header_test::expect_grid_matches(r.h, *oracle);
        ASSERT_TRUE(oracle->nodata.has_value());
        EXPECT_EQ(r.h[dummy_value], *oracle->nodata);
        EXPECT_EQ(r.h[storage_sense], c.storage);
        // The values are the sums of the node coordinates before any georeferencing.
        const auto first = stored_value(path, r.h[header_size], r.h[element_size], r.h[element_kind]);
        ASSERT_TRUE(first.has_value());
        // The source grid starts at (0, 0) with a step of 1 and 6 rows, so its south-western value
        // is 0 and its north-western one 0 + 5. Assigning another extent does not change the
        // values, so first_sum would be wrong for those cases.
        EXPECT_EQ(*first, c.storage == -2 ? 5.0 : 0.0);
    }
    const std::string nc4 = dir.file("gdal.nc4");
    ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of netCDF -co FORMAT=NC4 '" + asc + "' '" + nc4 + "'"));
    PresetRecords r(kNetcdfCode);
    // NC4 writes an HDF5 file under the netCDF name. It must be refused by its first bytes, before
    // an attempt to read lists from it.
    EXPECT_EQ(read_file(nc4, r), status::kUnsupportedVersion);
}

TEST(NetcdfHeader, GmtFilesMatchGrdinfo) {
    if (!header_test::have_program("gmt")) FAIL() << "GMT is not installed";
    testsupport::TempDir dir;
    // With shorts, z = stored * 0.5 + 10, which the records express as base 10 and multiplier 2.
    // The =cf suffix makes GMT write the older layout, whose rows start in the north.
    const struct {
        const char* name;
        std::string registration;
        std::string suffix;      // GMT's format and packing of the output
        double base, multiplier; // the packing as the records give it
        int32_t storage;
    } cases[] = {
        {"CF, gridline", "", "", 0, 1, 1},
        {"CF, pixel", "-r", "", 0, 1, 1},
        {"CF, shorts with scale 0.5 and offset 10", "", "=ns+s0.5+o10+n-32768", 10, 2, 1},
        {"older layout (=cf)", "", "=cf", 0, 1, -2},
        {"older layout (=cf), pixel", "-r", "=cf", 0, 1, -2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("gmt" + std::to_string(n++) + ".nc");
        // Over 0 to 10 and 0 to 5 with step 1 this makes 11 by 6 nodes, or 10 by 5 cells with -r.
        ASSERT_TRUE(header_test::make_fixture("gmt grdmath -R0/10/0/5 -I1 " + c.registration + " X Y ADD = '" + path +
                                              c.suffix + "'"));
        // The suffix is part of the name GMT needs to read the file back with the same format and
        // packing; this reader gets the bare path.
        auto oracle = header_test::gmt_grid(path + c.suffix);
        ASSERT_TRUE(oracle.has_value());
        if (!c.registration.empty()) {
            // grdinfo gives a pixel-registered grid's outer cell edges.
            oracle->x_min += oracle->x_spacing / 2;
            oracle->x_max -= oracle->x_spacing / 2;
            oracle->y_min += oracle->y_spacing / 2;
            oracle->y_max -= oracle->y_spacing / 2;
        }
        PresetRecords r(kNetcdfCode);
        ASSERT_EQ(read_file(path, r), 0);
        header_test::expect_grid_matches(r.h, *oracle);
        EXPECT_EQ(r.h[z_base], c.base);
        EXPECT_EQ(r.h[z_multiplier], c.multiplier);
        EXPECT_EQ(r.h[storage_sense], c.storage);
        const auto first = stored_value(path, r.h[header_size], r.h[element_size], r.h[element_kind]);
        ASSERT_TRUE(first.has_value());
        // Undoes the packing before comparing. In the grid of shorts, node (0, 0) has the value 0,
        // stored as (0 - 10) / 0.5 = -20, and -20 / 2 + 10 gives 0 again.
        EXPECT_EQ(*first / r.h[z_multiplier] + r.h[z_base], first_sum(r.h));
    }
}

// ---------------------------------------------------------------------------
// Hand-built headers: one field at a time made hostile

std::string be32(uint32_t v) {
    // The braces build the string from four separate characters, so zero bytes are kept; built
    // from a C string it would end at the first of them. be32(10) is 00 00 00 0A.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// The high half comes first, which keeps the big-endian order across all 8 bytes.
std::string be64(uint64_t v) { return be32(static_cast<uint32_t>(v >> 32)) + be32(static_cast<uint32_t>(v)); }
std::string be_double(double d) {
    // Copies the bit pattern instead of converting the number, so 1.0 becomes 3F F0 followed by
    // six zero bytes.
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return be64(bits);
}
std::string be_float(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return be32(bits);
}
// Adds zero bytes up to the next multiple of 4: "CF-1.7" grows from 6 to 8 bytes, and a length
// that is already a multiple stays as it is.
std::string padded(std::string s) {
    while (s.size() % 4) s.push_back('\0');
    return s;
}
// A name: its length, then its bytes padded to a multiple of 4.
std::string nc_name(const std::string& s) { return be32(static_cast<uint32_t>(s.size())) + padded(s); }

// A COARDS file of 3 by 2 nodes (x 0..2, y 0..1, z = 1..6) built as labelled
// fields, so that a test can put other bytes in one of them.
class ClassicFile {
public:
    // Adds the fields in the order in which the file stores them; header() simply joins them, so
    // the order of these calls is the file format. The labels are known to this class and its
    // tests alone and do not reach the file.
    explicit ClassicFile(bool offsets64 = false) : offsets64_(offsets64) {
        // The byte after "CDF" selects the width of the begins: 1 for 4 bytes, 2 for 8. The
        // constructor flag also sets the width used in variable() and set_begin, and the three
        // must agree.
        add("magic", std::string("CDF") + (offsets64 ? '\x02' : '\x01'));
        add("numrecs", be32(0));
        // The lists are marked by tags: 10 for dimensions, 11 for variables and 12 for attributes.
        // A tag of 0 with a count of 0 stands for an absent list.
        add("dim_tag", be32(10));
        add("dim_count", be32(2));
        add("dim0_name", nc_name("x"));
        add("dim0_length", be32(3));
        add("dim1_name", nc_name("y"));
        add("dim1_length", be32(2));
        add("gatt_tag", be32(12));
        add("gatt_count", be32(1));
        add("gatt0_name", nc_name("Conventions"));
        add("gatt0_type", be32(2));
        // The count gives the 6 real characters; the two bytes of padding that follow are not
        // counted.
        add("gatt0_count", be32(6));
        add("gatt0_values", padded("CF-1.7"));
        add("var_tag", be32(11));
        add("var_count", be32(3));
        variable("x", {0}, 3, true);
        variable("y", {1}, 2, true);
        // The slowest dimension comes first, so z runs over y (id 1) and then x (id 0), and a row
        // of three x values is contiguous.
        variable("z", {1, 0}, 6, false);
    }

    // The new bytes may have another length; the fields after them move along, and bytes() works
    // out the begins afterwards. A label that does not exist changes nothing and raises no error,
    // so a misspelt one would leave the file intact.
    void set(const std::string& label, std::string bytes) {
        for (auto& [name, value] : fields_)
            if (name == label) value = std::move(bytes);
    }

    // The file: the header, then the values of x, y and z at the begins the
    // header states (unless a test has set a begin).
    std::string bytes() {
        // Measured after a test's changes. Filling in the begins below does not alter the size,
        // because their fields already have their final width.
        uint64_t offset = header().size();
        for (const char* v : {"x", "y", "z"}) {
            const std::string label = std::string(v) + "_begin";
            if (!overridden(label)) set_begin(label, offset);
            // Three doubles take 24 bytes, two take 16 and six floats 24. The offset also advances
            // past a variable whose begin was overridden, so the others still point at their own
            // data.
            offset += std::string(v) == "z" ? 24 : (std::string(v) == "x" ? 24 : 16);
        }
        std::string data;
        for (double x : {0.0, 1.0, 2.0}) data += be_double(x);
        for (double y : {0.0, 1.0}) data += be_double(y);
        for (float z : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f}) data += be_float(z);
        return header() + data;
    }

    // Recording the label keeps bytes() from recalculating this begin. Changing a begin through
    // set() would be undone when the file is built.
    void override_begin(const std::string& label, uint64_t value) {
        set_begin(label, value);
        fixed_.push_back(label);
    }

private:
    void add(const std::string& label, const std::string& bytes) { fields_.emplace_back(label, bytes); }

    // Adds one entry of the variable list: name, dimension ids, attributes, type, size and begin,
    // in that order. A coordinate is a double with an actual_range, the grid a float with no
    // attributes, so type 6 goes with 8 bytes a value and type 5 with 4.
    void variable(const std::string& v, const std::vector<uint32_t>& dims, uint32_t count, bool coordinate) {
        add(v + "_name", nc_name(v));
        add(v + "_ndims", be32(static_cast<uint32_t>(dims.size())));
        std::string ids;
        for (uint32_t d : dims) ids += be32(d);
        add(v + "_dimids", ids);
        if (coordinate) {
            // actual_range of the coordinate: its first and last node.
            add(v + "_vatt_tag", be32(12));
            add(v + "_vatt_count", be32(1));
            add(v + "_range_name", nc_name("actual_range"));
            add(v + "_range_type", be32(6));
            add(v + "_range_count", be32(2));
            // The nodes are numbered from 0 with a spacing of 1, so the last one is count - 1: x
            // gets 0 to 2 and y gets 0 to 1.
            add(v + "_range_values", be_double(0) + be_double(count - 1));
            add(v + "_type", be32(6));
            add(v + "_vsize", be32(8 * count));
        } else {
            // No attributes: an absent list.
            add(v + "_vatt_tag", be32(0));
            add(v + "_vatt_count", be32(0));
            add(v + "_type", be32(5));
            add(v + "_vsize", be32(4 * count));
        }
        // A zero of the right width holds the place until bytes() knows where the data start.
        add(v + "_begin", offsets64_ ? be64(0) : be32(0));
    }

    std::string header() const {
        std::string out;
        for (const auto& f : fields_) out += f.second;
        return out;
    }
    bool overridden(const std::string& label) const {
        for (const auto& f : fixed_)
            if (f == label) return true;
        return false;
    }
    void set_begin(const std::string& label, uint64_t offset) {
        set(label, offsets64_ ? be64(offset) : be32(static_cast<uint32_t>(offset)));
    }

    bool offsets64_;
    // A list of pairs and not a map, because the order of insertion is the order of the bytes in
    // the file.
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<std::string> fixed_;
};

TEST(NetcdfHeader, HandBuiltFileReadsAndNcdumpAgrees) {
    testsupport::TempDir dir;
    for (bool offsets64 : {false, true}) {
        SCOPED_TRACE(offsets64 ? "64-bit offsets" : "32-bit offsets");
        ClassicFile file(offsets64);
        const std::string path = dir.write(offsets64 ? "built2.nc" : "built1.nc", file.bytes());
        // ncdump is an extra check that the hand-built bytes are a valid netCDF file. Without it
        // the test still runs, unlike the tests that need ncgen for their fixtures.
        if (header_test::have_program("ncdump")) {
            const auto dump = oracle::run("ncdump '" + path + "'");
            ASSERT_TRUE(dump.has_value()) << "ncdump refuses the hand-built file";
            EXPECT_NE(dump->find("z =\n  1, 2, 3,\n  4, 5, 6 ;"), std::string::npos) << *dump;
        }
        PresetRecords r(kNetcdfCode);
        ASSERT_EQ(read_file(path, r), 0);
        EXPECT_EQ(r.h[column_count], 3);
        EXPECT_EQ(r.h[row_count], 2);
        EXPECT_EQ(r.h[x_max], 2);
        EXPECT_EQ(r.h[y_max], 1);
        EXPECT_EQ(r.h[storage_sense], 1);
        // z is the last thing in the file, so its start plus 6 floats of 4 bytes must be the end.
        EXPECT_EQ(r.h[header_size] + 24, static_cast<int32_t>(file.bytes().size()));
    }
}

// A float attribute value whose four bytes are all FF stands for no value:
// an add_offset so stored becomes the dummy.
TEST(NetcdfHeader, FloatAttributeOfAllOnesIsTheDummy) {
    ClassicFile file;
    file.set("z_vatt_tag", be32(12));
    // The whole attribute goes into the count field: count 1, the name, type 5 for float, one
    // value and the value itself. The grid has no labelled fields for attributes, and the bytes
    // come out in the right order this way.
    file.set("z_vatt_count", be32(1) + nc_name("add_offset") + be32(5) + be32(1) + be32(0xFFFFFFFFu));
    testsupport::TempDir dir;
    PresetRecords r(kNetcdfCode);
    ASSERT_EQ(read_file(dir.write("ones.nc", file.bytes()), r), 0);
    // The base becomes -1e32. This differs from the add_offset of NaN among the CDL cases, which
    // leaves the preset 0.
    EXPECT_EQ(r.h[z_base], kNoValue);
}

TEST(NetcdfHeader, HostileCountsLengthsAndOffsetsGiveAStatus) {
    // The largest positive 32-bit value. Multiplied by an element size or added to a position it
    // would overflow 32 bits, so the reader has to check it against the file first.
    const uint32_t huge = 0x7FFFFFFFu;
    // Reads as -1 when taken as a signed number.
    const uint32_t negative = 0xFFFFFFFFu;
    // Each case changes one thing in an otherwise valid file, so the status can be traced to that
    // field. The changes run before bytes(), which still corrects the begins that were not
    // overridden.
    const struct {
        const char* name;
        std::function<void(ClassicFile&)> change;
        int32_t status;
    } cases[] = {
        {"HDF5 magic", [](ClassicFile& f) { f.set("magic", "\x89HDF"); }, status::kUnsupportedVersion},
        {"CDF-5 version byte", [](ClassicFile& f) { f.set("magic", "CDF\x05"); }, status::kUnsupportedVersion},
        {"not CDF", [](ClassicFile& f) { f.set("magic", "CDX\x01"); }, status::kUnsupportedVersion},
        {"absent dimension list", [](ClassicFile& f) { f.set("dim_tag", be32(0)); }, status::kNoDimensionList},
        {"variable tag for dimensions", [](ClassicFile& f) { f.set("dim_tag", be32(11)); }, status::kNoDimensionList},
        {"three dimensions", [](ClassicFile& f) { f.set("dim_count", be32(3)); }, status::kNotTwoDimensions},
        {"huge dimension count", [=](ClassicFile& f) { f.set("dim_count", be32(huge)); }, status::kNotTwoDimensions},
        {"huge name length", [=](ClassicFile& f) { f.set("dim0_name", be32(huge) + padded("x")); }, status::kMalformedHeader},
        {"negative name length", [=](ClassicFile& f) { f.set("dim0_name", be32(negative) + padded("x")); }, status::kMalformedHeader},
        {"negative dimension length", [=](ClassicFile& f) { f.set("dim0_length", be32(negative)); }, status::kMalformedHeader},
        {"wrong attribute tag", [](ClassicFile& f) { f.set("gatt_tag", be32(11)); }, status::kMalformedHeader},
        {"huge attribute count", [=](ClassicFile& f) { f.set("gatt_count", be32(huge)); }, status::kMalformedHeader},
        {"unknown attribute type", [](ClassicFile& f) { f.set("gatt0_type", be32(9)); }, status::kMalformedHeader},
        {"huge value count", [](ClassicFile& f) { f.set("gatt0_count", be32(0x40000000u)); }, status::kMalformedHeader},
        {"huge variable count", [=](ClassicFile& f) { f.set("var_count", be32(huge)); }, status::kMalformedHeader},
        {"huge dimension-id count", [=](ClassicFile& f) { f.set("x_ndims", be32(huge)); }, status::kMalformedHeader},
        {"dimension id beyond the dimensions", [](ClassicFile& f) { f.set("z_dimids", be32(1) + be32(7)); }, status::kMalformedHeader},
        {"huge range count", [=](ClassicFile& f) { f.set("x_range_count", be32(huge)); }, status::kMalformedHeader},
        {"unknown variable type", [](ClassicFile& f) { f.set("z_type", be32(12)); }, status::kMalformedHeader},
        {"grid of characters", [](ClassicFile& f) { f.set("z_type", be32(2)); }, status::kNoGridVariable},
        {"grid begins beyond the file", [](ClassicFile& f) { f.override_begin("z_begin", 0x7FFFFFF0u); }, status::kGridBeyondFile},
        {"grid begins 4 bytes before the end", [](ClassicFile& f) {
             // The begin lies inside the file, but the grid needs 24 bytes and just 4 are left, so
             // a check of the start alone would accept it.
             const uint64_t size = f.bytes().size();
             f.override_begin("z_begin", size - 4);
         }, status::kGridBeyondFile},
        {"no range and coordinate values beyond the file", [](ClassicFile& f) {
             // Removing the list takes both zeros and the emptying of its parts: bytes left behind
             // would be read as the type of x, and the file would be refused as malformed before
             // its geometry was looked at.
             f.set("x_vatt_tag", be32(0));
             f.set("x_vatt_count", be32(0));
             for (const char* part : {"x_range_name", "x_range_type", "x_range_count", "x_range_values"}) f.set(part, "");
             // With no actual_range the coordinate values are the remaining source for the
             // columns, and this begin puts them out of reach. The grid itself is still intact.
             f.override_begin("x_begin", 0x7FFFFF00u);
         }, status::kNoGeometry},
    };
    testsupport::TempDir dir;
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClassicFile file;
        c.change(file);
        const std::string path = dir.write("hostile" + std::to_string(n++) + ".nc", file.bytes());
        PresetRecords r(kNetcdfCode);
        EXPECT_EQ(read_file(path, r), c.status);
    }
}

TEST(NetcdfHeader, BeginsBeyond2GiBIn64BitOffsetFilesAreRefusedNotCut) {
    ClassicFile file(true);
    // Cut to 32 bits this begin would be 100, a place inside the file, and the header bytes there
    // would pass for grid values.
    file.override_begin("z_begin", (uint64_t{1} << 32) + 100);
    testsupport::TempDir dir;
    const std::string path = dir.write("far.nc", file.bytes());
    PresetRecords r(kNetcdfCode);
    EXPECT_EQ(read_file(path, r), status::kGridBeyondFile);
}

TEST(NetcdfHeader, FileCutAtEveryLengthIsRefused) {
    ClassicFile file;
    const std::string whole = file.bytes();
    testsupport::TempDir dir;
    PresetRecords complete(kNetcdfCode);
    ASSERT_EQ(read_file(dir.write("whole.nc", whole), complete), 0);
    // The 24 bytes of x and the 16 of y lie between the end of the header and the grid, hence the
    // 40.
    const size_t header_end = static_cast<size_t>(complete.h[header_size]) - 40; // x and y values come first
    // Starts with an empty file and stops one byte short of the whole one. A cut within the header
    // must give the malformed status; a cut after it must give a negative status, whichever it is,
    // since the data that were lost may be coordinates or grid.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const std::string path = dir.write("cut.nc", whole.substr(0, length));
        PresetRecords r(kNetcdfCode);
        const int32_t result = read_file(path, r);
        EXPECT_LT(result, 0);
        if (length < header_end) {
            EXPECT_EQ(result, status::kMalformedHeader);
        }
    }
}

TEST(NetcdfHeader, MissingFileGivesAStatus) {
    testsupport::TempDir dir;
    PresetRecords r(kNetcdfCode);
    EXPECT_EQ(read_file(dir.file("absent.nc"), r), status::kUnreadable);
}

// ---------------------------------------------------------------------------
// The whole path through GRDRDH

TEST(NetcdfHeader, GrdrdhReadsGdalAndGmtNetcdfGrids) {
    if (!header_test::have_program("gdal_translate")) FAIL() << "GDAL is not installed";
    testsupport::TempDir dir;
    // An origin that a float cannot hold and a step of 0.5 show whether the coordinates stay in
    // double precision through the whole path.
    const std::string asc = sum_grid_asc(dir, 11, 6, 500000.3, 4000000, 0.5);
    std::vector<std::string> files;
    for (const char* format : {"NC", "NC2"}) {
        const std::string path = dir.file(std::string("grdrdh_") + format + ".nc");
        ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of netCDF -co FORMAT=" + std::string(format) + " '" +
                                              asc + "' '" + path + "'"));
        files.push_back(path);
    }
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const auto oracle = header_test::gdal_grid(dir, path);
        ASSERT_TRUE(oracle.has_value());
        GridHeaderRecords records;
        // Starts at 1 so that the expected 0 has to be written by the routine. The refusal at the
        // end of this test starts at 0 for the same reason.
        int32_t result = 1;
        GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), records.iheader, records.rheader, records.cheader,
               kCHeaderLength, &result);
        ASSERT_EQ(result, 0);
        const GridHeaders h = records.view();
        EXPECT_EQ(h[format_code], kNetcdfCode);
        header_test::expect_grid_matches(h, *oracle);
        EXPECT_EQ(h[dummy_value], -9999);
        // The working window starts out as the whole grid, so its counts, origin and spacing
        // repeat those of the file.
        EXPECT_EQ(h[work_column_count], h[column_count]);
        EXPECT_EQ(h[work_row_count], h[row_count]);
        EXPECT_EQ(h[work_x_min], h[x_min]);
        EXPECT_EQ(h[work_y_spacing], h[y_spacing]);
        // No statistics in the file: the value summary takes the dummy.
        EXPECT_EQ(h[z_min], -9999);
        EXPECT_EQ(h[display_max], -9999);
    }
    const std::string nc4 = dir.file("grdrdh_nc4.nc");
    ASSERT_TRUE(header_test::make_fixture("gdal_translate -q -of netCDF -co FORMAT=NC4 '" + asc + "' '" + nc4 + "'"));
    GridHeaderRecords records;
    int32_t result = 0;
    GRDRDH(nc4.c_str(), static_cast<int32_t>(nc4.size()), records.iheader, records.rheader, records.cheader,
           kCHeaderLength, &result);
    // Just the sign is checked: the call has to fail with a negative status, and this test does
    // not fix which one.
    EXPECT_LT(result, 0);
}

} // namespace
