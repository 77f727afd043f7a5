#pragma once
// Whole positioned reads and writes on a file descriptor for the
// grid-processing routines' work files: the count is moved in as many system
// calls as it takes; false when the file ends first or a call fails.
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace gridproc {

inline bool pread_all(int fd, void* out, std::size_t count, std::int64_t offset) {
    char* p = static_cast<char*>(out);
    while (count > 0) {
        const ssize_t n = ::pread(fd, p, count, offset);
        if (n <= 0) return false;
        p += n;
        offset += n;
        count -= std::size_t(n);
    }
    return true;
}

inline bool pwrite_all(int fd, const void* in, std::size_t count, std::int64_t offset) {
    const char* p = static_cast<const char*>(in);
    while (count > 0) {
        const ssize_t n = ::pwrite(fd, p, count, offset);
        if (n <= 0) return false;
        p += n;
        offset += n;
        count -= std::size_t(n);
    }
    return true;
}

} // namespace gridproc
