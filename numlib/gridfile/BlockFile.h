#pragma once
// Buffered block files: a caller without byte-level file access writes and
// reads a binary file as a stream of bytes that moves through its own 4096-byte
// buffer, block k (from 0) occupying file bytes k x 4096 + 1 to (k + 1) x 4096.
// The caller keeps the whole state (handle, bytes of the buffer in use, blocks
// moved so far, the buffer) and passes it on every call; all that is held here
// between calls is, for each open handle, whether its buffer was last filled by
// a GETBUF read (so that CLOSBUFF writes no read bytes back). Also: copies of
// values out of and into a caller's byte buffer, optionally byte-reversed, and
// the unpacking of 12-byte plot vectors (x, y as single-precision reals, a
// 4-byte pen code; code 3 a move).
#include <cstdint>
#include <string>

namespace gridfile {

constexpr int32_t kBlockBytes = 4096;
// Bytes of one plot vector, and the most RDPLTVEC unpacks in one call.
constexpr int32_t kPlotVectorBytes = 12;
constexpr int32_t kMaxPlotVectors = 4096;
// Pen code of a move.
constexpr int32_t kPenMove = 3;

// Statuses of the block routines (OPENBUFF gives the open's own failure, the
// negated errno value, and -EMFILE when every handle 101 to 1000 is in use).
namespace block_status {
constexpr int32_t kOk = 0;
constexpr int32_t kEndOfFile = -1;    // GETBUF: the file ends before the bytes asked for; PUTBUF: N <= 0
constexpr int32_t kReadFailed = -2;   // GETBUF: the handle is not open or the block cannot be read
constexpr int32_t kWriteFailed = -3;  // PUTBUF, CLOSBUFF: a block cannot be written (or flushed)
constexpr int32_t kBadState = -4;     // POS or BLOCK below 0
constexpr int32_t kSeekFailed = -5;   // SETBUFFPOS: offset below 0, handle not open, or the move fails
constexpr int32_t kNoPosition = -1;   // GETBUFFPOS: the handle is not open
} // namespace block_status

// OPENBUFF: opens `path` on the lowest free handle from 101 to 1000, creating
// it empty when it does not exist and keeping its contents when it does; sets
// pos = block = 0. 0, or a negative status (handle then unchanged).
int32_t open_block_file(const std::string& path, int32_t& handle, int32_t& pos, int32_t& block);

// PUTBUF: appends `n` bytes of `src` through `buf`; each block that fills is
// written at once. Bytes already buffered beyond 4096 (pos above 4096 on entry)
// are written first as whole blocks. After a failed write, pos stays at the
// unwritten block's bytes and block at its number, and the rest of `src` is not
// taken. 0, kEndOfFile for n <= 0, kWriteFailed, kBadState.
int32_t put_bytes(const unsigned char* src, int32_t n, int32_t handle, int32_t& pos, int32_t& block,
                  unsigned char* buf);

// GETBUF: delivers the next `n` bytes into `dst`, reading block `block` into
// `buf` when block is 0 or the buffer is used up. The file's last block may be
// short (CLOSBUFF writes only the bytes put): its bytes are delivered, and a
// request beyond them gives kEndOfFile. A failed read, or the end of the file,
// returns at once with the bytes delivered so far, pos and block standing
// after them. 0, kEndOfFile, kReadFailed, kBadState.
int32_t get_bytes(unsigned char* dst, int32_t n, int32_t handle, int32_t& pos, int32_t& block, unsigned char* buf);

// CLOSBUFF: writes the whole blocks buffered, then the bytes in use of the last
// one (no more: the file ends with the last byte put), closes the file and sets
// pos = block = 0. When the buffer holds a block GETBUF read (no PUTBUF since),
// nothing is written: the file is closed as it is. 0, kWriteFailed (the file
// is closed all the same), kBadState.
int32_t close_block_file(int32_t handle, int32_t& pos, int32_t& block, const unsigned char* buf);

// GETBUFFPOS: the file's own 0-based byte offset (not counting buffered
// bytes), or kNoPosition.
int64_t block_file_offset(int32_t handle);
// SETBUFFPOS: moves the file to the 0-based byte `offset`: 0 or kSeekFailed.
int32_t set_block_file_offset(int32_t handle, int64_t offset);

// BUF2VAL: copies |len| bytes from buffer[offset] to val, reversed when len < 0.
// Nothing for len = 0 or offset < 0.
void copy_value_out(int32_t offset, const unsigned char* buffer, int32_t len, unsigned char* val);
// VAL2BUF: copies |len| bytes of val to buffer[offset], reversed when len < 0,
// and returns offset + |len| (offset unchanged when it is below 0).
int32_t copy_value_in(int32_t offset, unsigned char* buffer, int32_t len, const unsigned char* val);

// RDPLTVEC: unpacks n (at most kMaxPlotVectors; more are left for the next
// call) plot vectors from buffer[offset], each 4-byte value byte-reversed when
// order < 0 (as stored for order >= 0), appends them to x, y, code after the
// `count` points already there and advances offset by 12 per vector unpacked.
// The first and the last vector of a batch are always kept; any other move
// (code 3) to the point stored last is dropped.
void unpack_plot_vectors(int32_t& offset, const unsigned char* buffer, int32_t order, int32_t n, float* x, float* y,
                         int32_t* code, int32_t& count);

} // namespace gridfile
