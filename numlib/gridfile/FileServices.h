#pragma once
// Byte-stream files of the numeric library, named by integer handles (the
// library's unit numbers): FOPEN (an existing file) and FCREAT (a file created
// when missing) hand out the lowest free handle from 101 to 1000; a handle stays valid
// until it is closed and every routine of the library that takes an open file
// reaches it through byte_stream(). Bytes are addressed from position 1.
// Also: which line ending a text file uses (ISFILEUNIX) and one-line reads
// (RDLINE) that end a line at LF, CR LF or a lone CR.
#include <cstdint>
#include <cstdio>
#include <string>

namespace gridfile {

// Line-ending kinds that is_file_unix() gives (the same values as LineTerminator
// in TextLineFile.h).
enum LineEnding : int32_t {
    kLineEndingCrLf = 0,
    kLineEndingLf = 1,
    kLineEndingCr = 2,
    kLineEndingUnknown = -1, // none among the bytes examined, mixed, or the file is missing, empty or unreadable
};

// Bytes at the start of a file that is_file_unix() examines.
constexpr int64_t kLineEndingProbeBytes = 1024;

// The line ending of the text file `path`, from its first 1024 bytes: only the
// first CR and the first LF count. Leaves no file open and creates nothing.
int32_t is_file_unix(const std::string& path);

// Handles of byte-stream files.
constexpr int32_t kFirstOpenHandle = 101;  // the handles of FOPEN and FCREAT: 101 to 1000
constexpr int32_t kLastOpenHandle = 1000;
constexpr int32_t kNoHandle = -1;          // FOPEN, FCREAT: the file cannot be opened, or no handle free

// FOPEN: opens the existing file `path` at byte 1 for reading and writing (for
// reading alone when it cannot be written) on the lowest free handle; kNoHandle
// when the file does not exist, cannot be opened or all handles are in use.
int32_t open_byte_stream(const std::string& path);
// FCREAT: opens `path` at byte 1 on the lowest free handle, creating it empty
// when it does not exist and keeping its contents when it does (for reading
// alone when it cannot be written), and returns the handle; kNoHandle when the
// name is blank or a folder, the file cannot be opened or created, or all
// handles are in use (no file is created then).
int32_t create_byte_stream(const std::string& path);
// FCLOSE: closes the file on `handle`; a handle that is not open is no error.
void close_byte_stream(int32_t handle);
// Closes every open handle (tests, and the library's unload).
void close_all_byte_streams();

// The stream open on `handle`, or nullptr.
std::FILE* byte_stream(int32_t handle);
// The size in bytes of the file open on `handle`, as the system holds it (not
// counting bytes still in the stream's buffer); -1 when the handle is not open
// or the size cannot be told.
int64_t byte_stream_size(int32_t handle);
// A number that tells this opening of `handle` from every other opening of any
// handle in the process (a handle closed and opened again gets a new one);
// 0 when the handle is not open.
uint64_t byte_stream_opening(int32_t handle);
// Positioned transfers at the 1-based byte `position` (64-bit); false when the
// handle is not open or fewer than `count` bytes could be moved. The stream
// then stands after the bytes transferred.
bool read_bytes_at(int32_t handle, int64_t position, void* out, size_t count);
bool write_bytes_at(int32_t handle, int64_t position, const void* in, size_t count);

// RDLINE: reads one line from the current position of the file on `handle`
// into `line` (blank-padded over `length` characters) and returns the number
// of characters stored. A line ends at LF, CR LF or a lone CR (never stored);
// a line longer than `length` is split, the rest left for the next call; the
// end of the file or a read error ends the line with the count reached.
int32_t read_line(int32_t handle, char* line, int32_t length);

} // namespace gridfile
