// UBC mesh files (.msh): the reader of the plain form, the node form and the
// extended trailer, and the writer of the plain form.
//
// Layout (one record per line; fields separated by blanks or commas):
//   [a first line holding "number of grid nodes": node mode]
//   nx ny nz                   cell counts (node mode: node counts, one more each)
//   x0 y0 z0                   origin, z0 the top elevation (absent in node mode)
//   x widths / y widths / z widths, each axis starting on a new line, a field
//                              either one width or a run "n*w" ("n* w" too); in
//                              node mode the node coordinates (z as depths)
//   trailer (optional, tags in this order): "Mesh format:" n, "Mesh topo drape:" a b,
//   "Number of air cells:" n, "Number of sea cells:" n, "Topography" then
//   (nx+1)(ny+1) node elevations rows south to north (a non-number: no value),
//   "Trapezoidal" then (nx+1)(ny+1) node x y pairs in the same order.
// See the UBC-GIF documentation of the 3-D mesh file.
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/Module_UBC_model_defs_mesh_reading.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "app/blockmodel/BlockModelText.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "platform/UiServices.h"

namespace Module_UBC_model_defs {

namespace {

constexpr double kRunTolerance = 0.001;
constexpr std::size_t kItemWidth = 11;
constexpr std::size_t kLongestLine = 131;
constexpr const char* kAxisLetters[3] = {"x", "y", "z"};
constexpr std::string_view kNodeModeMarker = "number of grid nodes";
constexpr std::string_view kCoordinatesLine = "coordinates";
constexpr std::string_view kFormatTag = "Mesh format:";
constexpr std::string_view kDrapeTag = "Mesh topo drape:";
constexpr std::string_view kAirTag = "Number of air cells:";
constexpr std::string_view kSeaTag = "Number of sea cells:";
constexpr std::string_view kTopographyTag = "Topography";
constexpr std::string_view kTrapezoidalTag = "Trapezoidal";
// Width of the first three cells of a two-axis block mesh's y axis.
constexpr double kBlockMeshYWidth = 100.0;
constexpr std::int32_t kBlockMeshYCells = 3;
// A grid of the trailer larger than this many nodes must fit in what is left of
// the file (each node takes at least one byte there).
constexpr double kSmallGridNodes = 1 << 22;

std::string run_item(std::size_t count, double width) {
    const std::string w = base::Format(width, "0.0000");
    return count == 1 ? w : base::Format(static_cast<std::int64_t>(count), "0") + "*" + w;
}

std::string right_aligned(const std::string& item) {
    return item.size() >= kItemWidth ? item : std::string(kItemWidth - item.size(), ' ') + item;
}

void write_widths(std::string& out, const std::vector<double>& widths) {
    std::string line;
    double run_width = widths.front();
    std::size_t run = 1;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        if (std::fabs(widths[i] - run_width) < kRunTolerance) {
            ++run;
            continue;
        }
        line += right_aligned(run_item(run, run_width)) + " ";
        if (line.size() > kLongestLine) {
            out += line + "\r\n";
            line.clear();
        }
        run_width = widths[i];
        run = 1;
    }
    out += line + run_item(run, run_width) + "\r\n";
}

bool starts_with(const std::string& line, std::string_view tag) { return line.rfind(tag, 0) == 0; }

// A whole number field: rounded half to even; 0 for a field that is no number
// or lies outside the 32-bit range.
std::int32_t whole_number(std::string_view field) {
    const double v = base::Val(field);
    if (!(std::fabs(v) < 2147483647.5)) return 0;
    return base::CLng(v);
}

// The first field after a trailer tag.
std::string_view field_after(const std::string& line, std::string_view tag, std::string_view& rest) {
    rest = std::string_view(line).substr(tag.size());
    return next_field(rest);
}

// A failure the reader reports in its own words.
struct MeshFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void fill_axis_from_blocks(BasicArray<double>& widths, const std::vector<double>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) widths(static_cast<std::int32_t>(i + 1)) = blocks[i];
}

class MeshReader {
public:
    MeshReader(UBCMeshDefinition& mesh, TextLines& lines) : mesh_(mesh), lines_(lines), fields_(lines) {}

    // Steps 1 to 8: false when the read has ended early at the end of the file
    // (the caller goes on with the node computation all the same).
    void read_counts_and_origin(bool& node_mode);
    bool read_widths(bool node_mode);
    void read_trailer();

private:
    bool next_axis_line(std::string& line);
    bool read_axis(int axis, bool node_mode, std::vector<double>& widths);
    void take_axis(int axis, std::vector<double>& widths, bool ended);
    bool read_topography();
    void read_trapezoidal();

    UBCMeshDefinition& mesh_;
    TextLines& lines_;
    FieldStream fields_;
    std::string line_;
    std::array<std::int32_t, 3> declared_{};
};

void MeshReader::read_counts_and_origin(bool& node_mode) {
    lines_.next_nonblank(line_);
    node_mode = line_.find(kNodeModeMarker) != std::string::npos;
    if (node_mode) lines_.next_nonblank(line_);
    std::array<std::int32_t, 3> counts{};
    std::string_view rest = line_;
    for (std::int32_t& count : counts) {
        const std::string_view field = next_field(rest);
        double v = 0.0;
        if (!numeric_value(field, v)) break;
        count = std::fabs(v) < 2147483647.5 ? base::CLng(v) : 0;
        if (node_mode) count -= 1;
    }
    for (std::int32_t count : counts)
        if (count < 1 || count > kMostAxisCells) throw MeshFault("The number of cells in the mesh file is invalid");
    mesh_.drape_top = -1e32f;
    mesh_.drape_base = 1e32f;
    mesh_.drape_span = 0.0f;
    // An axis takes its count and its arrays when its widths have been read: a
    // count is what the file declares, the widths what it holds.
    declared_ = counts;
    mesh_.nx = mesh_.ny = mesh_.nz = 0;
    allocate_mesh_arrays(mesh_);
    if (node_mode) return;
    double* origin[3] = {&mesh_.x0, &mesh_.y0, &mesh_.z0};
    for (double* o : origin) {
        std::string_view field;
        if (!fields_.next(field)) throw std::runtime_error("the file ends before the mesh origin");
        *o = base::Val(field);
    }
}

// The axis's count and arrays from the widths read. An axis whose widths the
// file ended inside keeps the cells read and one more without width, which the
// node computation reports as its bad cell (the axis count then 0).
void MeshReader::take_axis(int axis, std::vector<double>& widths, bool ended) {
    BasicArray<double>* width_lists[3] = {&mesh_.widths_x, &mesh_.widths_y, &mesh_.widths_z};
    BasicArray<double>* node_lists[3] = {&mesh_.nodes_x, &mesh_.nodes_y, &mesh_.nodes_z};
    BasicArray<double>* centre_lists[3] = {&mesh_.centres_x, &mesh_.centres_y, &mesh_.centres_z};
    std::int32_t* counts[3] = {&mesh_.nx, &mesh_.ny, &mesh_.nz};
    if (ended) widths.push_back(0.0);
    const auto n = static_cast<std::int32_t>(widths.size());
    *counts[axis] = n;
    if (n < 1) return;  // the arrays of no cells, as the counts line left them
    width_lists[axis]->redim({{1, n}});
    std::copy(widths.begin(), widths.end(), width_lists[axis]->data());
    std::vector<double>().swap(widths);
    node_lists[axis]->redim({{1, n + 1}});
    centre_lists[axis]->redim({{1, n}});
}

bool MeshReader::read_widths(bool node_mode) {
    for (int a = 0; a < 3; ++a) {
        // The widths as they are read (a run "n*w" brings its n cells).
        std::vector<double> widths;
        bool ended = false;
        try {
            ended = !read_axis(a, node_mode, widths);
        } catch (...) {
            take_axis(a, widths, false);  // a failure keeps what was read
            throw;
        }
        take_axis(a, widths, ended);
        if (ended) return false;
    }
    return true;
}

// One axis's widths, up to its declared count; false at the end of the file.
bool MeshReader::read_axis(int a, bool node_mode, std::vector<double>& widths) {
    double* origin[3] = {&mesh_.x0, &mesh_.y0, &mesh_.z0};
    const std::string letter = kAxisLetters[a];
    const double sign = a == 2 ? -1.0 : 1.0;  // z nodes are given as depths
    const auto count = static_cast<std::size_t>(declared_[a]);
    fields_.drop_line();
    double previous = 0.0;
    bool first_node = node_mode;
    while (widths.size() < count) {
        std::string_view field;
        if (!fields_.next(field)) return false;
        // Lines naming "coordinates" are headings between the axes' lines.
        if (fields_.new_line() && fields_.line().find(kCoordinatesLine) != std::string::npos) {
            fields_.drop_line();
            continue;
        }
        std::string text(field);
        if (first_node) {
            previous = base::Val(text);
            *origin[a] = sign * previous;
            first_node = false;
            continue;
        }
        const std::size_t star = text.find('*');
        if (star == std::string::npos) {
            const double v = base::Val(text);
            if (node_mode) {
                widths.push_back(v - previous);
                previous = v;
            } else {
                if (!(v > 0.0)) throw MeshFault("The " + letter + " mesh value is not positive : " + text);
                widths.push_back(v);
            }
            continue;
        }
        text[star] = ' ';
        const std::string count_text(trim_blanks(std::string_view(text).substr(0, star)));
        std::string width_text(trim_blanks(std::string_view(text).substr(star + 1)));
        if (!base::IsNumeric(count_text))
            throw MeshFault("The " + letter + " mesh cell multiple is invalid : " + count_text);
        if (width_text.empty()) {
            std::string_view next;
            if (!fields_.next(next)) return false;
            width_text = std::string(next);
        }
        const double w = base::Val(width_text);
        if (!(w > 0.0)) throw MeshFault("The " + letter + " mesh cell multiple is not positive : " + count_text);
        const double n = base::CDbl(count_text);
        const std::int64_t run =
            n >= 0.5 ? static_cast<std::int64_t>(std::min<double>(std::nearbyint(n), static_cast<double>(count))) : 0;
        const auto lacking = static_cast<std::int64_t>(count - widths.size());
        widths.insert(widths.end(), static_cast<std::size_t>(std::min(run, lacking)), w);
        if (node_mode) previous += static_cast<double>(run) * w;
    }
    return true;
}

bool MeshReader::read_topography() {
    if (mesh_.format_code == kNonuniformMesh || mesh_.format_code == kDrapedMesh) mesh_.z0 = 0.0;
    const double nodes = (static_cast<double>(mesh_.nx) + 1) * (static_cast<double>(mesh_.ny) + 1);
    if (nodes > kSmallGridNodes && nodes > static_cast<double>(lines_.remaining_bytes()))
        throw std::runtime_error("the topography grid is larger than the file");
    mesh_.has_topography = true;
    mesh_.topography.redim({{1, mesh_.nx + 1}, {1, mesh_.ny + 1}});
    mesh_.topography_max = -1e32f;
    mesh_.topography_min = 1e32f;
    std::string line;
    std::string_view rest;
    bool rest_ready = false;
    for (std::int32_t j = 1; j <= mesh_.ny + 1; ++j) {
        for (std::int32_t k = 1; k <= mesh_.nx + 1; ++k) {
            if (!rest_ready || trim_blanks(rest).empty()) {
                if (!lines_.next(line) || line.empty()) return false;  // end of file or an empty line
                rest = line;
                rest_ready = true;
            }
            std::string_view field;
            if (trim_blanks(rest).empty()) {
                rest = {};  // a line of blanks: one node without value
            } else {
                field = next_field(rest);
            }
            double v = 0.0;
            float value = kMissingTopography;
            if (numeric_value(field, v)) {
                value = static_cast<float>(v);
                if (value > mesh_.topography_max) mesh_.topography_max = value;
                if (value < mesh_.topography_min) mesh_.topography_min = value;
            }
            mesh_.topography(k, j) = value;
            rest_ready = !trim_blanks(rest).empty();
        }
    }
    return true;
}

void MeshReader::read_trapezoidal() {
    const double nodes = 2.0 * (static_cast<double>(mesh_.nx) + 1) * (static_cast<double>(mesh_.ny) + 1);
    if (nodes > kSmallGridNodes && nodes > static_cast<double>(lines_.remaining_bytes()))
        throw std::runtime_error("the trapezoidal nodes are more than the file holds");
    mesh_.format_code = kTrapezoidalMesh;
    mesh_.trapezoidal = 1;
    mesh_.trapezoidal_nodes.redim({{1, mesh_.nx + 1}, {1, mesh_.ny + 1}, {1, 2}});
    fields_.drop_line();
    for (std::int32_t j = 1; j <= mesh_.ny + 1; ++j)
        for (std::int32_t k = 1; k <= mesh_.nx + 1; ++k)
            for (std::int32_t c = 1; c <= 2; ++c) {
                std::string_view field;
                if (!fields_.next(field)) throw std::runtime_error("the file ends inside the trapezoidal nodes");
                mesh_.trapezoidal_nodes(k, j, c) = base::Val(field);
            }
}

void MeshReader::read_trailer() {
    // The earth cells lie below the air and sea cells, however early the trailer ends.
    struct EarthCells {
        UBCMeshDefinition& m;
        ~EarthCells() { m.earth_cells = m.nz - m.sea_cells - m.air_cells; }
    } earth{mesh_};
    if (!lines_.next_nonblank(line_)) return;
    std::string_view rest;
    if (starts_with(line_, kFormatTag)) {
        mesh_.format_code = whole_number(field_after(line_, kFormatTag, rest));
        if (!lines_.next_nonblank(line_)) return;
    }
    if (starts_with(line_, kDrapeTag)) {
        mesh_.drape_top = static_cast<float>(base::Val(field_after(line_, kDrapeTag, rest)));
        mesh_.drape_base = static_cast<float>(base::Val(next_field(rest)));
        mesh_.drape_span = mesh_.drape_top - mesh_.drape_base;
        if (!lines_.next_nonblank(line_)) return;
    }
    if (starts_with(line_, kAirTag)) {
        mesh_.air_cells = whole_number(field_after(line_, kAirTag, rest));
        if (!lines_.next_nonblank(line_)) return;
    }
    if (starts_with(line_, kSeaTag)) {
        mesh_.sea_cells = whole_number(field_after(line_, kSeaTag, rest));
        if (!lines_.next_nonblank(line_)) return;
    }
    if (starts_with(line_, kTopographyTag)) {
        if (!read_topography()) return;
        if (!lines_.next_nonblank(line_)) {
            if (mesh_.topography_min == mesh_.topography_max) {
                // A flat topography is the top of a plain mesh.
                mesh_.z0 = mesh_.topography_min;
                mesh_.topography_max = 0.0f;
                mesh_.topography_min = 0.0f;
                mesh_.drape_top = 0.0f;
                mesh_.drape_base = 0.0f;
                mesh_.has_topography = false;
                mesh_.format_code = kPlainMesh;
            }
            return;
        }
    }
    if (starts_with(line_, kTrapezoidalTag)) read_trapezoidal();
}

void finish_mesh(UBCMeshDefinition& mesh) {
    if (mesh.format_code == kBlockMeshReading) mesh.format_code = kPlainMesh;
    compute_mesh_nodes(mesh);
    if (mesh.format_code == kDrapedMesh && mesh.drape_top < mesh.drape_base && mesh.nz >= 1) {
        mesh.drape_top = mesh.topography_min;
        mesh.drape_base = static_cast<float>(mesh.topography_min - (mesh.nodes_z(1) - mesh.nodes_z(mesh.nz + 1)));
        mesh.drape_span = mesh.drape_top - mesh.drape_base;
    }
}

void report(const std::exception& e) {
    if (dynamic_cast<const MeshFault*>(&e))
        platform::ui().message_box(e.what(), platform::vbOKOnly, "");
    else
        platform::ui().message_box(std::string(kMeshReadError) + "\r" + e.what(), platform::vbOKOnly, "");
}

} // namespace

bool write_ubc_mesh(const std::string& path, const std::array<std::vector<double>, 3>& nodes,
                    const std::array<std::vector<double>, 3>& widths) {
    try {
        std::string out;
        for (std::size_t a = 0; a < 3; ++a) {
            if (widths[a].empty() || nodes[a].empty())
                throw std::invalid_argument(std::string("the ") + kAxisLetters[a] + " axis has no cells");
            out += (a ? " " : "") + base::Format(static_cast<std::int64_t>(widths[a].size()), "0");
        }
        out += "\r\n" + base::Str(nodes[0][0]) + " " + base::Str(nodes[1][0]) + " " + base::Str(nodes[2][0]) + "\r\n";
        for (const std::vector<double>& axis : widths) write_widths(out, axis);
        base::write_file_atomic(path, out);
        return true;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while writing the mesh file: ") + e.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
}

bool write_ubc_mesh(const std::string& path, const UBCMeshDefinition& mesh) {
    std::array<std::vector<double>, 3> nodes;
    std::array<std::vector<double>, 3> widths;
    const BasicArray<double>* node_lists[3] = {&mesh.nodes_x, &mesh.nodes_y, &mesh.nodes_z};
    const BasicArray<double>* width_lists[3] = {&mesh.widths_x, &mesh.widths_y, &mesh.widths_z};
    const std::int32_t counts[3] = {mesh.nx, mesh.ny, mesh.nz};
    for (int a = 0; a < 3; ++a) {
        if (counts[a] < 1 || !width_lists[a]->dimensioned() || width_lists[a]->size() < static_cast<std::size_t>(counts[a]) ||
            node_lists[a]->size() < static_cast<std::size_t>(counts[a]) + 1) {
            nodes[a].clear();
            widths[a].clear();
            continue;
        }
        nodes[a].assign(node_lists[a]->data(), node_lists[a]->data() + counts[a] + 1);
        widths[a].assign(width_lists[a]->data(), width_lists[a]->data() + counts[a]);
    }
    return write_ubc_mesh(path, nodes, widths);
}

void read_ubc_mesh_with_blocks(const std::string& path, UBCMeshDefinition& mesh, const MeshBlocks* blocks,
                               std::int32_t& status) {
    status = -1;
    try {
        if (blocks != nullptr) {
            // A two-axis block mesh: counts and the x and z widths come from the loader.
            if (mesh.nx < 1 || mesh.ny < 1 || mesh.nz < 1)
                throw MeshFault("The number of cells in the mesh file is invalid");
            mesh.drape_top = -1e32f;
            mesh.drape_base = 1e32f;
            mesh.drape_span = 0.0f;
            allocate_mesh_arrays(mesh);
            fill_axis_from_blocks(mesh.widths_x, blocks->x_widths);
            fill_axis_from_blocks(mesh.widths_z, blocks->z_widths);
            for (std::int32_t j = 1; j <= std::min(mesh.ny, kBlockMeshYCells); ++j) mesh.widths_y(j) = kBlockMeshYWidth;
        } else {
            TextLines lines(base::read_file_text(path));
            MeshReader reader(mesh, lines);
            bool node_mode = false;
            reader.read_counts_and_origin(node_mode);
            if (reader.read_widths(node_mode)) reader.read_trailer();
        }
        finish_mesh(mesh);
        status = 0;
    } catch (const std::exception& e) {
        report(e);
    }
}

void read_ubc_mesh(const std::string& path, UBCMeshDefinition& mesh, std::int32_t& status) {
    read_ubc_mesh_with_blocks(path, mesh, nullptr, status);
}

} // namespace Module_UBC_model_defs
