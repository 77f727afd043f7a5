// File routines of the numeric library: ISFILEUNIX (line ending of a text file),
// FOPEN / FCREAT / FCLOSE (byte-stream files on integer handles), CPYBYT (copy
// of a 4-byte word) and RDLINE (one text line from an open byte-stream file).
// Handles live in one process-wide table; positions are 1-based and 64-bit.
#include "numlib/gridfile/FileServices.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridfile {

namespace {

constexpr char kBlank = ' ';
constexpr int kCarriageReturn = '\r';
constexpr int kLineFeed = '\n';
constexpr mode_t kNewFilePermissions = 0666; // less the umask

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One opened file: its stream, and the number of the opening (see
// byte_stream_opening()).
struct OpenFile {
    FilePtr stream;
    uint64_t opening = 0;
};

// The open byte-stream files, by handle, and the number of the last opening.
struct FileTable {
    std::map<int32_t, OpenFile> open;
    uint64_t openings = 0;
};

FileTable& file_table() {
    static FileTable table;
    return table;
}

bool is_existing_file(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Opens an existing file for reading and writing, or for reading alone when it
// cannot be written.
FilePtr open_existing(const std::string& path) {
    FilePtr f(std::fopen(path.c_str(), "r+b"));
    if (!f) f.reset(std::fopen(path.c_str(), "rb"));
    return f;
}

// Opens `path` for reading and writing, creating it empty when it does not
// exist and keeping its contents when it does, in one step (a file that
// appears meanwhile is never truncated); an existing file that cannot be
// written opens for reading alone. Folders are refused.
FilePtr open_or_create(const std::string& path) {
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFilePermissions);
    if (fd < 0 && errno != EISDIR) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FilePtr f(::fdopen(fd, writable ? "r+b" : "rb"));
    if (!f) ::close(fd);
    return f;
}

// The file open on `handle`, or nullptr.
const OpenFile* open_file(int32_t handle) {
    const auto& open = file_table().open;
    const auto it = open.find(handle);
    return it == open.end() ? nullptr : &it->second;
}

// Puts `f` on `handle` as a new opening.
void hold(int32_t handle, FilePtr f) {
    auto& table = file_table();
    table.open[handle] = OpenFile{std::move(f), ++table.openings};
}

// The lowest handle from 101 to 1000 not in use, or kNoHandle.
int32_t lowest_free_handle() {
    const auto& open = file_table().open;
    for (int32_t handle = kFirstOpenHandle; handle <= kLastOpenHandle; ++handle)
        if (!open.count(handle)) return handle;
    return kNoHandle;
}

} // namespace

int32_t is_file_unix(const std::string& path) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return kLineEndingUnknown;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0) return kLineEndingUnknown;
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return kLineEndingUnknown;
    const size_t wanted = static_cast<size_t>(std::min<std::uintmax_t>(size, kLineEndingProbeBytes));
    char bytes[kLineEndingProbeBytes];
    if (std::fread(bytes, 1, wanted, f.get()) != wanted) return kLineEndingUnknown;
    f.reset();

    const char* begin = bytes;
    const char* end = bytes + wanted;
    const char* cr = std::find(begin, end, static_cast<char>(kCarriageReturn));
    const char* lf = std::find(begin, end, static_cast<char>(kLineFeed));
    const bool has_cr = cr != end;
    const bool has_lf = lf != end;
    if (has_lf && !has_cr) return kLineEndingLf;
    if (has_cr && !has_lf) return kLineEndingCr;
    if (has_cr && has_lf && lf == cr + 1) return kLineEndingCrLf;
    return kLineEndingUnknown;
}

int32_t open_byte_stream(const std::string& path) {
    if (!is_existing_file(path)) return kNoHandle;
    const int32_t handle = lowest_free_handle();
    if (handle == kNoHandle) return kNoHandle;
    FilePtr f = open_existing(path);
    if (!f) return kNoHandle;
    hold(handle, std::move(f));
    return handle;
}

int32_t create_byte_stream(const std::string& path) {
    if (path.empty()) return kNoHandle;
    // The handle first: with none free, no file is created.
    const int32_t handle = lowest_free_handle();
    if (handle == kNoHandle) return kNoHandle;
    FilePtr f = open_or_create(path);
    if (!f) return kNoHandle;
    hold(handle, std::move(f));
    return handle;
}

void close_byte_stream(int32_t handle) { file_table().open.erase(handle); }

void close_all_byte_streams() { file_table().open.clear(); }

std::FILE* byte_stream(int32_t handle) {
    const OpenFile* file = open_file(handle);
    return file ? file->stream.get() : nullptr;
}

int64_t byte_stream_size(int32_t handle) {
    std::FILE* f = byte_stream(handle);
    struct stat info {};
    if (!f || ::fstat(::fileno(f), &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

uint64_t byte_stream_opening(int32_t handle) {
    const OpenFile* file = open_file(handle);
    return file ? file->opening : 0;
}

bool read_bytes_at(int32_t handle, int64_t position, void* out, size_t count) {
    std::FILE* f = byte_stream(handle);
    if (!f || position < 1 || fseeko(f, static_cast<off_t>(position - 1), SEEK_SET) != 0) return false;
    return std::fread(out, 1, count, f) == count;
}

bool write_bytes_at(int32_t handle, int64_t position, const void* in, size_t count) {
    std::FILE* f = byte_stream(handle);
    if (!f || position < 1 || fseeko(f, static_cast<off_t>(position - 1), SEEK_SET) != 0) return false;
    return std::fwrite(in, 1, count, f) == count;
}

int32_t read_line(int32_t handle, char* line, int32_t length) {
    if (!line || length <= 0) return 0;
    std::memset(line, kBlank, static_cast<size_t>(length));
    std::FILE* f = byte_stream(handle);
    if (!f) return 0;
    int32_t stored = 0;
    while (stored < length) {
        const int c = std::fgetc(f);
        if (c == EOF || c == kLineFeed) break;
        if (c == kCarriageReturn) {
            // CR LF is one line end; after a lone CR the next byte begins the next line.
            const int next = std::fgetc(f);
            if (next != EOF && next != kLineFeed) fseeko(f, -1, SEEK_CUR);
            break;
        }
        line[stored++] = static_cast<char>(c);
    }
    return stored;
}

} // namespace gridfile

extern "C" QUANTREL_API int32_t ISFILEUNIX(const char* name, int32_t length) {
    return numlib::guarded([&] { return gridfile::is_file_unix(numlib::fixed_text_in(name, length)); },
                           gridfile::kLineEndingUnknown);
}

// The second argument of FOPEN and FCREAT is not read.
extern "C" QUANTREL_API int32_t FOPEN(const char* name, int32_t length, const int32_t* /*unused*/) {
    return numlib::guarded([&] { return gridfile::open_byte_stream(numlib::fixed_text_in(name, length)); },
                           gridfile::kNoHandle);
}

extern "C" QUANTREL_API int32_t FCREAT(const char* name, int32_t length, const int32_t* /*unused*/) {
    return numlib::guarded([&] { return gridfile::create_byte_stream(numlib::fixed_text_in(name, length)); },
                           gridfile::kNoHandle);
}

extern "C" QUANTREL_API int32_t FCLOSE(const int32_t* handle) {
    if (handle) gridfile::close_byte_stream(*handle);
    return 0;
}

extern "C" QUANTREL_API void CPYBYT(const void* a, void* b) {
    constexpr size_t kWordBytes = 4;
    if (a && b) std::memmove(b, a, kWordBytes);
}

extern "C" QUANTREL_API void RDLINE(const int32_t* handle, char* line, int32_t length, int32_t* nchars) {
    const int32_t stored = numlib::guarded([&] { return gridfile::read_line(handle ? *handle : gridfile::kNoHandle, line, length); }, 0);
    if (nchars) *nchars = stored;
}
