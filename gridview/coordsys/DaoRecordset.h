#pragma once
// Recordsets over an opened DaoDatabase for the fixed SQL texts of the EPSG
// import: a table or the inner join of [Coordinate_Operation] with
// [Coordinate_Operation Method], filtered and ordered as the text says (ORDER
// BY on a text compares the upper-cased texts code point by code point; equal
// keys and texts without ORDER BY keep the stored row order). FindFirst and
// FindNext take "COL = v [AND COL = v]" and give the first, then the next,
// matching row in query order, through a hash index built once per column
// pair. Fields: a joined column that both tables hold answers to
// "Coordinate_Operation.X" and "[Coordinate_Operation Method].X" only.
// Headless.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "gridview/coordsys/DaoDatabase.h"

class DaoRecordset {
public:
    // Throws std::runtime_error for a text it does not know or a missing table.
    DaoRecordset(const DaoDatabase& database, const std::string& sql);

    int32_t record_count() const { return static_cast<int32_t>(order_.size()); }
    void move_first() { position_ = 0; }
    void move_next() { ++position_; }
    bool eof() const { return position_ >= order_.size(); }
    // The named column of the current row; throws when there is no such
    // column or no current row.
    const DaoValue& field(const std::string& name) const;

    // Positions on the first / next row in query order that satisfies the
    // criteria; no_match() tells when there was none (the position then stays).
    void find_first(const std::string& criteria);
    void find_next(const std::string& criteria);
    bool no_match() const { return no_match_; }

private:
    struct Source {  // one table of the row
        const DaoTable* table = nullptr;
        std::string name;
    };
    struct ColumnRef {
        int source = -1;
        int column = -1;
    };
    ColumnRef resolve(const std::string& name) const;
    const DaoValue& value(size_t row, const ColumnRef& c) const;
    void find(const std::string& criteria, bool first);

    std::vector<Source> sources_;
    std::vector<std::vector<size_t>> rows_;  // per query row, the row of each source
    std::vector<size_t> order_;              // query order: indices into rows_
    size_t position_ = 0;
    bool no_match_ = true;
    std::map<std::string, std::unordered_map<std::string, std::vector<size_t>>> indexes_;  // key -> order positions
    mutable std::map<std::string, ColumnRef> resolved_;
};
