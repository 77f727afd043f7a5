#include "app/view3d/AviWriter.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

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

bool AviWriter::put(const void* data, std::size_t size) {
    if (file_ == nullptr) return false;
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) return fail("Failed to write");
    return true;
}

bool AviWriter::put_u32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    return put(b, 4);
}

bool AviWriter::put_fourcc(const char* code) { return put(code, 4); }

bool AviWriter::patch_u32(long offset, std::uint32_t v) {
    if (std::fseek(file_, offset, SEEK_SET) != 0) return fail("Failed to seek in");
    return put_u32(v);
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
    errno = 0;
    file_ = std::fopen(temp_path_.c_str(), "wb");
    if (file_ == nullptr) return fail("Failed to create");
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
    total_frames_at_ = std::ftell(file_);
    ok = ok && put_u32(0) && put_u32(0) && put_u32(1) && put_u32(frame);
    ok = ok && put_u32(static_cast<std::uint32_t>(width)) && put_u32(static_cast<std::uint32_t>(height));
    for (int i = 0; i < 4; ++i) ok = ok && put_u32(0);
    // Stream list.
    ok = ok && put_fourcc("LIST") && put_u32(strl_size) && put_fourcc("strl");
    ok = ok && put_fourcc("strh") && put_u32(kStreamHeaderSize) && put_fourcc("vids") && put_fourcc("DIB ");
    ok = ok && put_u32(0) && put_u32(0) && put_u32(0);  // flags, priority + language, initial frames
    ok = ok && put_u32(1) && put_u32(static_cast<std::uint32_t>(frames_per_second)) && put_u32(0);  // scale, rate, start
    length_at_ = std::ftell(file_);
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
    movi_size_at_ = std::ftell(file_);
    ok = ok && put_u32(0);
    movi_start_ = std::ftell(file_);
    ok = ok && put_fourcc("movi");
    if (!ok) {
        abandon();
        return false;
    }
    return true;
}

bool AviWriter::write_frame(const std::uint8_t* pixels, std::size_t size) {
    if (file_ == nullptr) return false;
    if (size != frame_bytes()) {
        error_ = "A frame of " + std::to_string(size) + " bytes does not match the stream's " +
                 std::to_string(frame_bytes());
        return false;
    }
    const long at = std::ftell(file_);
    // The file after this frame and the index of all frames must stay within the
    // limit, or its sizes would wrap.
    const std::uint64_t padded = size + size % 2;
    const std::uint64_t end_with_index =
        static_cast<std::uint64_t>(at) + 8 + padded + 8 + 16 * (static_cast<std::uint64_t>(sizes_.size()) + 1);
    if (at < 0 || end_with_index > size_limit_) {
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
    if (file_ == nullptr) return false;
    const long movi_end = std::ftell(file_);
    bool ok = put_fourcc("idx1") && put_u32(static_cast<std::uint32_t>(16 * sizes_.size()));
    for (std::size_t i = 0; ok && i < sizes_.size(); ++i)
        ok = put_fourcc("00db") && put_u32(kAviifKeyframe) && put_u32(offsets_[i]) && put_u32(sizes_[i]);
    const long end = std::ftell(file_);
    const auto frames = static_cast<std::uint32_t>(sizes_.size());
    ok = ok && patch_u32(riff_size_at_, static_cast<std::uint32_t>(end - 8));
    ok = ok && patch_u32(total_frames_at_, frames) && patch_u32(length_at_, frames);
    ok = ok && patch_u32(movi_size_at_, static_cast<std::uint32_t>(movi_end - movi_start_));
    if (ok && std::fflush(file_) != 0) ok = fail("Failed to write");
    const int closed = std::fclose(file_);
    file_ = nullptr;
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
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(temp_path_, ignored);
}

} // namespace view3d
