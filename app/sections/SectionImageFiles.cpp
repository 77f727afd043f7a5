/*
 * Works out where the visible part of a section lies in the world and writes four text files
 * beside its bitmap that place the picture there. write_section_image_files computes the geometry
 * once and passes it to each text builder, so the four files describe the same rectangle. The
 * geometry is in single precision, and the builders only format it.
 */
#include "app/sections/SectionImageFiles.h"

#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "base/PrintZones.h"

namespace sections {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string fixed5(float v) { return base::Format(v, "0.00000"); }
// A number text: Str's form without the blank after it.
std::string number_text(float v) { return base::Str(v); }

// Returns the line without its line end; the caller adds it.
std::string zoned(std::initializer_list<float> values) {
    base::PrintLine line;
    for (float v : values)
        line.number(v);
    return line.str();
}

// The four files differ from the bitmap only in extension, so two bitmaps in one folder with the
// same stem would share them.
std::filesystem::path with_extension(const std::filesystem::path& bitmap, const char* ext) {
    std::filesystem::path p = bitmap;
    p.replace_extension(ext);
    return p;
}

} // namespace

// nx and ny are the bitmap's size in pixels; a size of 0 or less gives a pixel size of 0 instead
// of a division by zero.
SectionImageGeometry section_image_geometry(const SectionDefinition& s, std::int32_t nx, std::int32_t ny) {
    SectionImageGeometry g;
    const float w = s.VisibleLength, h = s.VisibleHeight, p = s.AlongOffset, u = s.UpOffset;
    const float v = static_cast<float>(s.VerticalRatio);
    g.PixelWidth = nx > 0 ? w / static_cast<float>(nx) : 0.0f;
    // The vertical ratio stretches the height: 100 visible units at ratio 2 over 400 pixels give
    // 0.5 per pixel.
    g.PixelHeight = ny > 0 ? h * v / static_cast<float>(ny) : 0.0f;
    const float ux = static_cast<float>(s.DirX), uy = static_cast<float>(s.DirY);
    // The edges lie half the visible length either side of the panned centre, along the section's
    // direction. With centre x 1000, DirX 1, offset 50 and length 400, the left edge is at 850 and
    // the right at 1250.
    g.LeftX = (p - w / 2.0f) * ux + static_cast<float>(s.CentreX);
    g.LeftY = (p - w / 2.0f) * uy + static_cast<float>(s.CentreY);
    g.RightX = (p + w / 2.0f) * ux + static_cast<float>(s.CentreX);
    g.RightY = (p + w / 2.0f) * uy + static_cast<float>(s.CentreY);
    // Centre z 100, offset 10 and height 60 give a top of 140 and a bottom of 80.
    g.TopZ = u + static_cast<float>(s.CentreZ) + h / 2.0f;
    g.BottomZ = u + static_cast<float>(s.CentreZ) - h / 2.0f;
    return g;
}

std::string section_world_file_text(const SectionImageGeometry& g) {
    // The centre of the top-left pixel, as world files place it.
    std::string out;
    // The horizontal axis is distance from the picture's left edge, not easting, so x starts at
    // half a pixel. The vertical pixel size is negative because rows run downwards. Pixels of 0.5
    // and a top of 140 give 0.50000, 0, 0, -0.50000, 0.25000 and 139.75000.
    for (const std::string& line : {fixed5(g.PixelWidth), std::string("0"), std::string("0"), fixed5(-g.PixelHeight),
                                    fixed5(g.PixelWidth / 2.0f), fixed5(g.TopZ - g.PixelHeight / 2.0f)})
        out += line + kCrLf;
    return out;
}

std::string section_station_file_text(const SectionImageGeometry& g, const SectionDefinition& s) {
    std::string out = "     Station        Depth      East       North";
    out += kCrLf;
    // Line 2: "0  " and TopZ run together as one item, then the left edge in zones.
    base::PrintLine l2;
    l2.text("0  " + number_text(g.TopZ)).number(g.LeftX).number(g.LeftY);
    out += l2.str() + kCrLf;
    // The left edge is station 0, so the right edge's station equals the visible length.
    out += zoned({s.VisibleLength, g.TopZ, g.RightX, g.RightY}) + kCrLf;
    base::PrintLine l4;
    l4.number(g.TopZ).number(s.VerticalRatio);
    out += l4.str() + kCrLf;
    return out;
}

std::string section_georeference_file_text(const SectionImageGeometry& g, const std::filesystem::path& bitmap) {
    std::string ext = bitmap.extension().string();
    // Drops the leading dot, so ".bmp" is written as "bmp"; a bitmap without an extension gives an
    // empty format.
    if (!ext.empty())
        ext.erase(0, 1);
    auto corner = [](const char* name, float x, float y, float z) {
        base::PrintLine line;
        line.text(std::string("        ") + name + " = " + number_text(x)).number(y).number(z);
        return line.str() + kCrLf;
    };
    std::string out = std::string("GeoreferenceImage Begin") + kCrLf;
    out += std::string("    Comments = \"Created by Ferrandel Orvelle\"") + kCrLf;
    out += "    Image = \"" + bitmap.stem().string() + "\"" + kCrLf;
    out += "    ImageFormat = \"" + ext + "\"" + kCrLf;
    out += std::string("    Registration Begin") + kCrLf;
    // The section is vertical, so the two corners on each side share x and y and differ only in z.
    out += corner("TopLeft", g.LeftX, g.LeftY, g.TopZ);
    out += corner("TopRight", g.RightX, g.RightY, g.TopZ);
    out += corner("BottomLeft", g.LeftX, g.LeftY, g.BottomZ);
    out += corner("BottomRight", g.RightX, g.RightY, g.BottomZ);
    out += std::string("    Registration End") + kCrLf;
    out += std::string("GeoreferenceImage End") + kCrLf;
    return out;
}

// Writes one value per line: the top-left corner, the pixel sizes, the direction, then four fixed
// values. Unlike in the world file, the pixel height is not negated here.
std::string section_grf_file_text(const SectionImageGeometry& g, const SectionDefinition& s) {
    std::string out;
    for (float v : {g.LeftX, g.LeftY, g.TopZ})
        out += base::print_form(v) + kCrLf;
    for (float v : {g.PixelWidth, g.PixelHeight, static_cast<float>(s.DirX), static_cast<float>(s.DirY)})
        out += fixed5(v) + kCrLf;
    for (const char* t : {"0.0", "0.0", "0.0", "1.0"})
        out += std::string(t) + kCrLf;
    return out;
}

// Each file is replaced on its own and no exception is caught here, so a failure leaves the files
// already written in place and skips the rest.
void write_section_image_files(const std::filesystem::path& bitmap, const SectionDefinition& s, std::int32_t nx,
                               std::int32_t ny) {
    const SectionImageGeometry g = section_image_geometry(s, nx, ny);
    base::write_file_atomic(with_extension(bitmap, ".bmpw"), section_world_file_text(g));
    base::write_file_atomic(with_extension(bitmap, ".crd"), section_station_file_text(g, s));
    base::write_file_atomic(with_extension(bitmap, ".egb"), section_georeference_file_text(g, bitmap));
    base::write_file_atomic(with_extension(bitmap, ".grf"), section_grf_file_text(g, s));
}

} // namespace sections
