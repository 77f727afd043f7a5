#pragma once
// The Access reader: runs the tessaly_mdb_reader program (beside the library,
// else beside the program) on a file and decodes what it sends back, bounds
// checked (its layout is described in the program's source). A crash, a time
// out, an exit status other than 0 or a malformed answer is a failed read.
#include <string>

#include "gridview/coordsys/DaoDatabase.h"

class DaoMdbSource : public DaoTableSource {
public:
    static constexpr int kTimeLimitMs = 120000;
    bool read(const std::string& file, const std::vector<std::string>& tables, DaoDatabase& out,
              std::string& error) override;
    // The reader program's path; "" when it is not found.
    static std::string reader_program();
    // Decodes the program's output (exposed for tests and fuzzing).
    static bool decode(const std::string& bytes, const std::vector<std::string>& tables, DaoDatabase& out,
                       std::string& error);
};
