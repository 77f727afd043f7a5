#pragma once
// Whole-file reading and atomic file writing. Every writer of a stored file
// goes through write_file_atomic() or AtomicFile: the data goes to a
// temporary file in the target's folder, is flushed to disk and then renamed
// over the target, so a failure never leaves a half-written file in place of
// a good one.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// A file that cannot be opened, read or written. what() names the file and
// the system's reason ("No such file or directory", "Permission denied" ...).
class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path path, const std::string& message, int system_error = 0);
    const std::filesystem::path& path() const { return path_; }
    // The system's error number (errno) behind the failure, 0 when there is none.
    int system_error() const { return system_error_; }

private:
    std::filesystem::path path_;
    int system_error_;
};

// The whole content of a file. Throws FileError when it is missing, is a
// folder or cannot be read.
std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path);
// The same, as a std::string of bytes (no text conversion).
std::string read_file_text(const std::filesystem::path& path);

// Permissions of a new file before the umask: everyone may read and write, or
// only the owner (for files that hold a user's private settings).
constexpr unsigned kNewFileShared = 0666;
constexpr unsigned kNewFileOwnerOnly = 0600;

// Replaces (or creates) `path` with exactly `bytes`, atomically. An existing
// file keeps its permissions; a new one gets `new_file_permissions` less the umask.
// A symbolic link is followed: the file it points to is replaced.
// Throws FileError; on failure the old file is untouched and no temporary
// file is left behind.
void write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       unsigned new_file_permissions = kNewFileShared);
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                       unsigned new_file_permissions = kNewFileShared);

// What the temporary file of an AtomicFile holds before the first write.
enum class AtomicStart {
    empty,             // nothing: the target is replaced by what is written
    existing_content,  // a copy of the target as it is (nothing when it does not
                       // exist): what is written is added after its end
};

// Streaming form for large outputs: write to stream(), then commit(). If the
// object is destroyed without a successful commit() the temporary file is
// removed and the target is left as it was.
class AtomicFile {
public:
    // Creates the temporary file next to `target` (with the target's present
    // content when `start` asks for it); throws FileError.
    explicit AtomicFile(std::filesystem::path target, AtomicStart start = AtomicStart::empty);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::ostream& stream();
    // Flushes and syncs the temporary file without renaming it. Throws
    // FileError if any write failed; the temporary file is then removed and
    // the target is left as it was.
    void prepare();
    // prepare(), then renames the temporary file over the target. Throws
    // FileError if any write failed or the rename fails.
    void commit();

    // The file being replaced (a symbolic link's destination).
    const std::filesystem::path& target() const { return target_; }

private:
    friend void commit_together(AtomicFile& first, AtomicFile& second);
    class Buffer;
    void discard() noexcept;
    // Renames the prepared temporary file over the target.
    void rename_over_target();

    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::unique_ptr<Buffer> buffer_;
    std::unique_ptr<std::ostream> stream_;
    bool prepared_ = false;
    bool committed_ = false;
};

// Commits two files that belong together (a point file and the triangle file
// that numbers its points) so that neither is replaced alone: both temporary
// files are flushed and synced before either is renamed, and a failure there
// removes both and leaves both targets as they were. Should the second rename
// fail after the first, the first target is put back as it was (its earlier
// file, or no file) before the FileError is thrown.
void commit_together(AtomicFile& first, AtomicFile& second);

// Random-access form, for outputs written at computed positions: write_at()
// and resize() work on a temporary file beside the target; commit() syncs it and
// renames it over the target. Destroyed without a commit(), it removes the
// temporary file and leaves the target as it was. Throws FileError.
class PositionedAtomicFile {
public:
    explicit PositionedAtomicFile(const std::filesystem::path& target);
    ~PositionedAtomicFile();
    PositionedAtomicFile(const PositionedAtomicFile&) = delete;
    PositionedAtomicFile& operator=(const PositionedAtomicFile&) = delete;

    // Writes `count` bytes at the 0-based byte `offset`; the file grows as needed.
    void write_at(std::int64_t offset, const void* data, std::size_t count);
    // The same for a large output written once: the whole pages of the range
    // go straight to the disk, not through the system's file cache, where the
    // file system allows it and `data` lies at the same place within a page
    // (kDirectWriteAlignment bytes) as `offset` does in the file. That spares
    // a copy of every byte and the cache's memory; the rest of the range, and
    // everything on a file system that refuses it, goes through write_at().
    // commit() syncs both alike.
    void write_direct(std::int64_t offset, const void* data, std::size_t count);
    static constexpr std::size_t kDirectWriteAlignment = 4096;
    // Makes the file exactly `size` bytes long.
    void resize(std::int64_t size);
    // Starts writing `count` bytes from the 0-based byte `offset` to the disk
    // now, without waiting for them, so that a large output reaches the disk
    // while the rest of it is being made and commit() finds little left to
    // sync. Only a request: commit() still syncs the whole file, and a failed
    // write shows there.
    void begin_write_back(std::int64_t offset, std::int64_t count) noexcept;
    void commit();

    // The file being replaced (a symbolic link's destination).
    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    int direct_fd_ = -1;          // fd_ reopened for direct writes, once asked for
    bool direct_refused_ = false; // the file system does not take direct writes
    bool committed_ = false;
};

} // namespace base
