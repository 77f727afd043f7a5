#pragma once
// Our stand-in for the Access database engine the EPSG import reads through:
// an opened database is its catalog (tables and queries with their flag
// words) and whole tables held in memory, each column's values in stored row
// order. Two sources fill it: the Access reader program (libmdb, run as a
// separate process, see DaoMdbSource) and, in tests, tables built in memory.
// Texts are Windows-1252. Headless.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// One value: Null, a whole number, a real, a yes/no or a text.
using DaoValue = std::variant<std::monostate, int32_t, double, bool, std::string>;

struct DaoColumn {
    std::string name;
    enum class Kind { Text, Long, Double, Bool } kind = Kind::Text;
};

struct DaoTable {
    std::string name;
    std::vector<DaoColumn> columns;
    std::vector<std::vector<DaoValue>> rows;  // stored order
    // The position of a column (names compare without case), or -1.
    int column(const std::string& name) const;
};

struct DaoCatalogEntry {
    std::string name;
    int32_t type = 0;    // 1 table, 5 query
    uint32_t flags = 0;  // 0x80000002: a system object
};

struct DaoDatabase {
    std::string file_name;
    std::vector<DaoCatalogEntry> catalog;
    std::map<std::string, DaoTable> tables;  // by name, as loaded
    bool open = false;
    // The table of that name when loaded.
    const DaoTable* table(const std::string& name) const;
};

inline constexpr int32_t kDaoTableObject = 1;
inline constexpr int32_t kDaoQueryObject = 5;
inline constexpr uint32_t kDaoSystemFlags = 0x80000002u;

// Where tables come from. read() fills the catalog and the named tables of
// `file`; false with `error` set when the file cannot be read.
class DaoTableSource {
public:
    virtual ~DaoTableSource() = default;
    virtual bool read(const std::string& file, const std::vector<std::string>& tables, DaoDatabase& out,
                      std::string& error) = 0;
};

// The source in force (the Access reader unless a test installed another);
// install_dao_source(nullptr) puts the Access reader back.
DaoTableSource& dao_source();
void install_dao_source(DaoTableSource* source);
