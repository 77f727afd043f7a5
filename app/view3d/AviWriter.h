#pragma once
// A writer of uncompressed AVI files: one video stream of 24-bit DIB frames.
//
// Layout (RIFF, little-endian; every chunk is a fourcc, a 32-bit size, the data
// padded to an even length):
//   RIFF 'AVI '
//     LIST 'hdrl'
//       'avih'  main header (56 bytes): frame time in microseconds, flags
//               (has index), total frames, one stream, width, height
//       LIST 'strl'
//         'strh' stream header (56 bytes): 'vids', handler 'DIB ', rate/scale
//                frames per second, length in frames, the frame rectangle
//         'strf' the frame format: a 40-byte BITMAPINFOHEADER, 24 bits, no
//                compression, positive height (rows bottom-up)
//     LIST 'movi'  one '00db' chunk per frame: the rows bottom-up, each padded
//                  to a multiple of 4 bytes (the DIB layout)
//     'idx1'   per frame: '00db', key-frame flag 0x10, offset from the 'movi'
//              fourcc, size
// (Microsoft's "AVI RIFF File Reference" documents these structures.)
//
// The RIFF sizes are 32 bits: a file may hold at most 4 GB. A frame that would
// carry the file (with its index) past that limit is not written; full() then
// tells the caller, who ends the file with the frames it has (finish()), a valid
// file of up to 4 GB.
//
// The file is written under a temporary name beside the target and renamed only
// when finish() has written the index and the final counts, so a failed or
// abandoned capture never leaves a half-written file in place of a good one.
// Every write is checked; the first failure is kept in error().
//
// Bytes go to the file in whole blocks of kBlockBytes through one buffer, and a
// frame's pixels straight from the caller's memory in such blocks once the
// buffer is full: a recording writes gigabytes, and the kernel takes them
// fastest in writes of this size (one write per frame of a few megabytes was
// about three times slower).
#include <cstdint>
#include <string>
#include <vector>

namespace view3d {

class AviWriter {
public:
    AviWriter() = default;
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Starts the file `path` for frames of width x height at `frames_per_second`.
    bool open(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t frames_per_second);
    // Appends one frame: height rows bottom-up, each 3 x width bytes (blue, green,
    // red) padded to a multiple of 4, i.e. frame_bytes() bytes.
    bool write_frame(const std::uint8_t* pixels, std::size_t size);
    // Writes the index and the counts and gives the file its name. False, and no
    // file at `path` changed, when anything failed.
    bool finish();
    // Drops an unfinished file.
    void abandon();

    bool is_open() const { return fd_ >= 0; }
    // True once a frame was refused because the file would pass its size limit.
    bool full() const { return full_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    // The most bytes the file may hold (4 GB, the reach of the RIFF sizes); tests
    // lower it to reach it with a few frames.
    static constexpr std::uint64_t kMostFileBytes = 0xFFFFFFFFull;
    void set_size_limit(std::uint64_t bytes) { size_limit_ = bytes; }
    std::int32_t frame_count() const { return static_cast<std::int32_t>(sizes_.size()); }
    std::size_t frame_bytes() const;
    const std::string& error() const { return error_; }

    static constexpr std::size_t kBlockBytes = 256 * 1024;

private:
    bool put(const void* data, std::size_t size);
    bool put_u32(std::uint32_t v);
    bool put_fourcc(const char* code);
    bool patch_u32(std::uint64_t offset, std::uint32_t v);
    bool write_all(const std::uint8_t* data, std::size_t size);
    bool flush();
    std::uint64_t tell() const { return written_ + pending_; }
    bool fail(const std::string& what);

    int fd_ = -1;
    std::vector<std::uint8_t> buffer_;  // kBlockBytes, of which pending_ are filled
    std::size_t pending_ = 0;
    std::uint64_t written_ = 0;  // bytes handed to the file
    std::string path_;
    std::string temp_path_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint32_t> sizes_;
    std::vector<std::uint32_t> offsets_;  // from the 'movi' fourcc
    std::uint64_t riff_size_at_ = 0, total_frames_at_ = 0, length_at_ = 0, movi_size_at_ = 0, movi_start_ = 0;
    std::string error_;
    std::uint64_t size_limit_ = kMostFileBytes;
    bool full_ = false;
};

} // namespace view3d
