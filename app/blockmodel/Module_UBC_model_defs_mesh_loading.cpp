// Mesh loading: which kind of mesh file the current block model names, and the
// readers of the kinds the UBC reader does not read itself.
//
// Kinds, told from the first non-blank line (its leading numeric fields, at most
// three, and the rest):
//   "GOCAD ... VOXET", "vtk DataFile"   recognised and not read
//   "... grid nodes in x y z"            a UBC mesh in node form (counts on the next line)
//   three numbers                        a UBC mesh
//   one number                           a two-axis block mesh: x then z, each a
//                                        block count line and block lines
//                                        ("start end n", then "end n"), comments
//                                        "!"/"#" allowed; y is 3 cells of 100 from -150
//   a second line holding "Number of north"  a node-list mesh: ny nx earth sea air,
//                                        the three thickness lists and the node lines
//   anything else                        an inversion mesh (recognised; the
//                                        coordinate options are asked)
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <stdexcept>

#include "app/blockmodel/BlockModelText.h"
#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/Module_UBC_model_defs_mesh_reading.h"
#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/ProgramState.h"
#include "common/foundation/UTIL_text.h"
#include "platform/UiServices.h"

namespace Module_UBC_model_defs {

namespace {

// The markers are matched as case-sensitive substrings by contains, so a heading in other capitals
// is not recognised.
constexpr std::string_view kGridNodesInXYZ = "grid nodes in x y z";
constexpr std::string_view kNumberOfNorth = "Number of north";
constexpr std::string_view kNonuniformGrid = "Nonuniform grid";
constexpr std::string_view kTrapezoidalGrid = "Trapezoidal Grid used";
constexpr std::string_view kVtkMarker = "vtk DataFile";
constexpr double kBlockMeshY0 = -150.0;
constexpr std::int32_t kInversionMeshLevels = 10;
constexpr const char* kCoordinateCaption = "Pellindor coordinate Option";

// A failure the loader reports in its own words.
struct LoadFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A whole number field (rounded half to even), or nothing for a field that is no
// number or beyond the 32-bit range.
bool whole_field(std::string_view field, std::int32_t& value) {
    // The bound is exclusive because 2147483647.5 would round to 2147483648, which a 32-bit
    // integer cannot hold. The negated comparison also refuses a NaN. On false, value keeps what
    // it held.
    double v = 0.0;
    if (!numeric_value(field, v) || !(std::fabs(v) < 2147483647.5)) return false;
    value = base::CLng(v);
    return true;
}

// A field that cannot be read counts as 0, so a plan count or block count turns invalid and is
// caught by the later checks on the number of cells. For the earth, sea and air counts, 0 simply
// means no cells of that group.
std::int32_t count_field(std::string_view field) {
    std::int32_t v = 0;
    return whole_field(field, v) ? v : 0;
}

// The widths of one axis of a two-axis block mesh; its first block's start is
// the axis origin.
void read_block_axis(TextLines& lines, std::vector<double>& widths, double& origin) {
    std::string line;
    if (!lines.next_marked(line)) throw std::runtime_error("the file ends before a block count");
    std::string_view rest = line;
    const std::int32_t blocks = count_field(next_field(rest));
    double start = 0.0;
    for (std::int32_t b = 1; b <= blocks; ++b) {
        if (!lines.next_marked(line)) throw std::runtime_error("the file ends before a block line");
        rest = line;
        // Only the first block line carries its own start; on later lines the first field is
        // already the end.
        if (b == 1) {
            start = base::Val(next_field(rest));
            origin = start;
        }
        const double end = base::Val(next_field(rest));
        std::int32_t n = 0;
        // The comparison is negated so that a NaN end fails too. With start below end and n at
        // least 1, the division below cannot be by zero and no width is negative.
        if (!(start < end) || !whole_field(next_field(rest), n) || n < 1)
            throw LoadFault("The mesh line is invalid : " + line);
        // The sum is taken in 64 bits and tested before the insert, so a huge n in the file
        // neither overflows nor allocates memory.
        if (static_cast<std::int64_t>(widths.size()) + n > kMostBlockCells)
            throw std::runtime_error("a block mesh axis holds more than 64384 cells");
        // The width is rounded to single precision before it is stored, so the n widths may add up
        // to slightly more or less than end - start. The next block still starts from the exact
        // end.
        const float width = static_cast<float>((end - start) / n);
        widths.insert(widths.end(), static_cast<std::size_t>(n), static_cast<double>(width));
        start = end;
    }
}

// The coordinate options of an inversion mesh: true when the plan axes swap.
bool ask_coordinate_options() {
    EditDataRequest& request = edit_data_request();
    request.caption = kCoordinateCaption;
    request.mode = EditDataRequest::kFieldPanel;
    request.count = 4;
    const char* labels[4] = {"Swap X and Y coords", "Flip X coord", "Flip Y coord", "Mask model using data"};
    const char* infos[4] = {
        "Enable this option to interchange the X and Y coordinates in the inversion file",
        "Enable this option to swap the sign of the X coordinate (before swap is applied)",
        "Enable this option to swap the sign of the Y coordinate (before swap is applied)",
        "Enable this option to mask the models to the extents of the data"};
    for (int f = 1; f <= 4; ++f) {
        request.kind[f] = EditDataRequest::kCheckBox;
        request.value[f] = 0.0f;
        request.label[f] = labels[f - 1];
        request.info[f] = infos[f - 1];
    }
    // The close box counts as a cancel.
    if (Form_utility_edit_control::show_edit_data(program::kDialogCancelled) != program::kDialogDone)
        throw LoadFault("The inversion input has been cancelled");
    // Entry 1 is the "Swap X and Y coords" box, and 1.0f means ticked.
    return edit_data_request().value[1] == 1.0f;
}

// A number of an inversion mesh's header: the next field of the line, else the
// first field of the next non-blank line.
std::int32_t header_number(TextLines& lines, std::string& line, std::string_view& rest) {
    if (trim_blanks(rest).empty()) {
        if (!lines.next_nonblank(line)) throw LoadFault("The format of the mesh file is invalid");
        rest = line;
    }
    std::int32_t v = 0;
    if (!whole_field(next_field(rest), v)) throw LoadFault("The format of the mesh file is invalid");
    return v;
}

// A LoadFault already holds the full message for the user. Other exceptions get the general
// read-error heading in front of their text.
void report(const std::exception& e) {
    if (dynamic_cast<const LoadFault*>(&e))
        platform::ui().message_box(e.what(), platform::vbOKOnly, "");
    else
        platform::ui().message_box(std::string(kMeshReadError) + "\r" + e.what(), platform::vbOKOnly, "");
}

// Thickness values of one group of z cells, read as a stream.
void read_thicknesses(FieldStream& fields, const char* group, std::int32_t count,
                      const std::function<void(std::int32_t, double)>& store) {
    for (std::int32_t k = 1; k <= count; ++k) {
        std::string_view field;
        if (!fields.next(field)) throw std::runtime_error("the file ends inside the " + std::string(group) + " cells");
        double v = 0.0;
        if (!numeric_value(field, v))
            throw LoadFault(std::string("The ") + group + " mesh cell value is invalid : " + std::string(field));
        // Negated so that a NaN is refused along with zero and negative values.
        if (!(v > 0.0))
            throw LoadFault(std::string("The ") + group + " mesh cell value is not positive : " + std::string(field));
        store(k, v);
    }
}

// The members stand in the order of the fields on a node line, and the brace initialisation in
// read_nonuniform_mesh depends on that order. Depth is positive downwards, so an elevation is its
// negative.
struct MeshNode {
    double north, east, depth;
};

} // namespace

// Reads the body of a node-list mesh. The caller must have read the counts line from the same
// lines object, set nz and the earth, sea and air counts, and allocated the arrays, because the
// thicknesses are stored straight into widths_z. Errors are reported here and leave status at -1,
// with the mesh possibly part filled. Node elevations are left to compute_mesh_nodes, which the
// caller runs next.
void read_nonuniform_mesh(TextLines& lines, UBCMeshDefinition& mesh, std::int32_t& status) {
    status = -1;
    try {
        std::string heading;
        const std::int32_t air = mesh.air_cells, sea = mesh.sea_cells, earth = mesh.earth_cells;
        FieldStream fields(lines);
        lines.next_nonblank(heading);
        // The z cells are numbered from the top down as air, sea, earth, while the file lists
        // earth first. With 2 air, 1 sea and 3 earth cells, the earth values go to cells 4 to 6
        // and the sea value to cell 3.
        read_thicknesses(fields, "earth", earth, [&](std::int32_t k, double v) { mesh.widths_z(air + sea + k) = v; });
        // Leaves the rest of the last value line behind, so that surplus fields are not taken as
        // the first values of the next group. The heading is then read directly from lines.
        fields.drop_line();
        lines.next_nonblank(heading);
        read_thicknesses(fields, "sea", sea, [&](std::int32_t k, double v) { mesh.widths_z(air + k) = v; });
        fields.drop_line();
        lines.next_nonblank(heading);
        // Air thicknesses are listed upwards from the surface, so they are stored in reverse: with
        // 2 air cells the first value goes to cell 2 and the second to cell 1.
        read_thicknesses(fields, "air", air, [&](std::int32_t k, double v) { mesh.widths_z(air + 1 - k) = v; });
        fields.drop_line();
        lines.next_nonblank(heading);

        // The node lines: every node is read once; the distinct eastings and
        // northings, sorted once, place each node in the grid.
        const double declared = (static_cast<double>(mesh.nx) + 1) * (static_cast<double>(mesh.ny) + 1);
        std::vector<MeshNode> nodes;
        // The declared number is not relied on for memory. A node line needs at least 6 bytes
        // (three one-character fields, two separators and a line end), so the bytes left in the
        // file limit the reservation.
        nodes.reserve(static_cast<std::size_t>(std::min(declared, static_cast<double>(lines.remaining_bytes() / 6 + 1))));
        double depth_sum = 0.0;
        for (double n = 0; n < declared; ++n) {
            std::string_view f[3];
            for (std::string_view& field : f)
                if (!fields.next(field)) throw std::runtime_error("the node lines end early");
            const MeshNode node{base::Val(f[0]), base::Val(f[1]), base::Val(f[2])};
            depth_sum += node.depth;
            nodes.push_back(node);
        }
        std::vector<double> eastings, northings;
        eastings.reserve(nodes.size());
        northings.reserve(nodes.size());
        for (const MeshNode& node : nodes) {
            eastings.push_back(node.east);
            northings.push_back(node.north);
        }
        // Coordinates are compared exactly. Nodes of one row or column must repeat the same value,
        // since the smallest difference makes a separate grid line.
        std::sort(eastings.begin(), eastings.end());
        eastings.erase(std::unique(eastings.begin(), eastings.end()), eastings.end());
        std::sort(northings.begin(), northings.end());
        northings.erase(std::unique(northings.begin(), northings.end()), northings.end());
        const double grid = static_cast<double>(eastings.size()) * static_cast<double>(northings.size());
        // Four nodes with eastings 0 and 10 and northings 0 and 5 give 2 x 2 = 4 and pass. If one
        // easting read 10.1 instead, there would be 3 x 2 = 6 places for 4 nodes, and the file is
        // refused.
        if (grid > static_cast<double>(nodes.size()))
            throw std::runtime_error("the node lines do not form a grid of plan nodes");
        // From here on the cell counts come from the distinct coordinates and replace those of the
        // counts line.
        mesh.nx = static_cast<std::int32_t>(eastings.size()) - 1;
        mesh.ny = static_cast<std::int32_t>(northings.size()) - 1;
        const std::int32_t nz = mesh.nz;
        {
            // The arrays are allocated again for the new plan counts. The copy carries the
            // thicknesses already read across that step.
            BasicArray<double> dz = mesh.widths_z;
            allocate_mesh_arrays(mesh);
            mesh.widths_z = dz;
        }
        // The ground level is the mean node elevation: depths 10, 12, 14 and 16 on a 2 x 2 grid
        // give -13.
        const double ground = -depth_sum / grid;

        mesh.has_topography = true;
        mesh.topography.redim({{1, mesh.nx + 1}, {1, mesh.ny + 1}});
        mesh.topography_max = -1e32f;
        mesh.topography_min = 1e32f;
        for (const MeshNode& node : nodes) {
            // The value is certain to be found, as the sorted list was built from these same
            // nodes. Adding 1 turns the offset into the 1-based grid index, so easting 10 in {0,
            // 10} gives i = 2. The order of the node lines therefore does not matter.
            const auto i = std::lower_bound(eastings.begin(), eastings.end(), node.east) - eastings.begin() + 1;
            const auto j = std::lower_bound(northings.begin(), northings.end(), node.north) - northings.begin() + 1;
            const float elevation = static_cast<float>(-node.depth);
            mesh.topography(static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)) = elevation;
            if (elevation > mesh.topography_max) mesh.topography_max = elevation;
            if (elevation < mesh.topography_min) mesh.topography_min = elevation;
        }
        mesh.x0 = eastings.front();
        // Widths are the gaps between neighbouring grid lines: eastings 0, 10 and 25 give widths
        // 10 and 15. The vectors count from 0 and the widths from 1.
        for (std::int32_t i = 1; i <= mesh.nx; ++i) mesh.widths_x(i) = eastings[i] - eastings[i - 1];
        mesh.y0 = northings.front();
        for (std::int32_t j = 1; j <= mesh.ny; ++j) mesh.widths_y(j) = northings[j] - northings[j - 1];
        double above = 0.0;
        for (std::int32_t k = 1; k <= air + sea && k <= nz; ++k) above += mesh.widths_z(k);
        // z0 is the top of the mesh, so the air and sea thicknesses are added to the ground level.
        // Ground at -13 below 25 of air and sea puts z0 at 12.
        mesh.z0 = ground + above;
        if (air + sea + 1 <= nz + 1) mesh.nodes_z(air + sea + 1) = ground;
        status = 0;
    } catch (const std::exception& e) {
        report(e);
    }
}

// Identifies the file, sets counts and arrays, then hands over to the reader for that kind. The
// old model is reset before the path is looked at, so an empty path still clears it. status is
// written only on success or on a reported failure; the early returns leave the caller's value, so
// it must be set before the call. mesh_loaded becomes 1 only at the very end.
void load_model_mesh(std::int32_t& status) {
    reset_block_model();
    State& s = state();
    UBCMeshDefinition& mesh = s.UBCMesh;
    if (s.mesh_file.empty()) return;
    try {
        TextLines lines(base::read_file_text(s.mesh_file));
        std::string line;
        lines.next_nonblank(line);
        std::vector<std::string> shared;
        std::string_view rest = line;
        std::string_view first_word;
        // Collects up to three leading numbers; the first field that is not a number ends the loop
        // and is kept as first_word. "10 20 5" gives three numbers, while "Number of grid nodes in
        // x y z" gives none, with first_word "Number" and the marker left in the rest.
        while (shared.size() < 3) {
            const std::string_view field = next_field(rest);
            double v = 0.0;
            if (!numeric_value(field, v)) {
                first_word = field;
                break;
            }
            shared.emplace_back(field);
        }
        const std::string rest_text(rest);
        std::int32_t i = static_cast<std::int32_t>(shared.size());
        if (base::UCase(first_word) == "GOCAD" && base::UCase(trim_blanks(rest_text)).rfind("VOXET", 0) == 0) return;
        if (contains(rest_text, kVtkMarker)) return;
        // These are node counts, one more than the cells. They serve here only for the range check
        // and the first allocation, since the UBC reader opens the file again and works out the
        // cell counts itself.
        if (contains(rest_text, kGridNodesInXYZ)) {
            std::string counts_line;
            lines.next_nonblank(counts_line);
            std::int32_t n = 3;
            std::vector<std::string> fields;
            UTIL::split_fields(n, counts_line, counts_line.find(',') != std::string::npos ? "," : " ", fields);
            // split_fields puts its results in entries 1 to 3, so entry 0 is skipped.
            shared.assign(fields.begin() + 1, fields.begin() + 4);
            i = 3;
        }

        std::int32_t format = kPlainMesh;
        std::int32_t a = 0, b = 0;
        std::string second;
        // Only a first line with no number or with two reaches this test; one or three numbers
        // have already settled the kind.
        if (i != 1 && i != 3) {
            lines.next_nonblank(second);
            if (contains(second, kNumberOfNorth)) {
                format = kNodeListMesh;
            } else {
                std::string_view r = second;
                a = header_number(lines, second, r);
                b = header_number(lines, second, r);
                if (trim_blanks(r).empty()) {
                    if (!lines.next_nonblank(second)) throw LoadFault("The format of the mesh file is invalid");
                    r = second;
                }
                if (contains(r, kNonuniformGrid)) {
                    format = kNonuniformMesh;
                } else if (contains(r, kTrapezoidalGrid)) {
                    format = kTrapezoidalMesh;
                } else {
                    // The values are not kept. The calls check that two more whole numbers follow,
                    // and otherwise throw the invalid-format fault.
                    header_number(lines, second, r);
                    header_number(lines, second, r);
                    format = kInversionMesh;
                }
            }
        }

        MeshBlocks blocks;
        std::array<std::int32_t, 3> counts{};
        if (format == kNodeListMesh) {
            std::string counts_line;
            lines.next_nonblank(counts_line);
            std::string_view r = counts_line;
            // The file gives the northing count before the easting count, hence index 1 before
            // index 0.
            counts[1] = count_field(next_field(r));
            counts[0] = count_field(next_field(r));
            mesh.earth_cells = count_field(next_field(r));
            mesh.sea_cells = count_field(next_field(r));
            mesh.air_cells = count_field(next_field(r));
            // Added in 64 bits so that three large counts cannot wrap round to a valid total. A
            // negative group or too large a sum becomes 0, which the range check below refuses.
            const std::int64_t nz = static_cast<std::int64_t>(mesh.earth_cells) + mesh.sea_cells + mesh.air_cells;
            counts[2] = mesh.earth_cells < 0 || mesh.sea_cells < 0 || mesh.air_cells < 0 || nz > kMostAxisCells
                            ? 0
                            : static_cast<std::int32_t>(nz);
        } else if (format == kPlainMesh && i == 3) {
            for (int c = 0; c < 3; ++c) counts[c] = count_field(shared[c]);
        } else if (format == kPlainMesh) {
            format = kBlockMeshReading;
            // The first line is itself the x block count and lines has already passed it, so the
            // text is read again from the start.
            TextLines again(base::read_file_text(s.mesh_file));
            read_block_axis(again, blocks.x_widths, mesh.x0);
            read_block_axis(again, blocks.z_widths, mesh.z0);
            counts = {static_cast<std::int32_t>(blocks.x_widths.size()), 3,
                      static_cast<std::int32_t>(blocks.z_widths.size())};
            mesh.y0 = kBlockMeshY0;
        } else {
            const bool swap = ask_coordinate_options();
            // a and b are node counts, so each axis has one cell fewer: 41 and 31 give 40 x 30
            // cells, or 30 x 40 when swapped.
            counts = {swap ? b - 1 : a - 1, swap ? a - 1 : b - 1, kInversionMeshLevels};
        }
        // Block meshes are exempt because read_block_axis has already limited their size and
        // read_ubc_mesh_with_blocks refuses an empty axis.
        if (format != kBlockMeshReading)
            for (std::int32_t c : counts)
                if (c < 1 || c > kMostAxisCells) throw LoadFault("The number of cells in the mesh file is invalid");

        mesh.format_code = format;
        mesh.nx = counts[0];
        mesh.ny = counts[1];
        mesh.nz = counts[2];
        // Must follow the counts and come before the readers, as read_nonuniform_mesh writes into
        // widths_z without sizing it.
        allocate_mesh_arrays(mesh);
        std::int32_t read_status = 0;
        if (format == kPlainMesh || format == kBlockMeshReading) {
            read_ubc_mesh_with_blocks(s.mesh_file, mesh, format == kBlockMeshReading ? &blocks : nullptr,
                                      read_status);
            // The reader has already shown its message, so a second one is not raised here.
            if (read_status < 0) {
                status = -1;
                return;
            }
            // The trailer may have changed the format code, and a block mesh has become a plain
            // one, so the tests below need the value from the mesh. This reader has also computed
            // the nodes, which is why only the other branch calls compute_mesh_nodes.
            format = mesh.format_code;
        } else {
            if (format == kNodeListMesh) {
                read_nonuniform_mesh(lines, mesh, read_status);
                if (read_status < 0) {
                    status = -1;
                    return;
                }
            }
            compute_mesh_nodes(mesh);
        }
        // A UBC file that ends inside its widths can leave an axis without cells even though the
        // read itself succeeded. Such a mesh is not marked as loaded.
        if (mesh.nx < 1 || mesh.ny < 1 || mesh.nz < 1) return;
        // A mesh without topography has no relief, whatever the mesh before it had.
        if (!mesh.has_topography) mesh.topo_drape = 0;
        if (mesh.has_topography) {
            // The range test relies on the numeric order of the format constants, so renumbering
            // them changes which meshes take z0 as their reference.
            if (format >= kInversionMesh && format <= kDrapedMesh) mesh.drape_reference = static_cast<float>(mesh.z0);
            // Flat topography, with equal maximum and minimum, counts as no relief.
            mesh.topo_drape = format > 0 && mesh.topography_max > mesh.topography_min ? 1 : 0;
        }
        // Node air + sea + 1 is the top of the first earth cell, for example node 4 with 2 air and
        // 1 sea cells. It needs the computed nodes, and standing last it overrides the z0
        // reference.
        if (format == kNodeListMesh)
            mesh.drape_reference = static_cast<float>(mesh.nodes_z(mesh.air_cells + mesh.sea_cells + 1));
        status = 0;
        s.mesh_loaded = 1;
    } catch (const std::exception& e) {
        report(e);
        status = -1;
    }
}

} // namespace Module_UBC_model_defs
