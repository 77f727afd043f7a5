// Whole-file reading and atomic writing on POSIX file descriptors.
#include "base/FileBytes.h"
#include "base/StaleTemporaries.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <streambuf>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

namespace {

// Reads whole files and replaces files through a temporary file in the target's own folder, so
// that the final rename stays within one file system. A write resolves symbolic links, creates the
// temporary file with its final permissions, fills it, syncs and closes it, renames it over the
// target and then syncs the folder. The one-shot, streaming and positioned writers share these
// helpers and differ in how they fill the file. Ownership of the temporary name ends at the rename
// attempt: the rename helper removes the name on failure, so the classes mark themselves committed
// before calling it.
constexpr std::size_t read_chunk = 1 << 16;
constexpr std::size_t stream_buffer_size = 1 << 16;
// Used when /proc/self/status cannot be read or has no usable "Umask:" line.
constexpr mode_t default_umask = 022;
// Masks off the file type bits that st_mode also carries, keeping read, write and execute together
// with the set-user-id, set-group-id and sticky bits.
constexpr mode_t permission_bits = 07777;

std::string quoted(const std::filesystem::path& path)
{
    return "\"" + path.string() + "\"";
}

std::string system_reason(int error)
{
    return std::strerror(error);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now and reports the result of close().
    int close()
    {
        // Ownership is given up before the call, so a close() that fails is not repeated by
        // reset() or the destructor. With no descriptor held the result is 0, which counts as
        // success.
        const int fd = std::exchange(fd_, -1);
        return fd < 0 ? 0 : ::close(fd);
    }
    void reset() noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The process's umask, read without changing it (umask() would set it).
mode_t current_umask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The line looks like "Umask:" followed by a tab and "0022". substr(6) leaves the tab,
        // which stoul skips, and base 8 turns the digits into 022.
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
                break;
            }
        }
    }
    return default_umask;
}

// Permissions for the new version of `target`: those of the existing file,
// or the default for a new file.
mode_t target_mode(const std::filesystem::path& target, mode_t new_file_permissions)
{
    // A missing target, or one that is not a regular file, takes the new-file permissions. The
    // umask is subtracted by hand because fchmod(), which applies the result, ignores it: 0666
    // with umask 022 gives 0644.
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & permission_bits;
    return new_file_permissions & ~current_umask();
}

// The file a write replaces: the file a symbolic link points to, so that
// the link stays a link.
std::filesystem::path real_target(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    // weakly_canonical() also accepts a destination that does not exist yet, so a write through a
    // dangling link can create the file it names. If resolving fails, the path is used as given.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path : resolved;
}

// This machine's name as it goes into a temporary file's name: letters,
// digits and '-' only ("host" when it has none).
const std::string& host_tag()
{
    // Computed on the first call and kept for the life of the process, so the prefix used for
    // creating files and the one used for finding stale ones agree. A name such as "db_1.lan"
    // becomes "db1lan".
    static const std::string tag = [] {
        // The buffer is zeroed and gethostname() is given one byte less than its size, so the loop
        // below finds a terminating zero even when the name is cut off.
        char name[256] = {};
        std::string out;
        if (::gethostname(name, sizeof name - 1) == 0)
            for (const char* c = name; *c; ++c)
                if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '-')
                    out += *c;
        return out.empty() ? std::string("host") : out;
    }();
    return tag;
}

// The start of the names of the temporary files that AtomicFiles of `target`
// make on this machine: "~<file name>.<host>." (the writing process's id and
// mkstemp's six characters follow).
std::string temp_prefix(const std::filesystem::path& target)
{
    // For target "a.txt" on host "pc", process 123 gets a name like "~a.txt.pc.123.Ab12Cd". The
    // host is part of it because a process id means something only on its own machine, and the
    // folder may be shared. remove_stale_temporaries() parses this layout, so the two must change
    // together.
    return "~" + target.filename().string() + "." + host_tag() + ".";
}

// Creates a unique temporary file beside `target`; returns its descriptor.
int create_temp_beside(const std::filesystem::path& target, std::filesystem::path& temp,
                       mode_t new_file_permissions = kNewFileShared)
{
    remove_stale_temporaries(target);
    const std::filesystem::path folder = target.parent_path();
    std::string pattern = ((folder.empty() ? std::filesystem::path(".") : folder) /
                           (temp_prefix(target) + std::to_string(::getpid()) + ".XXXXXX"))
                              .string();
    // mkstemp() overwrites the six X's in place, so `pattern` holds the real name only after this
    // call.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        const int error = errno;
        throw FileError(target, "Cannot create a temporary file to write " + quoted(target) + ": " +
                                    system_reason(error), error);
    }
    temp = pattern;
    // mkstemp() creates the file for its owner alone. The final permissions are set before any
    // content is written, so the rename later exposes a file that already has the right mode.
    if (::fchmod(fd, target_mode(target, new_file_permissions)) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw FileError(target, "Cannot set the permissions of " + quoted(target) + ": " + system_reason(error), error);
    }
    return fd;
}

// Writes all of `data`, retrying short writes; returns 0 or an errno value.
int write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Makes the rename itself durable; a failure here does not undo the write.
void sync_folder(const std::filesystem::path& target)
{
    // A bare file name has an empty parent path, which open() would reject, so the current folder
    // is named explicitly.
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Syncs and closes a finished temporary file; on failure removes it and throws.
void sync_temp(Descriptor& fd, const std::filesystem::path& temp, const std::filesystem::path& target)
{
    // The order matters: the data must be on disk before the rename makes it visible under the
    // target's name. close() is checked too, since some file systems report a write error only
    // there. If fsync() fails the descriptor is still open and reset() closes it; if close() fails
    // it is already given up.
    if (::fsync(fd.get()) != 0 || fd.close() != 0) {
        // errno is saved first, because the close and unlink that follow may overwrite it.
        const int error = errno;
        fd.reset();
        ::unlink(temp.c_str());
        throw FileError(target, "Cannot write the file " + quoted(target) + ": " + system_reason(error), error);
    }
}

// Renames a synced temporary file over the target; on failure removes it and throws.
void rename_temp(const std::filesystem::path& temp, const std::filesystem::path& target)
{
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw FileError(target, "Cannot replace the file " + quoted(target) + ": " + system_reason(error), error);
    }
    // Reached only after the rename has succeeded, when the new content is already in place, so a
    // folder that cannot be synced is not reported.
    sync_folder(target);
}

// Syncs, closes and renames a finished temporary file over the target.
void finish_temp(Descriptor& fd, const std::filesystem::path& temp, const std::filesystem::path& target)
{
    sync_temp(fd, temp, target);
    rename_temp(temp, target);
}

// Copies the whole content of `source` (when it exists) to the descriptor.
void copy_existing_content(const std::filesystem::path& source, int fd)
{
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    // A missing source counts as empty content, so appending to a file that does not exist yet
    // creates it. Other open errors are thrown, as ignoring them would replace the existing
    // content with just the added part.
    if (in.get() < 0) {
        const int error = errno;
        if (error == ENOENT)
            return;
        throw FileError(source, "Cannot open the file " + quoted(source) + ": " + system_reason(error), error);
    }
    std::vector<char> chunk(read_chunk);
    for (;;) {
        const ssize_t n = ::read(in.get(), chunk.data(), chunk.size());
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            throw FileError(source, "Cannot read the file " + quoted(source) + ": " + system_reason(error), error);
        }
        if (n == 0)
            return;
        if (const int error = write_all(fd, chunk.data(), static_cast<std::size_t>(n)); error != 0)
            throw FileError(source, "Cannot write the file " + quoted(source) + ": " + system_reason(error), error);
    }
}

} // namespace

void remove_stale_temporaries(const std::filesystem::path& named) noexcept
{
    try {
        // The temporary files lie beside the file a symbolic link names.
        const std::filesystem::path target = real_target(named);
        const std::filesystem::path folder =
            target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
        const std::string prefix = temp_prefix(target);
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            // The shortest valid remainder is eight characters: one digit, a dot and mkstemp's
            // six.
            if (name.size() <= prefix.size() + 7 || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            // "<pid>.XXXXXX" after the prefix.
            const std::string rest = name.substr(prefix.size());
            const std::size_t dot = rest.find('.');
            // The process id must be one to nine digits, which keeps stol() from overflowing and
            // the value within pid_t. Exactly six characters must follow the dot. Names that do
            // not fit are left alone, as they may be someone's own files.
            if (dot == 0 || dot == std::string::npos || rest.size() - dot - 1 != 6 || dot > 9 ||
                !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dot),
                             [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const long pid = std::stol(rest.substr(0, dot));
            // This process may have other writers open on the same target, and their temporary
            // files must survive.
            if (pid <= 0 || pid == ::getpid())
                continue;
            // A process that runs (or that we may not signal) keeps its file.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
            // symlink_status() does not follow links, so a link or folder that happens to have a
            // matching name is kept.
            if (!std::filesystem::is_regular_file(it->symlink_status()))
                continue;
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    } catch (...) {
        // Cleaning up is a courtesy: nothing it meets stops the caller.
    }
}

FileError::FileError(std::filesystem::path path, const std::string& message, int system_error)
    : std::runtime_error(message), path_(std::move(path)), system_error_(system_error)
{
}

std::vector<std::uint8_t> read_file_bytes(const std::filesystem::path& path)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        throw FileError(path, "Cannot open the file " + quoted(path) + ": " + system_reason(error), error);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        const int error = errno;
        throw FileError(path, "Cannot read the file " + quoted(path) + ": " + system_reason(error), error);
    }
    // open() with O_RDONLY succeeds on a folder and only the later read fails, so the folder is
    // recognised here to give a clear message. No system call failed, hence system_error() stays
    // 0.
    if (S_ISDIR(st.st_mode))
        throw FileError(path, "Cannot open the file " + quoted(path) + ": it is a folder");

    std::vector<std::uint8_t> bytes;
    // The size is just a hint to avoid reallocation, and it means nothing for pipes and devices.
    // The loop below reads until end of file, so a file that grows or shrinks meanwhile is still
    // read to its actual end.
    if (S_ISREG(st.st_mode))
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::array<std::uint8_t, read_chunk> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            throw FileError(path, "Cannot read the file " + quoted(path) + ": " + system_reason(error), error);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    return bytes;
}

std::string read_file_text(const std::filesystem::path& path)
{
    const std::vector<std::uint8_t> bytes = read_file_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned new_file_permissions)
{
    // The temporary file must lie beside the link's destination, not beside the link, which may be
    // on another file system where rename() could not reach the target.
    const std::filesystem::path target = real_target(path);
    std::filesystem::path temp;
    Descriptor fd(create_temp_beside(target, temp, new_file_permissions));
    // Until finish_temp() takes over, removing the temporary file is this function's task; from
    // there on the helpers remove it on failure.
    if (const int error = write_all(fd.get(), bytes.data(), bytes.size()); error != 0) {
        fd.reset();
        ::unlink(temp.c_str());
        throw FileError(path, "Cannot write the file " + quoted(path) + ": " + system_reason(error), error);
    }
    finish_temp(fd, temp, target);
}

void write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                       unsigned new_file_permissions)
{
    write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      new_file_permissions);
}

// Output buffer over the temporary file's descriptor; remembers the first
// write error so that commit() can report it.
class AtomicFile::Buffer : public std::streambuf {
public:
    explicit Buffer(int fd) : fd_(fd), data_(stream_buffer_size)
    {
        setp(data_.data(), data_.data() + data_.size());
    }

    Descriptor& descriptor() { return fd_; }
    int error() const { return error_; }

    // Writes out what is buffered; false after any failure.
    bool flush_out()
    {
        const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
        if (n > 0 && error_ == 0)
            error_ = write_all(fd_.get(), pbase(), n);
        // The buffer is emptied even after a failure. Its content is lost then, but the remembered
        // error keeps the file from being committed.
        setp(data_.data(), data_.data() + data_.size());
        return error_ == 0;
    }

protected:
    int_type overflow(int_type ch) override
    {
        // Called when the buffer is full. The flush makes room, and the character that did not fit
        // becomes the first of the new buffer. An eof argument asks for the flush alone, and
        // not_eof() turns it into a value that means success.
        if (!flush_out())
            return traits_type::eof();
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(ch);
            pbump(1);
        }
        return traits_type::not_eof(ch);
    }

    // Flushing the stream hands the data to the system; reaching the disk is left to the fsync()
    // in prepare().
    int sync() override { return flush_out() ? 0 : -1; }

private:
    Descriptor fd_;
    std::vector<char> data_;
    int error_ = 0;
};

AtomicFile::AtomicFile(std::filesystem::path target, AtomicStart start) : target_(real_target(target))
{
    const int fd = create_temp_beside(target_, temp_);
    buffer_ = std::make_unique<Buffer>(fd);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    if (start == AtomicStart::existing_content) {
        try {
            // Writes directly to the descriptor that the buffer owns. Nothing is buffered yet, and
            // the descriptor's position ends up after the copy, so streamed output continues from
            // there.
            copy_existing_content(target_, fd);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the temporary
            // file is removed here.
            discard();
            committed_ = true;
            throw;
        }
    }
}

AtomicFile::~AtomicFile()
{
    if (!committed_)
        discard();
}

std::ostream& AtomicFile::stream()
{
    return *stream_;
}

void AtomicFile::prepare()
{
    // Lets commit() follow an explicit prepare() without syncing twice. Once prepared, the
    // descriptor is closed, so stream() must not be written to any more.
    if (committed_ || prepared_)
        return;
    buffer_->flush_out();
    // The stream can be bad with no errno behind it, for instance when an inserter threw while
    // formatting; the message then says "output failed".
    if (buffer_->error() != 0 || stream_->bad()) {
        const int error = buffer_->error();
        discard();
        committed_ = true;
        throw FileError(target_,
                        "Cannot write the file " + quoted(target_) + ": " +
                            (error != 0 ? system_reason(error) : std::string("output failed")),
                        error);
    }
    try {
        sync_temp(buffer_->descriptor(), temp_, target_);
    } catch (...) {
        // sync_temp() has already closed the descriptor and removed the file, so the destructor
        // has nothing left to discard.
        committed_ = true;
        throw;
    }
    prepared_ = true;
}

void AtomicFile::rename_over_target()
{
    // Set before the rename, because rename_temp() removes the temporary file itself when it
    // fails.
    committed_ = true;
    rename_temp(temp_, target_);
}

void AtomicFile::commit()
{
    if (committed_)
        return;
    prepare();
    rename_over_target();
}

void commit_together(AtomicFile& first, AtomicFile& second)
{
    try {
        first.prepare();
        second.prepare();
    } catch (...) {
        // Either file may be the one that failed, and one may already be prepared. discard() copes
        // with both states: resetting a closed descriptor does nothing, and unlinking a name that
        // is gone is harmless.
        first.discard();
        first.committed_ = true;
        second.discard();
        second.committed_ = true;
        throw;
    }
    // Keep the first target's earlier file under a second name while the pair
    // is renamed, so that a failed second rename can put it back.
    const std::filesystem::path kept = first.temp_.string() + ".kept";
    struct stat st {};
    const bool existed = ::lstat(first.target_.c_str(), &st) == 0;
    // A hard link gives the old file a second name without copying it. The rename then takes away
    // just the target's name, and the old content lives on under `kept`.
    const bool keeping = existed && ::link(first.target_.c_str(), kept.c_str()) == 0;
    try {
        first.rename_over_target();
    } catch (...) {
        // The first target still has its old file here, so the extra name is dropped. The first
        // temporary file was already removed by rename_temp().
        if (keeping)
            ::unlink(kept.c_str());
        second.discard();
        second.committed_ = true;
        throw;
    }
    try {
        second.rename_over_target();
    } catch (...) {
        // Renaming the kept name back replaces the new first file in one step. Where no first file
        // existed before, the new one is removed instead.
        if (keeping)
            ::rename(kept.c_str(), first.target_.c_str());
        else if (!existed)
            ::unlink(first.target_.c_str());
        sync_folder(first.target_);
        throw;
    }
    if (keeping)
        ::unlink(kept.c_str());
}

void AtomicFile::discard() noexcept
{
    buffer_->descriptor().reset();
    // The name is left alone only when the file was both prepared and committed, for then the
    // rename has been attempted and the temporary name is no longer this object's to remove.
    if (!prepared_ || !committed_)
        ::unlink(temp_.c_str());
}

// ---- PositionedAtomicFile --------------------------------------------------

PositionedAtomicFile::PositionedAtomicFile(const std::filesystem::path& target) : target_(real_target(target))
{
    fd_ = create_temp_beside(target_, temp_);
}

PositionedAtomicFile::~PositionedAtomicFile()
{
    if (direct_fd_ >= 0)
        ::close(direct_fd_);
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
}

void PositionedAtomicFile::write_at(std::int64_t offset, const void* data, std::size_t count)
{
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        // pwrite() takes the position with the call and leaves the descriptor's own offset alone,
        // so writes may come in any order. An offset past the end leaves a gap that reads as
        // zeros.
        const ssize_t n = ::pwrite(fd_, p + done, count - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            throw FileError(target_, "Cannot write the file " + quoted(target_) + ": " + system_reason(error), error);
        }
        done += static_cast<std::size_t>(n);
    }
}

void PositionedAtomicFile::write_direct(std::int64_t offset, const void* data, std::size_t count)
{
    constexpr auto alignment = static_cast<std::int64_t>(kDirectWriteAlignment);
    const auto* p = static_cast<const char*>(data);
    const std::int64_t end = offset + static_cast<std::int64_t>(count);
    // The start is rounded up and the end down to whole pages. For offset 5000 and count 10000 the
    // end is 15000, first is 8192 and last 12288: 3192 bytes go through write_at(), 4096 directly,
    // and the final 2712 through write_at() again.
    std::int64_t first = (offset + alignment - 1) / alignment * alignment; // the whole pages: first .. last
    const std::int64_t last = end / alignment * alignment;
    const bool same_place = (reinterpret_cast<std::uintptr_t>(p) % kDirectWriteAlignment) ==
                            static_cast<std::uintptr_t>(offset % alignment);
    // Direct writes need memory, file position and length aligned alike. If data and offset share
    // their place within a page, skipping to the first whole page aligns both; otherwise no split
    // of the range could. A range without a whole page also takes the ordinary way.
    if (offset < 0 || !same_place || first >= last || direct_refused_) {
        write_at(offset, data, count);
        return;
    }
    if (direct_fd_ < 0) {
        // The same open file, reopened through /proc, so no other file can take its place.
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        // Opening again gives a separate open file description, so O_DIRECT applies to this
        // descriptor and not to fd_, which write_at() uses for unaligned pieces. A failed open is
        // remembered and not tried again.
        direct_fd_ = ::open(self.c_str(), O_WRONLY | O_DIRECT | O_CLOEXEC);
        if (direct_fd_ < 0) {
            direct_refused_ = true;
            write_at(offset, data, count);
            return;
        }
    }
    write_at(offset, p, static_cast<std::size_t>(first - offset));
    while (first < last) {
        const ssize_t n = ::pwrite(direct_fd_, p + (first - offset), static_cast<std::size_t>(last - first),
                                   static_cast<off_t>(first));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EINVAL) {
            const int error = errno;
            throw FileError(target_, "Cannot write the file " + quoted(target_) + ": " + system_reason(error), error);
        }
        if (n <= 0 || n % alignment != 0) {
            // Refused (EINVAL: an alignment the device does not take) or cut short
            // inside a page: the rest goes the ordinary way.
            if (n < 0)
                direct_refused_ = true;
            // Bytes already written count as done even if they end inside a page; write_at() below
            // carries on from that exact byte.
            first += n > 0 ? n : 0;
            break;
        }
        first += n;
    }
    write_at(first, p + (first - offset), static_cast<std::size_t>(end - first));
}

void PositionedAtomicFile::resize(std::int64_t size)
{
    // Shortening drops the bytes past `size`; lengthening adds bytes that read as zero.
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        const int error = errno;
        throw FileError(target_, "Cannot write the file " + quoted(target_) + ": " + system_reason(error), error);
    }
}

void PositionedAtomicFile::begin_write_back(std::int64_t offset, std::int64_t count) noexcept
{
    // A count of 0 must stop here, because sync_file_range() would take it to mean everything up
    // to the end of the file.
    if (fd_ < 0 || offset < 0 || count <= 0)
        return;
#ifdef __linux__
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
#endif
}

void PositionedAtomicFile::commit()
{
    if (committed_)
        return;
    if (direct_fd_ >= 0)
        ::close(std::exchange(direct_fd_, -1));
    // The local Descriptor now closes the file on every path out, and the destructor finds -1.
    // committed_ is set before finish_temp(), which removes the temporary file itself on failure.
    // Its fsync() works on the file, so data written through the direct descriptor is covered as
    // well.
    Descriptor fd(std::exchange(fd_, -1));
    committed_ = true;
    finish_temp(fd, temp_, target_);
}

} // namespace base
