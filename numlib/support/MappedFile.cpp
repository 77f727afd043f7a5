/*
 * Maps a regular file once in the constructor and unmaps it in the destructor; the mapping
 * outlives the descriptor, which is closed as soon as the mapping is made. A failure leaves ok_
 * false, data_ null and size_ 0.
 */
#include "numlib/support/MappedFile.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace numlib {

MappedFile::MappedFile(const std::filesystem::path& path, bool populate) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    size_ = static_cast<std::int64_t>(st.st_size);
    if (size_ > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ,
                         MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            // Back to 0, so that read_at refuses a range of one byte or more instead of copying
            // from a null data_.
            size_ = 0;
            return;
        }
        data_ = static_cast<const std::uint8_t*>(p);
    }
    ::close(fd);
    ok_ = true;
}

void MappedFile::release(std::size_t from, std::size_t to) const {
    if (!data_) return;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds inwards, keeping edge pages shared with bytes outside the range: with 4096-byte
    // pages, 100 to 9000 becomes 4096 to 8192.
    const std::size_t first = (from + page - 1) / page * page;
    const std::size_t last = std::min(to, static_cast<std::size_t>(size_)) / page * page;
    if (last > first) ::madvise(const_cast<std::uint8_t*>(data_) + first, last - first, MADV_DONTNEED);
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
}

} // namespace numlib
