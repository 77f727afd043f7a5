#pragma once
// An output grid of the grid-processing routines, complete or nothing: it is
// made under a temporary name beside its target, written at byte positions,
// and renamed over the target by commit(); dropped unfinished, it leaves no file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "numlib/gridfile/GeosoftGrid.h"

namespace gridproc {

class OutputGrid {
public:
    explicit OutputGrid(std::string target);
    ~OutputGrid();
    OutputGrid(const OutputGrid&) = delete;
    OutputGrid& operator=(const OutputGrid&) = delete;

    // Makes the temporary file a clone of the grid `source` (GEOCLONE's FLAG)
    // and opens it: 0, GEOCLONE's negative status, or kOutputWriteFailed.
    int32_t clone_from(const std::string& source, int32_t flag);
    // Makes the temporary file with the header `h` (written by the working-grid
    // header rules) and opens it: 0 or kOutputWriteFailed.
    int32_t create(const gridfile::GeosoftHeader& h);
    // Makes the temporary file empty and opens it: 0 or kOutputWriteFailed.
    int32_t create_empty();
    // Writes bytes at the 0-based `offset`; false when the write failed.
    bool write_at(std::int64_t offset, const void* data, std::size_t count);
    // Reads bytes back at the 0-based `offset`; false when short.
    bool read_at(std::int64_t offset, void* data, std::size_t count) const;
    // Syncs and renames the file over the target; false (nothing left) on
    // failure. A scratch file (`sync` false) that nothing reads after a crash
    // is renamed unsynced.
    bool commit(bool sync = true);

    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temp_; }

private:
    bool make_temporary();
    bool open_temporary();
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool committed_ = false;
};

} // namespace gridproc
