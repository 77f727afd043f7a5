// Polygon model files of a profile-modelling program (.pmf): polygonal bodies
// extruded between two faces, each made a polygon set (body type 100).
//
// Header: holds "Nbod". Extended layout when it begins with "\" (the count then
// stands first on the next line) or holds "NGAUS" or "STintg"; else the plain
// layout, the count first on the header line. Each body: a body line
//   plain     n d depth susceptibility density <name: 4 characters after 36 more>
//   extended  n d depth strike plunge susceptibility density - - - name
// then its vertex lines: plain, 2n lines "x y d" (face 1 then face 2, z = -d);
// extended, n lines "x y a b" (face 1 at -d, face 2 `depth` below it). Lines
// beginning "\" before a body line are skipped; an empty line or a line holding
// "StnInt_G" or "Sphere markers" ends the bodies.
#include <cmath>
#include <stdexcept>

#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_export.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "numlib/include/quantrel.h"
#include "platform/UiServices.h"

namespace Module_interpretation {

namespace {

constexpr std::int32_t kBlue = 255 << 16;
constexpr std::int32_t kRed = 255;
constexpr std::int64_t kSmallestVertexLine = 4;  // "0 0" and a line end: the least a vertex line takes

double number_field(std::string& line) { return base::Val(Module_QORVBUtils::next_token(line)); }

bool first_pass(const ReaderState& st) { return st.colour_pass || st.frame_pass || st.polygons.count_pass; }

} // namespace

std::int32_t rainbow_colour(float v) {
    const float shade = 0.0f, contrast = 1.0f;
    const std::int32_t code = 2, entries = 0;
    const float table[3] = {0.0f, 0.0f, 0.0f};
    float r = 0, g = 0, b = 0;
    CLCRGB(&v, &shade, &contrast, &code, &entries, table, &r, &g, &b);
    return base::CLng(r * 255.0) + 256 * base::CLng(g * 255.0) + 65536 * base::CLng(b * 255.0);
}

std::int32_t polygon_model_header(ReaderState& st, const std::string& header) {
    PolygonModelState& p = st.polygons;
    PolygonModelHeader parsed;
    if (!parse_polygon_model_header(header, [&st] { return next_line(st); }, parsed)) {
        platform::ui().message_box(kWrongFormat, platform::vbOKOnly, "");
        return -1;
    }
    p.extended = parsed.extended;
    st.declared_count = parsed.declared_count;
    PolygonColourOptions options;  // the form's first values: None, 0, 0, 0, no frame
    const auto& ask = reader_hooks().polygon_colour_options;
    if (!ask || !ask(options)) {
        p.colour_field = -1;
    } else {
        p.colour_field = options.colour_field;
        p.blue = options.blue;
        p.red = options.red;
        p.groups_entered = options.groups;
        if (p.red > p.blue) {
            p.groups = whole_number(p.groups_entered);
            if (p.groups > 1) p.group_step = (p.red - p.blue) / p.groups;
        } else {
            st.colour_pass = true;
            p.blue = 1e32;
            p.red = -1e32;
        }
        st.frame_pass = options.regenerate_frame;
    }
    // Colouring by order needs the number of bodies: a file that does not declare it
    // is counted in a first pass.
    if (st.declared_count <= 0) p.count_pass = true;
    st.data_start = st.file.tell();
    return 0;
}

StepResult polygon_model_body(ReaderState& st) {
    PolygonModelState& p = st.polygons;
    InterpretationFeature& f = current_feature();
    ++st.body_number;
    f.FeatureType = 100;
    std::string line;
    do {
        line = next_line(st);
        if (line.empty() || line.find("StnInt_G") != std::string::npos ||
            line.find("Sphere markers") != std::string::npos)
            return first_pass(st) ? StepResult::kEndOfData : StepResult::kComplete;
    } while (line[0] == '\\');
    const std::int32_t n = whole_number(number_field(line));
    if (n < 3) return StepResult::kEndOfData;
    const std::int64_t remaining = st.file_size - st.file.tell();
    if (static_cast<std::int64_t>(n) * kSmallestVertexLine > remaining)
        throw std::runtime_error("a body of " + std::to_string(n) + " vertices is longer than the rest of the file");
    const auto count = static_cast<std::size_t>(n);
    f.VertexCount = n;
    f.Vertices.assign(6 * count, 0.0f);
    f.Top = -number_field(line);
    f.Depth = number_field(line);
    double susceptibility = 0, density = 0;
    std::string name;
    if (p.extended) {
        f.Strike = static_cast<float>(number_field(line));
        f.Plunge = static_cast<float>(number_field(line));
        susceptibility = number_field(line);
        density = number_field(line);
        for (int i = 0; i < 3; ++i) Module_QORVBUtils::next_token(line);
        name = Module_QORVBUtils::next_token(line);
        if (base::IsNumeric(name) && !base::Trim(line).empty()) name = Module_QORVBUtils::next_token(line);
    } else {
        susceptibility = number_field(line);
        density = number_field(line);
        if (line.size() > 36) name = line.substr(36, 4);
    }
    if (base::Trim(name).empty()) name = "Body " + std::to_string(st.body_number);
    f.Susceptibility = static_cast<float>(susceptibility * 1000000.0);
    f.Density = static_cast<float>(density);
    std::string item_name = name;
    if (p.colour_field == 1) item_name += " Susc " + base::Format(static_cast<double>(f.Susceptibility), "0");
    if (p.colour_field >= 2) item_name += " Dens " + base::Format(static_cast<double>(f.Density), "0.000");
    f.Description = item_name;
    f.Label = item_name;
    const std::string group = file_group_name(st.path);
    st.item_path = group + " Polygons\\" + item_name;
    std::string vertex_line;
    for (std::size_t k = 1; k <= 2; ++k)
        for (std::size_t i = 1; i <= count; ++i) {
            if (k == 1 || !p.extended) {
                vertex_line = next_line(st);
                if (base::Trim(vertex_line).empty()) return StepResult::kEndOfData;
            }
            float x = 0, y = 0, z = 0;
            if (!p.extended) {
                x = static_cast<float>(number_field(vertex_line));
                y = static_cast<float>(number_field(vertex_line));
                z = static_cast<float>(-number_field(vertex_line));
            } else if (k == 1) {
                x = static_cast<float>(number_field(vertex_line));
                y = static_cast<float>(number_field(vertex_line));
                Module_QORVBUtils::next_token(vertex_line);
                Module_QORVBUtils::next_token(vertex_line);
                z = static_cast<float>(f.Top);
            } else {
                x = f.Vertices[vertex_slot(1, i, 1, count)];
                y = f.Vertices[vertex_slot(1, i, 2, count)];
                z = static_cast<float>(f.Top - f.Depth);
            }
            f.Vertices[vertex_slot(k, i, 1, count)] = x;
            f.Vertices[vertex_slot(k, i, 2, count)] = y;
            f.Vertices[vertex_slot(k, i, 3, count)] = z;
        }
    st.line = base::Trim(vertex_line);  // text left over on the last vertex line
    feature_vertex_extent(f, st.minimum[0], st.maximum[0], st.minimum[1], st.maximum[1], st.minimum[2], st.maximum[2]);
    const float x1 = f.Vertices[vertex_slot(1, 1, 1, count)];
    const float y1 = f.Vertices[vertex_slot(1, 1, 2, count)];
    const float z1 = f.Vertices[vertex_slot(1, 1, 3, count)];
    f.East = x1;
    f.North = y1;
    f.Top = z1;
    for (std::size_t k = 1; k <= 2; ++k)
        for (std::size_t i = 1; i <= count; ++i) {
            f.Vertices[vertex_slot(k, i, 1, count)] -= x1;
            f.Vertices[vertex_slot(k, i, 2, count)] -= y1;
            f.Vertices[vertex_slot(k, i, 3, count)] -= z1;
        }
    // Colour, and the value group.
    if (p.colour_field <= 0) {
        const std::int32_t bodies = st.declared_count > 0 ? st.declared_count : p.bodies_counted;
        const float v = bodies > 0 ? static_cast<float>(st.body_number) / static_cast<float>(bodies) : 1.0f;
        f.LabelColour = rainbow_colour(v);
        return StepResult::kFeature;
    }
    const double value = p.colour_field == 1 ? f.Susceptibility : f.Density;
    if (st.colour_pass) {
        if (value < p.blue) p.blue = value;
        if (value > p.red) p.red = value;
        return StepResult::kFeature;
    }
    if (first_pass(st)) return StepResult::kFeature;
    if (!(value > p.blue)) {
        f.LabelColour = kBlue;
        p.current_group = 1;
    } else if (!(value < p.red)) {
        f.LabelColour = kRed;
        p.current_group = std::max(p.groups, 1);
    } else {
        const double t = (value - p.blue) / (p.red - p.blue);
        f.LabelColour = rainbow_colour(static_cast<float>(t));
        if (p.groups > 1) p.current_group = std::min(static_cast<std::int32_t>(t * p.groups) + 1, p.groups);
    }
    if (p.groups > 1) {
        const double lower = p.blue + p.group_step * (p.current_group - 1);
        const double upper = p.blue + p.group_step * p.current_group;
        st.item_path = "Polygons\\Range " + base::Format(lower, "0.00") + " to " + base::Format(upper, "0.00") + "\\" +
                       item_name;
    }
    return StepResult::kFeature;
}

} // namespace Module_interpretation
