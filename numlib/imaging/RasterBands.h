#pragma once
// The byte bands of an 8-bit raster image, as the raster routines (RASHST,
// RAS2BMP) read them one row at a time. Layouts, rows numbered from 1 at the
// top of the file, samples k from 0:
//   line records   one record of nx x bands bytes per row, band after band
//                  (BIL, ER Mapper, PCI line-interleaved): band b at (b - 1) nx + k
//   pixel records  one record per row, the bands of each sample together (BIP,
//                  PCI pixel-interleaved, whose records are padded to whole
//                  512-byte blocks): band b at k x bands + b - 1
//   band sequential (PCI) band after band, each of ny rows of nx bytes
//   separate files (PCI) one file per band, row r at nx (r - 1)
// Records start IHDR(4) bytes into the raster file. A PCI raster stored one
// band per file names band b's file in characters 65 to 128 of its 512-byte
// channel record, which GRDRDH keeps as text element b + 1; that name is opened
// only inside the raster's own folder, whatever folder the record names.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "numlib/gridfile/GridHeaders.h"

namespace gridfile {
class GridFileReader;
}

namespace imaging {

enum class RasterLayout {
    separate_files,
    band_sequential,
    line_records,
    pixel_records,
};

// The layout of a raster of byte samples: PCI by its interleave (element
// size), BIL and BIP of 8-bit samples, ER Mapper of byte cells. nullopt for
// those formats with any other sample size; `other_formats` for every other
// format code.
std::optional<RasterLayout> byte_raster_layout(const gridfile::GridHeaders& h,
                                               std::optional<RasterLayout> other_formats);

// The file that holds a raster's bytes: NAME itself, or for an ER Mapper raster
// named by its .ers header, the data file beside it; nullopt when that is missing.
std::optional<std::string> raster_data_file(const std::string& name, const gridfile::GridHeaders& h);

// Bands whose file names a GRID_CHEADER can hold (texts 2 to 16).
constexpr int32_t kMaxBandFileRecords = gridfile::kCHeaderCount - 1;

// The file of band `band` of a PCI raster stored one band per file: the name in
// its record (NULs read as blanks, leading and trailing blanks dropped) reduced
// to its last component and placed in the raster's own folder. Empty when the
// band has no record or the name is blank, "." or "..".
std::string raster_band_file(const std::string& raster, const gridfile::GridHeaders& h, int32_t band);

// How opening the files of a raster went.
enum class BandFilesOpened {
    ok,
    no_name,      // a band file name is blank or unusable (raster_band_file gave nothing)
    missing,      // a band file is not a file in the raster's folder
};

class RasterBands {
public:
    // `h` must outlive the reader.
    RasterBands(const std::string& raster, const gridfile::GridHeaders& h, RasterLayout layout);
    ~RasterBands();
    RasterBands(const RasterBands&) = delete;
    RasterBands& operator=(const RasterBands&) = delete;

    // Opens the raster, or for separate files the files of `bands` (a file
    // named twice is opened once). Throws base::FileError when a file exists
    // but cannot be opened.
    BandFilesOpened open(const std::vector<int32_t>& bands);

    // True when every open file holds all the rows the header describes (the
    // separate files: nx x ny bytes each).
    bool holds_every_row() const;

    // Reads file row `row` (1 = the first row of the file) of `bands`. Throws
    // base::ShortRead when the file ends first.
    void read_row(int32_t row, const std::vector<int32_t>& bands);

    // The samples of band b in the row last read: sample k (0-based) is
    // first[k x stride]. b must be among the bands read and within 1..IHDR(2).
    struct BandRow {
        const uint8_t* first = nullptr;
        int64_t stride = 1;
        uint8_t operator[](int64_t k) const { return first[k * stride]; }
    };
    BandRow band_row(int32_t band) const;

    // Sample k (0-based) of band b of the row last read.
    uint8_t sample(int32_t band, int32_t k) const { return band_row(band)[k]; }

    // Bytes of one row record (line and pixel records).
    int64_t record_bytes() const { return record_; }

private:
    std::string name_;
    const gridfile::GridHeaders& h_;
    RasterLayout layout_;
    int32_t nx_, ny_, bands_;
    int64_t record_ = 0;
    std::map<std::string, std::unique_ptr<gridfile::GridFileReader>> files_;
    std::map<int32_t, std::string> band_paths_;
    std::vector<uint8_t> record_bytes_;
    std::map<int32_t, std::vector<uint8_t>> band_rows_;
};

} // namespace imaging
