/*
 * Stores a cumulative histogram with its value range as one packed record and reads it back. Both
 * directions work on the whole file in memory, and a failure ends in a message box and a status
 * instead of an exception.
 */
#include "gridview/data/HistogramFile.h"

#include <cmath>
#include <vector>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"
#include "base/FileBytes.h"
#include "platform/UiServices.h"

namespace Tessaly {

namespace {

void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

} // namespace

void write_histogram_file(const std::string& path, const HistogramFileContents& contents, int32_t& status) {
    // Set first, so that every early way out reports failure; 0 is reached only after the file is
    // written.
    status = -1;
    try {
        base::ByteWriter w;
        w.i16(kHistogramFileVersion);
        w.f64(contents.low);
        w.f64(contents.high);
        for (int32_t v : contents.cumulative) w.i32(v);
        base::write_file_atomic(path, w.data());
        status = 0;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while writing the histogram: ") + e.what());
    }
}

void read_histogram_file(const std::string& path, HistogramFileContents& contents, int32_t& status) {
    status = -1;
    try {
        const std::vector<uint8_t> bytes = base::read_file_bytes(path);
        base::ByteReader r(bytes, path);
        // The version is tested before the length, so another format gets its own message. A file
        // under 2 bytes skips this test and fails on length. The read also moves the reader on to
        // offset 2, where the range starts.
        if (bytes.size() >= 2 && r.i16() != kHistogramFileVersion) {
            tell("This histogram file is not the correct format for a non-raster file");
            return;
        }
        if (static_cast<int64_t>(bytes.size()) != kHistogramFileBytes)
            throw std::runtime_error(path + " holds " + std::to_string(bytes.size()) + " bytes, not " +
                                     std::to_string(kHistogramFileBytes));
        // Filled apart from the caller's contents, which stay untouched if a later check or read
        // throws.
        HistogramFileContents read;
        read.low = r.f64();
        read.high = r.f64();
        if (!std::isfinite(read.low) || !std::isfinite(read.high))
            throw std::runtime_error(path + " holds a range that is not two finite numbers");
        for (int32_t& v : read.cumulative) v = r.i32();
        contents = read;
        status = 0;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while reading the histogram file: ") + e.what());
    }
}

} // namespace Tessaly
