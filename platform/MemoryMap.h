#pragma once
// Memory-mapped files over POSIX mmap, shaped like the Windows file-mapping
// service its callers were written for: a mapping object of a fixed size over a
// file (or over anonymous memory, where Windows would use the paging file), and
// read-write views of it mapped at offsets that are multiples of the allocation
// granularity (the page size here).
//
// As on Windows, a view must lie inside its mapping: a view that would pass the
// mapping's end is refused instead of being mapped over missing file pages, and
// a mapping larger than its file extends the file with zeros. Failures record the
// errno in platform::last_system_error() (SystemFile.h).
#include <cstdint>
#include <string>

#include "platform/SystemFile.h"

namespace platform {

// The unit in which views are placed: every view starts at a multiple of it.
int64_t allocation_granularity();

// One mapped view; unmapped when destroyed. Move-only.
class MemoryView {
public:
    MemoryView() = default;
    ~MemoryView();
    MemoryView(MemoryView&& other) noexcept;
    MemoryView& operator=(MemoryView&& other) noexcept;
    MemoryView(const MemoryView&) = delete;
    MemoryView& operator=(const MemoryView&) = delete;

    bool mapped() const { return data_ != nullptr; }
    uint8_t* data() const { return data_; }
    int64_t offset() const { return offset_; }  // mapping offset of the first byte
    int64_t size() const { return size_; }

    // Writes changed pages back to the file; false when the system refused.
    bool flush();
    // Gives back the resident pages of the whole pages inside [offset, offset +
    // length) of the view (offsets from the view's first byte), for a reader that
    // goes once through a large view: the pages it has read stop counting against
    // the process. The bytes stay as they are (every view is shared: the file or
    // the anonymous memory behind it keeps them), and a later read brings the pages
    // in again. False when the range is not inside the view or the system refused.
    bool release_pages(int64_t offset, int64_t length);
    void unmap();

private:
    friend class MemoryMapping;
    MemoryView(uint8_t* data, int64_t offset, int64_t size) : data_(data), offset_(offset), size_(size) {}

    uint8_t* data_ = nullptr;
    int64_t offset_ = 0;
    int64_t size_ = 0;
};

// A mapping object. Move-only; the descriptor it holds keeps the file.
class MemoryMapping {
public:
    MemoryMapping() = default;
    ~MemoryMapping();
    MemoryMapping(MemoryMapping&& other) noexcept;
    MemoryMapping& operator=(MemoryMapping&& other) noexcept;
    MemoryMapping(const MemoryMapping&) = delete;
    MemoryMapping& operator=(const MemoryMapping&) = delete;

    // Opens `path` for reading and writing with `disposition` and maps `size`
    // bytes of it (0: the file's size). A shorter file is extended with zeros.
    // A mapping of 0 bytes cannot be made. Invalid on failure.
    static MemoryMapping open_file(const std::string& path, FileDisposition disposition, int64_t size);

    // Opens an existing file for reading only and maps its whole size, for readers
    // of large files that must not change them (a read-only file opens too). Views
    // of it are read-only: writing through one is a fault. Invalid for a missing
    // or empty file.
    static MemoryMapping open_file_read_only(const std::string& path);

    // `size` bytes of anonymous memory, zero-filled, that views can map at any
    // granularity offset (the paging-file backed mapping). Invalid on failure.
    static MemoryMapping create_anonymous(int64_t size);

    bool valid() const { return descriptor_ >= 0; }
    bool read_only() const { return read_only_; }
    int64_t size() const { return size_; }
    // The descriptor behind the mapping, -1 when invalid.
    int native_handle() const { return descriptor_; }

    // A read-write view of `length` bytes at `offset`; unmapped (and the error
    // recorded) when the offset is not a multiple of the granularity, the length
    // is below 1, the view would pass the mapping's end or the system refuses.
    MemoryView map_view(int64_t offset, int64_t length) const;
    // The same, with every page of the view brought in at once (one system call in
    // place of a fault per page), for a reader that goes through the whole view.
    MemoryView map_view_populated(int64_t offset, int64_t length) const;

    void close();

private:
    MemoryView map(int64_t offset, int64_t length, int flags) const;

    MemoryMapping(int descriptor, int64_t size, bool read_only = false)
        : descriptor_(descriptor), size_(size), read_only_(read_only) {}

    int descriptor_ = -1;
    int64_t size_ = 0;
    bool read_only_ = false;
};

} // namespace platform
