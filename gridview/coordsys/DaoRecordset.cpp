/*
 * Answers a fixed set of SQL texts from tables held in memory, without parsing SQL. The
 * constructor looks the text up, joins and filters the rows, and sorts them into order_, whose
 * entries index rows_, whose entries in turn hold one row number per source table. The field and
 * find methods work on position_, an index into order_. Column lookups and search indexes are
 * cached as they are first needed. Tables are referenced, not copied, so the database must outlive
 * the recordset and stay unchanged.
 */
#include "gridview/coordsys/DaoRecordset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/BasicNumbers.h"

namespace {

constexpr const char* kOperation = "Coordinate_Operation";
constexpr const char* kMethod = "Coordinate_Operation Method";

// The query texts the import opens, with what each selects.
struct QueryText {
    // Compared character by character with the caller's text, spacing included, so an edit here
    // needs the same edit where the query is opened.
    const char* sql;
    const char* table;
    // When set, the rows of table are inner-joined with kMethod on COORD_OP_METHOD_CODE.
    bool join;
    // Restates the WHERE clause of sql, which is itself not interpreted; the two must be changed
    // together.
    enum Filter { None, LengthUnits, AngleUnits, Projected, Transformations } filter;
    // Restates ORDER BY, most significant column first; when empty, rows keep their stored order.
    std::vector<std::pair<const char*, bool>> order;  // column, descending
};

const std::vector<QueryText>& query_texts() {
    static const std::vector<QueryText> texts = {
        {"SELECT * FROM [Unit of Measure] WHERE UNIT_OF_MEAS_TYPE = 'length' AND TARGET_UOM_CODE = 9001 ORDER BY "
         "UOM_CODE",
         "Unit of Measure", false, QueryText::LengthUnits, {{"UOM_CODE", false}}},
        {"SELECT * FROM [Unit of Measure] WHERE [UNIT_OF_MEAS_TYPE] = 'angle' AND TARGET_UOM_CODE = 9101 ORDER BY "
         "UOM_CODE",
         "Unit of Measure", false, QueryText::AngleUnits, {{"UOM_CODE", false}}},
        {"SELECT * FROM [Ellipsoid] ORDER BY ELLIPSOID_CODE", "Ellipsoid", false, QueryText::None,
         {{"ELLIPSOID_CODE", false}}},
        {"SELECT * FROM [Prime Meridian] ORDER BY PRIME_MERIDIAN_CODE", "Prime Meridian", false, QueryText::None,
         {{"PRIME_MERIDIAN_CODE", false}}},
        {"SELECT * FROM [Datum] ORDER BY DATUM_NAME", "Datum", false, QueryText::None, {{"DATUM_NAME", false}}},
        {"SELECT * FROM [Extent] ORDER BY EXTENT_CODE", "Extent", false, QueryText::None, {{"EXTENT_CODE", false}}},
        {"SELECT * FROM [Usage] ORDER BY USAGE_CODE", "Usage", false, QueryText::None, {{"USAGE_CODE", false}}},
        {"SELECT * FROM [Coordinate Reference System] WHERE COORD_REF_SYS_KIND = 'projected' ORDER BY "
         "COORD_REF_SYS_CODE",
         "Coordinate Reference System", false, QueryText::Projected, {{"COORD_REF_SYS_CODE", false}}},
        {"SELECT * FROM [Coordinate Reference System] ORDER BY COORD_REF_SYS_CODE", "Coordinate Reference System",
         false, QueryText::None, {{"COORD_REF_SYS_CODE", false}}},
        {"SELECT * FROM [Coordinate_Operation] INNER JOIN [Coordinate_Operation Method] ON "
         "[Coordinate_Operation].COORD_OP_METHOD_CODE = [Coordinate_Operation Method].COORD_OP_METHOD_CODE ORDER BY "
         "[Coordinate_Operation].COORD_OP_METHOD_CODE",
         kOperation, true, QueryText::None, {{"Coordinate_Operation.COORD_OP_METHOD_CODE", false}}},
        {"SELECT * FROM [Coordinate_Operation Parameter Value]", "Coordinate_Operation Parameter Value", false,
         QueryText::None, {}},
        {"SELECT * FROM [Coordinate_Operation] INNER JOIN [Coordinate_Operation Method] ON "
         "[Coordinate_Operation].COORD_OP_METHOD_CODE = [Coordinate_Operation Method].COORD_OP_METHOD_CODE  WHERE "
         "SOURCE_CRS_CODE>0 AND TARGET_CRS_CODE>0 AND [Coordinate_Operation].COORD_OP_METHOD_CODE>0 AND COORD_OP_TYPE "
         "= \"transformation\" ORDER BY SOURCE_CRS_CODE,[Coordinate_Operation].COORD_OP_METHOD_CODE DESC",
         kOperation, true, QueryText::Transformations,
         {{"SOURCE_CRS_CODE", false}, {"Coordinate_Operation.COORD_OP_METHOD_CODE", true}}},
    };
    return texts;
}

bool is_null(const DaoValue& v) { return std::holds_alternative<std::monostate>(v); }

// Null and text both give 0, so a caller to whom Null matters has to test for it first.
double number(const DaoValue& v) {
    if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
    if (const double* d = std::get_if<double>(&v)) return *d;
    // True counts as -1, the Basic and Access convention.
    if (const bool* b = std::get_if<bool>(&v)) return *b ? -1 : 0;
    return 0;
}

std::string text(const DaoValue& v) {
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return "";
}

// A key text of a value for the hash indexes and for comparing with a
// criteria's number: whole numbers as digits.
std::string key_of(const DaoValue& v) {
    // The leading control character keeps Null apart from a stored text "null".
    if (is_null(v)) return "\x01null";
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    const double x = number(v);
    // A whole number gives the same key whether stored as an integer or a real: 9001 and 9001.0
    // both become "9001". Below 1e15 a double holds whole numbers exactly and the cast cannot
    // overflow.
    if (x == std::nearbyint(x) && std::abs(x) < 1e15) return std::to_string(static_cast<long long>(x));
    char buffer[32];
    // Seventeen significant digits keep any two different finite doubles apart.
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

// -1, 0, 1: Null first, numbers by value, texts by their upper case.
int compare(const DaoValue& a, const DaoValue& b) {
    // Two Nulls compare equal, so the sort moves on to its next key.
    if (is_null(a) || is_null(b)) return is_null(a) == is_null(b) ? 0 : (is_null(a) ? -1 : 1);
    // One text is enough to make this a text comparison, in which a number on the other side
    // counts as an empty text.
    if (std::holds_alternative<std::string>(a) || std::holds_alternative<std::string>(b)) {
        const std::string x = base::UCase(text(a)), y = base::UCase(text(b));
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    const double x = number(a), y = number(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

} // namespace

DaoRecordset::DaoRecordset(const DaoDatabase& db, const std::string& sql) {
    const auto& texts = query_texts();
    const auto it = std::find_if(texts.begin(), texts.end(), [&sql](const QueryText& q) { return sql == q.sql; });
    if (it == texts.end()) throw std::runtime_error("Syntax error in query expression");
    const QueryText& q = *it;
    auto need = [&db](const char* name) {
        const DaoTable* t = db.table(name);
        if (!t) throw std::runtime_error(std::string("The table [") + name + "] is missing from the database");
        return t;
    };
    sources_.push_back({need(q.table), q.table});
    const DaoTable& first = *sources_[0].table;
    if (q.join) {
        sources_.push_back({need(kMethod), kMethod});
        const DaoTable& method = *sources_[1].table;
        const int op_key = first.column("COORD_OP_METHOD_CODE"), method_key = method.column("COORD_OP_METHOD_CODE");
        if (op_key < 0 || method_key < 0) throw std::runtime_error("Item not found in this collection.");
        // Indexing the methods by code spares a scan of the whole method table for each operation.
        std::unordered_map<std::string, std::vector<size_t>> by_code;
        for (size_t m = 0; m < method.rows.size(); ++m)
            if (!is_null(method.rows[m][method_key])) by_code[key_of(method.rows[m][method_key])].push_back(m);
        for (size_t r = 0; r < first.rows.size(); ++r) {
            const DaoValue& code = first.rows[r][op_key];
            // As in an SQL inner join, a Null code matches nothing, and an operation without a
            // matching method is dropped.
            if (is_null(code)) continue;
            const auto found = by_code.find(key_of(code));
            if (found == by_code.end()) continue;
            // Duplicate codes multiply rows: operation row 4 with matching method rows 0 and 2
            // gives {4, 0} and {4, 2}.
            for (size_t m : found->second) rows_.push_back({r, m});
        }
    } else {
        for (size_t r = 0; r < first.rows.size(); ++r) rows_.push_back({r});
    }
    // Filter.
    auto kept = [&](size_t i) -> bool {
        // Here i indexes rows_ directly, since order_ is still being filled. A column that is
        // missing or ambiguous makes resolve throw, which ends construction.
        auto f = [&](const char* column) -> const DaoValue& { return value(i, resolve(column)); };
        switch (q.filter) {
        case QueryText::LengthUnits:
            return text(f("UNIT_OF_MEAS_TYPE")) == "length" && !is_null(f("TARGET_UOM_CODE")) &&
                   number(f("TARGET_UOM_CODE")) == 9001;
        case QueryText::AngleUnits:
            return text(f("UNIT_OF_MEAS_TYPE")) == "angle" && !is_null(f("TARGET_UOM_CODE")) &&
                   number(f("TARGET_UOM_CODE")) == 9101;
        case QueryText::Projected: return text(f("COORD_REF_SYS_KIND")) == "projected";
        case QueryText::Transformations: {
            // Null fails the test explicitly, as a comparison with Null does in SQL.
            auto positive = [&](const char* c) { return !is_null(f(c)) && number(f(c)) > 0; };
            return positive("SOURCE_CRS_CODE") && positive("TARGET_CRS_CODE") &&
                   positive("Coordinate_Operation.COORD_OP_METHOD_CODE") &&
                   text(f("COORD_OP_TYPE")) == "transformation";
        }
        default: return true;
        }
    };
    for (size_t i = 0; i < rows_.size(); ++i)
        if (kept(i)) order_.push_back(i);
    if (!q.order.empty()) {
        std::vector<std::pair<ColumnRef, bool>> keys;
        // Columns are resolved once before sorting, so the comparison does no name lookups and a
        // bad column throws even when no rows were kept.
        for (const auto& [column, descending] : q.order) keys.push_back({resolve(column), descending});
        // A stable sort leaves rows with equal keys in stored order, which keeps results
        // repeatable. With an ascending first key and a descending second, (5, 2), (5, 9), (3, 1)
        // becomes (3, 1), (5, 9), (5, 2).
        std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
            for (const auto& [ref, descending] : keys) {
                const int c = compare(value(a, ref), value(b, ref));
                if (c != 0) return descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
}

// Turns a column name, optionally qualified by its table, into a source and column position. Only
// successful lookups are cached, under the exact spelling given.
DaoRecordset::ColumnRef DaoRecordset::resolve(const std::string& raw) const {
    const auto cached = resolved_.find(raw);
    if (cached != resolved_.end()) return cached->second;
    std::string qualifier, name = raw;
    // The last dot separates table from column, so "[Coordinate_Operation
    // Method].COORD_OP_METHOD_CODE" yields the table name, whose brackets are then removed, and
    // the column.
    const size_t dot = raw.rfind('.');
    if (dot != std::string::npos) {
        qualifier = raw.substr(0, dot);
        name = raw.substr(dot + 1);
        if (qualifier.size() >= 2 && qualifier.front() == '[' && qualifier.back() == ']')
            qualifier = qualifier.substr(1, qualifier.size() - 2);
    }
    ColumnRef found;
    int matches = 0;
    for (size_t s = 0; s < sources_.size(); ++s) {
        // Without a qualifier every source is searched, which is how a name held by both tables
        // comes to be counted twice.
        if (!qualifier.empty() && !base::text_equal_nocase(qualifier, sources_[s].name)) continue;
        const int c = sources_[s].table->column(name);
        if (c >= 0) {
            found = {static_cast<int>(s), c};
            ++matches;
        }
    }
    // A column both joined tables hold answers only to its qualified name.
    if (matches != 1) throw std::runtime_error("Item not found in this collection. (" + raw + ")");
    resolved_[raw] = found;
    return found;
}

// Takes an index into rows_, not a position in order_; callers that start from a position
// translate it first.
const DaoValue& DaoRecordset::value(size_t row, const ColumnRef& c) const {
    const std::vector<DaoValue>& r = sources_[c.source].table->rows[rows_[row][c.source]];
    // Static because a reference to it is returned: a row shorter than its column list reads as
    // Null in the missing places.
    static const DaoValue kNull;
    return static_cast<size_t>(c.column) < r.size() ? r[c.column] : kNull;
}

const DaoValue& DaoRecordset::field(const std::string& name) const {
    if (eof()) throw std::runtime_error("No current record.");
    return value(order_[position_], resolve(name));
}

// Moves to the first matching row, or to the next one after the current position. Wanted values
// are compared as text with key_of, so a whole number must be written in plain digits: "9001"
// matches, "9001.0" does not.
void DaoRecordset::find(const std::string& criteria, bool first) {
    // "COL = v" or "COL = v AND COL = v".
    std::vector<std::pair<std::string, std::string>> terms;
    size_t start = 0;
    while (start < criteria.size()) {
        size_t end = criteria.find(" AND ", start);
        const std::string term = criteria.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t eq = term.find('=');
        if (eq == std::string::npos) throw std::runtime_error("Syntax error in criteria: " + criteria);
        terms.push_back({base::Trim(term.substr(0, eq)), base::Trim(term.substr(eq + 1))});
        if (end == std::string::npos) break;
        // Skips the 5 characters of " AND ": in "A = 1 AND B = 2" the separator is found at 5 and
        // the next term starts at 10.
        start = end + 5;
    }
    std::string index_name, key;
    for (const auto& [column, wanted] : terms) {
        // The separator character after each part keeps the values 1 and 23 from producing the
        // same key as 12 and 3.
        index_name += column + "\x1f";
        key += wanted + "\x1f";
    }
    // One index is kept per list of columns, so repeated searches with other values on the same
    // columns cost a hash lookup instead of a scan.
    auto index = indexes_.find(index_name);
    if (index == indexes_.end()) {
        std::vector<ColumnRef> refs;
        for (const auto& term : terms) refs.push_back(resolve(term.first));
        std::unordered_map<std::string, std::vector<size_t>> built;
        for (size_t p = 0; p < order_.size(); ++p) {
            std::string k;
            for (const ColumnRef& ref : refs) k += key_of(value(order_[p], ref)) + "\x1f";
            // Positions are added in ascending order, which the binary search below depends on.
            built[k].push_back(p);
        }
        index = indexes_.emplace(index_name, std::move(built)).first;
    }
    // Set before the early returns, so a failed search reports no match and leaves the current
    // position where it was.
    no_match_ = true;
    const auto hit = index->second.find(key);
    if (hit == index->second.end()) return;
    const std::vector<size_t>& positions = hit->second;
    // The next match must lie strictly after the current row: with matches at 2, 5 and 9, position
    // 5 leads to 9, and position 9 finds nothing.
    auto next = first ? positions.begin() : std::upper_bound(positions.begin(), positions.end(), position_);
    if (next == positions.end()) return;
    position_ = *next;
    no_match_ = false;
}

void DaoRecordset::find_first(const std::string& criteria) { find(criteria, true); }
void DaoRecordset::find_next(const std::string& criteria) { find(criteria, false); }
