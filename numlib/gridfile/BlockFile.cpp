// Buffered block files (OPENBUFF, PUTBUF, GETBUF, CLOSBUFF, GETBUFFPOS,
// SETBUFFPOS) on the library's byte-stream handles, and the byte-buffer
// helpers BUF2VAL, VAL2BUF and RDPLTVEC. Block k lies at file bytes
// k x 4096 + 1 onwards; every position is formed in 64 bits.
#include "numlib/gridfile/BlockFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "numlib/gridfile/ByteReversal.h"
#include "numlib/gridfile/FileServices.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridfile {

namespace {

// Open handles whose buffer holds a block that GETBUF read rather than bytes
// put, each with the opening it belongs to (byte_stream_opening()). CLOSBUFF
// writes nothing back for them: those bytes are in the file already, and
// BLOCK has moved past the block they came from.
struct BlockFileState {
    std::map<int32_t, uint64_t> read_buffers;
};

BlockFileState& block_file_state() {
    static BlockFileState state;
    return state;
}

void mark_buffer_read(int32_t handle) { block_file_state().read_buffers[handle] = byte_stream_opening(handle); }

void mark_buffer_put(int32_t handle) { block_file_state().read_buffers.erase(handle); }

bool buffer_holds_read_block(int32_t handle) {
    const auto& marks = block_file_state().read_buffers;
    const auto it = marks.find(handle);
    return it != marks.end() && it->second != 0 && it->second == byte_stream_opening(handle);
}

// The 1-based file position of block `block`.
int64_t block_position(int32_t block) { return static_cast<int64_t>(block) * kBlockBytes + 1; }

// The negated errno of the last failure, or -EIO when none was recorded.
int32_t negated_errno() { return errno > 0 ? -errno : -EIO; }

bool all_handles_in_use() {
    for (int32_t h = kFirstOpenHandle; h <= kLastOpenHandle; ++h)
        if (!byte_stream(h)) return false;
    return true;
}

// Writes `count` bytes as (the start of) block `block` and pushes them to the
// file, so that a failure shows here rather than at some later flush.
bool write_block(int32_t handle, int32_t block, const unsigned char* bytes, size_t count) {
    if (!write_bytes_at(handle, block_position(block), bytes, count)) return false;
    std::FILE* f = byte_stream(handle);
    return f && std::fflush(f) == 0;
}

// Writes the whole blocks held in the first `pos` bytes of `buf` and moves the
// remainder to its start.
int32_t write_whole_blocks(int32_t handle, int32_t& pos, int32_t& block, unsigned char* buf) {
    int32_t written = 0;
    int32_t status = block_status::kOk;
    while (pos - written >= kBlockBytes) {
        if (!write_block(handle, block, buf + written, kBlockBytes)) {
            status = block_status::kWriteFailed;
            break;
        }
        ++block;
        written += kBlockBytes;
    }
    if (written > 0) {
        std::memmove(buf, buf + written, static_cast<size_t>(pos - written));
        pos -= written;
    }
    return status;
}

// Reads block `block` into `buf`: the bytes the file holds of it (1 to 4096;
// fewer only for the file's last block), kEndOfFile when the file ends before
// it, or kReadFailed.
int32_t read_block(int32_t handle, int32_t block, unsigned char* buf) {
    std::FILE* f = byte_stream(handle);
    if (!f) return block_status::kReadFailed;
    std::clearerr(f);
    if (fseeko(f, static_cast<off_t>(block_position(block) - 1), SEEK_SET) != 0) return block_status::kReadFailed;
    const size_t got = std::fread(buf, 1, kBlockBytes, f);
    if (std::ferror(f)) return block_status::kReadFailed;
    if (got == 0) return block_status::kEndOfFile;
    return static_cast<int32_t>(got);
}

// The bytes the file now holds of block `block` (0 to 4096), or kReadFailed
// when its size cannot be told.
int32_t bytes_held_of_block(int32_t handle, int32_t block) {
    const int64_t size = byte_stream_size(handle);
    if (size < 0) return block_status::kReadFailed;
    const int64_t start = block_position(block) - 1;
    return static_cast<int32_t>(std::clamp<int64_t>(size - start, 0, kBlockBytes));
}

} // namespace

int32_t open_block_file(const std::string& path, int32_t& handle, int32_t& pos, int32_t& block) {
    if (path.empty()) return -ENOENT;
    if (all_handles_in_use()) return -EMFILE;
    std::error_code ec;
    const auto kind = std::filesystem::status(path, ec).type();
    if (kind == std::filesystem::file_type::directory) return -EISDIR;
    errno = 0;
    if (kind == std::filesystem::file_type::not_found) {
        // Create the missing file; an existing one keeps its contents (and a
        // file that cannot be written still opens for reading).
        std::FILE* created = std::fopen(path.c_str(), "ab");
        if (!created) return negated_errno();
        std::fclose(created);
        errno = 0;
    }
    const int32_t opened = open_byte_stream(path);
    if (opened == kNoHandle) return negated_errno();
    handle = opened;
    pos = 0;
    block = 0;
    return block_status::kOk;
}

int32_t put_bytes(const unsigned char* src, int32_t n, int32_t handle, int32_t& pos, int32_t& block,
                  unsigned char* buf) {
    if (n <= 0) return block_status::kEndOfFile;
    if (pos < 0 || block < 0) return block_status::kBadState;
    mark_buffer_put(handle);
    if (pos >= kBlockBytes) {
        if (const int32_t status = write_whole_blocks(handle, pos, block, buf); status != block_status::kOk)
            return status;
    }
    int32_t taken = 0;
    while (taken < n) {
        const int32_t chunk = std::min(n - taken, kBlockBytes - pos);
        std::memcpy(buf + pos, src + taken, static_cast<size_t>(chunk));
        pos += chunk;
        taken += chunk;
        if (pos == kBlockBytes) {
            if (!write_block(handle, block, buf, kBlockBytes)) return block_status::kWriteFailed;
            ++block;
            pos = 0;
        }
    }
    return block_status::kOk;
}

int32_t get_bytes(unsigned char* dst, int32_t n, int32_t handle, int32_t& pos, int32_t& block, unsigned char* buf) {
    if (n <= 0) return block_status::kOk;
    if (pos < 0 || block < 0) return block_status::kBadState;
    // Bytes of the buffered block that the file holds: all 4096 but in the
    // file's last block. Told by the read that fills the buffer, or, for a
    // block an earlier call read, by the file's size.
    int32_t held = -1;
    int32_t delivered = 0;
    while (delivered < n) {
        if (block == 0 || pos >= kBlockBytes) {
            const int32_t got = read_block(handle, block, buf);
            if (got < 0) return got;
            mark_buffer_read(handle);
            ++block;
            pos = 0;
            held = got;
        } else if (held < 0) {
            held = bytes_held_of_block(handle, block - 1);
            if (held < 0) return held;
        }
        // The file ends inside the buffered block.
        if (pos >= held) return block_status::kEndOfFile;
        const int32_t chunk = std::min(n - delivered, held - pos);
        std::memcpy(dst + delivered, buf + pos, static_cast<size_t>(chunk));
        pos += chunk;
        delivered += chunk;
    }
    return block_status::kOk;
}

int32_t close_block_file(int32_t handle, int32_t& pos, int32_t& block, const unsigned char* buf) {
    int32_t status = block_status::kOk;
    if (pos < 0 || block < 0) {
        status = block_status::kBadState;
    } else if (!buffer_holds_read_block(handle)) {
        int32_t written = 0;
        while (status == block_status::kOk && pos - written >= kBlockBytes) {
            if (!write_block(handle, block, buf + written, kBlockBytes)) status = block_status::kWriteFailed;
            ++block;
            written += kBlockBytes;
        }
        // Only the bytes in use of the last block: what the buffer holds after
        // them belongs to an earlier block.
        if (status == block_status::kOk && written < pos) {
            if (!write_block(handle, block, buf + written, static_cast<size_t>(pos - written)))
                status = block_status::kWriteFailed;
            ++block;
        }
    }
    mark_buffer_put(handle);
    close_byte_stream(handle);
    pos = 0;
    block = 0;
    return status;
}

int64_t block_file_offset(int32_t handle) {
    std::FILE* f = byte_stream(handle);
    if (!f) return block_status::kNoPosition;
    const off_t offset = ftello(f);
    return offset < 0 ? block_status::kNoPosition : static_cast<int64_t>(offset);
}

int32_t set_block_file_offset(int32_t handle, int64_t offset) {
    std::FILE* f = byte_stream(handle);
    if (!f || offset < 0 || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return block_status::kSeekFailed;
    return block_status::kOk;
}

void copy_value_out(int32_t offset, const unsigned char* buffer, int32_t len, unsigned char* val) {
    if (len == 0 || offset < 0) return;
    const unsigned char* from = buffer + offset;
    if (len > 0) {
        std::memcpy(val, from, static_cast<size_t>(len));
    } else {
        const int32_t m = -len;
        std::reverse_copy(from, from + m, val);
    }
}

int32_t copy_value_in(int32_t offset, unsigned char* buffer, int32_t len, const unsigned char* val) {
    if (offset < 0) return offset;
    const int32_t m = len < 0 ? -len : len;
    if (len > 0)
        std::memcpy(buffer + offset, val, static_cast<size_t>(m));
    else
        std::reverse_copy(val, val + m, buffer + offset);
    return offset + m;
}

void unpack_plot_vectors(int32_t& offset, const unsigned char* buffer, int32_t order, int32_t n, float* x, float* y,
                         int32_t* code, int32_t& count) {
    if (n <= 0 || offset < 0 || count < 0) return;
    const int32_t batch = std::min(n, kMaxPlotVectors);
    const bool reversed = order < 0;
    const auto word = [&](const unsigned char* p) {
        uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return reversed ? reversed_bytes(w) : w;
    };
    const unsigned char* p = buffer + offset;
    for (int32_t i = 0; i < batch; ++i, p += kPlotVectorBytes) {
        const float vx = std::bit_cast<float>(word(p));
        const float vy = std::bit_cast<float>(word(p + 4));
        const auto vcode = static_cast<int32_t>(word(p + 8));
        const bool inner = i > 0 && i < batch - 1;
        if (inner && count > 0 && vcode == kPenMove) {
            const float distance = std::fabs(vx - x[count - 1]) + std::fabs(vy - y[count - 1]);
            if (distance == 0.0f) continue;
        }
        x[count] = vx;
        y[count] = vy;
        code[count] = vcode;
        ++count;
    }
    offset += batch * kPlotVectorBytes;
}

} // namespace gridfile

// ---- exported routines ----

namespace {
unsigned char* bytes_of(void* p) { return static_cast<unsigned char*>(p); }
const unsigned char* bytes_of(const void* p) { return static_cast<const unsigned char*>(p); }
} // namespace

extern "C" QUANTREL_API void OPENBUFF(const char* name, int32_t name_length, int32_t* handle, int32_t* pos,
                                      int32_t* block, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        if (!handle || !pos || !block) return gridfile::block_status::kBadState;
        return gridfile::open_block_file(numlib::fixed_text_in(name, name_length), *handle, *pos, *block);
    });
    if (status) *status = result;
}

extern "C" QUANTREL_API void PUTBUF(const int32_t* n, const void* src, const int32_t* handle, int32_t* pos,
                                    int32_t* block, void* buf, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        if (!n || *n <= 0) return gridfile::block_status::kEndOfFile;
        if (!src || !handle || !pos || !block || !buf) return gridfile::block_status::kBadState;
        return gridfile::put_bytes(bytes_of(src), *n, *handle, *pos, *block, bytes_of(buf));
    });
    if (status) *status = result;
}

extern "C" QUANTREL_API void GETBUF(const int32_t* n, void* dst, const int32_t* handle, int32_t* pos, int32_t* block,
                                    void* buf, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        if (!n || *n <= 0) return gridfile::block_status::kOk;
        if (!dst || !handle || !pos || !block || !buf) return gridfile::block_status::kBadState;
        return gridfile::get_bytes(bytes_of(dst), *n, *handle, *pos, *block, bytes_of(buf));
    });
    if (status) *status = result;
}

extern "C" QUANTREL_API int32_t CLOSBUFF(const int32_t* handle, int32_t* pos, int32_t* block, const void* buf) {
    return numlib::guarded([&] {
        if (!handle || !pos || !block || !buf) return gridfile::block_status::kBadState;
        return gridfile::close_block_file(*handle, *pos, *block, bytes_of(buf));
    });
}

extern "C" QUANTREL_API int64_t GETBUFFPOS(const int32_t* handle, const int32_t* /*unused*/) {
    return handle ? gridfile::block_file_offset(*handle) : gridfile::block_status::kNoPosition;
}

extern "C" QUANTREL_API int32_t SETBUFFPOS(const int32_t* handle, const int32_t* offset, int32_t* status) {
    const int32_t result = (handle && offset) ? gridfile::set_block_file_offset(*handle, *offset)
                                              : gridfile::block_status::kSeekFailed;
    if (status) *status = result;
    return result;
}

extern "C" QUANTREL_API void BUF2VAL(const int32_t* offset, const void* buffer, const int32_t* len, void* val) {
    if (offset && buffer && len && val) gridfile::copy_value_out(*offset, bytes_of(buffer), *len, bytes_of(val));
}

extern "C" QUANTREL_API void VAL2BUF(int32_t* offset, void* buffer, const int32_t* len, const void* val) {
    if (offset && buffer && len && val)
        *offset = gridfile::copy_value_in(*offset, bytes_of(buffer), *len, bytes_of(val));
}

extern "C" QUANTREL_API void RDPLTVEC(int32_t* offset, const void* buffer, const int32_t* order, const int32_t* n,
                                      float* x, float* y, int32_t* code, int32_t* count) {
    if (offset && buffer && order && n && x && y && code && count)
        gridfile::unpack_plot_vectors(*offset, bytes_of(buffer), *order, *n, x, y, code, *count);
}
