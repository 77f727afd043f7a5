// Raster pictures through the image library: load, crop to a map window by
// enlarging the canvas with negative margins, save as BMP, and the picture;
// and a raster file rescaled to a given size in its own format.
#include "common/georef/Module_image_utils.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/foundation/Module_QORVBUtils.h"
#include "common/georef/FreeImageSupport.h"
#include "common/georef/Module_image_defs_Kestrin.h"
#include "platform/UiServices.h"

namespace Module_image_utils {

namespace {

// Writes `target` through `write` (given a temporary name in the same folder)
// and renames the result over it, so the file is complete or absent and an
// older file of that name stays whole until then. `what` names the file in
// the errors thrown.
template <class Write>
void write_atomically(const std::string& target, const std::string& what, Write write) {
    const std::filesystem::path path(target);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::string temp = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) throw std::runtime_error(what + " " + target + " could not be created");
    // The permissions a file created in the usual way gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    std::string failure;
    if (!write(temp, failure)) {
        std::remove(temp.c_str());
        throw std::runtime_error(what + " " + target + " could not be written: " + failure);
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::remove(temp.c_str());
        throw std::runtime_error(what + " " + target + " could not be written: " + ec.message());
    }
}

// Saves the bitmap in `format` (default options) under `target`, atomically.
void save_atomically(FREE_IMAGE_FORMAT format, FIBITMAP* dib, const std::string& target, const std::string& what) {
    write_atomically(target, what, [format, dib](const std::string& temp, std::string& failure) {
        if (FreeImage_Save(format, dib, temp.c_str(), 0)) return true;
        failure = freeimage::last_message();
        if (failure.empty()) failure = "the image library cannot save this picture in the file's format";
        return false;
    });
}

void save_bmp_atomically(FIBITMAP* dib, const std::string& target) { save_atomically(FIF_BMP, dib, target, "The bitmap"); }

// GeoTIFF tags as the image library keeps them among a picture's metadata.
constexpr WORD kModelPixelScaleTag = 33550;      // ScaleX, ScaleY, ScaleZ
constexpr WORD kModelTiepointTag = 33922;        // I, J, K, X, Y, Z for each tie point
constexpr WORD kModelTransformationTag = 34264;  // 4 x 4 matrix by rows, raster to model
constexpr WORD kGeoKeyDirectoryTag = 34735;
constexpr unsigned short kGTRasterTypeGeoKey = 1025;
constexpr unsigned short kRasterPixelIsPoint = 2;

FITAG* geotiff_tag(FIBITMAP* dib, WORD id) {
    FITAG* tag = nullptr;
    FITAG* found = nullptr;
    FIMETADATA* search = FreeImage_FindFirstMetadata(FIMD_GEOTIFF, dib, &tag);
    if (!search) return nullptr;
    do {
        if (FreeImage_GetTagID(tag) == id) found = tag;
    } while (!found && FreeImage_FindNextMetadata(search, &tag));
    FreeImage_FindCloseMetadata(search);
    return found;
}

// The doubles of a GeoTIFF tag, `count` of them at least; empty otherwise.
std::vector<double> tag_doubles(FITAG* tag, std::size_t count) {
    if (!tag || FreeImage_GetTagType(tag) != FIDT_DOUBLE || FreeImage_GetTagCount(tag) < count) return {};
    const auto* values = static_cast<const double*>(FreeImage_GetTagValue(tag));
    return std::vector<double>(values, values + FreeImage_GetTagCount(tag));
}

void set_tag_doubles(FIBITMAP* dib, FITAG* tag, const std::vector<double>& values) {
    FITAG* changed = FreeImage_CloneTag(tag);
    if (!changed) throw std::runtime_error("The picture's georeferencing could not be rescaled");
    const bool done = FreeImage_SetTagValue(changed, values.data()) &&
                      FreeImage_SetMetadata(FIMD_GEOTIFF, dib, FreeImage_GetTagKey(changed), changed);
    FreeImage_DeleteTag(changed);
    if (!done) throw std::runtime_error("The picture's georeferencing could not be rescaled");
}

// Whether the GeoTIFF keys place the model's coordinates on pixel centres
// (PixelIsPoint) rather than on pixel corners (PixelIsArea, the default).
bool pixel_is_point(FIBITMAP* dib) {
    FITAG* tag = geotiff_tag(dib, kGeoKeyDirectoryTag);
    if (!tag || FreeImage_GetTagType(tag) != FIDT_SHORT) return false;
    const auto* keys = static_cast<const unsigned short*>(FreeImage_GetTagValue(tag));
    const std::size_t count = FreeImage_GetTagCount(tag);
    if (count < 4) return false;
    const std::size_t entries = std::min<std::size_t>(keys[3], (count - 4) / 4);
    for (std::size_t k = 0; k < entries; ++k) {
        const unsigned short* key = keys + 4 + 4 * k;
        if (key[0] == kGTRasterTypeGeoKey && key[1] == 0) return key[3] == kRasterPixelIsPoint;
    }
    return false;
}

// A picture of w x h pixels rescaled to width x height keeps the GeoTIFF
// georeferencing the image library copied from the source: it is made to
// cover the same ground, each new pixel `fx` x `fy` of the old ones. Pixel
// scales grow by those factors; a tie point's raster position, and the
// raster side of a transformation matrix, move to where the same ground lies
// in the new raster (corner-based, or centre-based for PixelIsPoint).
void rescale_georeferencing(FIBITMAP* dib, int32_t w, int32_t h, int32_t width, int32_t height) {
    const double fx = static_cast<double>(w) / width, fy = static_cast<double>(h) / height;
    // Raster position in the source of a position in the result.
    const double half = pixel_is_point(dib) ? 0.5 : 0.0;
    const auto new_i = [&](double i) { return (i + half) / fx - half; };
    const auto new_j = [&](double j) { return (j + half) / fy - half; };
    if (FITAG* tag = geotiff_tag(dib, kModelPixelScaleTag)) {
        std::vector<double> scale = tag_doubles(tag, 2);
        if (!scale.empty()) {
            scale[0] *= fx;
            scale[1] *= fy;
            set_tag_doubles(dib, tag, scale);
        }
    }
    if (FITAG* tag = geotiff_tag(dib, kModelTiepointTag)) {
        std::vector<double> ties = tag_doubles(tag, 6);
        for (std::size_t k = 0; k + 6 <= ties.size(); k += 6) {
            ties[k] = new_i(ties[k]);
            ties[k + 1] = new_j(ties[k + 1]);
        }
        if (!ties.empty()) set_tag_doubles(dib, tag, ties);
    }
    if (FITAG* tag = geotiff_tag(dib, kModelTransformationTag)) {
        // model = M (i, j, 0, 1) with i = (i' + half) fx - half, likewise j.
        std::vector<double> m = tag_doubles(tag, 16);
        if (!m.empty()) {
            for (std::size_t row = 0; row < 4; ++row) {
                double* r = m.data() + 4 * row;
                r[3] += r[0] * (half * fx - half) + r[1] * (half * fy - half);
                r[0] *= fx;
                r[1] *= fy;
            }
            set_tag_doubles(dib, tag, m);
        }
    }
}

} // namespace

void load_raster_image(const std::string& raster_file, bool save_bitmap, const std::string& bitmap_file,
                       bool crop, double x1, double x2, double y1, double y2, RasterRegistration& reg,
                       RasterPicture& result, int32_t& width, int32_t& height, int16_t& status, bool known_tiff) {
    status = -1;
    result.picture = QImage();
    const std::string path = Module_QORVBUtils::native_path(raster_file);
    // The format from the content, asked once (the load reads it as that
    // format); a file of no known content nor name is passed over in silence.
    FREE_IMAGE_FORMAT format = FIF_TIFF;
    if (!known_tiff) {
        format = freeimage::content_format(path);
        if (format == FIF_UNKNOWN && FreeImage_GetFIFFromFilename(path.c_str()) == FIF_UNKNOWN) return;
    }
    try {
        freeimage::Bitmap dib = freeimage::load_checked(path, format);
        if (crop) {
            width = static_cast<int32_t>(FreeImage_GetWidth(dib.get()));
            height = static_cast<int32_t>(FreeImage_GetHeight(dib.get()));
            status = 0;
            Module_image_defs_Kestrin::pixel_to_world_scales(reg, width, height);
            if (!(reg.x_spacing > 0.0) || !(reg.y_spacing > 0.0)) {
                status = -1;
                return;
            }
            reg.col_first = reg.col_last = reg.row_first = reg.row_last = 0.0;
            const double west = reg.x_first - reg.x_spacing / 2;
            const double south = reg.y_bottom - reg.y_spacing / 2;
            int32_t left = 0, right = 0, bottom = 0, top = 0;
            const double l = (x1 - west) / reg.x_spacing;
            if (!(l > 0)) left = 0;
            else if (l < width - 1) left = static_cast<int32_t>(l);
            else status = -1;
            const double r = (x2 - west) / reg.x_spacing;
            if (!(r > 0)) status = -1;
            else if (r < width - 1) right = static_cast<int32_t>(r);
            else right = width - 1;
            const double b = (y1 - south) / reg.y_spacing;
            if (!(b > 0)) bottom = 0;
            else if (b < height - 1) bottom = static_cast<int32_t>(b);
            else status = -1;
            const double t = (y2 - south) / reg.y_spacing;
            if (!(t > 0)) status = -1;
            else if (t < height - 1) top = static_cast<int32_t>(t);
            else top = height - 1;
            if (status < 0) return;
            const int32_t bottom_from_top = height - bottom - 1;
            const int32_t top_from_top = height - top - 1;
            const double x_min = reg.x_first, y_max = reg.y_top;
            reg.x_last = right * reg.x_spacing + x_min;
            reg.x_first = left * reg.x_spacing + x_min;
            reg.y_bottom = y_max - bottom_from_top * reg.y_spacing;
            reg.y_top = y_max - top_from_top * reg.y_spacing;
            RGBQUAD white{255, 255, 255, 255};
            freeimage::Bitmap cropped(FreeImage_EnlargeCanvas(dib.get(), -left, -top_from_top, right - width + 1,
                                                              bottom_from_top - height + 1, &white, 0));
            if (!cropped) throw std::runtime_error("The raster image could not be cropped");
            dib = std::move(cropped);
        }
        switch (FreeImage_GetColorType(dib.get())) {
        case FIC_RGB: result.bands = 3; break;
        case FIC_RGBALPHA: result.bands = 4; break;
        case FIC_PALETTE: case FIC_MINISBLACK: case FIC_MINISWHITE: result.bands = 1; break;
        default: break;
        }
        result.bits_per_pixel = static_cast<int32_t>(FreeImage_GetBPP(dib.get()));
        width = static_cast<int32_t>(FreeImage_GetWidth(dib.get()));
        height = static_cast<int32_t>(FreeImage_GetHeight(dib.get()));
        result.colours_used = static_cast<int32_t>(FreeImage_GetColorsUsed(dib.get()));
        result.palette.clear();
        if (result.colours_used > 0) {
            const RGBQUAD* pal = FreeImage_GetPalette(dib.get());
            for (int32_t i = 0; pal && i < result.colours_used; ++i)
                result.palette.push_back(0xFF000000u | uint32_t(pal[i].rgbRed) << 16 | uint32_t(pal[i].rgbGreen) << 8 |
                                         pal[i].rgbBlue);
        }
        result.picture = freeimage::to_qimage(dib.get());
        // Samples the picture conversion cannot take (floating-point, 16-bit
        // grey) are a failure the user is told of, not an empty picture.
        if (result.picture.isNull())
            throw std::runtime_error("The picture " + path + " holds " + std::to_string(result.bits_per_pixel) +
                                     "-bit samples that cannot be shown as colours");
        // The bitmap is written only for a picture that was read whole: a raster
        // refused here leaves an older bitmap of that name as it was.
        if (!bitmap_file.empty() && save_bitmap) save_bmp_atomically(dib.get(), Module_QORVBUtils::native_path(bitmap_file));
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occured while loading the raster image: ") + e.what(),
                                   platform::vbOKOnly, "");
        result.picture = QImage();
        status = -1;
    }
}

void rescale_raster_file(const std::string& source, const std::string& target, int32_t width, int32_t height,
                         int32_t& status) {
    status = -1;
    // A file the image library knows by neither content nor name is passed
    // over in silence.
    const int32_t type = Module_image_defs_Kestrin::image_file_type(source);
    if (type < 0) return;
    try {
        const std::string from = Module_QORVBUtils::native_path(source);
        const std::string to = Module_QORVBUtils::native_path(target);
        const auto format = static_cast<FREE_IMAGE_FORMAT>(type);
        freeimage::Bitmap dib = freeimage::load_checked(from, format);
        // A picture the library read only in part (it says so, and hands back
        // what it got) is not a picture to copy or rescale.
        if (const std::string why = freeimage::last_message(); !why.empty())
            throw std::runtime_error("The picture " + from + " is damaged: " + why);
        const auto w = static_cast<int32_t>(FreeImage_GetWidth(dib.get()));
        const auto h = static_cast<int32_t>(FreeImage_GetHeight(dib.get()));
        if (width == w && height == h) {
            // The size it has: a copy of the file, or nothing when it is the target.
            dib.reset();
            if (target != source)
                write_atomically(to, "The picture", [&from](const std::string& temp, std::string& failure) {
                    std::error_code ec;
                    std::filesystem::copy_file(from, temp, std::filesystem::copy_options::overwrite_existing, ec);
                    failure = ec.message();
                    return !ec;
                });
        } else {
            if (width <= 0 || height <= 0)
                throw std::runtime_error("Invalid picture size " + std::to_string(width) + " x " +
                                         std::to_string(height));
            freeimage::Bitmap scaled(FreeImage_Rescale(dib.get(), width, height, FILTER_BICUBIC));
            dib.reset();
            if (!scaled)
                throw std::runtime_error("The picture could not be rescaled to " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels");
            rescale_georeferencing(scaled.get(), w, h, width, height);
            // The save is checked: a picture the format cannot hold, or a
            // target that cannot be written, is a failure, not a result.
            save_atomically(format, scaled.get(), to, "The picture");
        }
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while rescaling the raster file: ") + e.what(),
                                   platform::vbOKOnly, "");
        status = -1;
    }
}

} // namespace Module_image_utils
