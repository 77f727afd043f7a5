// Shared pieces of the subset, resampling, header-edit and mask routines (see
// SubsetMaskSupport.h).
#include "numlib/gridproc/SubsetMaskSupport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/FileBytes.h"
#include "numlib/gridfile/WorkingGridFile.h"

namespace gridproc {

// Gives two float steps at the size of the dummy. frexp yields an exponent with magnitude below
// 2^exponent, and a float has 24 significant bits, so one step is 2^(exponent - 24). For -100000
// the exponent is 17, one step is 2^-7 and the result is 0.015625.
float dummy_tolerance(double dummy) {
    const float magnitude = std::fabs(static_cast<float>(dummy));
    // Zero and non-finite dummies have no usable exponent, so the smallest float step is used
    // instead.
    if (magnitude == 0.0f || !std::isfinite(magnitude)) return 2.0f * std::numeric_limits<float>::denorm_min();
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    return 2.0f * std::ldexp(1.0f, exponent - 24);
}

std::array<double, kRHeaderSize> widen_header(const float* rhdr) {
    std::array<double, kRHeaderSize> wide{};
    for (int i = 0; i < kRHeaderSize; ++i) wide[i] = rhdr[i];
    return wide;
}

void narrow_header(const std::array<double, kRHeaderSize>& wide, float* rhdr) {
    // Rounds to float; entries that came from widen_header and were not changed return to their
    // old value.
    for (int i = 0; i < kRHeaderSize; ++i) rhdr[i] = static_cast<float>(wide[i]);
}

namespace {

std::string system_message(int error) { return std::strerror(error); }

} // namespace

// Opens an existing regular file for changes in place and throws FileError otherwise. The type is
// tested before the open, so a directory or device is never opened.
UpdateFile::UpdateFile(const std::filesystem::path& path) : path_(path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = errno ? errno : ENOENT;
        throw base::FileError(path, path.string() + ": " + system_message(error), error);
    }
    // Neither O_CREAT nor O_TRUNC: a missing file is an error and existing contents are kept.
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw base::FileError(path, path.string() + ": " + system_message(error), error);
    }
    // The size at opening; write_at does not update it.
    size_ = static_cast<std::int64_t>(info.st_size);
}

UpdateFile::~UpdateFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Delivers the full count or throws. A short pread just moves the pointer and offset on for
// another round.
void UpdateFile::read_at(std::int64_t offset, void* out, std::size_t count) const {
    auto* p = static_cast<std::uint8_t*>(out);
    while (count > 0) {
        const ssize_t got = ::pread(fd_, p, count, static_cast<off_t>(offset));
        // A call interrupted by a signal has moved nothing and is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // End of file returns 0 without setting errno, so EIO is reported for it.
            const int error = got < 0 ? errno : EIO;
            throw base::FileError(path_, path_.string() + ": read failed: " + system_message(error), error);
        }
        p += got;
        offset += got;
        count -= static_cast<std::size_t>(got);
    }
}

// Counterpart of read_at: partial writes are continued, and a throw can leave the first part of
// the data already in the file.
void UpdateFile::write_at(std::int64_t offset, const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (count > 0) {
        const ssize_t put = ::pwrite(fd_, p, count, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            const int error = put < 0 ? errno : EIO;
            throw base::FileError(path_, path_.string() + ": write failed: " + system_message(error), error);
        }
        p += put;
        offset += put;
        count -= static_cast<std::size_t>(put);
    }
}

// Every refusal, including a FileError while opening or reading, comes back as a null pointer, so
// callers have one case to test and get no reason.
std::unique_ptr<UpdateFile> open_grid_for_update(const std::string& path, int32_t nx, int32_t ny) {
    if (nx < 1 || ny < 1) return nullptr;
    try {
        auto file = std::make_unique<UpdateFile>(path);
        if (file->size() < gridfile::kGeosoftHeaderBytes) return nullptr;
        std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> bytes{};
        file->read_at(0, bytes.data(), bytes.size());
        const gridfile::GeosoftHeader h = gridfile::decode_geosoft_header(bytes);
        // Accepts only 4-byte reals stored by rows, with the header's size equal to the caller's
        // and all data present, so that callers can compute node offsets from nx and ny alone.
        if (h.es != 4 || h.sf != gridfile::kGeosoftReal || h.ne != nx || h.nv != ny ||
            gridfile::stored_by_columns(h.kx) || !gridfile::geosoft_file_complete(h, file->size()))
            return nullptr;
        return file;
    } catch (const base::FileError&) {
        return nullptr;
    }
}

// Judges by file type and length only and never looks at the header. A 10 by 20 grid needs 800
// bytes after the header; extra bytes at the end are accepted.
bool holds_working_grid_values(const std::string& path, int32_t nx, int32_t ny) {
    if (nx < 1 || ny < 1) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return false;
    return static_cast<std::int64_t>(size) >=
           gridfile::kGeosoftHeaderBytes + std::int64_t{4} * std::int64_t{nx} * std::int64_t{ny};
}

namespace {

// Column (or row) index of a coordinate by truncation toward zero, kept inside
// the int range so that far-away windows cannot overflow.
int64_t truncated_index(double offset, double spacing) {
    const double q = std::trunc(offset / spacing);
    // Written as a negation so that NaN, for which every comparison is false, ends here and never
    // reaches the integer cast.
    if (!(q > -2e9)) return -2000000000;
    if (q > 2e9) return 2000000000;
    return static_cast<int64_t>(q);
}

} // namespace

// Turns window coordinates into 1-based, inclusive columns and rows. Given sides are computed from
// the origin and spacing; empty ones may need a scan of the data, which can throw a file error.
std::optional<GridWindow> window_rule(const WindowInput& in, double& x1, double& x2, double& y1, double& y2) {
    const bool x_given = x2 > x1;
    const bool y_given = y2 > y1;
    // A side is found from the data only when the window test calls for it;
    // otherwise both sides come from the window as given (X1 = X2 or Y1 = Y2
    // then makes a window of one column or row).
    const bool from_data = x1 >= x2 || y1 > y2;
    int64_t c1 = 1, c2 = in.nx, r1 = 1, r2 = in.ny;
    if (x_given || !from_data) {
        // Both ends take the node at or before the coordinate. With x0 = 100 and dx = 10, x1 = 125
        // gives column 3 (node 120) and x2 = 178 gives column 8 (node 170). A window wholly beyond
        // the grid leaves c1 above c2 and fails the size test at the end.
        c1 = std::max<int64_t>(truncated_index(std::min(x1, x2) - in.x0, in.dx), 0) + 1;
        c2 = std::min<int64_t>(truncated_index(std::max(x1, x2) - in.x0, in.dx) + 1, in.nx);
    }
    if (y_given || !from_data) {
        r1 = std::max<int64_t>(truncated_index(std::min(y1, y2) - in.y0, in.dy), 0) + 1;
        r2 = std::min<int64_t>(truncated_index(std::max(y1, y2) - in.y0, in.dy) + 1, in.ny);
    }
    if (from_data) {
        // Sides given empty come from the extent of the valid nodes inside the given sides.
        const int64_t look_c1 = x_given ? std::max<int64_t>(c1, 1) : 1;
        const int64_t look_c2 = x_given ? std::min<int64_t>(c2, in.nx) : in.nx;
        const int64_t look_r1 = y_given ? std::max<int64_t>(r1, 1) : 1;
        const int64_t look_r2 = y_given ? std::min<int64_t>(r2, in.ny) : in.ny;
        // The extent starts inside out, so any valid node narrows it correctly. If none is found,
        // the last index minus the first is at most zero and the window is refused.
        int64_t found_c1 = in.nx, found_c2 = 1, found_r1 = in.ny, found_r2 = 1;
        if (look_c1 <= look_c2 && look_r1 <= look_r2) {
            gridfile::GridFileReader file(in.path);
            std::vector<float> row(static_cast<std::size_t>(in.nx));
            const std::int64_t row_bytes = std::int64_t{4} * in.nx;
            for (int64_t r = look_r1; r <= look_r2; ++r) {
                // Ground row to 1-based stored row: with ny = 10 in a north-first file, row 1 is
                // stored tenth. copy_window uses the same mapping counted from 0.
                const int64_t stored = in.kx == gridfile::kNorthRowFirst ? in.ny - r + 1 : r;
                file.read_at(gridfile::kGeosoftHeaderBytes + (stored - 1) * row_bytes, row.data(),
                             static_cast<std::size_t>(row_bytes));
                for (int64_t c = look_c1; c <= look_c2; ++c) {
                    // A node is valid when above kDummyBound; NaN fails the comparison and is
                    // passed over.
                    if (row[static_cast<std::size_t>(c - 1)] > kDummyBound) {
                        found_c1 = std::min(found_c1, c);
                        found_c2 = std::max(found_c2, c);
                        found_r1 = std::min(found_r1, r);
                        found_r2 = std::max(found_r2, r);
                    }
                }
            }
        }
        // Only a side given empty is replaced, and its coordinates are handed back as node
        // positions; a given side keeps the caller's numbers.
        if (!x_given) {
            c1 = found_c1;
            c2 = found_c2;
            x1 = in.x0 + static_cast<double>(c1 - 1) * in.dx;
            x2 = in.x0 + static_cast<double>(c2 - 1) * in.dx;
        }
        if (!y_given) {
            r1 = found_r1;
            r2 = found_r2;
            y1 = in.y0 + static_cast<double>(r1 - 1) * in.dy;
            y2 = in.y0 + static_cast<double>(r2 - 1) * in.dy;
        }
    }
    // Needs at least five columns and five rows: columns 3..7 pass, 3..6 do not. The same test
    // catches reversed ranges from the steps above.
    if (c2 - c1 <= 3 || r2 - r1 <= 3) return std::nullopt;
    return GridWindow{static_cast<int32_t>(c1), static_cast<int32_t>(c2), static_cast<int32_t>(r1),
                      static_cast<int32_t>(r2)};
}

std::array<std::uint8_t, gridfile::kGeosoftHeaderBytes> subset_header(int32_t ne, int32_t nv, int32_t kx,
                                                                        double de, double dv, double x0, double y0) {
    gridfile::GeosoftHeader h;
    h.es = 4;
    h.sf = gridfile::kGeosoftReal;
    h.ne = ne;
    h.nv = nv;
    h.kx = kx;
    h.de = de;
    h.dv = dv;
    h.x0 = x0;
    h.y0 = y0;
    // A zero base and unit multiplier fit values that are copied without rescaling.
    h.zbase = 0.0;
    h.zmult = 1.0;
    h.prcs = 0;
    return gridfile::geosoft_header_bytes(h);
}

// Packs count, smallest and largest at bytes 0, 4 and 8 in the machine's byte order; grid_subset
// writes the result at kStatisticsOffset.
std::array<std::uint8_t, 12> WrittenStatistics::bytes() const {
    std::array<std::uint8_t, 12> out{};
    std::memcpy(out.data(), &count, 4);
    std::memcpy(out.data() + 4, &smallest, 4);
    std::memcpy(out.data() + 8, &largest, 4);
    return out;
}

} // namespace gridproc
