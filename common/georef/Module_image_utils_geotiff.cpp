// TIFF and GeoTIFF registration reader, and the float GeoTIFF conversion to a
// working grid.
//
// TIFF 6.0 layout: bytes 0-1 "II" (little-endian) or "MM" (big-endian), 2-3 the
// version 42, 4-7 the offset of the first image file directory; the directory is
// a 16-bit entry count and 12-byte entries (tag, type, count, value or offset).
// Only the first directory is read. GeoTIFF 1.0 places the raster through
// ModelPixelScaleTag (33550), ModelTiepointTag (33922, one or three (I, J, K, X,
// Y, Z) tiepoints) and the GeoKeyDirectoryTag (34735; GTRasterTypeGeoKey 1025,
// ProjectedCSTypeGeoKey 3072). GDAL keeps statistics in GDAL_METADATA (42112, XML
// <Item> lines) and the no-data value in GDAL_NODATA (42113, ASCII).
//
// Every offset and count is checked against the file before anything is read or
// allocated; a damaged file is refused with a message and a negative status.
#include "common/georef/Module_image_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "base/LargeBlockAllocator.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_numeric.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"
#include "quantrel.h"

namespace Module_image_utils {

namespace {

using blank_trim::trim;

constexpr uint16_t kTiffVersion = 42;
constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagSamplesPerPixel = 277;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagPlanarConfiguration = 284;
constexpr uint16_t kTagTileWidth = 322;
constexpr uint16_t kTagTileOffsets = 324;
constexpr uint16_t kTagSampleFormat = 339;
constexpr uint16_t kTagModelPixelScale = 33550;
constexpr uint16_t kTagModelTiepoint = 33922;
constexpr uint16_t kTagGeoKeyDirectory = 34735;
constexpr uint16_t kTagGeoDoubleParams = 34736;
constexpr uint16_t kTagGeoAsciiParams = 34737;
constexpr uint16_t kTagGdalMetadata = 42112;
constexpr uint16_t kTagGdalNodata = 42113;

constexpr uint16_t kKeyRasterType = 1025;
constexpr uint16_t kKeyProjectedCs = 3072;
constexpr uint16_t kRasterPixelIsPoint = 2;
constexpr uint16_t kSampleFormatFloat = 3;

constexpr int kTiepointValues = 6;
constexpr int kThreeTiepointValues = 18;

constexpr size_t kMetadataBlock = 8192;
constexpr size_t kMetadataStep = 4096;
constexpr float kDefaultNoData = -32767.0f;
constexpr float kGridDummy = -1e32f;
constexpr float kNoDataTolerance = 0.1f;

// Geosoft header statistics (0-based byte offsets) written after GEOOUT.
constexpr off_t kHeaderValidCount = 156;
constexpr size_t kHeaderStatisticsBytes = 28;  // 156..183: count, min, max, median, mean, variance

constexpr double kDegreesPerRadian = 57.29577951308232;

// A damaged file: the description is shown in a message box.
struct TiffDamaged : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A file this reader does not take (no message).
struct TiffRefused {};

// Bounds-checked positioned reads of the file.
class TiffFile {
public:
    explicit TiffFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) throw TiffDamaged("File not found: " + path);
        struct stat st{};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            throw TiffDamaged("File not found: " + path);
        }
        size_ = st.st_size;
    }
    ~TiffFile() { close(); }
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int64_t size() const { return size_; }
    bool stat(struct stat& st) const { return fd_ >= 0 && ::fstat(fd_, &st) == 0; }
    bool big_endian = false;

    bool fits(int64_t offset, int64_t count) const {
        return offset >= 0 && count >= 0 && offset <= size_ && count <= size_ - offset;
    }
    void read(int64_t offset, void* into, size_t count) const {
        if (!fits(offset, static_cast<int64_t>(count)))
            throw TiffDamaged("The TIFF file is damaged: data at byte " + std::to_string(offset) + " lie past its end");
        auto* out = static_cast<char*>(into);
        size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd_, out + done, count - done, offset + static_cast<int64_t>(done));
            if (got <= 0) throw TiffDamaged("The TIFF file could not be read");
            done += static_cast<size_t>(got);
        }
    }
    uint16_t u16(int64_t offset) const {
        uint8_t b[2];
        read(offset, b, 2);
        return big_endian ? static_cast<uint16_t>(b[0] << 8 | b[1]) : static_cast<uint16_t>(b[1] << 8 | b[0]);
    }
    uint32_t u32(int64_t offset) const {
        uint8_t b[4];
        read(offset, b, 4);
        if (big_endian) std::reverse(b, b + 4);
        uint32_t v;
        std::memcpy(&v, b, 4);
        return v;
    }
    double f64(int64_t offset) const {
        uint8_t b[8];
        read(offset, b, 8);
        if (big_endian) std::reverse(b, b + 8);
        double v;
        std::memcpy(&v, b, 8);
        return v;
    }
    // Up to `count` bytes from `offset`, fewer at the end of the file.
    size_t read_some(int64_t offset, char* into, size_t count) const {
        if (offset >= size_) return 0;
        count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - offset));
        read(offset, into, count);
        return count;
    }

private:
    int fd_ = -1;
    int64_t size_ = 0;
};

size_t type_size(uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

// The values of one directory entry that the reader keeps.
struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value_field = 0;   // the raw value or offset
    int64_t values_at = 0;      // where the values lie
    bool followed = false;      // the values lie at the offset
};

Entry read_entry(const TiffFile& f, int64_t at) {
    Entry e;
    e.tag = f.u16(at);
    e.type = f.u16(at + 2);
    e.count = f.u32(at + 4);
    e.value_field = f.u32(at + 8);
    bool inline_values = true;
    switch (e.type) {
    case 1: case 2: case 6: inline_values = e.count <= 4; break;
    case 3: case 8: inline_values = e.count <= 2; break;
    case 4: case 9: case 11: inline_values = e.count <= 1; break;
    case 12: inline_values = false; break;
    default: inline_values = true; break;  // RATIONAL, UNDEFINED, SRATIONAL: not followed
    }
    e.followed = !inline_values;
    e.values_at = inline_values ? at + 8 : static_cast<int64_t>(e.value_field);
    return e;
}

// Integer values of a BYTE, SHORT or LONG entry (none for other types).
std::vector<uint32_t> integers(const TiffFile& f, const Entry& e) {
    std::vector<uint32_t> out;
    const size_t size = type_size(e.type);
    if (e.count == 0 || !(e.type == 1 || e.type == 3 || e.type == 4)) return out;
    if (!f.fits(e.values_at, static_cast<int64_t>(e.count) * static_cast<int64_t>(size)))
        throw TiffDamaged("The TIFF file is damaged: tag " + std::to_string(e.tag) + " holds " +
                          std::to_string(e.count) + " values past the end of the file");
    out.reserve(e.count);
    if (e.type == 1) {
        std::vector<uint8_t> bytes(e.count);
        f.read(e.values_at, bytes.data(), bytes.size());
        out.assign(bytes.begin(), bytes.end());
    } else {
        std::vector<uint8_t> bytes(static_cast<size_t>(e.count) * size);
        f.read(e.values_at, bytes.data(), bytes.size());
        for (uint32_t i = 0; i < e.count; ++i) {
            const uint8_t* p = bytes.data() + static_cast<size_t>(i) * size;
            uint32_t v = 0;
            if (size == 2)
                v = f.big_endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
            else
                v = f.big_endian ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                                 : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
            out.push_back(v);
        }
    }
    return out;
}

std::vector<double> doubles(const TiffFile& f, const Entry& e) {
    std::vector<double> out;
    if (e.type != 12 || e.count == 0) return out;
    if (!f.fits(e.values_at, static_cast<int64_t>(e.count) * 8))
        throw TiffDamaged("The TIFF file is damaged: tag " + std::to_string(e.tag) + " holds " +
                          std::to_string(e.count) + " values past the end of the file");
    out.reserve(e.count);
    for (uint32_t i = 0; i < e.count; ++i) out.push_back(f.f64(e.values_at + 8 * static_cast<int64_t>(i)));
    return out;
}

std::string ascii(const TiffFile& f, const Entry& e) {
    if (e.type != 2 || e.count == 0) return {};
    if (!f.fits(e.values_at, e.count))
        throw TiffDamaged("The TIFF file is damaged: tag " + std::to_string(e.tag) + " runs past the end of the file");
    std::string text(e.count, '\0');
    f.read(e.values_at, text.data(), text.size());
    return text;
}

// What the directory walk gathers.
struct Directory {
    int64_t width = 0, height = 0;
    std::vector<uint32_t> bits_per_sample;
    uint32_t compression = 1;
    uint32_t samples_per_pixel = 1;
    uint32_t planar_configuration = 1;
    uint32_t rows_per_strip = 0;
    std::vector<uint32_t> strip_offsets, strip_byte_counts;
    bool tiled = false;
    std::vector<uint32_t> sample_formats;
    std::vector<double> pixel_scale;
    std::vector<double> tiepoints;
    bool has_raster_type = false;
    uint16_t raster_type = 0;
    int64_t metadata_start = 0;   // 1-based; 0 when no GDAL_METADATA tag
    int64_t metadata_bytes = 0;   // the tag's text length
    int64_t geo_data_start = 0;   // 1-based; 0 without GeoTIFF tags
    bool has_no_data_tag = false;
};

uint32_t first_or(const std::vector<uint32_t>& v, uint32_t fallback) { return v.empty() ? fallback : v.front(); }

bool is_number(const std::string& text) { return base::IsNumeric(trim(text)); }

// Walks the first directory. Throws TiffRefused for an Orientation other than 1.
// A tag written twice counts once, at its first entry: the image library that
// decodes the picture reads it so, and the sizes checked here must be the ones
// it will make room for.
Directory walk_directory(const TiffFile& f, GeoTiffFindings& findings) {
    Directory d;
    const int64_t directory = f.u32(4);
    const uint16_t count = f.u16(directory);
    if (!f.fits(directory + 2, static_cast<int64_t>(count) * 12))
        throw TiffDamaged("The TIFF file is damaged: its directory of " + std::to_string(count) +
                          " entries runs past the end of the file");
    std::vector<bool> seen(size_t{1} << 16);
    for (int k = 0; k < count; ++k) {
        const Entry e = read_entry(f, directory + 2 + 12 * static_cast<int64_t>(k));
        if (e.tag == 0) break;
        if (seen[e.tag]) continue;
        seen[e.tag] = true;
        switch (e.tag) {
        case kTagImageWidth: d.width = first_or(integers(f, e), 0); break;
        case kTagImageLength: d.height = first_or(integers(f, e), 0); break;
        case kTagBitsPerSample: {
            auto v = integers(f, e);
            if (v.size() > 4) v.resize(4);
            d.bits_per_sample = v;
            break;
        }
        case kTagCompression: d.compression = first_or(integers(f, e), 1); break;
        case kTagStripOffsets: d.strip_offsets = integers(f, e); break;
        case kTagOrientation:
            if (first_or(integers(f, e), 0) != 1) throw TiffRefused{};
            break;
        case kTagSamplesPerPixel: d.samples_per_pixel = first_or(integers(f, e), 1); break;
        case kTagRowsPerStrip: d.rows_per_strip = first_or(integers(f, e), 0); break;
        case kTagStripByteCounts: d.strip_byte_counts = integers(f, e); break;
        case kTagPlanarConfiguration: d.planar_configuration = first_or(integers(f, e), 1); break;
        case kTagTileWidth: case kTagTileOffsets: d.tiled = true; break;
        case kTagSampleFormat:
            d.sample_formats = integers(f, e);
            for (uint32_t v : d.sample_formats)
                if (v == kSampleFormatFloat) findings.has_float_samples = true;
            break;
        case kTagModelPixelScale: d.pixel_scale = doubles(f, e); break;
        case kTagModelTiepoint: d.tiepoints = doubles(f, e); break;
        case kTagGeoKeyDirectory: {
            const auto keys = integers(f, e);
            if (keys.size() >= 4) {
                const size_t n = keys[3];
                if (4 + 4 * n > keys.size())
                    throw TiffDamaged("The TIFF file is damaged: its GeoKey directory is shorter than its key count");
                for (size_t i = 0; i < n; ++i) {
                    const uint32_t id = keys[4 + 4 * i], value = keys[4 + 4 * i + 3];
                    if (id == kKeyRasterType) {
                        d.has_raster_type = true;
                        d.raster_type = static_cast<uint16_t>(value);
                    } else if (id == kKeyProjectedCs) {
                        findings.projected_cs_code = static_cast<int32_t>(value);
                    }
                }
            }
            break;
        }
        case kTagGdalMetadata:
            d.metadata_start = e.values_at + 1;
            d.metadata_bytes = e.count;
            break;
        case kTagGdalNodata: {
            const std::string text = Module_QORVBUtils::trim_to_nul(ascii(f, e));
            if (is_number(text)) {
                findings.no_data = static_cast<float>(base::Val(text));
                d.has_no_data_tag = true;
            }
            break;
        }
        default: break;
        }
        if ((e.tag == kTagModelPixelScale || e.tag == kTagModelTiepoint || e.tag == kTagGeoKeyDirectory ||
             e.tag == kTagGeoDoubleParams || e.tag == kTagGeoAsciiParams) &&
            d.geo_data_start == 0)
            d.geo_data_start = static_cast<int64_t>(e.value_field) + 1;
    }
    return d;
}

struct Section {
    double end_x = 0.0, end_y = 0.0;
    bool three_tiepoints = false;
};

// Registration from the tiepoints and the node adjustment.
Section register_tiepoints(const Directory& d, GeoTiffFindings& findings, RasterRegistration& reg) {
    Section section;
    if (d.pixel_scale.size() >= 2) {
        reg.x_spacing = d.pixel_scale[0];
        reg.y_spacing = d.pixel_scale[1];
    } else if (!d.pixel_scale.empty()) {
        throw TiffDamaged("The TIFF file is damaged: its ModelPixelScaleTag holds too few values");
    }
    double g = reg.x_spacing;
    double t = reg.y_spacing;
    const double w = static_cast<double>(d.width), h = static_cast<double>(d.height);
    if (!d.tiepoints.empty()) {
        if (d.tiepoints.size() < kTiepointValues)
            throw TiffDamaged("The TIFF file is damaged: its ModelTiepointTag holds too few values");
        const auto tp = [&](int point, int k) { return d.tiepoints[static_cast<size_t>(point * 6 + k)]; };
        if (d.tiepoints.size() != kThreeTiepointValues) {
            if (t > 0) t = -t;
            reg.x_first = tp(0, 3) - (tp(0, 0) + 0.5) * g;
            reg.x_last = reg.x_first + w * g;
            reg.y_top = tp(0, 4) - (tp(0, 1) + 0.5) * t;
            reg.y_bottom = reg.y_top + h * t;
        } else {
            section.three_tiepoints = true;
            int s = 0, e = 0, jmin = 0, jmax = 0;
            for (int p = 1; p < 3; ++p) {
                if (tp(p, 0) < tp(s, 0)) s = p;
                else if (tp(p, 0) > tp(e, 0)) e = p;
                if (tp(p, 1) < tp(jmin, 1)) jmin = p;
                else if (tp(p, 1) > tp(jmax, 1)) jmax = p;
            }
            const double i_min = tp(s, 0), i_max = tp(e, 0);
            const double j_min = tp(jmin, 1), j_max = tp(jmax, 1);
            double z_min = tp(0, 5), z_max = tp(0, 5);
            for (int p = 1; p < 3; ++p) {
                z_min = std::min(z_min, tp(p, 5));
                z_max = std::max(z_max, tp(p, 5));
            }
            findings.value_min = static_cast<float>(z_min);
            findings.value_max = static_cast<float>(z_max);
            findings.section_x = tp(s, 3);
            findings.section_y = tp(s, 4);
            findings.section_z = tp(s, 5);
            reg.x_first = tp(s, 3);
            reg.x_last = tp(e, 3);
            reg.y_bottom = tp(s, 4);
            reg.y_top = tp(e, 4);
            findings.is_section = findings.value_max - findings.value_min != 0.0f;
            if (i_max == i_min || j_max == j_min)
                throw TiffDamaged("The TIFF file's three tiepoints share a pixel column or row: no cell size follows");
            if (findings.is_section) {
                double dx = tp(e, 3) - tp(s, 3), dy = tp(e, 4) - tp(s, 4);
                const double length = std::sqrt(dx * dx + dy * dy);
                if (!(length > 0.0))
                    throw TiffDamaged("The TIFF file's section tiepoints lie at one map point");
                dx /= length;
                dy /= length;
                g = length / (i_max - i_min);
                t = (static_cast<double>(findings.value_max) - findings.value_min) / (j_max - j_min);
                if (std::fabs(dx) < 0.01) {
                    reg.x_first = tp(s, 4);
                    findings.section_azimuth = 0.0;
                } else if (std::fabs(dy) < 0.01) {
                    reg.x_first = tp(s, 3);
                    findings.section_azimuth = 90.0;
                } else {
                    findings.section_azimuth = UTIL::vector_angle(dx, dy) * kDegreesPerRadian;
                    reg.x_first = -i_min * g;
                }
                findings.section_x = tp(s, 3) - dx * i_min * g;
                findings.section_y = tp(s, 4) - dy * i_min * g;
                section.end_x = findings.section_x + w * dx * g;
                section.end_y = findings.section_y + w * dy * g;
                reg.y_top = findings.value_max + j_min * t;
                reg.y_bottom = reg.y_top - h * t;
            } else {
                // A flat image: its section file gets the start tiepoint's north on
                // both lines (the stations run along x only).
                g = (tp(e, 3) - tp(s, 3)) / (i_max - i_min);
                t = (tp(e, 4) - tp(s, 4)) / (j_max - j_min);
                findings.section_x = tp(s, 3) - i_min * g;
                section.end_x = findings.section_x + w * g;
                findings.section_y = tp(s, 4);
                section.end_y = tp(s, 4);
            }
            if (t > 0) t = -t;
        }
        reg.col_first = 0;
        reg.col_last = w - 1;
        reg.row_first = 0;
        reg.row_last = h - 1;
        findings.has_registration = true;
        reg.x_spacing = g;
        reg.y_spacing = t;
    }
    // Node adjustment: the edges become the outer column and row nodes. Without a
    // GTRasterTypeGeoKey the pixels are areas, as GeoTIFF defines it; only
    // RasterPixelIsPoint marks point pixels.
    const bool area = !(d.has_raster_type && d.raster_type == kRasterPixelIsPoint);
    if (area) {
        reg.x_first += g / 2;
        reg.x_last -= g / 2;
        reg.y_bottom += t / 2;
        reg.y_top -= t / 2;
    }
    if (g != 0.0 && t != 0.0) {
        reg.x_first += 0.5 * g;
        reg.x_last = reg.x_first + (w - 1) * g;
        reg.y_bottom += 0.5 * std::fabs(t);
        reg.y_top = reg.y_bottom + (h - 1) * std::fabs(t);
    }
    return section;
}

// One line of text from `offset` as the character reader gives it, and the
// offset after it. Lines end at LF, CR LF or a lone CR.
std::string line_at(const TiffFile& f, int64_t& offset, int64_t end) {
    std::string raw;
    char buffer[4096];
    for (;;) {
        if (offset >= end) break;
        const size_t got =
            f.read_some(offset, buffer, static_cast<size_t>(std::min<int64_t>(sizeof buffer, end - offset)));
        if (got == 0) break;
        size_t i = 0;
        for (; i < got; ++i) {
            if (buffer[i] == '\n' || buffer[i] == '\r') break;
        }
        raw.append(buffer, i);
        if (i < got) {
            offset += static_cast<int64_t>(i) + 1;
            if (buffer[i] == '\r') {
                char next = 0;
                if (offset < end && f.read_some(offset, &next, 1) == 1 && next == '\n') ++offset;
            }
            break;
        }
        offset += static_cast<int64_t>(got);
    }
    std::string line;
    for (char c : raw) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\t') line += ' ';
        else if (u >= 32 && u != 127) line += c;
    }
    return line;
}

// The last metadata scan: a registration is read twice in a row (the search for
// the registration file, then its reading), and a scan may run through the whole
// of a large file. The file is known by its identity, size and change time.
struct ScanMemo {
    dev_t device = 0;
    ino_t inode = 0;
    int64_t size = -1;
    int64_t changed_ns = 0;
    int64_t end = 0;
    std::optional<int64_t> found;
};

std::mutex& scan_memo_mutex() {
    static std::mutex m;
    return m;
}
ScanMemo& scan_memo() {
    static ScanMemo memo;
    return memo;
}

std::optional<int64_t> scan_for_metadata(const TiffFile& f, int64_t end);

// Where "<GDAL" first appears in the 8192-byte blocks at 4096-byte steps below
// geo_data_start (the first block always), as a 0-based offset.
std::optional<int64_t> find_metadata(const TiffFile& f, int64_t geo_data_start) {
    int64_t last_block = 0;  // 0-based start of the last block read
    if (geo_data_start > 1) last_block = ((geo_data_start - 2) / static_cast<int64_t>(kMetadataStep)) * kMetadataStep;
    const int64_t end = std::min<int64_t>(f.size(), last_block + static_cast<int64_t>(kMetadataBlock));
    struct stat st{};
    const bool known = f.stat(st);
    const int64_t changed = known ? int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : 0;
    {
        std::lock_guard<std::mutex> lock(scan_memo_mutex());
        const ScanMemo& m = scan_memo();
        if (known && m.device == st.st_dev && m.inode == st.st_ino && m.size == f.size() && m.changed_ns == changed &&
            m.end == end)
            return m.found;
    }
    const std::optional<int64_t> found = scan_for_metadata(f, end);
    if (known) {
        std::lock_guard<std::mutex> lock(scan_memo_mutex());
        scan_memo() = ScanMemo{st.st_dev, st.st_ino, f.size(), changed, end, found};
    }
    return found;
}

// The first occurrence of `mark` (two characters or more) in the bytes: a
// candidate is a place where its first two characters stand, tested 16 bytes at
// a time, as a large file may have to be searched whole.
const char* find_mark(const char* data, size_t size, std::string_view mark) {
    if (size < mark.size()) return nullptr;
    const size_t last = size - mark.size();  // the last place the mark can start
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(mark[0]), second = _mm_set1_epi8(mark[1]);
    for (; i + 16 <= last; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        unsigned bits = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
        while (bits) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
            if (std::memcmp(data + at, mark.data(), mark.size()) == 0) return data + at;
            bits &= bits - 1;
        }
    }
#endif
    for (; i <= last; ++i)
        if (data[i] == mark[0] && std::memcmp(data + i, mark.data(), mark.size()) == 0) return data + i;
    return nullptr;
}

std::optional<int64_t> scan_for_metadata(const TiffFile& f, int64_t end) {
    static constexpr std::string_view kMark = "<GDAL";
    constexpr int64_t kChunk = 4 << 20;
    // The buffer holds one chunk, or the whole span when it is shorter.
    const auto chunk = static_cast<size_t>(std::clamp<int64_t>(std::min(end, f.size()), 0, kChunk));
    std::vector<char> buffer(chunk + kMark.size());
    int64_t at = 0;
    size_t carried = 0;
    while (at < end) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk), end - at));
        const size_t got = f.read_some(at, buffer.data() + carried, want);
        if (got == 0) break;
        const size_t have = carried + got;
        const char* hit = find_mark(buffer.data(), have, kMark);
        if (hit) return at - static_cast<int64_t>(carried) + (hit - buffer.data());
        carried = std::min(have, kMark.size() - 1);
        std::memmove(buffer.data(), buffer.data() + have - carried, carried);
        at += static_cast<int64_t>(got);
    }
    return std::nullopt;
}

// The GDAL section: statistics from the metadata items and, without a numeric
// GDAL_NODATA tag, the no-data text that follows the metadata.
void read_gdal_section(const TiffFile& f, const Directory& d, GeoTiffFindings& findings) {
    // The metadata lines end with the GDAL_METADATA tag's text, or for metadata
    // found by the scan at the end of the file.
    std::optional<int64_t> start;
    int64_t end = f.size();
    if (d.metadata_start > 0) {
        start = d.metadata_start - 1;
        end = std::min<int64_t>(end, *start + d.metadata_bytes);
    } else {
        start = find_metadata(f, d.geo_data_start);
    }
    if (!start) return;
    int64_t at = *start;
    const std::string first = line_at(f, at, end);
    if (first.find("<GDALMetadata>") == std::string::npos) return;
    while (at < end) {
        const std::string line = line_at(f, at, end);
        if (line.find("</GDALMetadata>") != std::string::npos) break;
        if (line.empty()) continue;
        const auto gt = line.find('>');
        const std::string after = gt == std::string::npos ? line : line.substr(gt + 1);
        if (after.size() < 7)
            throw TiffDamaged("The TIFF file's GDAL metadata line \"" + line + "\" holds no item value");
        const std::string value = after.substr(0, after.size() - 7);
        if (!is_number(value)) continue;
        const float v = static_cast<float>(base::Val(value));
        if (line.find("STATISTICS_MAXIMUM") != std::string::npos) findings.value_max = v;
        else if (line.find("STATISTICS_MINIMUM") != std::string::npos) findings.value_min = v;
        else if (line.find("STATISTICS_MEAN") != std::string::npos) findings.value_mean = v;
        else if (line.find("STATISTICS_STDDEV") != std::string::npos) findings.value_std = v;
    }
    if (d.has_no_data_tag) return;
    std::string text;
    const int64_t limit = std::min<int64_t>(d.geo_data_start - 1, f.size());
    char buffer[256];
    bool done = false;
    while (!done && at < limit) {
        const size_t got = f.read_some(at, buffer, static_cast<size_t>(std::min<int64_t>(sizeof buffer, limit - at)));
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i) {
            const auto c = static_cast<unsigned char>(buffer[i]);
            if (c > ' ') {
                text += static_cast<char>(c);
            } else if (c == 0 && !text.empty()) {
                done = true;
                break;
            }
        }
        at += static_cast<int64_t>(got);
    }
    findings.no_data = is_number(text) ? static_cast<float>(base::Val(text)) : kDefaultNoData;
}

// A number of the section file: "0.0" form, right-aligned in 12 characters; a
// wider number is written whole.
std::string crd_field(double value) {
    const std::string text = base::Format(value, "0.0");
    return text.size() < 12 ? UTIL::fit_text_length(text, 12) : text;
}

void write_section_file(const std::string& tiff_file, const RasterRegistration& reg, const GeoTiffFindings& findings,
                        const Section& section) {
    const std::string name = Module_QORVBUtils::folder_of_path(tiff_file) +
                             Module_QORVBUtils::file_base_name(tiff_file) + ".crd";
    std::error_code ec;
    if (std::filesystem::exists(name, ec) || ec) return;
    std::string text = "     Station        Depth         East        North\r\n";
    text += crd_field(reg.x_first) + " " + crd_field(reg.y_top) + " " + crd_field(findings.section_x) + " " +
            crd_field(findings.section_y) + "\r\n";
    text += crd_field(reg.x_last) + " " + crd_field(reg.y_top) + " " + crd_field(section.end_x) + " " +
            crd_field(section.end_y) + "\r\n";
    text += " 0 1\r\n";
    base::write_file_atomic(name, text);
}

// The conversion grid: anonymous memory in large pages where the system gives
// them, its pages brought in at once rather than one fault at a time.
class GridMemory {
public:
    explicit GridMemory(size_t count) : bytes_(count * sizeof(float)) {
        data_ = static_cast<float*>(base::allocate_huge_pages(bytes_));
        ::madvise(data_, bytes_, MADV_POPULATE_WRITE);
    }
    ~GridMemory() { release(); }
    GridMemory(const GridMemory&) = delete;
    GridMemory& operator=(const GridMemory&) = delete;
    float* data() const { return data_; }
    void release() {
        base::free_huge_pages(data_, bytes_);
        data_ = nullptr;
    }

private:
    size_t bytes_;
    float* data_ = nullptr;
};

// An uncompressed raster lies whole in the file: one whose pixels need more
// bytes than the file holds is damaged, and is refused before the image
// library makes room for the picture the directory declares.
void check_uncompressed_size(const TiffFile& f, const Directory& d) {
    if (d.compression != 1) return;
    double bits = 0;
    for (uint32_t s = 0; s < std::max<uint32_t>(d.samples_per_pixel, 1); ++s)
        bits += s < d.bits_per_sample.size() ? d.bits_per_sample[s] : first_or(d.bits_per_sample, 1);
    const double need = std::floor(static_cast<double>(d.width) * bits / 8) * static_cast<double>(d.height);
    if (need > static_cast<double>(f.size()))
        throw TiffDamaged("The TIFF file is damaged: it is shorter than the " + std::to_string(d.width) + " x " +
                          std::to_string(d.height) + " pixels its directory declares");
}

// The strips of a picture stored in strips: the list names one for every
// strip its rows need (for each sample plane when the planes are apart), and
// each lies in the file, whatever its compression. A shorter list or a strip
// past the end is a damaged file, refused before the image library makes room
// for the picture. (Byte counts are left out when the file has none: the image
// library works them out for an uncompressed picture, whose size
// check_uncompressed_size has held against the file.)
void check_strip_list(const TiffFile& f, const Directory& d) {
    if (d.tiled) return;
    const int64_t h = d.height;
    const int64_t rows_per_strip = d.rows_per_strip < 1 ? h : std::min<int64_t>(d.rows_per_strip, h);
    const int64_t planes = d.planar_configuration == 2 ? std::max<uint32_t>(d.samples_per_pixel, 1) : 1;
    const int64_t strips = (h + rows_per_strip - 1) / rows_per_strip * planes;
    const bool counts = !d.strip_byte_counts.empty() || d.compression != 1;
    if (static_cast<int64_t>(d.strip_offsets.size()) < strips ||
        (counts && static_cast<int64_t>(d.strip_byte_counts.size()) < strips))
        throw TiffDamaged("The TIFF file is damaged: its strip list is shorter than its " + std::to_string(h) +
                          " rows need");
    for (int64_t s = 0; s < strips; ++s) {
        const int64_t bytes = counts ? d.strip_byte_counts[static_cast<size_t>(s)] : 0;
        if (!f.fits(d.strip_offsets[static_cast<size_t>(s)], bytes))
            throw TiffDamaged("The TIFF file is damaged: strip " + std::to_string(s + 1) +
                              " lies past the end of the file");
    }
}

void refuse_conversion(const std::string& tiff_file, const std::string& why) {
    throw TiffDamaged("The floating-point TIFF file " + tiff_file + " cannot be converted to a grid: " + why);
}

// The float conversion: strips of raw 32-bit samples into a working grid.
void convert_float_tiff(TiffFile& f, const std::string& tiff_file, const Directory& d, GeoTiffFindings& findings,
                        RasterRegistration& reg, const std::string& output_file, const GeoTiffOptions& options,
                        int32_t& status) {
    if (d.compression != 1) refuse_conversion(tiff_file, "its samples are compressed");
    if (d.tiled) refuse_conversion(tiff_file, "it is stored in tiles");
    if (d.samples_per_pixel != 1) refuse_conversion(tiff_file, "it holds more than one sample per pixel");
    for (uint32_t bits : d.bits_per_sample)
        if (bits != 32) refuse_conversion(tiff_file, "its samples are not 32-bit");
    const int64_t w = d.width, h = d.height;
    const int64_t rows_per_strip = d.rows_per_strip < 1 ? h : std::min<int64_t>(d.rows_per_strip, h);
    const int64_t row_bytes = w * 4;
    // Every strip the rows need must lie in the file, and the strips together
    // cannot hold more than the file: the grid is allocated only then.
    const int64_t strips = (h + rows_per_strip - 1) / rows_per_strip;
    if (static_cast<int64_t>(d.strip_offsets.size()) < strips ||
        static_cast<int64_t>(d.strip_byte_counts.size()) < strips)
        throw TiffDamaged("The TIFF file is damaged: its strip list is shorter than its " + std::to_string(h) +
                          " rows need");
    int64_t total = 0;
    for (int64_t s = 0; s < strips; ++s) {
        const int64_t rows = std::min(rows_per_strip, h - s * rows_per_strip);
        const int64_t need = rows * row_bytes;
        if (d.strip_byte_counts[static_cast<size_t>(s)] < need || !f.fits(d.strip_offsets[static_cast<size_t>(s)], need))
            throw TiffDamaged("The TIFF file is damaged: strip " + std::to_string(s + 1) +
                              " is shorter than its rows or lies past the end of the file");
        total += need;
    }
    if (total > f.size()) throw TiffDamaged("The TIFF file is damaged: its strips overlap");

    float no_data = findings.no_data;
    if (options.main_program_no_data_default && !d.has_no_data_tag) no_data = kDefaultNoData;
    const bool blank = no_data > -1e30f;
    int64_t blanked = 0;
    // Every element is read before use: the grid is not cleared first.
    GridMemory grid(static_cast<size_t>(w * h));
    for (int64_t r = 0; r < h; ++r) {
        const int64_t s = r / rows_per_strip, k = r % rows_per_strip;
        float* row = grid.data() + static_cast<size_t>((h - 1 - r) * w);
        f.read(d.strip_offsets[static_cast<size_t>(s)] + k * row_bytes, row, static_cast<size_t>(row_bytes));
        if (f.big_endian) {
            auto* words = reinterpret_cast<uint32_t*>(row);
            for (int64_t c = 0; c < w; ++c) words[c] = __builtin_bswap32(words[c]);
        }
        if (blank)
            for (int64_t c = 0; c < w; ++c)
                if (std::fabs(row[c] - no_data) < kNoDataTolerance) {
                    row[c] = kGridDummy;
                    ++blanked;
                }
    }
    f.close();
    reg.y_spacing = std::fabs(reg.y_spacing);
    const int32_t source = 0, ne = static_cast<int32_t>(w), nv = static_cast<int32_t>(h), kx = -2, transform = 0;
    const float dummy = kGridDummy;
    float zmin = 0.0f, zmax = 0.0f;
    int32_t ierr = 0;
    GEOOUT(output_file.c_str(), static_cast<int32_t>(output_file.size()), &source, &ne, &nv, grid.data(), &kx,
           &reg.x_first, &reg.y_bottom, &reg.x_spacing, &reg.y_spacing, &dummy, &transform, &zmin, &zmax, &ierr);
    grid.release();
    findings.value_min = zmin;
    findings.value_max = zmax;
    if (ierr != 0) {
        status = -1;
        return;
    }
    if (zmin < zmax) {
        // The statistics: valid count, minimum, maximum, the mean in the median and
        // mean slots, and the variance (the square of the standard deviation) as
        // the header's 8-byte real.
        uint8_t stats[kHeaderStatisticsBytes];
        const int32_t valid = static_cast<int32_t>(w * h - blanked);
        const double variance = findings.value_std > -1e30f
                                    ? static_cast<double>(findings.value_std) * findings.value_std
                                    : -1e32;
        std::memcpy(stats, &valid, 4);
        std::memcpy(stats + 4, &zmin, 4);
        std::memcpy(stats + 8, &zmax, 4);
        std::memcpy(stats + 12, &findings.value_mean, 4);
        std::memcpy(stats + 16, &findings.value_mean, 4);
        std::memcpy(stats + 20, &variance, 8);
        const int fd = ::open(output_file.c_str(), O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && ::pwrite(fd, stats, sizeof stats, kHeaderValidCount) ==
                                            static_cast<ssize_t>(sizeof stats);
        if (fd >= 0) ::close(fd);
        if (!written) {
            // A grid whose header could not be completed is not left behind.
            std::error_code ec;
            std::filesystem::remove(output_file, ec);
            status = -1;
            return;
        }
    }
    status = 0;
}

} // namespace

void reset_geotiff_scan_memo() {
    std::lock_guard<std::mutex> lock(scan_memo_mutex());
    scan_memo() = ScanMemo{};
}

void read_geotiff_registration(int32_t mode, const std::string& tiff_file, GeoTiffFindings& findings,
                               RasterRegistration& registration, const std::string& output_file,
                               int32_t& status, const GeoTiffOptions& options) {
    findings.has_registration = false;
    findings.is_section = false;
    findings.has_float_samples = false;
    findings.value_min = -1e32f;
    findings.value_max = -1e32f;
    findings.no_data = -1e32f;
    status = -1;
    const std::string path = Module_QORVBUtils::native_path(tiff_file);
    try {
        TiffFile f(path);
        char mark[2];
        if (f.read_some(0, mark, 2) != 2) return;
        if (mark[0] == 'I' && mark[1] == 'I') f.big_endian = false;
        else if (mark[0] == 'M' && mark[1] == 'M') f.big_endian = true;
        else return;
        if (f.u16(2) != kTiffVersion) return;
        const Directory d = walk_directory(f, findings);
        if (first_or(d.bits_per_sample, 0) < 1 || d.width < 1 || d.height < 1) return;
        const Section section = register_tiepoints(d, findings, registration);
        read_gdal_section(f, d, findings);
        if (mode != 1) {
            status = 0;
            return;
        }
        if (section.three_tiepoints) write_section_file(path, registration, findings, section);
        if (!findings.has_float_samples) {
            check_uncompressed_size(f, d);
            check_strip_list(f, d);
            f.close();
            RasterPicture picture;
            int32_t width = 0, height = 0;
            int16_t load_status = -1;
            RasterRegistration unused = registration;
            load_raster_image(tiff_file, true, output_file, false, 0, 0, 0, 0, unused, picture, width, height,
                              load_status, true);
            status = load_status == 0 ? 0 : -1;
            return;
        }
        convert_float_tiff(f, tiff_file, d, findings, registration, output_file, options, status);
    } catch (const TiffRefused&) {
        status = -1;
    } catch (const std::exception& e) {
        platform::ui().message_box(e.what(), platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace Module_image_utils
