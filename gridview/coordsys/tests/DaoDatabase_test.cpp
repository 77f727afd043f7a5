// The Access database layer: the reader program on the fixtures against
// mdb-export, OpenDAODB's listing rules and messages, bad files and a missing
// reader, the field readers' Null values.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/ByteWriter.h"
#include "gridview/coordsys/DaoMdbSource.h"
#include "gridview/coordsys/Module_GridView_DAO.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using Kind = platform::ScriptedUiServices::Kind;

// Fixtures are read in place from the source tree; the build must define the directory macro as a
// string literal for this to compile.
const std::string kData = std::string(ORVELLE_SOURCE_DIR) + "/gridview/coordsys/tests/data";
const std::string kFixture = kData + "/epsg_fixture.mdb";

// Spelled exactly as in the database, with its mix of spaces and underscores, because the names
// serve as keys into the tables that were read.
const std::vector<std::string> kTables = {"Unit of Measure", "Ellipsoid", "Prime Meridian", "Datum", "Extent", "Usage",
                                          "Coordinate Reference System", "Coordinate_Operation",
                                          "Coordinate_Operation Method", "Coordinate_Operation Parameter Value"};

// Renders a value the way mdb-export prints it, with Null as empty text and booleans as 1 or 0.
// The last line assumes a string: a new alternative in DaoValue needs its own branch, or std::get
// throws there.
std::string as_text(const DaoValue& v) {
    if (std::holds_alternative<std::monostate>(v)) return "";
    if (const int32_t* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "1" : "0";
    if (const double* d = std::get_if<double>(&v)) {
        std::ostringstream o;
        // Seventeen significant digits are enough to tell any two doubles apart.
        o.precision(17);
        o << *d;
        return o.str();
    }
    return std::get<std::string>(v);
}

// Reads the fixture through the installed source and compares it with mdb-export's dump, table by
// table. Row counts and first columns must match as text, and Double columns must match as
// numbers.
TEST(DaoMdbSource, FixtureTablesMatchMdbExport) {
    DaoDatabase db;
    std::string error;
    ASSERT_TRUE(dao_source().read(kFixture, kTables, db, error)) << error;
    ASSERT_EQ(db.tables.size(), kTables.size());
    testsupport::TempDir dir;
    for (const std::string& name : kTables) {
        // mdb-export's rows, first column and every real column's value to 17
        // digits through Python's float of its 16-digit text.
        const auto out = oracle::run("mdb-export -D '%Y' -d '\\t' -q '' -R '\\n' '" + kFixture + "' '" + name + "'");
        ASSERT_TRUE(out) << name;
        const std::vector<std::string> lines = oracle::lines_of(*out);
        const DaoTable& t = db.tables.at(name);
        // The extra line is mdb-export's header, which is also why row r is found in lines[r + 1].
        ASSERT_EQ(lines.size(), t.rows.size() + 1) << name;
        for (size_t r = 0; r < t.rows.size(); ++r) {
            std::vector<std::string> cells;
            std::istringstream in(lines[r + 1]);
            // getline yields no cell after a final tab, so a row whose last column is Null comes
            // out one cell short. The column loop is therefore bounded by cells.size() too.
            for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
            ASSERT_GE(cells.size(), 1u);
            EXPECT_EQ(as_text(t.rows[r][0]), cells[0]) << name << " row " << r;
            for (size_t c = 0; c < t.columns.size() && c < cells.size(); ++c) {
                // An empty cell is a Null: std::stod would throw on it, and so would
                // std::get<double> on our side.
                if (t.columns[c].kind != DaoColumn::Kind::Double || cells[c].empty()) continue;
                const double theirs = std::stod(cells[c]);
                const double ours = std::get<double>(t.rows[r][c]);
                EXPECT_NEAR(ours, theirs, 1e-15 * std::max(1.0, std::abs(theirs))) << name << " " << t.columns[c].name;
            }
        }
    }
    // Texts arrive in Windows-1252: the fixture's en dash.
    bool dash = false;
    // 0x96 is the en dash in Windows-1252. In UTF-8 the dash is the bytes E2 80 93, so this search
    // would find nothing if the reader converted its texts.
    for (const auto& row : db.tables.at("Extent").rows)
        dash |= std::get<std::string>(row[1]).find('\x96') != std::string::npos;
    EXPECT_TRUE(dash);
}

// A read of a damaged file may succeed, since a cut can miss what was asked for. When it fails, it
// must give a reason and leave the caller's database as it was.
TEST(DaoMdbSource, DamagedFilesAreCleanFailures) {
    testsupport::TempDir dir;
    std::string text_file = dir.write("text.mdb", "this is not an Access file\n");
    std::string empty = dir.write("empty.mdb", "");
    const std::string fixture = testsupport::TempDir::read(kFixture);
    std::vector<std::string> files = {kData + "/damaged_fixture.mdb", text_file, empty};
    // The cuts fall inside the first page, at a 4096-byte page boundary, 17 bytes into the third
    // page, halfway, and one page before the end. The fixture must be longer than 4096 bytes, as
    // the last subtraction is unsigned.
    for (size_t cut : {size_t{100}, size_t{4096}, size_t{8192 + 17}, fixture.size() / 2, fixture.size() - 4096})
        files.push_back(dir.write("cut" + std::to_string(cut) + ".mdb", fixture.substr(0, cut)));
    for (const std::string& f : files) {
        DaoDatabase db;
        // A marker: a failed read that had already begun to fill db would overwrite it.
        db.file_name = "before";
        std::string error;
        const bool read = dao_source().read(f, kTables, db, error);
        if (!read) {
            EXPECT_FALSE(error.empty()) << f;
            EXPECT_EQ(db.file_name, "before") << f;
        }
    }
    DaoDatabase db;
    std::string error;
    // libmdb crashes on this file's Datum table, or refuses it: either way a
    // failed read with its reason.
    EXPECT_FALSE(dao_source().read(kData + "/damaged_fixture.mdb", {"Datum"}, db, error));
    // rfind with position 0 matches only at the start, so this is a prefix test; what follows the
    // prefix may vary with how the reader failed.
    EXPECT_EQ(error.rfind("the Access reader", 0), 0u) << error;
}

// Takes the reader program's raw answer and decodes shortened copies of it. Steps of 37 bytes
// sample cuts at many places in the layout, beginning with an empty answer.
TEST(DaoMdbSource, DecodeRefusesCutAnswers) {
    DaoDatabase db;
    std::string error;
    ASSERT_TRUE(dao_source().read(kFixture, {"Ellipsoid"}, db, error));
    const std::string program = DaoMdbSource::reader_program();
    const auto answer = oracle::run("'" + program + "' '" + kFixture + "' Ellipsoid");
    ASSERT_TRUE(answer);
    for (size_t cut = 0; cut < answer->size(); cut += 37) {
        DaoDatabase out;
        EXPECT_FALSE(DaoMdbSource::decode(answer->substr(0, cut), {"Ellipsoid"}, out, error)) << cut;
    }
    DaoDatabase out;
    // The uncut answer must decode, which shows that the refusals above came from the cut.
    EXPECT_TRUE(DaoMdbSource::decode(*answer, {"Ellipsoid"}, out, error)) << error;
    std::string bad = *answer;
    // Bytes 5 to 8 are the 32-bit count that follows the five characters TMDB1. With 0xff and 0x7f
    // at its ends it exceeds two billion in either byte order, so decoding has to check the count
    // against the bytes that remain.
    bad[5] = '\xff';  // an object count past the end
    bad[8] = '\x7f';
    EXPECT_FALSE(DaoMdbSource::decode(bad, {"Ellipsoid"}, out, error));
}

// Answers built by hand: the smallest table the reader can send (unnamed
// columns, no rows) decodes; one byte fewer does not.
TEST(DaoMdbSource, DecodeTakesTheSmallestWellFormedTable) {
    // Five bytes per column, four for the name length and one for the kind, is the least a column
    // can take. An answer is 18 + 5 * columns bytes: 23, 43 and 78 for the sizes tried. A decoder
    // that expected more per column when checking the count would refuse these.
    auto answer = [](std::uint32_t columns) {
        base::ByteWriter w;
        for (char c : std::string("TMDB1")) w.u8(static_cast<std::uint8_t>(c));
        w.u32(0);  // no catalog entries
        w.u8(1);   // the table is there
        w.u32(columns);
        for (std::uint32_t c = 0; c < columns; ++c) {
            w.u32(0);  // an empty name
            w.u8(1);   // whole numbers
        }
        w.u8(0);  // no rows
        for (char c : std::string("END")) w.u8(static_cast<std::uint8_t>(c));
        return std::string(w.data().begin(), w.data().end());
    };
    for (std::uint32_t columns : {1u, 5u, 12u}) {
        DaoDatabase out;
        std::string error;
        EXPECT_TRUE(DaoMdbSource::decode(answer(columns), {"Ellipsoid"}, out, error)) << columns << ": " << error;
        ASSERT_EQ(out.tables.count("Ellipsoid"), 1u);
        EXPECT_EQ(out.tables["Ellipsoid"].columns.size(), columns);
        EXPECT_TRUE(out.tables["Ellipsoid"].rows.empty());
        // The byte dropped is the D of END, so the closing mark has to be complete even when the
        // table before it is.
        const std::string whole = answer(columns);
        EXPECT_FALSE(DaoMdbSource::decode(whole.substr(0, whole.size() - 1), {"Ellipsoid"}, out, error)) << columns;
    }
}

// Start values are ones a finished call would not leave: ok is neither 0 nor -1, count is
// negative, and chosen holds a word that shows whether it was written. The scripted UI records the
// messages and dialogs of each test.
class OpenDao : public ::testing::Test {
protected:
    int16_t ok = 1;
    std::string database_name, chosen = "unchanged";
    int32_t count = -1;
    std::vector<std::string> names;
    DaoDatabase db;
    platform::ScopedScriptedUi ui_;
};

// Names count from 1 with element 0 unused, so count 11 means names[1] to names[11]: ten tables,
// then the one visible query.
TEST_F(OpenDao, ListsUserTablesThenQueries) {
    std::string file = kFixture;
    Module_GridView::OpenDAODB(ok, database_name, chosen, count, names, db, file);
    EXPECT_EQ(ok, -1);
    ASSERT_EQ(count, 11);
    EXPECT_EQ(names[1], "Unit of Measure");
    EXPECT_EQ(names[10], "Coordinate_Operation Parameter Value");
    EXPECT_EQ(names[11], "EPSG fixture query");  // "~sq_hidden" is skipped
    // With a file name passed in, no dialog is shown and the chosen name stays untouched.
    EXPECT_EQ(chosen, "unchanged");
    EXPECT_EQ(database_name, kFixture);
    EXPECT_TRUE(db.open);
    EXPECT_TRUE(ui_->calls.empty());
}

// A catalog of one user table beside the system's own objects.
class OneTableSource final : public DaoTableSource {
public:
    // Ignores the requested tables and the file's content. Of the four entries only "Holes" may be
    // listed: MSysObjects carries the system flags, but "~TMPCLP1" and "msysconf" have flags of 0
    // and must be dropped by name.
    bool read(const std::string& file, const std::vector<std::string>&, DaoDatabase& out, std::string&) override {
        out.file_name = file;
        out.catalog = {{"MSysObjects", kDaoTableObject, kDaoSystemFlags},
                       {"Holes", kDaoTableObject, 0},
                       {"~TMPCLP1", kDaoTableObject, 0},
                       {"msysconf", kDaoTableObject, 0}};
        return true;
    }
};

TEST_F(OpenDao, OneUserTableIsEnough) {
    OneTableSource source;
    install_dao_source(&source);
    // The file must exist even though this source does not read it, because OpenDAODB refuses a
    // missing one.
    std::string file = kFixture;
    // Leftover names from an earlier call; the list must be replaced, not appended to.
    names.assign(2, "stale");
    Module_GridView::OpenDAODB(ok, database_name, chosen, count, names, db, file);
    // Uninstalled before the checks: ASSERT_EQ can leave the test early, and the installed pointer
    // would then outlive the local source.
    install_dao_source(nullptr);
    EXPECT_EQ(ok, -1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[1], "Holes");
    EXPECT_TRUE(db.open);
    EXPECT_TRUE(ui_->calls.empty());
}

// The specific message comes first, then the general one. The general message ends after the
// colon, with no further reason to add.
TEST_F(OpenDao, NoUserTablesGivesBothMessages) {
    std::string file = kData + "/no_user_tables.mdb";
    Module_GridView::OpenDAODB(ok, database_name, chosen, count, names, db, file);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(db.open);
    ASSERT_EQ(ui_->calls.size(), 2u);
    EXPECT_EQ(ui_->calls[0].prompt, "The specified Database contains no Tables");
    EXPECT_EQ(ui_->calls[1].prompt, "Error opening database " + file + " in OpenDAODB: ");
}

// Three calls share the fixture's state, so the recorded UI calls are cleared between them to make
// each index start at 0 again.
TEST_F(OpenDao, MissingDamagedAndCancelled) {
    std::string missing = "/nonexistent/x.mdb";
    Module_GridView::OpenDAODB(ok, database_name, chosen, count, names, db, missing);
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].prompt, "/nonexistent/x.mdb does not exist.");
    ui_->calls.clear();
    std::string damaged = kData + "/damaged_fixture.mdb";
    Module_GridView::OpenDAODB(ok, database_name, chosen, count, names, db, damaged);
    EXPECT_EQ(ok, -1);  // its catalog reads; its Datum table does not (the import's failure)
    ui_->calls.clear();
    // An empty name makes OpenDAODB ask for a file. No answer is planned, so the dialog counts as
    // cancelled: ok goes from -1 to 0, and the dialog is the only UI call, with no error message
    // after it.
    std::string none;
    Module_GridView::OpenDAODB(ok, database_name, chosen, count, names, db, none);
    EXPECT_EQ(ok, 0);
    ASSERT_EQ(ui_->calls.size(), 1u);
    EXPECT_EQ(ui_->calls[0].kind, Kind::OpenFile);
    EXPECT_EQ(ui_->calls[0].title, "Drill Hole Data Source");
    EXPECT_EQ(chosen, "unchanged");
}

TEST_F(OpenDao, ChosenFileIsReported) {
    // The planned answer must be in place before the call, which uses it as soon as the empty name
    // opens the dialog.
    ui_->plan_open_file({true, kFixture, 1});
    std::string none;
    Module_GridView::OpenDAODB(ok, database_name, chosen, count, names, db, none);
    EXPECT_EQ(ok, -1);
    EXPECT_EQ(chosen, kFixture);
}

TEST(FieldReaders, NullValuesAndConversions) {
    using namespace load_coordinate_file;
    const DaoValue null;
    EXPECT_EQ(field_as_boolean(null), 0);
    EXPECT_EQ(field_as_double(null), -1e32);
    EXPECT_EQ(field_as_long(null), -99999);
    EXPECT_EQ(field_as_string(null), "");
    EXPECT_EQ(field_as_long(DaoValue{int32_t{0}}), 0);
    EXPECT_EQ(field_as_double(DaoValue{0.0}), 0.0);
    EXPECT_EQ(field_as_boolean(DaoValue{true}), -1);
    EXPECT_EQ(field_as_boolean(DaoValue{int32_t{1}}), -1);  // REVERSE_OP held as a number
    EXPECT_EQ(field_as_long(DaoValue{std::string("12")}), 12);
    EXPECT_THROW(field_as_long(DaoValue{std::string("x")}), std::runtime_error);
}

} // namespace
