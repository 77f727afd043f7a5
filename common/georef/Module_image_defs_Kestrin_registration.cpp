// Raster registration: the raster's size, its registration file, the readers of
// world files, MapInfo tables, section .grf files and ENVI headers, and the
// completion of a registration into sides and cell sizes.
//
// Pixel conventions:
//   world file   lines 1, 4, 5, 6: cell width, cell height, x and y of the centre
//                of the top-left pixel (lines 2 and 3, rotation, not used)
//   MapInfo .tab control points "(x, y) (column, row)" with pixel (0, 0) the
//                top-left corner of the raster (fractions kept)
//   ENVI .hdr    "map info = {name, ref col, ref row, x, y, cell width, cell
//                height, ...}" with reference pixel (1, 1) the top-left corner
//   .grf         five values: two unused, top y, cell width, cell height
// These are the readings GDAL gives for the same files, so a raster lands on
// the map where GDAL puts it.
#include "common/georef/Module_image_defs_Kestrin.h"

#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "base/BasicNumbers.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/UTIL_text.h"
#include "common/georef/FreeImageSupport.h"
#include "platform/UiServices.h"

namespace Module_image_defs_Kestrin {

namespace {

using blank_trim::trim;
namespace fs = std::filesystem;

constexpr const char* kReadFailure = "An error occurred while reading the world file: ";
constexpr int kMaxControlPoints = 4;
constexpr int kWorldFileLines = 6;
constexpr int kGrfValues = 5;

// Values at or below kSetThreshold mean "not given". A NaN also counts as not set, because the
// comparison is false for it.
bool is_set(double v) { return v > kSetThreshold; }

// Peeking sets the stream's end-of-file bit, and a stream that has already failed also reads as
// ended, so the reading loops stop on either.
bool at_end(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

// A reading that ends with status -1 and no message.
struct QuietFailure {};

// Binary mode keeps the line ends as they are in the file, which the line-end detection depends
// on. The exception becomes a message and status -1 in read_registration_file.
std::ifstream open_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("File not found: " + path);
    return in;
}

// The registration-file name with the suffix that exists beside the stem, found
// from one listing of the folder without regard to case.
class FolderListing {
public:
    // A folder that cannot be listed gives an empty listing, not an error. The separate type_ec
    // lets one unreadable entry be skipped without ending the loop.
    explicit FolderListing(const std::string& folder) : folder_(folder) {
        std::error_code ec;
        for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (!it->is_regular_file(type_ec)) continue;
            const std::string name = it->path().filename().string();
            names_.emplace(base::UCase(name), name);
        }
    }
    // The existing file's path for the name, or "".
    std::string find(const std::string& name) const {
        // Folder and name are joined without a separator, so the folder must end in one or be
        // empty. The name comes back in its spelling on disk. If several names differ only in
        // case, any one of them may be returned.
        const auto it = names_.find(base::UCase(name));
        return it == names_.end() ? std::string() : folder_ + it->second;
    }

private:
    std::string folder_;
    std::multimap<std::string, std::string> names_;
};

// ---- MapInfo raster table ------------------------------------------------------------------------

struct ControlPoint {
    // Column and row stay 0 when a table line has no usable pixel pair.
    double x = 0, y = 0, column = 0, row = 0;
};

// Collects up to four control points, takes the outermost ones in each direction and derives the
// cell sizes from them. status changes only at the end, so an early return leaves the caller's -1
// in place.
void read_mapinfo_table(const std::string& path, RasterRegistration& reg, int32_t& status) {
    std::ifstream in = open_text(path);
    std::vector<ControlPoint> points;
    std::string line = "tab";
    for (;;) {
        // Tests the line read in the previous pass, so reading stops after the CoordSys line. The
        // starting text "tab" only gets the first pass through this test.
        if (line.find("CoordSys") != std::string::npos) break;
        line = trim(UTIL::read_text_line(in));
        if (line.find('(') != std::string::npos && static_cast<int>(points.size()) < kMaxControlPoints) {
            const auto open = line.find('('), close = line.find(')');
            if (close == std::string::npos || close < open)
                throw std::runtime_error("a control point's brackets are out of order in \"" + line + "\"");
            std::string pair = line.substr(open + 1, close - open - 1);
            const std::string rest = line.substr(close + 1);
            // next_token takes the first value off the front of the pair, and what is left is the
            // second value. The pixel pair below is split the same way.
            const std::string x_text = Module_QORVBUtils::next_token(pair);
            const std::string y_text = trim(pair);
            if (!base::IsNumeric(x_text) || !base::IsNumeric(y_text)) return;
            ControlPoint p;
            p.x = base::Val(x_text);
            p.y = base::Val(y_text);
            const auto popen = rest.find('('), pclose = rest.find(')');
            if (popen != std::string::npos && pclose != std::string::npos && pclose > popen) {
                std::string pixels = rest.substr(popen + 1, pclose - popen - 1);
                const std::string c_text = Module_QORVBUtils::next_token(pixels);
                const std::string r_text = trim(pixels);
                if (base::IsNumeric(c_text) && base::IsNumeric(r_text)) {
                    p.column = base::Val(c_text);
                    p.row = base::Val(r_text);
                }
            }
            points.push_back(p);
            line.clear();
        }
        if (at_end(in)) break;
    }
    // Three points are the least accepted; with fewer the raster stays unregistered and no message
    // is shown.
    if (points.size() < 3) return;
    // The west-most, east-most, south-most and north-most points (ties keep the
    // earlier point).
    ControlPoint west = points[0], east = points[0], south = points[0], north = points[0];
    for (size_t i = 1; i < points.size(); ++i) {
        const ControlPoint& p = points[i];
        // The else is enough because west.x never exceeds east.x: a point west of the west-most
        // cannot also be east of the east-most. The same holds for south and north.
        if (p.x < west.x) west = p;
        else if (p.x > east.x) east = p;
        if (p.y < south.y) south = p;
        else if (p.y > north.y) north = p;
    }
    if (east.column == west.column || north.row == south.row) {
        // Points sharing a pixel column or row give no cell size: not registered.
        return;
    }
    // Pixel positions are corners: column c lies c pixels east of the west edge.
    // The values handed on put the centre of pixel column 0 at column 0 and the
    // centre of row 0 at row 0, one cell apart.
    const double dx = (east.x - west.x) / (east.column - west.column);
    // Rows count downwards, so dy is negative for a north-up raster: north 5000 at row 0 and south
    // 4000 at row 100 give 1000 / -100 = -10. pixel_to_world_scales turns the sign round later.
    const double dy = (north.y - south.y) / (north.row - south.row);
    // With x 1000 at column 0 and 2000 at column 100, dx is 10, x_first is 1000 + 0.5 * 10 = 1005
    // and x_last is 1015. The columns 0 and 1 set below let pixel_to_world_scales get the cell
    // width back as 10 / 1.
    reg.x_first = west.x + (0.5 - west.column) * dx;
    reg.x_last = reg.x_first + dx;
    reg.col_first = 0;
    reg.col_last = 1;
    reg.y_top = north.y + (0.5 - north.row) * dy;
    reg.y_bottom = reg.y_top + dy;
    reg.row_last = 0;
    reg.row_first = 1;
    status = 0;
}

// ---- .grf section registration ---------------------------------------------------------------

void read_grf(const std::string& path, RasterRegistration& reg, int32_t& status) {
    std::ifstream in = open_text(path);
    int32_t style = UTIL::kLineEndsWithLf;
    UTIL::detect_line_end_style(in, style);
    std::array<double, kGrfValues> values{};
    std::string pending;
    for (double& v : values) {
        if (style == UTIL::kLineEndsWithCr) {
            // Field by field: a field ends at a comma or at the end of a line.
            if (pending.empty()) {
                if (at_end(in)) throw std::runtime_error("Input past end of file");
                // The added comma ends the last field of the line, so the search below finds a
                // comma for each field. "5,2" becomes "5,2,", gives 5 and then 2, and leaves
                // pending empty, which calls for the next line.
                pending = UTIL::read_text_line(in) + ",";
            }
            const auto comma = pending.find(',');
            v = base::Val(trim(pending.substr(0, comma)));
            pending.erase(0, comma + 1);
        } else {
            if (at_end(in)) throw std::runtime_error("Input past end of file");
            // Blank lines are not skipped here as they are in read_world_file, so each line uses
            // up one of the five values.
            v = base::Val(trim(UTIL::read_text_line(in)));
        }
    }
    reg.x_first = 0;
    reg.y_bottom = 0;
    reg.y_top = values[2];
    reg.x_spacing = values[3];
    // The height is negated because rows run down from y_top. With top 250, cell height 0.5 and 80
    // rows, pixel_to_world_scales replaces the bottom of 0 with 250 - 79 * 0.5 = 210.5.
    reg.y_spacing = -values[4];
    status = 0;
}

// ---- georeference file ---------------------------------------------------------------------------

void read_egb(const std::string& path, RasterRegistration& reg, Baseline& baseline, int32_t& status) {
    GeoreferenceEntries e;
    Module_image_utils::read_georeference_file(path, e, baseline, status);
    if (status != 0) return;  // a failed read leaves the extents unset
    // With entries the raster is a section: x runs from 0 to the line length and y is the z range.
    // If the two z values lie within 0.1 of each other no extents are set, and status stays 0.
    // Without entries the two corners give the extents directly.
    if (e.entry_count > 0) {
        if (std::fabs(e.second_z - e.first_z) > 0.1) {
            reg.x_first = 0;
            reg.x_last = e.line_length;
            reg.y_bottom = e.second_z;
            reg.y_top = e.first_z;
        }
    } else {
        reg.x_first = e.first_x;
        reg.x_last = e.second_x;
        reg.y_bottom = e.second_y;
        reg.y_top = e.first_y;
    }
    // Zero cell sizes tell pixel_to_world_scales to work them out from the extents and the pixel
    // counts.
    reg.x_spacing = 0;
    reg.y_spacing = 0;
}

// ---- ENVI header and world file ---------------------------------------------------------------

void read_envi_header(std::istream& in, RasterRegistration& reg, int32_t& status) {
    double ref_col = 1, ref_row = 1;
    while (!at_end(in)) {
        std::string line;
        do {
            line = trim(UTIL::read_text_line(in));
            if (!line.empty() && line.front() == '!') line.clear();
        } while (line.empty() && !at_end(in));
        if (const auto bang = line.find('!'); bang != std::string::npos) line.resize(bang);
        line = base::UCase(line);
        const auto eq = line.find('=');
        std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        // The sizes are only checked to be numbers, not used; the raster's own width and height
        // come from raster_dimensions. A bad number ends the reading without a message.
        if (line.rfind("SAMPLES", 0) == 0 || line.rfind("LINES", 0) == 0) {
            if (!base::IsNumeric(trim(value))) throw QuietFailure{};
        } else if (line.rfind("MAP INFO", 0) == 0) {
            if (const auto brace = value.find('{'); brace != std::string::npos) value = value.substr(brace + 1);
            // The list ends at its closing brace (a list of exactly the seven
            // values ends "10}").
            if (const auto close = value.find('}'); close != std::string::npos) value.resize(close);
            // The first item is the projection name, which is dropped. The six numbers after it
            // must all be numeric, and anything beyond them is ignored.
            Module_QORVBUtils::next_token(value);
            std::array<double, 6> v{};
            for (double& x : v) {
                const std::string token = Module_QORVBUtils::next_token(value);
                if (!base::IsNumeric(token)) throw QuietFailure{};
                x = base::Val(token);
            }
            ref_col = v[0];
            ref_row = v[1];
            reg.x_first = v[2];
            reg.y_top = v[3];
            reg.x_spacing = v[4];
            reg.y_spacing = v[5];
            break;
        }
    }
    if (is_set(reg.x_first) && is_set(reg.y_top) && reg.x_spacing != 0 && reg.y_spacing != 0) {
        // Reference pixel (1, 1) is the top-left corner; fractions are kept. The
        // values handed on are the centre of the top-left pixel.
        reg.y_spacing = -std::fabs(reg.y_spacing);
        // With reference pixel (1, 1) at x 500000 and a cell width of 30, x_first becomes 500000 -
        // 0 + 15 = 500015. A reference column of 1.5 already names the centre, and gives 500000 -
        // 15 + 15 = 500000. y_top works the same way with the negative height.
        reg.x_first = reg.x_first - (ref_col - 1) * reg.x_spacing + reg.x_spacing / 2;
        reg.y_top = reg.y_top - (ref_row - 1) * reg.y_spacing + reg.y_spacing / 2;
        status = 0;
    }
}

// Blank lines are skipped and text after "!" is cut off. The registration is written only once all
// six values are in, so a short file changes nothing.
void read_world_file(std::istream& in, RasterRegistration& reg, int32_t& status) {
    std::array<double, kWorldFileLines> v{};
    for (double& x : v) {
        std::string line;
        do {
            if (at_end(in)) return;  // fewer than six values: not registered
            line = trim(UTIL::read_text_line(in));
        } while (line.empty());
        if (const auto bang = line.find('!'); bang != std::string::npos) line.resize(bang);
        x = base::Val(line);
    }
    reg.x_spacing = v[0];
    reg.y_spacing = v[3];
    // No half-cell shift is needed, since a world file already gives the centre of the top-left
    // pixel.
    reg.x_first = v[4];
    reg.y_top = v[5];
    status = 0;
}

// The content decides, not the extension: a first line starting with ENVI in any case means a
// header, and anything else is read as a world file.
void read_envi_or_world(const std::string& path, RasterRegistration& reg, int32_t& status) {
    std::ifstream in = open_text(path);
    int32_t style = UTIL::kLineEndsWithLf;
    UTIL::detect_line_end_style(in, style);
    std::string first = trim(UTIL::read_text_line(in));
    if (style == UTIL::kLineEndsWithCr) first = trim(first.substr(0, first.find(',')));
    if (base::UCase(first).rfind("ENVI", 0) == 0) {
        read_envi_header(in, reg, status);
        return;
    }
    // The first line of a world file is the cell width, so it must be read again. A short file may
    // already have reached its end, and the stream state has to be cleared before the seek can be
    // relied on.
    in.clear();
    in.seekg(0);
    read_world_file(in, reg, status);
}

bool is_one_of(const std::string& ext, std::initializer_list<const char*> list) {
    for (const char* e : list)
        if (ext == e) return true;
    return false;
}

} // namespace

// The file's signature is tried first and its name only if that fails, so a file with unknown
// content still gets a type from a known extension. FIF_UNKNOWN comes back as -1, which the
// callers test for.
int32_t image_file_type(const std::string& path) {
    const std::string native = Module_QORVBUtils::native_path(path);
    FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(native.c_str(), 0);
    if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilename(native.c_str());
    return static_cast<int32_t>(fif);
}

// Completes a registration from whichever of three things it has: pixel positions that differ,
// given cell sizes, or extents. On success the sides are the centres of the outer pixels, so a
// width of w spans w - 1 cells. On failure both cell sizes are 0, which raster_dimensions turns
// into status -1.
void pixel_to_world_scales(RasterRegistration& r, int32_t width, int32_t height) {
    const double w = width, h = height;
    const auto fail = [&] {
        r.x_spacing = 0;
        r.y_spacing = 0;
    };
    if (r.col_first != r.col_last) {
        if (r.row_last == r.row_first) return fail();
        r.x_spacing = (r.x_last - r.x_first) / (r.col_last - r.col_first);
        r.y_spacing = (r.y_top - r.y_bottom) / (r.row_last - r.row_first);
        // Moves the west side back to column 1: with col_first 11, cell width 2 and x_first 120,
        // it becomes 120 - 10 * 2 = 100. The columns 0 and 1 from a MapInfo table need no shift.
        if (r.col_first > 1) r.x_first = r.x_first - (r.col_first - 1) * r.x_spacing;
        if (r.row_first < r.row_last) {
            if (r.row_first > 1) r.y_bottom = r.y_bottom - (r.row_first - 1) * r.y_spacing;
            if (h > r.row_last) r.y_top = r.y_top + (h - 1 - r.row_last) * r.y_spacing;
        } else {
            if (r.row_last > 1) r.y_top = r.y_top - (r.row_last - 1) * r.y_spacing;
            if (h > r.row_first) r.y_bottom = r.y_bottom + (h - r.row_first) * r.y_spacing;
        }
    } else if (r.x_spacing == 0 || r.y_spacing == 0) {
        // Both cell sizes from the extents: only when all four are set and the
        // raster is more than one pixel wide and high.
        if (!is_set(r.x_first) || !is_set(r.x_last) || !is_set(r.y_bottom) || !is_set(r.y_top) || width < 2 ||
            height < 2)
            return fail();
        // Divides by w - 1 because the extents run from centre to centre: 0 to 990 over 100 pixels
        // gives 10. The test for width and height above keeps the divisor from being 0.
        r.x_spacing = (r.x_last - r.x_first) / (w - 1);
        r.y_spacing = (r.y_top - r.y_bottom) / (h - 1);
    }
    if (!std::isfinite(r.x_spacing) || !std::isfinite(r.y_spacing) || !is_set(r.x_first) || !is_set(r.y_top))
        return fail();
    // The far side is recomputed from the near one and the full width. A negative width means
    // x_first is the east side: x_first 100, width -2 and 11 pixels give the sides 80 and 100.
    if (r.x_spacing > 0) {
        r.x_last = r.x_first + (w - 1) * r.x_spacing;
    } else {
        r.x_spacing = -r.x_spacing;
        r.x_last = r.x_first;
        r.x_first = r.x_first - (w - 1) * r.x_spacing;
    }
    // A negative height is the usual top-down case, where y_top stays and the bottom is derived.
    // With a positive height and a bottom not below the top, y_top is taken as the south side: 100
    // with height 10 and 5 rows becomes 100 to 140.
    if (r.y_spacing < 0) {
        r.y_spacing = -r.y_spacing;
        r.y_bottom = r.y_top - (h - 1) * r.y_spacing;
    } else if (!(r.y_bottom < r.y_top)) {
        r.y_bottom = r.y_top;
        r.y_top = r.y_top + (h - 1) * r.y_spacing;
    } else {
        r.y_bottom = r.y_top - (h - 1) * r.y_spacing;
    }
    // Both positions 0 means the registration named no pixels, so the whole raster is entered.
    // Rows count from the top, which puts row h at the bottom.
    if (r.col_first == 0 && r.col_last == 0) {
        r.col_first = 0;
        r.col_last = w;
    }
    if (r.row_first == 0 && r.row_last == 0) {
        r.row_first = h;
        r.row_last = 0;
    }
}

// Looks for registration in a fixed order: the full name plus "w", a TIFF's own tags, then the
// suffixes in list order. For "map.tif" a "map.tifw" therefore wins over the tags, and the tags
// win over "map.tfw". An empty result means none was found.
std::string find_world_file(const std::string& raster_file) {
    const std::string path = Module_QORVBUtils::native_path(raster_file);
    const std::string folder = Module_QORVBUtils::folder_of_path(path);
    const FolderListing listing(folder);
    const std::string name = Module_QORVBUtils::file_name_of_path(path);
    if (std::string found = listing.find(name + "w"); !found.empty()) return found;
    const std::string stem = Module_QORVBUtils::file_base_name(path);
    const std::string ext = base::UCase(Module_QORVBUtils::file_extension(path));
    std::vector<const char*> suffixes;
    bool tiff = false;
    if (ext == "JPG") suffixes = {".jpw", ".jgw", ".jpgw", ".tab", ".hdr", ".egb", ".grf"};
    else if (ext == "BMP") suffixes = {".bpw", ".bmw", ".bmpw", ".tab", ".hdr", ".egb", ".grf"};
    else if (ext == "GIF") suffixes = {".gfw", ".giw", ".gifw", ".tab", ".hdr", ".egb", ".grf"};
    else if (ext == "PNG") suffixes = {".tab", ".hdr", ".egb", ".grf"};
    else if (ext.rfind("TIF", 0) == 0) {
        tiff = true;
        suffixes = {".tfw", ".tiw", ".tifw", ".tiffw", ".tab", ".hdr", ".grf", ".egb"};
    } else if (ext == "TGA") suffixes = {".tgw", ".tgaw", ".tab", ".hdr", ".egb", ".grf"};
    if (tiff) {
        GeoTiffFindings findings;
        RasterRegistration scratch;
        int32_t status = -1;
        // Only a probe: scratch is thrown away, and read_registration_file reads the tags again
        // into the caller's registration.
        Module_image_utils::read_geotiff_registration(0, path, findings, scratch, "", status);
        if (status == 0 && findings.has_registration) return path;
    }
    for (const char* suffix : suffixes)
        if (std::string found = listing.find(stem + suffix); !found.empty()) return found;
    // A TIFF with nothing beside it is still returned as its own registration file, so that its
    // sample type and value statistics get read.
    return tiff ? path : std::string();
}

// Picks the reader by extension, and whatever is not TIF, EGB, TAB or GRF goes to
// read_envi_or_world. status starts at -1 and a reader has to set it. A missing file returns
// before reg is cleared, so reg keeps its old values.
void read_registration_file(const std::string& registration_file, RasterRegistration& reg, GeoTiffFindings& tiff,
                            Baseline& baseline, int32_t& status) {
    status = -1;
    const std::string path = Module_QORVBUtils::native_path(registration_file);
    std::error_code ec;
    if (trim(path).empty() || !fs::is_regular_file(path, ec)) return;
    // Clearing first makes fields the file does not supply count as unset, which
    // pixel_to_world_scales relies on.
    reg.clear_for_reading();
    const std::string ext = base::UCase(Module_QORVBUtils::file_extension(path));
    if (ext == "TIF" || ext == "TIFF") {
        Module_image_utils::read_geotiff_registration(0, path, tiff, reg, "", status);
        return;
    }
    if (ext == "EGB") {
        read_egb(path, reg, baseline, status);
        return;
    }
    try {
        if (ext == "TAB") read_mapinfo_table(path, reg, status);
        else if (ext == "GRF") read_grf(path, reg, status);
        else read_envi_or_world(path, reg, status);
    } catch (const QuietFailure&) {
        status = -1;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string(kReadFailure) + e.what(), platform::vbOKOnly, "");
        status = -1;
    }
}

// Finds the pixel size, then the registration file, then the completed sides and cell sizes.
// status 0 with an empty registration_file means a readable raster without registration, so
// callers have to test both.
void raster_dimensions(const std::string& raster_file, RasterRegistration& registration, RasterDimensions& out,
                       int32_t& status) {
    status = -1;
    // Marks the statistics as not known until a TIFF's tags supply them.
    out.tiff.value_min = out.tiff.value_max = out.tiff.value_mean = out.tiff.value_std = -1e32f;
    const std::string path = Module_QORVBUtils::native_path(raster_file);
    try {
        const std::string ext = base::UCase(Module_QORVBUtils::file_extension(path));
        const int32_t type = image_file_type(path);
        // Refused only when neither the extension nor the image library recognises the file. A
        // known extension with an unknown type goes on to the second decoder.
        if (!is_one_of(ext, {"JPG", "BMP", "GIF", "TIF", "PNG", "TGA"}) && type < 0) {
            platform::ui().message_box("The raster file format is not supported", platform::vbOKOnly, "");
            return;
        }
        out.width = 0;
        out.height = 0;
        if (type >= 0) {
            int32_t w = 0, h = 0;
            if (freeimage::header_size(path, w, h)) {
                out.width = w;
                out.height = h;
                out.colour_mode = 3;
            }
        } else {
            // The second decoder: any reader that gives the pixel size.
            const QSize size = QImageReader(QString::fromStdString(path)).size();
            if (size.isValid()) {
                out.width = size.width();
                out.height = size.height();
            }
            out.colour_mode = 3;
        }
        if (out.width < 1 || out.height < 1) return;
        out.registration_file = find_world_file(path);
        if (out.registration_file.empty()) {
            status = 0;
            return;
        }
        int32_t read_status = -1;
        // read_status is not looked at; the cell sizes decide the outcome below.
        read_registration_file(out.registration_file, registration, out.tiff, out.baseline, read_status);
        pixel_to_world_scales(registration, out.width, out.height);
        // Extents with equal top and bottom give a cell height of 0, and the cells are then taken
        // as square.
        if (registration.y_spacing == 0 && registration.x_spacing > 0 && out.height > 0)
            registration.y_spacing = registration.x_spacing;
        status = registration.x_spacing > 0 && registration.y_spacing > 0 ? 0 : -1;
    } catch (const std::exception&) {
        status = -1;
    }
}

} // namespace Module_image_defs_Kestrin
