// The image library as the georeferenced-image routines use it.
#include "common/georef/FreeImageSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>

#include <QList>

#include "platform/MemoryStatus.h"

namespace freeimage {

namespace {

// BMP file header fields (little-endian): pixel data offset at byte 10, the
// info header's width 18, height 22, bit count 28, compression 30 (0: BI_RGB).
constexpr std::size_t kBmpDataOffset = 10;
constexpr std::size_t kBmpCompression = 30;
constexpr std::size_t kBmpHeaderBytes = 34;

std::mutex& message_mutex() {
    static std::mutex m;
    return m;
}
std::string& message_text() {
    static std::string text;
    return text;
}

void record_message(FREE_IMAGE_FORMAT, const char* message) {
    std::lock_guard<std::mutex> lock(message_mutex());
    message_text() = message ? message : "";
}

void install_handler() {
    static std::once_flag once;
    std::call_once(once, [] { FreeImage_SetOutputMessage(record_message); });
}

void clear_message() {
    install_handler();
    std::lock_guard<std::mutex> lock(message_mutex());
    message_text().clear();
}

FREE_IMAGE_FORMAT format_of(const std::string& path) {
    install_handler();
    return FreeImage_GetFileType(path.c_str(), 0);
}

uint32_t le16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The first `count` bytes of the file into `head`, and the file's size; false
// when the file is shorter or cannot be read.
bool read_start(const std::string& path, unsigned char* head, std::size_t count, uint64_t& size) {
    std::ifstream in(path, std::ios::binary);
    struct stat st{};
    if (!in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(count)) || ::stat(path.c_str(), &st) != 0)
        return false;
    size = static_cast<uint64_t>(st.st_size);
    return true;
}

[[noreturn]] void refuse_too_short(const std::string& path, uint64_t width, uint64_t height) {
    throw std::runtime_error("The picture " + path + " is too short to hold the " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels its header declares");
}

// An uncompressed BMP must hold every row its header declares.
void check_bmp_size(const std::string& path, uint64_t width, uint64_t height, unsigned bpp) {
    unsigned char h[kBmpHeaderBytes] = {};
    uint64_t size = 0;
    if (!read_start(path, h, sizeof h, size) || le32(h + kBmpCompression) != 0) return;
    const uint64_t row = (width * bpp + 31) / 32 * 4;
    const uint64_t need = le32(h + kBmpDataOffset) + row * height;
    if (size < need)
        throw std::runtime_error("The bitmap " + path + " is shorter than the " + std::to_string(width) + " x " +
                                 std::to_string(height) + " pixels its header declares");
}

// PNG: the signature, then the IHDR chunk (width and height at bytes 16 and
// 20, bit depth 24, colour type 25).
constexpr std::size_t kPngHeaderBytes = 26;
constexpr std::size_t kPngDepth = 24;
constexpr std::size_t kPngColourType = 25;
// Deflate cannot expand one byte into more than 1032 (a 258-byte match coded
// in two bits), so a PNG's pixels are at most 1032 times its file.
constexpr uint64_t kDeflateLargestRatio = 1032;

// A PNG whose rows could not be inflated from the whole file is damaged, and is
// refused before the image library makes room for the picture its header
// declares (a header of 20000 x 20000 pixels in a 74-byte file took 1.2 GB).
void check_png_size(const std::string& path, uint64_t width, uint64_t height) {
    unsigned char h[kPngHeaderBytes] = {};
    uint64_t size = 0;
    if (!read_start(path, h, sizeof h, size)) return;
    unsigned channels = 1;
    switch (h[kPngColourType]) {
    case 2: channels = 3; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: break;
    }
    // Each row's bytes before its filter byte: the least the rows inflate to,
    // interlaced or not.
    const uint64_t row = (width * channels * h[kPngDepth] + 7) / 8;
    if (row * height > kDeflateLargestRatio * size) refuse_too_short(path, width, height);
}

// TGA: an 18-byte header (ID length at byte 0, colour-map type 1, image type 2,
// colour-map length 5 and entry bits 7, width 12, height 14, pixel bits 16, all
// little-endian), then the ID, the colour map and the pixels.
constexpr std::size_t kTgaHeaderBytes = 18;
// A run-length packet of a TGA is a count byte and at least one pixel byte, and
// stands for at most 128 pixels.
constexpr uint64_t kTgaPixelsPerPacket = 128;

// A TGA whose ID and colour map run past the file, or whose pixels could not be
// in it (stored whole, or as run-length packets), is damaged, and is refused
// before the image library reads it: its reader makes room for the picture
// first, and a 20-byte file with an ID longer than itself made it fault.
void check_tga_size(const std::string& path, uint64_t width, uint64_t height) {
    unsigned char h[kTgaHeaderBytes] = {};
    uint64_t size = 0;
    if (!read_start(path, h, sizeof h, size))
        throw std::runtime_error("The picture " + path + " is damaged: it is shorter than its header");
    const uint64_t colour_map = h[1] == 1 ? uint64_t{le16(h + 5)} * ((h[7] + 7u) / 8) : 0;
    const uint64_t start = kTgaHeaderBytes + h[0] + colour_map;
    const uint64_t pixel_bytes = std::max((h[16] + 7u) / 8, 1u);
    const bool packed = h[2] >= 9;
    const uint64_t room = size > start ? size - start : 0;
    const bool fits = start <= size && (packed ? width * height <= kTgaPixelsPerPacket * room
                                               : width * height * pixel_bytes <= room);
    if (!fits) refuse_too_short(path, width, height);
}

} // namespace

std::string last_message() {
    std::lock_guard<std::mutex> lock(message_mutex());
    return message_text();
}

bool header_size(const std::string& path, int32_t& width, int32_t& height) {
    FREE_IMAGE_FORMAT fif = format_of(path);
    if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(path.c_str());
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif)) return false;
    const int flags = FreeImage_FIFSupportsNoPixels(fif) ? FIF_LOAD_NOPIXELS : 0;
    Bitmap dib(FreeImage_Load(fif, path.c_str(), flags));
    if (!dib) return false;
    width = static_cast<int32_t>(FreeImage_GetWidth(dib.get()));
    height = static_cast<int32_t>(FreeImage_GetHeight(dib.get()));
    return true;
}

FREE_IMAGE_FORMAT content_format(const std::string& path) { return format_of(path); }

Bitmap load_checked(const std::string& path) { return load_checked(path, format_of(path)); }

Bitmap load_checked(const std::string& path, FREE_IMAGE_FORMAT fif) {
    clear_message();
    if (fif == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(fif))
        throw std::runtime_error("The image library does not recognise the file " + path);
    if (FreeImage_FIFSupportsNoPixels(fif)) {
        Bitmap header(FreeImage_Load(fif, path.c_str(), FIF_LOAD_NOPIXELS));
        if (!header) {
            const std::string why = last_message();
            throw std::runtime_error("The image library could not read " + path + (why.empty() ? "" : ": " + why));
        }
        const uint64_t width = FreeImage_GetWidth(header.get()), height = FreeImage_GetHeight(header.get());
        const unsigned bpp = FreeImage_GetBPP(header.get());
        const uint64_t bytes = (width * std::max(bpp, 1u) + 31) / 32 * 4 * height;
        platform::MemoryStatusRecord memory;
        if (platform::read_memory_status(memory) && bytes > memory.available_physical)
            throw std::runtime_error("The picture " + path + " of " + std::to_string(width) + " x " +
                                     std::to_string(height) + " pixels is larger than the memory available");
        if (fif == FIF_BMP) check_bmp_size(path, width, height, bpp);
        if (fif == FIF_PNG) check_png_size(path, width, height);
        if (fif == FIF_TARGA) check_tga_size(path, width, height);
    }
    Bitmap dib(FreeImage_Load(fif, path.c_str(), 0));
    if (!dib || !FreeImage_HasPixels(dib.get())) {
        const std::string why = last_message();
        throw std::runtime_error("The image library could not load " + path + (why.empty() ? "" : ": " + why));
    }
    return dib;
}

QImage to_qimage(FIBITMAP* dib) {
    if (!dib || !FreeImage_HasPixels(dib)) return QImage();
    const int width = static_cast<int>(FreeImage_GetWidth(dib));
    const int height = static_cast<int>(FreeImage_GetHeight(dib));
    const unsigned bpp = FreeImage_GetBPP(dib);
    const bool plain = FreeImage_GetImageType(dib) == FIT_BITMAP;
    // FreeImage keeps rows bottom-up, and its colour bytes in B, G, R (, A) order.
    if (plain && bpp == 8) {
        // Palette and grey pictures stay one byte a pixel.
        QImage image(width, height, QImage::Format_Indexed8);
        if (image.isNull()) return QImage();
        const RGBQUAD* pal = FreeImage_GetPalette(dib);
        QList<QRgb> colours(256);
        for (int i = 0; i < 256; ++i) colours[i] = pal ? qRgb(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue) : qRgb(i, i, i);
        image.setColorTable(colours);
        for (int y = 0; y < height; ++y)
            std::memcpy(image.scanLine(y), FreeImage_GetScanLine(dib, height - 1 - y), static_cast<std::size_t>(width));
        return image;
    }
    if (plain && bpp == 24) {
        QImage image(width, height, QImage::Format_RGB888);
        if (image.isNull()) return QImage();
        for (int y = 0; y < height; ++y) {
            const BYTE* src = FreeImage_GetScanLine(dib, height - 1 - y);
            uchar* dst = image.scanLine(y);
            for (int x = 0; x < width; ++x, src += 3, dst += 3) {
                dst[0] = src[FI_RGBA_RED];
                dst[1] = src[FI_RGBA_GREEN];
                dst[2] = src[FI_RGBA_BLUE];
            }
        }
        return image;
    }
    Bitmap converted;
    FIBITMAP* source = dib;
    if (!(plain && bpp == 32)) {
        converted.reset(FreeImage_ConvertTo32Bits(dib));
        if (!converted) return QImage();
        source = converted.get();
    }
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return QImage();
    const bool alpha = FreeImage_GetColorType(dib) == FIC_RGBALPHA;
    for (int y = 0; y < height; ++y) {
        // 32-bit pixels are B, G, R, A in memory, as ARGB32 is on a little-endian machine.
        auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::memcpy(dst, FreeImage_GetScanLine(source, height - 1 - y), static_cast<std::size_t>(width) * 4);
        if (!alpha)
            for (int x = 0; x < width; ++x) dst[x] |= 0xFF000000u;
    }
    return image;
}

} // namespace freeimage
