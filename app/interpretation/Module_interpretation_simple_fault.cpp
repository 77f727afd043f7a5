// Simple-fault CSV: fault picks on survey lines, one row each, read after a header
// holding "DipExtent". Columns (1-based, split at every comma, at least 17):
//   3 elevation  4 easting  5 northing  7 dip  9 fault number (0: a fault of its
//   own)  11 dip extent  12 strike length  17 fault name; 2, 8, 10, 13 to 16 must
//   be numbers and are not used.
// Consecutive rows of one fault number make one fault. Each fault becomes a fault
// ribbon (body type 101): its trace, prolonged half the strike length at both ends,
// and the line one dip extent down dip, built by Module_BIF_builder.
#include <cmath>
#include <stdexcept>

#include "app/interpretation/Module_BIF_builder.h"
#include "app/scene/Module_interpretation.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "base/BasicNumbers.h"

namespace Module_interpretation {

// Loads the picks of a simple-fault file and turns them, one fault per call, into ribbon features.
// simple_fault_header reads the rest of the file into st.fault_rows, counts the faults and asks
// for the options, so it has to run before simple_fault_body. Each body call takes the next run of
// rows through the cursor st.fault_row, builds the trace, has the section calculated and copies it
// into the current feature. It answers kEndOfData once the cursor passes the last row. The row
// array lives in the ReaderState until release_simple_fault_rows frees it.
struct SimpleFaultRow {
    std::string Column1;
    double Column2 = 0;
    float Elevation = 0;
    double Easting = 0;
    double Northing = 0;
    std::string Column6;
    float DipAngle = 0;
    float Column8 = 0;
    // Counted only on the first row of a fault: how many rows after it belong to the same fault.
    // On the other rows it stays 0.
    std::int32_t ExtraRows = 0;
    std::int32_t FaultNumber = 0;
    float Column10 = 0;
    float DipExtent = 0;
    float StrikeLength = 0;
    float Column13 = 0;
    std::int32_t Column14 = 0, Column15 = 0, Column16 = 0;
    std::string FaultName;
};

namespace {

constexpr double kDegree = 0.017453292;
constexpr std::size_t kColumns = 17;

// Throws when the trimmed text fails the numeric test, so a bad field ends the read instead of
// becoming a value.
double number(const std::string& field) {
    const std::string text = base::Trim(field);
    if (!base::IsNumeric(text)) throw std::invalid_argument("Type mismatch");
    return base::Val(text);
}

std::vector<std::string> split_row(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The test is <= so that an empty last field is kept: "a," gives "a" and "", and an empty line
    // gives one empty field.
    while (start <= line.size()) {
        // find answers npos after the last comma; min turns that into the line length, so the last
        // field runs to the end and the next start ends the loop.
        const std::size_t end = std::min(line.find(',', start), line.size());
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

SimpleFaultRow read_row(const std::string& line) {
    const std::vector<std::string> f = split_row(line);
    // Checked before any field is indexed; fields after the 17th are ignored.
    if (f.size() < kColumns) throw std::out_of_range("a row holds fewer than 17 fields");
    SimpleFaultRow row;
    row.Column1 = f[0];
    row.Column2 = number(f[1]);
    row.Elevation = static_cast<float>(number(f[2]));
    row.Easting = number(f[3]);
    row.Northing = number(f[4]);
    row.Column6 = f[5];
    row.DipAngle = static_cast<float>(number(f[6]));
    row.Column8 = static_cast<float>(number(f[7]));
    row.FaultNumber = whole_number(number(f[8]));
    row.Column10 = static_cast<float>(number(f[9]));
    row.DipExtent = static_cast<float>(number(f[10]));
    row.StrikeLength = static_cast<float>(number(f[11]));
    row.Column13 = static_cast<float>(number(f[12]));
    row.Column14 = whole_number(number(f[13]));
    row.Column15 = whole_number(number(f[14]));
    row.Column16 = whole_number(number(f[15]));
    std::string name = f[16];
    if (!name.empty() && name[0] == '"') {
        // With one character, size() - 2 below would wrap round to a huge unsigned length. Two
        // quotes alone pass and give an empty name.
        if (name.size() < 2) throw std::invalid_argument("a fault name is a lone double quote");
        name = name.substr(1, name.size() - 2);
    }
    row.FaultName = base::Trim(name);
    return row;
}

} // namespace

// Clearing the pointer makes a second call harmless, as deleting null does nothing.
void release_simple_fault_rows(ReaderState& st) {
    delete st.fault_rows;
    st.fault_rows = nullptr;
}

std::int32_t simple_fault_header(ReaderState& st) {
    // Element 0 is a filler: first_of_fault can use 0 for "no fault yet", and the body step can
    // increment its cursor before reading.
    st.fault_rows = new std::vector<SimpleFaultRow>(1);  // rows from 1
    std::vector<SimpleFaultRow>& rows = *st.fault_rows;
    std::int32_t first_of_fault = 0;
    st.fault_count = 0;
    while (!st.file.at_end()) {
        const std::string line = next_line(st);
        if (base::Trim(line).empty()) continue;
        rows.push_back(read_row(line));
        const auto index = static_cast<std::int32_t>(rows.size()) - 1;
        SimpleFaultRow& row = rows.back();
        // A fault number that comes back after another one starts a new fault. The numbers 5, 5,
        // 0, 0, 5 give four faults: row 1 with ExtraRows 1, then rows 3, 4 and 5 alone.
        if (first_of_fault == 0 || row.FaultNumber == 0 ||
            rows[static_cast<std::size_t>(first_of_fault)].FaultNumber != row.FaultNumber ||
            rows[static_cast<std::size_t>(first_of_fault)].FaultNumber == 0) {
            first_of_fault = index;
            ++st.fault_count;
        } else {
            ++rows[static_cast<std::size_t>(first_of_fault)].ExtraRows;
        }
    }
    SimpleFaultOptions options;  // the form's first values: azimuth 0, minimum 0, no parent
    const auto& ask = reader_hooks().simple_fault_options;
    // The rows are already loaded here; with no hook set, or a declined form, the header gives -1
    // and no body should be asked for.
    if (!ask || !ask(options)) return -1;
    st.line_azimuth = options.line_azimuth;
    st.minimum_strike_length = options.minimum_strike_length;
    st.parent_name = options.parent_name;
    st.fault_row = 0;
    st.body_number = 0;
    return 0;
}

StepResult simple_fault_body(ReaderState& st) {
    std::vector<SimpleFaultRow>& rows = *st.fault_rows;
    // Lands on the first row of the next fault, because the previous call ended by adding its
    // extra rows. A fault at row 1 with two extra rows leaves the cursor at 3, and the next call
    // reads row 4.
    const std::int32_t r = ++st.fault_row;
    const std::int32_t k = ++st.body_number;
    if (r >= static_cast<std::int32_t>(rows.size())) return StepResult::kEndOfData;
    SimpleFaultRow& first = rows[static_cast<std::size_t>(r)];
    const std::int32_t extra = first.ExtraRows;
    // The picks number extra + 1; two more vertices are the prolonged ends. One pick gives 3,
    // three picks give 5.
    const std::int32_t n = extra + 3;
    InterpretationFeature& f = current_feature();
    f.FeatureType = 101;
    f.VertexCount = n;
    f.Vertices.assign(6 * static_cast<std::size_t>(n), 0.0f);
    f.Depth = first.DipExtent;
    f.Susceptibility = 0.0f;
    f.Density = 0.0f;
    f.Description = first.FaultName;
    f.Label = first.FaultName;
    const std::string& name = first.FaultName;
    // A single pick named F1 as body 3 becomes "Simple F1s\F1 3"; a run of rows with fault number
    // 7 becomes "F1 7\F1".
    std::string path = extra == 0 ? "Simple " + name + "s\\" + name + " " + std::to_string(k)
                                  : name + " " + std::to_string(first.FaultNumber) + "\\" + name;
    if (!st.parent_name.empty()) path = st.parent_name + "\\" + path;
    st.item_path = path;

    // Vertices count from 1, hence the extra element. The picks fill 2 to n - 1, leaving 1 and n
    // for the ends.
    std::vector<double> xs(static_cast<std::size_t>(n) + 1), ys(xs.size());
    std::vector<float> zs(xs.size());
    for (std::int32_t i = 1; i <= extra + 1; ++i) {
        const SimpleFaultRow& row = rows[static_cast<std::size_t>(r + i - 1)];
        xs[static_cast<std::size_t>(i + 1)] = row.Easting;
        ys[static_cast<std::size_t>(i + 1)] = row.Northing;
        zs[static_cast<std::size_t>(i + 1)] = row.Elevation;
    }
    const auto a = static_cast<float>(st.line_azimuth * kDegree);
    // A unit vector at right angles to the survey line. Azimuth 0 gives (-1, 0), so a single pick
    // gets a trace running from west to east.
    const float default_x = -std::cos(a), default_y = std::sin(a);
    if (extra > 0) {
        const float length = first.StrikeLength;
        const auto direction = [&](std::size_t from, std::size_t to, float& dx, float& dy) {
            const auto fx = static_cast<float>(xs[from]), fy = static_cast<float>(ys[from]);
            const auto tx = static_cast<float>(xs[to]), ty = static_cast<float>(ys[to]);
            dx = tx - fx;
            dy = ty - fy;
            const float l = std::sqrt(dx * dx + dy * dy);
            // Picks that coincide as floats have no direction, and dividing by l would fail; the
            // default direction stands in.
            if (l == 0.0f) {
                dx = default_x;
                dy = default_y;
            } else {
                dx /= l;
                dy /= l;
            }
        };
        float dx = 0, dy = 0;
        direction(2, 3, dx, dy);
        // The start goes back along the first segment and the end forward along the last. Picks
        // (0, 0) and (0, 100) with strike length 40 give ends at (0, -20) and (0, 120).
        xs[1] = static_cast<float>(xs[2]) - dx * length / 2.0f;
        ys[1] = static_cast<float>(ys[2]) - dy * length / 2.0f;
        zs[1] = zs[2];
        const auto last = static_cast<std::size_t>(n - 1);
        direction(last - 1, last, dx, dy);
        xs[last + 1] = static_cast<float>(xs[last]) + dx * length / 2.0f;
        ys[last + 1] = static_cast<float>(ys[last]) + dy * length / 2.0f;
        zs[last + 1] = zs[last];
    } else {
        // The minimum applies to single picks only; a fault of several rows keeps the strike
        // length of its first row.
        if (first.StrikeLength < st.minimum_strike_length) first.StrikeLength = st.minimum_strike_length;
        const float half = first.StrikeLength / 2.0f;
        xs[1] = xs[2] + default_x * half;
        ys[1] = ys[2] + default_y * half;
        xs[3] = xs[2] - default_x * half;
        ys[3] = ys[2] - default_y * half;
        zs[1] = zs[3] = zs[2];
    }
    std::vector<Module_BIF_builder::InterpretationBodyFeature> bodies(1);
    Module_BIF_builder::allocate_feature_arrays(0, bodies, 1, n, xs, ys, first.DipAngle, first.Elevation,
                                                first.DipExtent, 0.0f);
    Module_BIF_builder::InterpretationBodyFeature& body = bodies[0];
    // The allocation call is given only the first row's dip, elevation and extent, so each vertex
    // now gets its own values. This has to happen before the section is calculated.
    for (std::int32_t i = 1; i <= n; ++i) body.Z[static_cast<std::size_t>(i)] = zs[static_cast<std::size_t>(i)];
    for (std::int32_t i = 2; i <= n - 1; ++i) {
        // Vertex 2 is the fault's first row, hence the - 2.
        const SimpleFaultRow& row = rows[static_cast<std::size_t>(r + i - 2)];
        body.Dip[body.at(i, 1)] = row.DipAngle;
        // The extent is measured down the dip, while a vertical depth is wanted: 200 at a dip of
        // 30 degrees gives 100.
        body.DepthExtent[body.at(i, 1)] = row.DipExtent * std::sin(row.DipAngle * static_cast<float>(kDegree));
    }
    // The prolonged ends have no row of their own and take dip and depth from the nearest pick.
    body.Dip[body.at(1, 1)] = body.Dip[body.at(2, 1)];
    body.DepthExtent[body.at(1, 1)] = body.DepthExtent[body.at(2, 1)];
    body.Dip[body.at(n, 1)] = body.Dip[body.at(n - 1, 1)];
    body.DepthExtent[body.at(n, 1)] = body.DepthExtent[body.at(n - 1, 1)];
    std::int32_t status = 0;
    Module_BIF_builder::BIF_calculate_body_section(0, bodies, status);
    const Module_BIF_builder::BodySectionPoint& origin = body.Section[body.at(1, 0)];
    f.East = static_cast<float>(origin.X2);
    f.North = static_cast<float>(origin.Y2);
    f.Top = origin.Z;
    const auto count = static_cast<std::size_t>(n);
    for (std::size_t j = 1; j <= 2; ++j)
        for (std::size_t i = 1; i <= count; ++i) {
            const Module_BIF_builder::BodySectionPoint& s = body.Section[body.at(static_cast<std::int32_t>(i),
                                                                                 static_cast<std::int32_t>(j - 1))];
            // Offsets are taken from the stored origin, after its narrowing to float, so origin
            // plus offset still gives the section point.
            f.Vertices[vertex_slot(j, i, 1, count)] = static_cast<float>(s.X2 - f.East);
            f.Vertices[vertex_slot(j, i, 2, count)] = static_cast<float>(s.Y2 - f.North);
            f.Vertices[vertex_slot(j, i, 3, count)] = static_cast<float>(s.Z - f.Top);
        }
    // Both numbers count faults, so the ratio runs from just above 0 to 1 for the last fault.
    f.LabelColour = rainbow_colour(static_cast<float>(k) / static_cast<float>(st.fault_count));
    st.fault_row += extra;
    return StepResult::kFeature;
}

} // namespace Module_interpretation
