#include "app/view3d/AviWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace view3d {

namespace {

constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAviifKeyframe = 0x10;
constexpr std::uint32_t kMainHeaderSize = 56;
constexpr std::uint32_t kStreamHeaderSize = 56;
constexpr std::uint32_t kBitmapInfoSize = 40;
constexpr std::uint16_t kBitsPerPixel = 24;
constexpr std::int32_t kPixelsPerMetre = 2952;

std::size_t padded_row(std::int32_t width) { return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4; }

} // namespace

AviWriter::~AviWriter() { abandon(); }

std::size_t AviWriter::frame_bytes() const { return padded_row(width_) * static_cast<std::size_t>(height_); }

bool AviWriter::fail(const std::string& what) {
    if (error_.empty()) error_ = what + " " + temp_path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool AviWriter::write_all(const std::uint8_t* data, std::size_t size) {
    while (size != 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return fail("Failed to write");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool AviWriter::flush() {
    const std::size_t n = pending_;
    pending_ = 0;
    return write_all(buffer_.data(), n);
}

bool AviWriter::put(const void* data, std::size_t size) {
    if (fd_ < 0) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Top the buffer up; once it is full, whole blocks go from the caller's
    // memory and only the tail waits in the buffer.
    const std::size_t first = std::min(size, kBlockBytes - pending_);
    std::memcpy(buffer_.data() + pending_, bytes, first);
    pending_ += first;
    bytes += first;
    size -= first;
    if (pending_ < kBlockBytes) return true;
    if (!flush()) return false;
    const std::size_t whole = size - size % kBlockBytes;
    for (std::size_t done = 0; done < whole; done += kBlockBytes)
        if (!write_all(bytes + done, kBlockBytes)) return false;
    std::memcpy(buffer_.data(), bytes + whole, size - whole);
    pending_ = size - whole;
    return true;
}

bool AviWriter::put_u32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return put(b, 4);
}

bool AviWriter::put_fourcc(const char* code) { return put(code, 4); }

bool AviWriter::patch_u32(std::uint64_t offset, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    for (;;) {
        const ssize_t n = ::pwrite(fd_, b, 4, static_cast<off_t>(offset));
        if (n == 4) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n >= 0) errno = EIO;
        return fail("Failed to write");
    }
}

bool AviWriter::open(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t frames_per_second) {
    abandon();
    error_.clear();
    if (width <= 0 || height <= 0 || frames_per_second <= 0) {
        error_ = "The frame size or rate is not valid";
        return false;
    }
    full_ = false;
    path_ = path;
    temp_path_ = path + ".part";
    width_ = width;
    height_ = height;
    sizes_.clear();
    offsets_.clear();
    buffer_.resize(kBlockBytes);
    pending_ = 0;
    written_ = 0;
    errno = 0;
    fd_ = ::open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) return fail("Failed to create");
    const std::uint32_t frame = static_cast<std::uint32_t>(frame_bytes());
    const std::uint32_t strl_size = 4 + (8 + kStreamHeaderSize) + (8 + kBitmapInfoSize);
    const std::uint32_t hdrl_size = 4 + (8 + kMainHeaderSize) + (8 + strl_size);
    bool ok = put_fourcc("RIFF");
    riff_size_at_ = 4;
    ok = ok && put_u32(0) && put_fourcc("AVI ");
    ok = ok && put_fourcc("LIST") && put_u32(hdrl_size) && put_fourcc("hdrl");
    // Main header.
    ok = ok && put_fourcc("avih") && put_u32(kMainHeaderSize);
    ok = ok && put_u32(static_cast<std::uint32_t>(1000000 / frames_per_second));
    ok = ok && put_u32(frame * static_cast<std::uint32_t>(frames_per_second)) && put_u32(0) && put_u32(kAvifHasIndex);
    total_frames_at_ = tell();
    ok = ok && put_u32(0) && put_u32(0) && put_u32(1) && put_u32(frame);
    ok = ok && put_u32(static_cast<std::uint32_t>(width)) && put_u32(static_cast<std::uint32_t>(height));
    for (int i = 0; i < 4; ++i) ok = ok && put_u32(0);
    // Stream list.
    ok = ok && put_fourcc("LIST") && put_u32(strl_size) && put_fourcc("strl");
    ok = ok && put_fourcc("strh") && put_u32(kStreamHeaderSize) && put_fourcc("vids") && put_fourcc("DIB ");
    ok = ok && put_u32(0) && put_u32(0) && put_u32(0);  // flags, priority + language, initial frames
    ok = ok && put_u32(1) && put_u32(static_cast<std::uint32_t>(frames_per_second)) && put_u32(0);  // scale, rate, start
    length_at_ = tell();
    ok = ok && put_u32(0) && put_u32(frame) && put_u32(0xFFFFFFFFu) && put_u32(0);  // length, buffer, quality, sample size
    const std::uint16_t rect[4] = {0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    for (std::uint16_t r : rect) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8)};
        ok = ok && put(b, 2);
    }
    ok = ok && put_fourcc("strf") && put_u32(kBitmapInfoSize);
    ok = ok && put_u32(kBitmapInfoSize) && put_u32(static_cast<std::uint32_t>(width)) &&
         put_u32(static_cast<std::uint32_t>(height));
    const std::uint8_t planes_bits[4] = {1, 0, static_cast<std::uint8_t>(kBitsPerPixel), 0};
    ok = ok && put(planes_bits, 4) && put_u32(0) && put_u32(frame);
    ok = ok && put_u32(static_cast<std::uint32_t>(kPixelsPerMetre)) && put_u32(static_cast<std::uint32_t>(kPixelsPerMetre));
    ok = ok && put_u32(0) && put_u32(0);
    // The frames' list.
    ok = ok && put_fourcc("LIST");
    movi_size_at_ = tell();
    ok = ok && put_u32(0);
    movi_start_ = tell();
    ok = ok && put_fourcc("movi");
    if (!ok) {
        abandon();
        return false;
    }
    return true;
}

bool AviWriter::write_frame(const std::uint8_t* pixels, std::size_t size) {
    if (fd_ < 0) return false;
    if (size != frame_bytes()) {
        error_ = "A frame of " + std::to_string(size) + " bytes does not match the stream's " +
                 std::to_string(frame_bytes());
        return false;
    }
    const std::uint64_t at = tell();
    // The file after this frame and the index of all frames must stay within the
    // limit, or its sizes would wrap.
    const std::uint64_t padded = size + size % 2;
    const std::uint64_t end_with_index =
        at + 8 + padded + 8 + 16 * (static_cast<std::uint64_t>(sizes_.size()) + 1);
    if (end_with_index > size_limit_) {
        full_ = true;
        error_ = "The AVI file has reached the 4 GB limit of its format";
        return false;
    }
    bool ok = put_fourcc("00db") && put_u32(static_cast<std::uint32_t>(size)) && put(pixels, size);
    if (ok && size % 2 != 0) {
        const std::uint8_t zero = 0;
        ok = put(&zero, 1);
    }
    if (!ok) return false;
    offsets_.push_back(static_cast<std::uint32_t>(at - movi_start_));
    sizes_.push_back(static_cast<std::uint32_t>(size));
    return true;
}

bool AviWriter::finish() {
    if (fd_ < 0) return false;
    const std::uint64_t movi_end = tell();
    bool ok = put_fourcc("idx1") && put_u32(static_cast<std::uint32_t>(16 * sizes_.size()));
    for (std::size_t i = 0; ok && i < sizes_.size(); ++i)
        ok = put_fourcc("00db") && put_u32(kAviifKeyframe) && put_u32(offsets_[i]) && put_u32(sizes_[i]);
    const std::uint64_t end = tell();
    const auto frames = static_cast<std::uint32_t>(sizes_.size());
    ok = ok && flush() && patch_u32(riff_size_at_, static_cast<std::uint32_t>(end - 8));
    ok = ok && patch_u32(total_frames_at_, frames) && patch_u32(length_at_, frames);
    ok = ok && patch_u32(movi_size_at_, static_cast<std::uint32_t>(movi_end - movi_start_));
    const int closed = ::close(fd_);
    fd_ = -1;
    if (ok && closed != 0) ok = fail("Failed to close");
    if (!ok) {
        std::error_code ignored;
        std::filesystem::remove(temp_path_, ignored);
        return false;
    }
    std::error_code rename_error;
    std::filesystem::rename(temp_path_, path_, rename_error);
    if (rename_error) {
        error_ = "Failed to rename " + temp_path_ + " to " + path_ + ": " + rename_error.message();
        std::filesystem::remove(temp_path_, rename_error);
        return false;
    }
    return true;
}

void AviWriter::abandon() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    pending_ = 0;
    std::error_code ignored;
    std::filesystem::remove(temp_path_, ignored);
}

} // namespace view3d
