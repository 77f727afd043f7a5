#pragma once
// A whole file mapped read-only into memory, for the routines that read many
// small runs of values at scattered positions (values at points, resampling):
// one mapping replaces a positioned read per node.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace numlib {

class MappedFile {
public:
    // Maps `path`; ok() is false when it cannot be opened or mapped. An empty
    // file maps to no bytes and is ok(). With `populate` the whole file is
    // brought in at once (worth it when the reads will touch most of it).
    explicit MappedFile(const std::filesystem::path& path, bool populate = false);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return ok_; }
    std::int64_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }

    // Drops the whole pages of bytes [from, to) from memory (they are read
    // again from the file if touched).
    void release(std::size_t from, std::size_t to) const;

    // Copies `count` bytes from the 0-based byte `offset`; false (nothing
    // copied) when the range lies outside the file.
    bool read_at(std::int64_t offset, void* out, std::size_t count) const {
        if (offset < 0 || offset + static_cast<std::int64_t>(count) > size_) return false;
        std::memcpy(out, data_ + offset, count);
        return true;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::int64_t size_ = 0;
    bool ok_ = false;
};

} // namespace numlib
