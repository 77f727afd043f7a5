// File and anonymous memory mappings over mmap, with views held as RAII objects.
#include "platform/MemoryMap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

constexpr const char* kAnonymousName = "orvelle-paged";

void record_error(int code) {
    set_last_system_error(code);
}

} // namespace

int64_t allocation_granularity() {
    static const int64_t granularity = [] {
        const long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<int64_t>(page) : int64_t{4096};
    }();
    return granularity;
}

// ---- MemoryView ---------------------------------------------------------------

MemoryView::~MemoryView() {
    unmap();
}

MemoryView::MemoryView(MemoryView&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), offset_(std::exchange(other.offset_, 0)),
      size_(std::exchange(other.size_, 0)) {}

MemoryView& MemoryView::operator=(MemoryView&& other) noexcept {
    if (this != &other) {
        unmap();
        data_ = std::exchange(other.data_, nullptr);
        offset_ = std::exchange(other.offset_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

bool MemoryView::flush() {
    if (!data_) return false;
    if (::msync(data_, static_cast<std::size_t>(size_), MS_SYNC) != 0) {
        record_error(errno);
        return false;
    }
    return true;
}

bool MemoryView::release_pages(int64_t offset, int64_t length) {
    if (!data_ || offset < 0 || length < 0 || offset > size_ || length > size_ - offset) {
        record_error(EINVAL);
        return false;
    }
    // The view starts on a page; the range is narrowed to the whole pages in it.
    const int64_t page = allocation_granularity();
    const int64_t first = (offset + page - 1) / page * page;
    const int64_t end = offset + length == size_ ? size_ : (offset + length) / page * page;
    if (end <= first) return true;
    if (::madvise(data_ + first, static_cast<std::size_t>(end - first), MADV_DONTNEED) != 0) {
        record_error(errno);
        return false;
    }
    return true;
}

void MemoryView::unmap() {
    if (data_) ::munmap(data_, static_cast<std::size_t>(size_));
    data_ = nullptr;
    offset_ = 0;
    size_ = 0;
}

// ---- MemoryMapping ------------------------------------------------------------

MemoryMapping::~MemoryMapping() {
    close();
}

MemoryMapping::MemoryMapping(MemoryMapping&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(std::exchange(other.size_, 0)),
      read_only_(std::exchange(other.read_only_, false)) {}

MemoryMapping& MemoryMapping::operator=(MemoryMapping&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = std::exchange(other.size_, 0);
        read_only_ = std::exchange(other.read_only_, false);
    }
    return *this;
}

MemoryMapping MemoryMapping::open_file(const std::string& path, FileDisposition disposition, int64_t size) {
    if (size < 0) {
        record_error(EINVAL);
        return {};
    }
    const int descriptor = open_system_file(path, FileAccess::read_write, disposition);
    if (descriptor < 0) return {};
    const int64_t file_size = system_file_size(descriptor);
    const int64_t mapping_size = size > 0 ? size : file_size;
    if (file_size < 0 || mapping_size < 1) {
        if (file_size >= 0) record_error(EINVAL);
        close_system_file(descriptor);
        return {};
    }
    if (file_size < mapping_size && ::ftruncate(descriptor, static_cast<off_t>(mapping_size)) != 0) {
        record_error(errno);
        close_system_file(descriptor);
        return {};
    }
    return MemoryMapping(descriptor, mapping_size);
}

MemoryMapping MemoryMapping::open_file_read_only(const std::string& path) {
    const int descriptor = open_system_file(path, FileAccess::read, FileDisposition::open_existing);
    if (descriptor < 0) return {};
    const int64_t file_size = system_file_size(descriptor);
    if (file_size < 1) {
        if (file_size == 0) record_error(EINVAL);
        close_system_file(descriptor);
        return {};
    }
    return MemoryMapping(descriptor, file_size, true);
}

MemoryMapping MemoryMapping::create_anonymous(int64_t size) {
    if (size < 1) {
        record_error(EINVAL);
        return {};
    }
    const int descriptor = ::memfd_create(kAnonymousName, MFD_CLOEXEC);
    if (descriptor < 0) {
        record_error(errno);
        return {};
    }
    if (::ftruncate(descriptor, static_cast<off_t>(size)) != 0) {
        record_error(errno);
        close_system_file(descriptor);
        return {};
    }
    return MemoryMapping(descriptor, size);
}

MemoryView MemoryMapping::map_view(int64_t offset, int64_t length) const { return map(offset, length, 0); }

MemoryView MemoryMapping::map_view_populated(int64_t offset, int64_t length) const {
    return map(offset, length, MAP_POPULATE);
}

MemoryView MemoryMapping::map(int64_t offset, int64_t length, int flags) const {
    if (descriptor_ < 0) {
        record_error(EBADF);
        return {};
    }
    if (offset < 0 || length < 1 || offset % allocation_granularity() != 0 || offset > size_ ||
        length > size_ - offset) {
        record_error(EINVAL);
        return {};
    }
    const int protection = read_only_ ? PROT_READ : PROT_READ | PROT_WRITE;
    void* data = ::mmap(nullptr, static_cast<std::size_t>(length), protection, MAP_SHARED | flags,
                        descriptor_, static_cast<off_t>(offset));
    if (data == MAP_FAILED) {
        record_error(errno);
        return {};
    }
    return MemoryView(static_cast<uint8_t*>(data), offset, length);
}

void MemoryMapping::close() {
    if (descriptor_ >= 0) close_system_file(descriptor_);
    descriptor_ = -1;
    size_ = 0;
    read_only_ = false;
}

} // namespace platform
