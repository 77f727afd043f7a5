// Recordsets over tables built in memory: the join of operations with their
// methods, filtered and ordered as the import's query texts say, qualified
// column names, and FindFirst / FindNext on numbers, yes/no values and texts.
#include "gridview/coordsys/DaoRecordset.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using Kind = DaoColumn::Kind;

// Adjacent literals join into one string, so the spaces inside the quotes at each break belong to
// the query. DaoRecordset throws on a text it does not know, so an edit here has to keep to a text
// it accepts.
const char* kTransformations =
    "SELECT * FROM [Coordinate_Operation] INNER JOIN [Coordinate_Operation Method] ON "
    "[Coordinate_Operation].COORD_OP_METHOD_CODE = [Coordinate_Operation Method].COORD_OP_METHOD_CODE  WHERE "
    "SOURCE_CRS_CODE>0 AND TARGET_CRS_CODE>0 AND [Coordinate_Operation].COORD_OP_METHOD_CODE>0 AND COORD_OP_TYPE "
    "= \"transformation\" ORDER BY SOURCE_CRS_CODE,[Coordinate_Operation].COORD_OP_METHOD_CODE DESC";
const char* kEllipsoids = "SELECT * FROM [Ellipsoid] ORDER BY ELLIPSOID_CODE";
const char* kDatums = "SELECT * FROM [Datum] ORDER BY DATUM_NAME";

// The table is found by its map key and carries the same name inside. operator[] creates the entry
// on first use, so a second call with the same name would replace that table's columns and rows.
void add(DaoDatabase& db, const std::string& name, std::vector<DaoColumn> columns,
         std::vector<std::vector<DaoValue>> rows) {
    DaoTable& t = db.tables[name];
    t.name = name;
    t.columns = std::move(columns);
    t.rows = std::move(rows);
}

// std::get throws when the value is null or holds another type, so a wrong column ends the test
// instead of passing as 0.
std::int32_t whole(const DaoValue& v) { return std::get<std::int32_t>(v); }

TEST(DaoRecordset, TransformationsJoinedFilteredAndOrdered) {
    DaoDatabase db;
    // Operations 1, 2 and 3 survive. Number 8 has a null source, and null > 0 does not hold, so it
    // goes the same way as the zero source of number 4.
    add(db, "Coordinate_Operation",
        {{"COORD_OP_CODE", Kind::Long}, {"SOURCE_CRS_CODE", Kind::Long}, {"TARGET_CRS_CODE", Kind::Long},
         {"COORD_OP_METHOD_CODE", Kind::Long}, {"COORD_OP_TYPE", Kind::Text}},
        {
            {1, 4202, 4326, 9603, std::string("transformation")},
            {2, 4202, 4326, 9607, std::string("transformation")},
            {3, 4150, 4326, 9603, std::string("transformation")},
            {4, 0, 4326, 9603, std::string("transformation")},     // source 0: left out
            {5, 4150, 0, 9603, std::string("transformation")},     // target 0: left out
            {6, 4150, 4326, 9603, std::string("conversion")},      // not a transformation
            {7, 4150, 4326, 9999, std::string("transformation")},  // no such method: no joined row
            {8, DaoValue{}, 4326, 9603, std::string("transformation")},
            {9, 4202, 4326, 0, std::string("transformation")},     // method 0: left out
        });
    // Method 0 has a row of its own, so operation 9 does find a partner in the join and can be
    // dropped only by the filter on the method code. Method 9999 has no row, which drops operation
    // 7 although it passes the filter.
    add(db, "Coordinate_Operation Method",
        {{"COORD_OP_METHOD_CODE", Kind::Long}, {"COORD_OP_METHOD_NAME", Kind::Text}},
        {{9603, std::string("Geocentric translations")}, {9607, std::string("Coordinate Frame rotation")},
         {0, std::string("None")}});
    DaoRecordset rs(db, kTransformations);
    std::vector<std::pair<std::int32_t, std::int32_t>> seen;  // operation, method
    for (rs.move_first(); !rs.eof(); rs.move_next()) {
        // The method code exists in both tables and so needs its table name. The brackets may be
        // left off where that name has no space.
        seen.emplace_back(whole(rs.field("COORD_OP_CODE")), whole(rs.field("Coordinate_Operation.COORD_OP_METHOD_CODE")));
        EXPECT_EQ(rs.field("[Coordinate_Operation Method].COORD_OP_METHOD_CODE"),
                  rs.field("[Coordinate_Operation].COORD_OP_METHOD_CODE"));
    }
    // Source ascending, then method descending.
    EXPECT_EQ(seen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 9603}, {2, 9607}, {1, 9603}}));
    // The loop ended past the last record. Going back makes operation 3 current, whose method 9603
    // gives the name below, and means the next two throws come from the column names and not from
    // the lack of a record.
    rs.move_first();
    EXPECT_EQ(std::get<std::string>(rs.field("COORD_OP_METHOD_NAME")), "Geocentric translations");
    EXPECT_THROW(rs.field("COORD_OP_METHOD_CODE"), std::runtime_error) << "held by both tables: only qualified";
    EXPECT_THROW(rs.field("[Datum].COORD_OP_CODE"), std::runtime_error);
    EXPECT_THROW(DaoRecordset(db, "SELECT * FROM [Ellipsoid]"), std::runtime_error) << "a text it does not know";
    // The next test opens this same text, so here the throw is due to the table that db lacks.
    EXPECT_THROW(DaoRecordset(db, kEllipsoids), std::runtime_error) << "a missing table";
}

TEST(DaoRecordset, FindMatchesValuesAsTheyAreWritten) {
    DaoDatabase db;
    add(db, "Ellipsoid",
        {{"ELLIPSOID_CODE", Kind::Long}, {"SEMI_MAJOR_AXIS", Kind::Double}, {"DEPRECATED", Kind::Bool}},
        {{7003, 6378160.0, false}, {7001, 6377563.396, true}, {7030, 6378137.0, false}, {7002, 6378137.5, true}});
    DaoRecordset rs(db, kEllipsoids);
    ASSERT_EQ(rs.record_count(), 4);
    // An empty list of codes means that find_first itself must report no match.
    struct Case {
        const char* criteria;
        std::vector<std::int32_t> codes;  // FindFirst, then FindNext until no match
    };
    // A yes/no column is compared as a number: -1 selects the true rows 7001 and 7002, and 0 the
    // false ones. The axes 6378137 and 6378137.5 must stay apart, so numbers are not rounded
    // before they are compared.
    const Case cases[] = {
        {"SEMI_MAJOR_AXIS = 6378137", {7030}},
        {"SEMI_MAJOR_AXIS = 6378137.5", {7002}},
        {"DEPRECATED = -1", {7001, 7002}},
        {"DEPRECATED = 0", {7003, 7030}},
        {"DEPRECATED = 0 AND SEMI_MAJOR_AXIS = 6378160", {7003}},
        {"ELLIPSOID_CODE = 7004", {}},
    };
    // One recordset serves all cases, so find_first has to search from the start each time: the
    // second case matches at 7002, yet the third must still find 7001 before it.
    for (const Case& c : cases) {
        std::vector<std::int32_t> found;
        for (rs.find_first(c.criteria); !rs.no_match(); rs.find_next(c.criteria))
            found.push_back(whole(rs.field("ELLIPSOID_CODE")));
        EXPECT_EQ(found, c.codes) << c.criteria;
    }
    // A criterion without an equals sign is an error, not a search that finds nothing.
    EXPECT_THROW(rs.find_first("ELLIPSOID_CODE 7001"), std::runtime_error);
}

TEST(DaoRecordset, TextsOrderByTheirUpperCaseAfterNull) {
    DaoDatabase db;
    // The sort keys are B, A, null, C, A. Null comes first, then the two A keys in stored order
    // (2, 5), then 1 and 4. Comparing raw bytes would put "C" before "a" and give 3, 2, 4, 5, 1.
    add(db, "Datum", {{"DATUM_CODE", Kind::Long}, {"DATUM_NAME", Kind::Text}},
        {{1, std::string("b")}, {2, std::string("A")}, {3, DaoValue{}}, {4, std::string("C")}, {5, std::string("a")}});
    DaoRecordset rs(db, kDatums);
    std::vector<std::int32_t> codes;
    for (rs.move_first(); !rs.eof(); rs.move_next()) codes.push_back(whole(rs.field("DATUM_CODE")));
    EXPECT_EQ(codes, (std::vector<std::int32_t>{3, 2, 5, 1, 4})) << "equal keys keep the stored order";
    EXPECT_THROW(rs.field("DATUM_CODE"), std::runtime_error) << "no current record";
}

} // namespace
