// The stored layout of the binary model file: version gates, the frame, the
// transform values and the item headers of each layout.
#include "app/modelfiles/OpenGL_binary_models_format.h"

#include <cctype>

#include "base/Cp1252.h"

namespace OpenGL_binary_models {

namespace {

// Item types whose 16-bit field after PathName is set on reading (topography, sections).
constexpr std::int16_t kTopographyType = 1030;
constexpr std::int16_t kSectionType = 1070;

// The intensities that the older scale of "2.004" files took as full strength.
constexpr float kOlderDiffuse = 0.9f;
constexpr float kOlderAmbient = 0.7f;
constexpr float kOlderSpecular = 0.3f;

// The braced list is evaluated from left to right, so the three reads happen in file order.
std::array<float, 3> read_floats3(base::ByteReader& in) { return {in.f32(), in.f32(), in.f32()}; }

void write_floats3(base::ByteWriter& out, const std::array<float, 3>& v) {
    for (float x : v) out.f32(x);
}

// A colour of the older scale brought to the current one: the comparison in single
// precision, the division in double.
void rescale(std::array<float, 3>& colour, float& intensity, float older_full) {
    // Moves the strength from the intensity into the colour. With an intensity of 0.45 against 0.9
    // the factor is 0.5, so a component of 0.8 becomes 0.4. An exact match leaves the colour
    // untouched, and results are not clamped.
    if (intensity != older_full) {
        const double factor = static_cast<double>(intensity) / static_cast<double>(older_full);
        for (float& c : colour) c = static_cast<float>(c * factor);
    }
    // Set in both cases, since full strength is now written as 1.
    intensity = 1.0f;
}

} // namespace

bool is_known_version(std::string_view text) {
    // The length is tested first, so the loop can index all five characters and the comparison
    // below sees texts of equal length.
    if (text.size() != kVersionLength) return false;
    for (std::size_t i = 0; i < kVersionLength; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (i == 1 ? text[i] != '.' : !digit) return false;
    }
    // With the shape "d.ddd" established, character order equals numeric order: "2.006" passes,
    // "2.007" and "0.999" do not.
    return text >= kVersion1 && text <= kCurrentVersion;
}

std::size_t item_header_bytes(std::string_view version) {
    // The 80 bytes between the two sizes are the lighting block. read_item_header must consume
    // exactly this many bytes, or the next header starts at the wrong place.
    return has_lighting(version) ? kHeaderBytes : kHeaderBytesBeforeLighting;
}

StoredFrame read_frame(base::ByteReader& in) {
    StoredFrame f;
    f.plot_scale = in.f32();
    f.world_scale = in.f32();
    // The file keeps the five values of one axis together, while StoredFrame groups them by kind.
    // The loop therefore has to run over the axes, with the reads in this order; write_frame
    // mirrors it.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        f.origin[axis] = in.f32();
        f.minimum[axis] = in.f32();
        f.maximum[axis] = in.f32();
        f.display_minimum[axis] = in.f32();
        f.display_maximum[axis] = in.f32();
    }
    f.centre = read_floats3(in);
    f.range = read_floats3(in);
    f.view_distance = in.f32();
    return f;
}

void write_frame(base::ByteWriter& out, const StoredFrame& f) {
    out.f32(f.plot_scale);
    out.f32(f.world_scale);
    for (std::size_t axis = 0; axis < 3; ++axis) {
        out.f32(f.origin[axis]);
        out.f32(f.minimum[axis]);
        out.f32(f.maximum[axis]);
        out.f32(f.display_minimum[axis]);
        out.f32(f.display_maximum[axis]);
    }
    write_floats3(out, f.centre);
    write_floats3(out, f.range);
    out.f32(f.view_distance);
}

// The positions in this list are the file order, and transform_of_stored picks the values up by
// the same indices, so the two must change together.
StoredTransform stored_transform_of(const PointTransform& t) {
    return {t.angle,         t.x_scale,       t.y_scale,     t.original_x_origin, t.original_y_origin,
            t.new_x_origin,  t.new_y_origin,  t.original_x2, t.original_y2,      t.new_x2,
            t.new_y2,        t.elevation_shift, t.elevation_scale};
}

PointTransform transform_of_stored(const StoredTransform& v) {
    PointTransform t;
    // The flags, cosine and sine are not stored. They start at 0 here, and take_model_frame calls
    // prepare_transform on the result.
    t.active = 0;
    t.cosine = 0;
    t.sine = 0;
    t.second_pair_defined = 0;
    t.angle = v[0];
    t.x_scale = v[1];
    t.y_scale = v[2];
    t.original_x_origin = v[3];
    t.original_y_origin = v[4];
    t.new_x_origin = v[5];
    t.new_y_origin = v[6];
    t.original_x2 = v[7];
    t.original_y2 = v[8];
    t.new_x2 = v[9];
    t.new_y2 = v[10];
    t.elevation_shift = v[11];
    t.elevation_scale = v[12];
    return t;
}

void read_item_header(base::ByteReader& in, std::string_view version, ThreeD_Graphic_Item& item) {
    item.Name = base::cp1252_to_utf8(in.raw(kItemNameBytes));
    item.Type = in.i16();
    item.Show = in.i16();
    item.ChildOf = in.i32();
    item.NumChildren = in.i32();
    // Other types keep the value the item came with; read_item_headers passes freshly constructed
    // items.
    if (item.Type == kTopographyType || item.Type == kSectionType) item.TransparencyInList = -1;
    // These three are not in the file and are reset between two reads without moving the read
    // position.
    item.glNumber = -1;
    item.ItemTextureIndex = 0;
    item.ReadPosition = 0;
    item.BinaryDataLength = in.i32();
    item.Transparency = in.f32();
    item.RGB = read_floats3(in);
    item.Shift = {in.f32(), 0.0f, 0.0f};
    // The same eight bytes hold two shifts in "2.000" and earlier files and the two modes in later
    // ones, so the header length does not differ. The older files carry no modes and get fixed
    // ones.
    if (has_shifts_in_header(version)) {
        item.Shift[1] = in.f32();
        item.Shift[2] = in.f32();
        item.PolygonMode = 2;
        item.SmoothMode = 1;
    } else {
        item.PolygonMode = in.i32();
        item.SmoothMode = in.i32();
    }
    // A header before "2.004" ends here. The item gets full intensities, with its own colour for
    // the ambient, specular and emissive parts, and the early return keeps the reader from running
    // into the next header.
    if (!has_lighting(version)) {
        item.UseLighting = 1;
        item.UseOnlyDiffuseColour = 1;
        item.DiffuseIntensity = 1.0f;
        item.AmbientIntensity = 1.0f;
        item.SpecularIntensity = 1.0f;
        item.EmmissiveIntensity = -1.0f;
        item.shininess = -1.0f;
        item.AmbientRGB = item.RGB;
        item.SpecularRGB = item.RGB;
        item.EmmissiveRGB = item.RGB;
        item.UseBackColour = 0;
        item.BackRGB = {0.0f, 0.0f, 0.0f};
        return;
    }
    item.UseLighting = in.i32();
    item.UseOnlyDiffuseColour = in.i32();
    item.DiffuseIntensity = in.f32();
    item.AmbientIntensity = in.f32();
    item.AmbientRGB = read_floats3(in);
    item.SpecularIntensity = in.f32();
    item.SpecularRGB = read_floats3(in);
    item.EmmissiveIntensity = in.f32();
    item.EmmissiveRGB = read_floats3(in);
    item.shininess = in.f32();
    item.UseBackColour = in.i32();
    item.BackRGB = read_floats3(in);
    // Only "2.004" gets this far and passes the test, as earlier versions have returned above. RGB
    // is the colour paired with the diffuse intensity; the emissive pair is not converted.
    if (has_older_light_scale(version)) {
        rescale(item.RGB, item.DiffuseIntensity, kOlderDiffuse);
        rescale(item.AmbientRGB, item.AmbientIntensity, kOlderAmbient);
        rescale(item.SpecularRGB, item.SpecularIntensity, kOlderSpecular);
    }
}

// Writes the 188-byte layout in the order read_item_header takes it for versions from "2.004" on.
// Intensities go out unconverted, so the file's version text must be "2.005" or later; under
// "2.004" they would be rescaled on reading.
void write_item_header(base::ByteWriter& out, const ThreeD_Graphic_Item& item, std::int32_t parent,
                       std::int32_t data_length, float shift) {
    out.text(base::utf8_to_cp1252(item.Name), kItemNameBytes);
    out.i16(item.Type);
    out.i16(item.Show);
    out.i32(parent);
    out.i32(item.NumChildren);
    out.i32(data_length);
    out.f32(item.Transparency);
    write_floats3(out, item.RGB);
    // One shift only: the reader sets the second and third to 0 for this layout.
    out.f32(shift);
    out.i32(item.PolygonMode);
    out.i32(item.SmoothMode);
    out.i32(item.UseLighting);
    out.i32(item.UseOnlyDiffuseColour);
    out.f32(item.DiffuseIntensity);
    out.f32(item.AmbientIntensity);
    write_floats3(out, item.AmbientRGB);
    out.f32(item.SpecularIntensity);
    write_floats3(out, item.SpecularRGB);
    out.f32(item.EmmissiveIntensity);
    write_floats3(out, item.EmmissiveRGB);
    out.f32(item.shininess);
    out.i32(item.UseBackColour);
    write_floats3(out, item.BackRGB);
}

} // namespace OpenGL_binary_models
