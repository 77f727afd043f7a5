// The interpretation-feature blob of an item's geometry read back into the current
// feature (the layout is the one OpenGL_display_list_features.h describes).
#include "app/scene/Module_interpretation.h"

#include "app/scene/GraphicRecord.h"
#include "app/scene/ModelState.h"
#include "app/scene/OutputTransform.h"
#include "base/Cp1252.h"
#include "common/foundation/Module_point_transform.h"

#include <cmath>
#include <string>

namespace Module_interpretation {

namespace {

constexpr std::int32_t kLabelBlockBytes = 132;   // label colour and the 32-single block
constexpr std::int32_t kTailBytes = 76;          // tessellation controls and reserved words
constexpr std::int32_t kEarlierFormCode = 1200;
constexpr float kUnset = -1e32f;
constexpr float kDefaultLabelSize = 2.5f;
constexpr double kDegree = 0.017453292;
constexpr double kUnsetLimit = -1e30;  // at or below: a number not set

std::string read_text(RecordCursor& cur) {
    const std::int32_t length = cur.read_copied<std::int32_t>();
    if (length < 0 || static_cast<std::size_t>(length) > cur.remaining())
        throw RecordError("a feature text of " + std::to_string(length) + " bytes does not fit the item's data");
    const std::int32_t at = cur.position();
    const std::span<const std::uint8_t> bytes = cur.take_bytes(static_cast<std::size_t>(length));
    cur.put_array<std::uint8_t>(at, bytes);
    return base::cp1252_to_utf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The label block of a blob written before the block existed.
void default_label_block(InterpretationFeature& f) {
    f.LabelColour = -1;
    f.SettingsBlock.fill(kUnset);
    f.SettingsBlock[0] = kDefaultLabelSize;
    f.SettingsBlock[1] = f.SettingsBlock[2] = f.SettingsBlock[3] = 0.0f;
    f.SettingsBlock[4] = kUnset;
    f.SettingsBlock[5] = f.SettingsBlock[6] = 0.0f;
}

// The earlier form stored one end (or edge) of the body: the centre lies half the
// Length along the strike (and half the Width across it for a prism) further on,
// turned as the body is turned: by Dip about y, Plunge about x, Strike about z.
// Worked in single precision, as the stored positions of that form were made;
// an angle at or below its unset guard (-180, -360 for Strike) turns nothing.
void move_end_to_centre_impl(InterpretationFeature& f) {
    const float k = static_cast<float>(kDegree);
    float hw = f.FeatureType == 4 ? static_cast<float>(f.Width) / 2.0f : 0.0f;
    float hl = static_cast<float>(f.Length) / 2.0f;
    float hz = 0.0f;
    if (f.Dip != 0.0f && f.Dip > -180.0f) {
        const float s = std::sin(f.Dip * k), c = std::cos(f.Dip * k);
        hz = -s * hw;
        hw = c * hw;
    }
    if (f.Plunge != 0.0f && f.Plunge > -180.0f) {
        const float s = std::sin(f.Plunge * k), c = std::cos(f.Plunge * k);
        const float l = c * hl + s * hz;
        hz = -s * hl + c * hz;
        hl = l;
    }
    if (f.Strike != 0.0f && f.Strike > -360.0f) {
        const float s = std::sin(f.Strike * k), c = std::cos(f.Strike * k);
        const float w = c * hw + s * hl;
        hl = -s * hw + c * hl;
        hw = w;
    }
    f.East += hw;
    f.North += hl;
    f.Top += hz;
}

// A Line stored centred on its point (the earlier form, marked by a negative
// Width) becomes a Line that starts there.
void move_centred_line_to_start(InterpretationFeature& f) {
    const double k = kDegree;
    const double h = std::cos(f.Dip * k) * f.Length / 2.0;
    const double hz = -f.Length * std::sin(f.Dip * k) / 2.0;
    f.East -= std::sin(f.Strike * k) * h;
    f.North -= std::cos(f.Strike * k) * h;
    f.Top -= hz;
    f.Width = 0.2;
}

// A size copied into a transformed copy: unset sizes keep their marker.
double scaled_size(double value, double scale) { return value > kUnsetLimit ? value * scale : value; }

} // namespace

void move_earlier_reference_point(InterpretationFeature& feature) { move_end_to_centre_impl(feature); }

void unpack_interpretation_feature(std::int16_t kind_code, const ThreeD_Graphic_Item& item,
                                   std::int32_t& read_position) {
    RecordCursor cur(item, read_position, kind_code);
    const std::int32_t start = cur.position();
    const std::int32_t length = cur.read_copied<std::int32_t>();
    if (length < 4 || static_cast<std::size_t>(length - 4) > cur.remaining())
        throw RecordError("an interpretation feature of " + std::to_string(length) + " bytes does not fit the item's data");
    const std::int32_t end = start + length;
    InterpretationFeature f;
    f.FeatureType = cur.read_copied<std::int32_t>();
    f.Description = read_text(cur);
    f.AnomalyClass = cur.read_copied<std::int32_t>();
    f.Author = read_text(cur);
    const std::int32_t position_at = cur.position();
    f.East = cur.read<double>();
    f.North = cur.read<double>();
    f.Top = cur.read<double>();
    f.Label = read_text(cur);
    f.LineStyle = cur.read_copied<std::int32_t>();
    const std::int32_t sizes_at = cur.position();
    f.Length = cur.read<double>();
    f.Width = cur.read<double>();
    f.Depth = cur.read<double>();
    f.Dip = cur.read_copied<float>();
    const std::int32_t strike_at = cur.position();
    f.Strike = cur.read_copied<float>();
    f.Plunge = cur.read_copied<float>();
    f.Susceptibility = cur.read_copied<float>();
    f.Density = cur.read_copied<float>();
    f.Resistivity = cur.read_copied<float>();
    f.Conductivity = cur.read_copied<float>();
    f.Chargeability = cur.read_copied<float>();
    for (std::size_t p = 1; p <= 4; ++p) {
        f.PropertyName[p] = read_text(cur);
        f.PropertyValue[p] = read_text(cur);
    }
    if (end - cur.position() >= kLabelBlockBytes) {
        f.LabelColour = cur.read_copied<std::int32_t>();
        for (float& v : f.SettingsBlock) v = cur.read_copied<float>();
    } else {
        default_label_block(f);
    }
    if (has_vertex_list(f.FeatureType)) {
        f.VertexCount = cur.read_copied<std::int32_t>();
        if (f.VertexCount < 0 || static_cast<std::size_t>(f.VertexCount) > cur.remaining() / 24)
            throw RecordError("a feature of " + std::to_string(f.VertexCount) + " vertices does not fit the item's data");
        f.Vertices.assign(6 * static_cast<std::size_t>(f.VertexCount), 0.0f);
        for (float& v : f.Vertices) v = cur.read_copied<float>();
    }
    if (end - cur.position() >= kTailBytes) {
        f.shellThickness = cur.read_copied<float>();
        f.numSectors = cur.read_copied<std::int32_t>();
        f.numSegments = cur.read_copied<std::int32_t>();
        f.endThickness = cur.read_copied<float>();
        f.maxTriangleSize = cur.read_copied<float>();
        for (std::int32_t& v : f.ReservedWords) v = cur.read_copied<std::int32_t>();
    }
    if (cur.position() > end)
        throw RecordError("an interpretation feature runs past its own length of " + std::to_string(length) + " bytes");
    cur.pass_unchanged(static_cast<std::size_t>(end - cur.position()));

    if (cur.copying()) {
        const OutputTransform& out = output_transform();
        double east = f.East, north = f.North, top = f.Top;
        double size_scale = out.scale;
        if (out.uses_point_transform != 0) {
            const PointTransform& t = modelfiles::model_point_transform();
            Module_point_transform::apply_transform(t, Module_point_transform::kForward, east, north, top);
            size_scale = t.x_scale;
        } else {
            east = east * out.scale + out.offset[0];
            north = north * out.scale + out.offset[1];
            top = top * out.scale + out.offset[2];
        }
        cur.put<double>(position_at, east);
        cur.put<double>(position_at + 8, north);
        cur.put<double>(position_at + 16, top);
        cur.put<double>(sizes_at, scaled_size(f.Length, size_scale));
        cur.put<double>(sizes_at + 8, scaled_size(f.Width, size_scale));
        cur.put<double>(sizes_at + 16, scaled_size(f.Depth, size_scale));
        if (out.uses_point_transform != 0) {
            // The body turns with the frame: its strike by the transform's angle.
            const float strike = f.Strike + static_cast<float>(modelfiles::model_point_transform().angle);
            cur.put<float>(strike_at, strike);
        }
    }
    if (kind_code == kEarlierFormCode && f.FeatureType > 3 && f.FeatureType != 6) move_earlier_reference_point(f);
    if (f.FeatureType == 5 && f.Width < 0.0) move_centred_line_to_start(f);
    current_feature() = std::move(f);
}

} // namespace Module_interpretation
