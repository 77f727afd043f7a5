/*
 * Maps a regular file read-only for the life of the object. Failure is not thrown: the constructor
 * returns early without setting ok_.
 */
#include "numlib/gridproc/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gridproc {

MappedFile::MappedFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    size_ = static_cast<std::int64_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file succeeds without a mapping.
    if (size_ > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ::close(fd);
            size_ = 0;
            return;
        }
        // The mapping stays valid after the descriptor is closed.
        data_ = static_cast<const std::uint8_t*>(p);
    }
    ::close(fd);
    ok_ = true;
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
}

} // namespace gridproc
