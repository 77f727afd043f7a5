// Row reader of 8-bit raster images shared by RASHST and RAS2BMP (see RasterBands.h).
#include "numlib/imaging/RasterBands.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "numlib/gridfile/GRDRDG.h"
#include "numlib/gridfile/GRDRDH.h"
#include "numlib/gridfile/TextServices.h"
#include "numlib/gridfile/WorkingGridFile.h"

namespace imaging {

namespace {

using namespace gridfile;

// PCI interleaves (GRID_IHEADER element_size of a PCI raster).
constexpr int32_t kPciLayoutPixel = 0;
constexpr int32_t kPciLayoutLine = 1;
constexpr int32_t kPciLayoutBand = 2;
constexpr int32_t kPciLayoutFile = 3;
// Sample sizes of byte rasters as GRDRDH gives them: bits for BIL and BIP,
// bytes for ER Mapper.
constexpr int32_t kBilBipByteBits = 8;
constexpr int32_t kErMapperByteCells = 1;

constexpr int64_t kPciBlock = 512;
// Where a band's file name lies in its 512-byte record (0-based) and its length.
constexpr std::size_t kBandFileNameOffset = 64;
constexpr int32_t kBandFileNameLength = 64;

} // namespace

std::optional<RasterLayout> byte_raster_layout(const GridHeaders& h, std::optional<RasterLayout> other_formats) {
    switch (h[format_code]) {
    case kFormatErMapper:
        if (h[element_size] != kErMapperByteCells) return std::nullopt;
        return RasterLayout::line_records;
    case kFormatBil:
        if (std::abs(h[element_size]) != kBilBipByteBits) return std::nullopt;
        return RasterLayout::line_records;
    case kFormatBip:
        if (std::abs(h[element_size]) != kBilBipByteBits) return std::nullopt;
        return RasterLayout::pixel_records;
    case kFormatPci:
        switch (h[element_size]) {
        case kPciLayoutPixel: return RasterLayout::pixel_records;
        case kPciLayoutLine: return RasterLayout::line_records;
        case kPciLayoutBand: return RasterLayout::band_sequential;
        case kPciLayoutFile: return RasterLayout::separate_files;
        default: return std::nullopt;
        }
    default: return other_formats;
    }
}

std::optional<std::string> raster_data_file(const std::string& name, const GridHeaders& h) {
    constexpr std::string_view kErMapperHeaderExtension = ".ERS";
    const std::string extension = upper_ascii(std::filesystem::path(name).extension().string());
    if (h[format_code] != kFormatErMapper || extension != kErMapperHeaderExtension) return name;
    return er_mapper_data_file(name);
}

std::string raster_band_file(const std::string& raster, const GridHeaders& h, int32_t band) {
    if (band < 1 || band > kMaxBandFileRecords || !h.cheader()) return {};
    // Band b's record is text element b + 1.
    const char* record = h.cheader() + static_cast<std::size_t>(band) * kCHeaderLength;
    std::string field(record + kBandFileNameOffset, static_cast<std::size_t>(kBandFileNameLength));
    field.resize(static_cast<std::size_t>(trim_fixed_text_in_place(field.data(), kBandFileNameLength)));
    // Only the last component counts, whichever separator the writer used.
    const auto separator = field.find_last_of("/\\");
    const std::string leaf = separator == std::string::npos ? field : field.substr(separator + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") return {};
    return (std::filesystem::path(raster).parent_path() / leaf).string();
}

RasterBands::RasterBands(const std::string& raster, const GridHeaders& h, RasterLayout layout)
    : name_(raster), h_(h), layout_(layout), nx_(h[column_count]), ny_(h[row_count]), bands_(h[band_count]) {
    const int64_t record = int64_t{nx_} * bands_;
    record_ = layout == RasterLayout::pixel_records && h[format_code] == kFormatPci
                  ? (record + kPciBlock - 1) / kPciBlock * kPciBlock
                  : record;
}

RasterBands::~RasterBands() = default;

BandFilesOpened RasterBands::open(const std::vector<int32_t>& bands) {
    if (layout_ != RasterLayout::separate_files) {
        files_[name_] = std::make_unique<GridFileReader>(name_);
        return BandFilesOpened::ok;
    }
    for (const int32_t band : bands) {
        const std::string path = raster_band_file(name_, h_, band);
        if (path.empty()) return BandFilesOpened::no_name;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) return BandFilesOpened::missing;
        if (!files_.count(path)) files_[path] = std::make_unique<GridFileReader>(path);
        band_paths_[band] = path;
    }
    return BandFilesOpened::ok;
}

bool RasterBands::holds_every_row() const {
    const int64_t header = h_[header_size];
    const int64_t plane = int64_t{nx_} * ny_;
    for (const auto& [path, file] : files_) {
        int64_t needed = 0;
        switch (layout_) {
        case RasterLayout::separate_files: needed = plane; break;
        case RasterLayout::band_sequential: needed = header + plane * bands_; break;
        default: needed = header + record_ * ny_; break;
        }
        if (file->size() < needed) return false;
    }
    return true;
}

void RasterBands::read_row(int32_t row, const std::vector<int32_t>& bands) {
    const int64_t header = h_[header_size];
    if (layout_ == RasterLayout::line_records || layout_ == RasterLayout::pixel_records) {
        record_bytes_.resize(static_cast<std::size_t>(record_));
        files_.at(name_)->read_at(header + (int64_t{row} - 1) * record_, record_bytes_.data(), record_bytes_.size());
        return;
    }
    for (const int32_t band : bands) {
        auto& bytes = band_rows_[band];
        bytes.resize(static_cast<std::size_t>(nx_));
        if (layout_ == RasterLayout::separate_files) {
            files_.at(band_paths_.at(band))->read_at(int64_t{nx_} * (row - 1), bytes.data(), bytes.size());
        } else {
            const int64_t at = header + int64_t{nx_} * ((int64_t{band} - 1) * ny_ + row - 1);
            files_.at(name_)->read_at(at, bytes.data(), bytes.size());
        }
    }
}

RasterBands::BandRow RasterBands::band_row(int32_t band) const {
    switch (layout_) {
    case RasterLayout::line_records: return {record_bytes_.data() + (int64_t{band} - 1) * nx_, 1};
    case RasterLayout::pixel_records: return {record_bytes_.data() + (band - 1), bands_};
    default: return {band_rows_.at(band).data(), 1};
    }
}

} // namespace imaging
