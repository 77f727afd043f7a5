// Digitised data and session files: the layout (numpy's loadtxt reads our point
// lines), round trips of points, surfaces and sessions, the older session form,
// refused files, whole-session writes and the session listing.
#include "app/sections/DigitisedDataFile.h"

#include "app/sections/FacetGrowth.h"
#include "base/FileBytes.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sections::DigitisedPointSet;

// Passed to apply_points_file as its coordinate mapping, so the coordinates in the text reach the
// set unchanged and the tests can compare them with plain literals.
std::array<double, 3> identity(double x, double y, double z) { return {x, y, z}; }

// Builds a closed surface of four points and four facets through the growth calls. The order
// matters: two points must exist before the segment starts, the third point then gives the first
// facet, and the fourth point with the two closing calls brings the count to four. Tests that need
// a valid surface file start from this shape, and the row numbers used for the refused files
// depend on it.
DigitisedPointSet tetrahedron() {
    DigitisedPointSet s;
    std::int32_t index = 0;
    sections::grow_with_new_point(s, {0, 0, 0, 0, 0, 0}, 25.0, index);
    sections::grow_with_new_point(s, {100, 0, 0, 100, 0, 0}, 25.0, index);
    sections::start_two_point_segment(s);
    sections::grow_with_new_point(s, {0, 100, 0, 0, 100, 0}, 25.0, index);
    sections::grow_with_new_point(s, {30, 30, 100, 30, 30, 100}, 25.0, index);
    sections::close_onto_point(s, 1);
    sections::close_onto_point(s, 3);
    // The arrays of a DigitisedPointSet are indexed from 1, so four points fill the slots 1 to 4.
    // The vectors of a parsed file start at 0 instead.
    for (int i = 1; i <= 4; ++i)
        s.point_name[static_cast<std::size_t>(i)] = "Contact A";
    return s;
}

TEST(DigitisedDataFileTest, PointLinesAreReadByNumpyAndFollowThePrintZones) {
    DigitisedPointSet s;
    // add_point takes six values; the first three are the ones expected in the X, Y and Z columns
    // of the text.
    s.add_point({512.5, 70.25, -12.5, 0, 0, 0});
    s.point_type[1] = 0;
    s.hole_index[1] = 0;
    s.point_name[1] = "Contact A";
    // Chosen to strain the number format: a small fraction, a value of ten digits that a six-digit
    // format would cut to 1.23457e+06, and one that needs an exponent.
    s.add_point({0.025, 1234567.125, 1e20, 0, 0, 0});
    s.point_type[2] = 17;
    s.hole_index[2] = 3;
    s.point_name[2] = "DH-3";
    const std::string text = sections::points_file_text(s, sections::kDigitisePoint);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "X,Y,Z, Type, HoleID, Name ! NumPoints = 2");
    // Cuts out the first point line: it starts two characters after the header's CR LF, and the
    // length runs to the next CR LF less those two characters.
    const std::string first = text.substr(text.find("\r\n") + 2, text.find("\r\n", text.find("\r\n") + 2) -
                                                                      text.find("\r\n") - 2);
    // Columns are 14 characters wide, so X, Y and Z begin at 0, 14 and 28. A positive number has a
    // blank where the sign would go, which is why " 512.5 " is found at 0 with its blank while
    // "-12.5 " starts right at 28.
    EXPECT_EQ(first.find(" 512.5 "), 0u);
    EXPECT_EQ(first.find(" 70.25 "), 14u);
    EXPECT_EQ(first.find("-12.5 "), 28u);
    // Five number columns come before the name: 5 x 14 = 70.
    EXPECT_EQ(first.find("Contact A"), 70u);

    testsupport::TempDir dir;
    const std::string path = dir.write("points.3dp", text);
    // Only the first five columns are loaded, because a name such as "Contact A" is text and holds
    // a blank. ndmin=2 keeps the rows as rows even if there is only one, and repr prints enough
    // digits for the text comparison below to be an exact one.
    const auto out = oracle::run_python(dir, R"PY(
import sys, numpy
a = numpy.loadtxt(sys.argv[1], skiprows=1, usecols=(0, 1, 2, 3, 4), ndmin=2)
for row in a:
    print(' '.join(repr(float(v)) for v in row))
)PY",
                                        path);
    // This must be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(out) << "python3-numpy is needed";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "512.5 70.25 -12.5 0.0 0.0");
    EXPECT_EQ(lines[1], "0.025 1234567.125 1e+20 17.0 3.0");
}

TEST(DigitisedDataFileTest, SurfaceFilesRoundTripWithFacetsLinksAndRecomputedNormals) {
    const DigitisedPointSet s = tetrahedron();
    ASSERT_EQ(s.surface_closed, 1);
    const std::string text = sections::points_file_text(s, sections::kDigitiseSurface);
    EXPECT_NE(text.find("NumPoints = 4  NumFaces = 4 Surface Closed = True\r\n"), std::string::npos);
    const auto file = sections::parse_points_file(text, sections::kDigitiseSurface);
    DigitisedPointSet r;
    // If the surface were appended to this point, the count below would be 5 instead of 4.
    r.add_point({9, 9, 9, 9, 9, 9});  // a surface replaces what was there
    sections::apply_points_file(r, file, identity);
    EXPECT_EQ(r.point_count(), 4);
    EXPECT_EQ(r.faces, s.faces);
    EXPECT_EQ(r.boundary_links, s.boundary_links);
    EXPECT_EQ(r.surface_closed, 1);
    EXPECT_EQ(r.point_name[4], "Contact A");
    // Facets and links are whole numbers and must match exactly; the normals are floating-point
    // results and are compared within a tolerance. Facets count from 1, the three components from
    // 0.
    for (int k = 1; k <= 4; ++k)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(r.face_normals[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)],
                        s.face_normals[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)], 1e-6);
}

// An open surface, and a closed flag without facets, are written "False" and
// read back open; a "True" header without facets leaves the set open too. A
// link row of one value reads its second link as 0.
TEST(DigitisedDataFileTest, OpenSurfacesAreWrittenAndReadAsOpen) {
    DigitisedPointSet open;
    std::int32_t index = 0;
    sections::grow_with_new_point(open, {0, 0, 0, 0, 0, 0}, 25.0, index);
    sections::grow_with_new_point(open, {100, 0, 0, 100, 0, 0}, 25.0, index);
    sections::start_two_point_segment(open);
    sections::grow_with_new_point(open, {0, 100, 0, 0, 100, 0}, 25.0, index);
    // Three points give a single facet, which has no neighbour on any side, so the set cannot
    // count as closed.
    ASSERT_EQ(open.face_count(), 1);
    ASSERT_EQ(open.surface_closed, 0);
    const std::string text = sections::points_file_text(open, sections::kDigitiseSurface);
    EXPECT_NE(text.find("NumPoints = 3  NumFaces = 1 Surface Closed = False\r\n"), std::string::npos);
    const auto file = sections::parse_points_file(text, sections::kDigitiseSurface);
    EXPECT_EQ(file.surface_closed, 0);
    DigitisedPointSet r;
    sections::apply_points_file(r, file, identity);
    EXPECT_EQ(r.surface_closed, 0);
    EXPECT_EQ(r.faces, open.faces);

    DigitisedPointSet none;
    none.add_point({1, 2, 3, 0, 0, 0});
    // The flag is set by hand on a set of one point and no facets. The writer must not copy it to
    // the header, so "False" is expected there.
    none.surface_closed = 1;
    EXPECT_NE(sections::points_file_text(none, sections::kDigitiseSurface)
                  .find("NumPoints = 1  NumFaces = 0 Surface Closed = False\r\n"),
              std::string::npos);
    // A surface body holds the point rows, then the facet rows, then one link row for each point.
    // With one point and no facets, the second row " 1 " is therefore the link row.
    const auto claims = sections::parse_points_file(
        "X,Y,Z, Type, HoleID, Name ! NumPoints = 1  NumFaces = 0 Surface Closed = True\r\n 1 2 3 0 -1 a\r\n 1 \r\n",
        sections::kDigitiseSurface);
    // The parser reports the header's claim as it stands. It is apply_points_file that drops it to
    // 0 for want of facets, so both stages are checked.
    EXPECT_EQ(claims.surface_closed, 1);
    ASSERT_EQ(claims.links.size(), 1u);
    EXPECT_EQ(claims.links[0], (std::array<std::int32_t, 2>{1, 0}));
    DigitisedPointSet c;
    sections::apply_points_file(c, claims, identity);
    EXPECT_EQ(c.surface_closed, 0);
    EXPECT_EQ(c.point_count(), 1);
}

TEST(DigitisedDataFileTest, PointModeAppendsEveryLineWhateverTheHeaderSays) {
    // The header announces one point, yet three point lines follow with an empty line among them.
    // In point mode the announced number does not limit the reading, and the empty line adds no
    // point.
    const std::string text = "X,Y,Z, Type, HoleID, Name ! NumPoints = 1\r\n 1  2  3  1 -1  Item one\r\n\r\n"
                             " 4  5  6 \r\n 7 8 9 0 0 \"quoted\" name\r\n";
    const auto file = sections::parse_points_file(text, sections::kDigitisePoint);
    DigitisedPointSet r;
    r.add_point({0, 0, 0, 0, 0, 0});
    sections::apply_points_file(r, file, identity);
    // One point was there before and three are read: 1 + 3 = 4. The old point keeps slot 1, so the
    // lines of the text land in slots 2 to 4.
    ASSERT_EQ(r.point_count(), 4);
    EXPECT_EQ(r.points[2][2], 3.0);
    EXPECT_EQ(r.point_type[2], 1);
    EXPECT_EQ(r.point_name[2], "Item one");
    EXPECT_EQ(r.hole_index[3], -1);  // three values only: not a hole point
    // The name is the rest of the line, so quotes inside it stay. Quotes around a number are
    // stripped, as the last variant below shows.
    EXPECT_EQ(r.point_name[4], "\"quoted\" name");
    // Lines ended by CR LF, LF or CR alone, the last one without an end, and
    // fields separated by commas read alike; the name is trimmed.
    for (const char* variant : {"H NumPoints = 2\r\n1,2,3,1,-1,Item one\r\n 4, 5, 6\r\n",
                                "H NumPoints = 2\n1,2,3,1,-1, Item one  \n\n4 5 6",
                                "H NumPoints = 2\r1;2;3;1;-1;Item one\r4\t5\t6\r",
                                "H NumPoints = 2\r\n1'2'3'1'-1'Item one\r\n4' 5 '6\r\n",
                                // TABs round the separators, quoted fields, a sign before the type.
                                "H NumPoints = 2\r\n\t1\t,\t2 ,3,+1,-1,Item one\r\n\"4\" \"5\" 6\r\n"}) {
        // PrintToString writes CR, LF and TAB as escapes, so a failure message shows which variant
        // was being read.
        SCOPED_TRACE(testing::PrintToString(std::string(variant)));
        const auto v = sections::parse_points_file(variant, sections::kDigitisePoint);
        ASSERT_EQ(v.xyz.size(), 2u);
        EXPECT_EQ(v.xyz[0], (std::array<double, 3>{1, 2, 3}));
        EXPECT_EQ(v.xyz[1], (std::array<double, 3>{4, 5, 6}));
        EXPECT_EQ(v.type[0], 1);
        EXPECT_EQ(v.hole[0], -1);
        EXPECT_EQ(v.name[0], "Item one");
        // Marks a line that ended after its three coordinates, so that no type or hole was read
        // from it. Applied to a set, such a line gives hole index -1, as checked above.
        EXPECT_FALSE(v.has_kind[1]);
    }
    // A missing Z is 0; a field that is no plain number is read for the number it
    // begins with, a type rounded to the nearest whole number.
    const auto loose = sections::parse_points_file("H\r\n1 2\r\n3m 4 5 2.5abc 0 n\r\n", sections::kDigitisePoint);
    ASSERT_EQ(loose.xyz.size(), 2u);
    EXPECT_EQ(loose.xyz[0], (std::array<double, 3>{1, 2, 0}));
    EXPECT_FALSE(loose.has_kind[0]);
    EXPECT_EQ(loose.xyz[1], (std::array<double, 3>{3, 4, 5}));
    // The leading number of "2.5abc" is 2.5, and this tie goes to 2. Rounding halves upwards would
    // give 3 and change the type.
    EXPECT_EQ(loose.type[1], 2);
    EXPECT_EQ(loose.hole[1], 0);
    EXPECT_EQ(loose.name[1], "n");
    // An empty file is no error; it simply holds no points.
    EXPECT_TRUE(sections::parse_points_file("", sections::kDigitisePoint).xyz.empty());
    // A file without a header: its first line is skipped.
    const auto bare = sections::parse_points_file(" 1 2 3\r\n 4 5 6\r\n", sections::kDigitisePoint);
    // Two lines of numbers yield one point, because the first is taken for the header.
    EXPECT_EQ(bare.xyz.size(), 1u);
    // With no counts in the first line, surface mode returns an empty result and does not throw.
    // This differs from a header that gives NumPoints but no NumFaces, which is refused at the end
    // of the next test.
    EXPECT_TRUE(sections::parse_points_file(" 1 2 3\r\n 4 5 6\r\n", sections::kDigitiseSurface).xyz.empty());
}

// Each case changes one thing in a valid surface file, so that the refusal can be put down to that
// change.
TEST(DigitisedDataFileTest, BadPointFilesAreRefusedBeforeAnythingIsAllocated) {
    const std::string good = sections::points_file_text(tetrahedron(), sections::kDigitiseSurface);
    const std::string header = good.substr(0, good.find("\r\n") + 2);
    std::vector<std::string> body_lines;
    // Splits the rest of the file into rows without their CR LF. For the tetrahedron, rows 0 to 3
    // are points, 4 to 7 facets and 8 to 11 links; the cases below address them by these numbers.
    for (std::size_t at = header.size(); at < good.size();) {
        const std::size_t end = good.find("\r\n", at);
        body_lines.push_back(good.substr(at, end - at));
        at = end + 2;
    }
    // Rebuilds the body with one row exchanged. An index past the last row, such as 99, exchanges
    // nothing, which suits the cases that alter only the header.
    auto body = [&](std::size_t replace, const std::string& with) {
        std::string out;
        for (std::size_t i = 0; i < body_lines.size(); ++i)
            out += (i == replace ? with : body_lines[i]) + "\r\n";
        return out;
    };
    struct Case {
        const char* what;
        std::string content;
    };
    // With four points and four facets, a corner must lie in 1 to 4, while neighbours and links
    // may also be 0 for none; hence 5, 9 and 7 are refused, and 0 only as a corner. 1e999
    // overflows a double and is no finite number. 2147483648 is one more than a 32-bit signed
    // integer holds, whereas 2000000000 fits but announces far more rows than the text has.
    const std::vector<Case> cases = {
        {"absurd count", "X,Y,Z, Type, HoleID, Name ! NumPoints = 2000000000  NumFaces = 4 Surface Closed = True\r\n" +
                             body(99, "")},
        {"bad corner", header + body(4, " 1  2  5  0  0  0 ")},
        {"bad neighbour", header + body(4, " 1  2  3  9  0  0 ")},
        {"bad link", header + body(8, " 7  1 ")},
        {"cut mid-facets", header + body_lines[0] + "\r\n" + body_lines[1] + "\r\n" + body_lines[2] + "\r\n" +
                               body_lines[3] + "\r\n" + body_lines[4] + "\r\n" + body_lines[5] + "\r\n"},
        {"no finite value", header + body(0, " 1e999  0  0  0 -1  x")},
        {"negative count", "X,Y,Z, Type, HoleID, Name ! NumPoints = -1  NumFaces = 4 Surface Closed = True\r\n" +
                               body(99, "")},
        {"negative facet count", "X,Y,Z, Type, HoleID, Name ! NumPoints = 4  NumFaces = -1 Surface Closed = True\r\n" +
                                     body(99, "")},
        {"count beyond a Long", "X,Y,Z, Type, HoleID, Name ! NumPoints = 2147483648  NumFaces = 4 Surface Closed = True\r\n" +
                                    body(99, "")},
        {"facet count beyond a Long",
         "X,Y,Z, Type, HoleID, Name ! NumPoints = 4  NumFaces = 2147483648 Surface Closed = True\r\n" + body(99, "")},
        {"type out of range", header + body(0, " 1  0  0  3e9 -1  x")},
        {"hole out of range", header + body(0, " 1  0  0  0 -3e9  x")},
        {"corner 0", header + body(4, " 0  2  3  0  0  0 ")},
        {"short facet row", header + body(4, " 1  2 ")},
        {"negative neighbour", header + body(4, " 1  2  3 -1  0  0 ")},
        {"negative link", header + body(8, " -1  1 ")},
        {"link out of range", header + body(8, " 5  1 ")},
        {"facet value no number", header + body(4, " 1  2  3  0  0  1e999 ")},
    };
    for (const Case& c : cases)
        EXPECT_THROW(sections::parse_points_file(c.content, sections::kDigitiseSurface), std::runtime_error) << c.what;
    // A point file read as a surface gets an exception type of its own, so a caller can tell it
    // from a damaged surface file.
    EXPECT_THROW(sections::parse_points_file("X,Y,Z, Type, HoleID, Name ! NumPoints = 1\r\n 1 2 3\r\n",
                                             sections::kDigitiseSurface),
                 sections::MissingFacets);
}

// Fills a session with values that differ within each group, so that two fields swapped on writing
// or reading would show. The fractions are exact in binary, which lets the round trip compare
// floats with EXPECT_EQ.
sections::DigitisingSession sample_session() {
    sections::DigitisingSession s;
    s.ItemName = "Fault, north";
    s.DigitisingMode = 2;
    s.PointSize = 0.25f, s.PointColour = 255, s.SnapDistance = 12.5f;
    s.ViewPointSize = 0.5f, s.ViewPointColour = 65280, s.ViewTransparency = 0.25f;
    s.MaxSideLength = "150";
    s.EdgePadding = "2.5";
    s.PickingFile = "holes/main.3dd";
    s.SnapToHole = 1, s.SnapToField = 0;
    s.FieldPosition = 2, s.FieldNumber = 5;
    s.ValuePosition = 3, s.ValueColour = 16711680;
    s.SnapAction = 3, s.Separation = 5.5f, s.SnapOperator = 1, s.SnapValue = 40.25f;  // no value rounds to another's
    s.ParentName = "\\Project\\Faults\\";
    return s;
}

TEST(DigitisedDataFileTest, SessionFilesRoundTripWithNamesReadWhole) {
    const auto s = sample_session();
    const auto r = sections::parse_session_file(sections::session_file_text(s));
    EXPECT_EQ(r.ItemName, "Fault, north");  // read whole: the comma stays
    EXPECT_EQ(r.DigitisingMode, 2.0f);
    EXPECT_EQ(r.PointColour, 255);
    EXPECT_EQ(r.ViewTransparency, 0.25f);
    EXPECT_TRUE(r.HasViewValues);
    EXPECT_EQ(r.MaxSideLength, "150");
    EXPECT_EQ(r.PickingFile, "holes/main.3dd");
    EXPECT_EQ(r.SnapToHole, 1);
    EXPECT_EQ(r.FieldNumber, 5);
    EXPECT_EQ(r.ValueColour, 16711680);
    EXPECT_EQ(r.SnapAction, 3);
    EXPECT_EQ(r.Separation, 5.5f);
    EXPECT_EQ(r.SnapOperator, 1);
    EXPECT_EQ(r.SnapValue, 40.25f);
    EXPECT_EQ(r.ParentName, "\\Project\\Faults\\");
}

TEST(DigitisedDataFileTest, OlderSessionFilesKeepTheValuesTheyDoNotHold) {
    const std::string old = "Contacts\r\n 1 \r\n .1  255  25 \r\n0\r\n\r\n\r\n 0 \r\n 0 \r\n 0  0 \r\n 0  65280 \r\n 0 \r\n";
    const auto r = sections::parse_session_file(old);
    EXPECT_EQ(r.ItemName, "Contacts");
    // These three flags tell the caller which values the file did not hold, so that it can keep
    // its own instead of taking the defaults left in the struct.
    EXPECT_FALSE(r.HasViewValues);
    EXPECT_FALSE(r.HasSnapValues);
    EXPECT_FALSE(r.HasParentName);
    EXPECT_EQ(r.SnapAction, 1);  // 0 becomes 1
    EXPECT_EQ(r.PickingFile, "");
    for (const char* bad : {"", "Name\r\n", "Name\r\n 1 \r\n 1e999 0 0\r\n", "Name\r\n 1 \r\n .1 255\r\n"})
        EXPECT_THROW(sections::parse_session_file(bad), std::runtime_error) << bad;
}

// Line 3 with four or five values leaves the later ones 0; the transparency is
// clamped into 0 to 1. Line 11 with three values takes the operator and no
// snap value. Every line the session needs is checked: a value that is no
// number, out of range, or missing refuses the file.
TEST(DigitisedDataFileTest, SessionLinesTakeWhatTheyHoldAndRefuseTheRest) {
    const auto with = [](const std::string& line3, const std::string& line11) {
        return "Name\r\n 2 \r\n" + line3 + "\r\n10\r\n1\r\nholes.3dd\r\n 1 \r\n 0 \r\n 2  3 \r\n 4  255 \r\n" +
               line11 + "\r\n\\P\\\r\n";
    };
    struct Case {
        std::string line3;
        float view_size;
        std::int32_t view_colour;
        float transparency;
    };
    // The first two cases stop early and leave the later values 0. The others try the clamp: -0.5
    // becomes 0, 1.5 becomes 1 and 0.75 stays.
    for (const Case& c : {Case{" .1 255 25 .5", 0.5f, 0, 0.0f}, Case{" .1 255 25 .5 65280", 0.5f, 65280, 0.0f},
                          Case{" .1 255 25 .5 65280 -0.5", 0.5f, 65280, 0.0f},
                          Case{" .1 255 25 .5 65280 1.5", 0.5f, 65280, 1.0f},
                          Case{" .1 255 25 .5 65280 .75", 0.5f, 65280, 0.75f}}) {
        SCOPED_TRACE(c.line3);
        const auto r = sections::parse_session_file(with(c.line3, " 3  2.5  1 "));
        EXPECT_TRUE(r.HasViewValues);
        EXPECT_FLOAT_EQ(r.PointSize, 0.1f);
        EXPECT_EQ(r.PointColour, 255);
        EXPECT_FLOAT_EQ(r.SnapDistance, 25.0f);
        EXPECT_FLOAT_EQ(r.ViewPointSize, c.view_size);
        EXPECT_EQ(r.ViewPointColour, c.view_colour);
        EXPECT_FLOAT_EQ(r.ViewTransparency, c.transparency);
        EXPECT_EQ(r.SnapAction, 3);
        EXPECT_FLOAT_EQ(r.Separation, 2.5f);
        EXPECT_EQ(r.SnapOperator, 1);
        EXPECT_EQ(r.SnapValue, 0.0f);
        EXPECT_EQ(r.MaxSideLength, "10");
        EXPECT_EQ(r.EdgePadding, "1");
        EXPECT_EQ(r.PickingFile, "holes.3dd");
        EXPECT_EQ(r.SnapToHole, 1);
        EXPECT_EQ(r.SnapToField, 0);
        EXPECT_EQ(r.FieldPosition, 2);
        EXPECT_EQ(r.FieldNumber, 3);
        EXPECT_EQ(r.ValuePosition, 4);
        EXPECT_EQ(r.ValueColour, 255);
        EXPECT_EQ(r.ParentName, "\\P\\");
    }
    const std::string good = with(" .1 255 25", " 2 ");
    EXPECT_NO_THROW(sections::parse_session_file(good));
    // Line 11 with the action and the separation only: the separation is taken.
    {
        const auto r = sections::parse_session_file(with(" .1 255 25", " 3  2.5 "));
        EXPECT_TRUE(r.HasSnapValues);
        EXPECT_FLOAT_EQ(r.Separation, 2.5f);
        EXPECT_EQ(r.SnapAction, 3);
    }
    // The whole range of a Long is taken, the ends included.
    {
        std::string edge = good;
        edge.replace(edge.find(" 2  3 \r\n"), 8, "-2147483648  2147483647 \r\n");
        const auto r = sections::parse_session_file(edge);
        // Written as a subtraction because 2147483648 does not fit an int, so the minus sign would
        // be applied to a wider type.
        EXPECT_EQ(r.FieldPosition, -2147483647 - 1);
        EXPECT_EQ(r.FieldNumber, 2147483647);
    }
    // Each refusal: one line of the good file changed.
    const auto replace = [&](const std::string& from, const std::string& to) {
        // Changes the first match only. If the text is not found, std::string::replace throws
        // out_of_range and the test fails, so a mistyped pattern cannot pass unnoticed.
        std::string out = good;
        out.replace(out.find(from), from.size(), to);
        return out;
    };
    for (const std::string& bad :
         {replace(" 2 \r\n .1", " x \r\n .1"), replace(" 2 \r\n .1", " 3e9 \r\n .1"),
          replace(" .1 255 25", " .1 1e10 25"), replace(" .1 255 25", " .1 255 1e999"),
          replace(" 1 \r\n 0 \r\n", " \r\n 0 \r\n"), replace(" 2  3 \r\n", " 2 \r\n"),
          replace(" 4  255 \r\n", " 4  x \r\n"), replace(" 4  255 \r\n", " -2147483649  255 \r\n"),
          replace(" 4  255 \r\n", " 4  2147483648 \r\n"), replace(" 4  255 \r\n 2 ", " 4  255 \r\n "),
          replace(" 4  255 \r\n 2 ", " 4  255 \r\n 5e9 "), with(" .1 255 25", " 2  1e999 "),
          with(" .1 255 25", " 2  1  1e10 "), with(" .1 255 25 1e999", " 2 "), good.substr(0, good.find("holes"))}) {
        EXPECT_THROW(sections::parse_session_file(bad), std::runtime_error) << testing::PrintToString(bad);
    }
}

TEST(DigitisedDataFileTest, SessionPathsRefuseNamesThatLeaveTheSessionFolder) {
    testsupport::TempDir dir;
    // The parent is split at backslashes and each part is trimmed, as is the item name. Outer
    // backslashes make no difference, so the next spelling must give the same path.
    const fs::path p = sections::session_points_path(dir.path(), "\\Project\\ Faults \\", " North ");
    EXPECT_EQ(p, dir.path() / "Section Digitising" / "Project" / "Faults" / "North.3dp");
    // Asking for the path also creates the folders, which is why the write test below can save
    // straight away.
    EXPECT_TRUE(fs::is_directory(dir.path() / "Section Digitising" / "Project" / "Faults"));
    EXPECT_EQ(sections::session_points_path(dir.path(), "Project\\Faults", "North"), p);
    EXPECT_EQ(sections::session_points_path(dir.path(), "\\Project", "North"),
              dir.path() / "Section Digitising" / "Project" / "North.3dp");
    // An empty parent and a lone backslash both mean the session folder itself.
    EXPECT_EQ(sections::session_points_path(dir.path(), "", "Top"), dir.path() / "Section Digitising" / "Top.3dp");
    EXPECT_EQ(sections::session_points_path(dir.path(), "\\", "Top"), dir.path() / "Section Digitising" / "Top.3dp");
    // Refused are "." and "..", empty parts, slashes, a backslash in the item name and NUL
    // characters. The strings with a NUL are given an explicit length, since a plain literal would
    // end at the NUL and test a harmless name.
    for (const auto& [parent, item] : std::vector<std::pair<std::string, std::string>>{
             {"..\\..", "x"}, {"a\\\\b", "x"}, {"a/b", "x"}, {"", ".."}, {"", ""}, {"", "a/b"}, {"a", "b\\c"},
             {"a\\.", "x"}, {".", "x"}, {"", "."}, {"a", std::string("b\0c", 3)}, {std::string("a\0", 2), "x"}}) {
        EXPECT_THROW(sections::session_points_path(dir.path(), parent, item), std::runtime_error)
            << parent << " / " << item;
    }
    // From the session folder, "..\\.." leads to the parent of the temporary folder, so this is
    // where the first refused name would have put its file.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x.3dp"));
}

TEST(DigitisedDataFileTest, AFailedSessionWriteLeavesTheOldPairWhole) {
    testsupport::TempDir dir;
    const fs::path points = sections::session_points_path(dir.path(), "", "Body");
    const DigitisedPointSet s = tetrahedron();
    sections::write_session_files(points, sample_session(), s, sections::kDigitiseSurface);
    const std::string old_def = testsupport::TempDir::read((dir.path() / "Section Digitising" / "Body.def").string());
    const std::string old_3dp = testsupport::TempDir::read(points.string());
    // The 200 extra points make the new point file far larger than the limit set below, which
    // leaves only 100 bytes beyond the old size.
    DigitisedPointSet bigger = s;
    for (int i = 0; i < 200; ++i)
        bigger.add_point({1.0 * i, 2, 3, 0, 0, 0});
    {
        testsupport::FileSizeLimit limit(static_cast<rlim_t>(old_3dp.size() + 100));
        // Without a working limit the write would succeed, and the test would say nothing about
        // failures.
        ASSERT_TRUE(limit.active());
        EXPECT_THROW(sections::write_session_files(points, sample_session(), bigger, sections::kDigitiseSurface),
                     base::FileError);
    }
    // Both files describe one session, so a new ".def" beside an old ".3dp" would be as wrong as a
    // half-written file. Each must still hold its old bytes.
    EXPECT_EQ(testsupport::TempDir::read((dir.path() / "Section Digitising" / "Body.def").string()), old_def);
    EXPECT_EQ(testsupport::TempDir::read(points.string()), old_3dp);
}

TEST(DigitisedDataFileTest, ListingFindsSessionsInNameOrderInAnyCaseWithoutFollowingLinks) {
    testsupport::TempDir dir;
    const fs::path top = dir.path() / "Section Digitising";
    fs::create_directories(top / "Beta" / "Deep");
    fs::create_directories(top / "Alpha");
    // "Top.3DP" must be found despite its upper-case ending, while ".3dp" has no name before the
    // ending and "notes.txt" is no session; neither may be listed.
    for (const fs::path& f : {top / "zeta.3dp", top / "Top.3DP", top / ".3dp", top / "Alpha" / "one.3dp",
                              top / "Alpha" / "two.3dp", top / "Beta" / "Deep" / "x.3dp", top / "notes.txt"})
        base::write_file_atomic(f, std::string(" 1 2 3\r\n"));
    // The link points back to the folder that contains it. Following it would list the same
    // sessions again under "Alpha\\loop", and without end.
    fs::create_directory_symlink(top, top / "Alpha" / "loop");
    const auto list = sections::list_sessions(dir.path());
    std::vector<std::string> captions;
    for (const auto& e : list)
        captions.push_back(sections::session_caption(e) + "|" + e.name);
    // A folder's own sessions come before those of its subfolders. The caption is the session's
    // name at the top level and the folder path, joined by backslashes, below it.
    EXPECT_EQ(captions, (std::vector<std::string>{"Top|Top", "zeta|zeta", "Alpha|one", "Alpha|two",
                                                  "Beta\\Deep|x"}));
    EXPECT_EQ(fs::path(list[2].path), top / "Alpha" / "one.3dp");
    // The ".def" beside a ".3dp" in any case.
    base::write_file_atomic(top / "Alpha" / "ONE.DEF", std::string("x"));
    // The path returned carries the name as it stands on disk, not one made by changing the ending
    // of the argument.
    EXPECT_EQ(sections::session_file_beside(top / "Alpha" / "one.3dp"), top / "Alpha" / "ONE.DEF");
    // An empty path means that no session file lies beside the points.
    EXPECT_TRUE(sections::session_file_beside(top / "zeta.3dp").empty());
    // A bare name is looked up in the current folder.
    const fs::path was = fs::current_path();
    // The current folder belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECTs, which go on after a failure and so still reach that line.
    fs::current_path(top / "Alpha");
    EXPECT_EQ(sections::session_file_beside("one.3dp"), fs::path(".") / "ONE.DEF");
    EXPECT_TRUE(sections::session_file_beside("two.3dp").empty());
    fs::current_path(was);
}

} // namespace
