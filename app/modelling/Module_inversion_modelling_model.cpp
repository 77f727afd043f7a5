#include "app/modelling/Module_inversion_modelling_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/items/ProgressBar.h"
#include "app/modelling/BodyCarving.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/georef/Module_image_utils.h"
#include "numlib/include/quantrel.h"
#include "platform/UiServices.h"

namespace Module_inversion_modelling {

namespace {

constexpr float kAir = -1e32f;
constexpr float kValidAboveF = -1e30f;
constexpr const char* kCombinedFilter =
    "UBC model Files (*.sus;*.den;*.res;*.con;*.chg;*.bnd)|*.sus;*.den;*.res;*.con;*.chg;*.bnd|All files (*.*)|*.*";

const ModelProperty kProperties[5] = {
    {"sus", 1, -1.0f, 1000000.0f, "UBC model Files (*.sus)|*.sus|All files (*.*)|*.*"},
    {"den", 4, -100.0f, 1.0f, "UBC model Files (*.den)|*.den|All files (*.*)|*.*"},
    {"res", 5, 1.0e-8f, 1.0f, kCombinedFilter},
    {"con", 7, 1.0e-8f, 1.0f, kCombinedFilter},
    {"chg", 9, -1.0f, 1.0f, kCombinedFilter},
};

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

} // namespace

const ModelProperty& model_property_row(std::int32_t model_property) {
    if (model_property < 1 || model_property > 5) throw std::out_of_range("Subscript out of range");
    return kProperties[model_property - 1];
}

// ---- the grid sampler ---------------------------------------------------------------------

NumericGridSampler::~NumericGridSampler() { drop_work_file(); }

void NumericGridSampler::drop_work_file() {
    if (!work_file_.empty()) {
        std::string none;
        Module_image_utils::delete_temp_file_pair(work_file_, none);
        work_file_.clear();
    }
    loaded_ = false;
}

std::int32_t read_grid_file_header(const std::string& path, GridFileHeader& header) {
    std::string text(8192, ' ');
    std::int32_t status = 0;
    GRDRDH(path.c_str(), static_cast<std::int32_t>(path.size()), &header.ih[1], &header.rh[1], text.data(), 512,
           &status);
    return status;
}

void NumericGridSampler::set_gridfile(const std::string& path) {
    drop_work_file();
    gridfile_.clear();
    if (path.empty()) return;
    GridFileHeader header;
    if (read_grid_file_header(path, header) != 0) return;
    gridfile_ = path;
    int_header_ = header.ih;
    real_header_ = header.rh;
}

std::int32_t NumericGridSampler::LoadGrid(bool) {
    if (gridfile_.empty()) return -1;
    drop_work_file();
    std::int32_t status = 0;
    Module_image_utils::read_grid_file(gridfile_, work_file_, int_header_, real_header_, real_header_[1],
                                       real_header_[2], 0, real_header_[3], real_header_[4], 0, status);
    loaded_ = status == 0;
    return status;
}

void NumericGridSampler::GetGridValues(std::int32_t n, const float* x, const float* y, float* z, std::int32_t& ierr) {
    if (!loaded_) {
        ierr = -1;
        return;
    }
    std::vector<double> xd(x, x + n), yd(y, y + n);
    const std::int32_t mode = 0;
    GRDVALD(&mode, work_file_.c_str(), static_cast<std::int32_t>(work_file_.size()), &int_header_[1],
            &real_header_[1], nullptr, &n, xd.data(), yd.data(), z, &ierr);
}

void load_grid_onto_form(ModelGridSampler& sampler, int grid, std::int32_t& status) {
    status = -1;
    sampler.set_gridfile(current_node().grid_file[static_cast<std::size_t>(grid)]);
    if (!sampler.gridfile().empty()) status = sampler.LoadGrid(true);
}

// ---- column surface ------------------------------------------------------------------------

namespace {

// The samples the blank columns need, on a lattice of columns.
//
// The value of a blank column q is the linear interpolation in the Delaunay
// triangle of the samples (valid columns and filled corners) that holds q. The
// corners of that triangle, and of every Delaunay cell holding q when several
// samples lie on one empty circle, are the samples p with an empty circle
// through p and q (shrink the cell's circle towards p until it passes through
// q). On a lattice such a circle, of radius r and centre p + r n, holds none of
// p's four lattice neighbours p + e strictly inside (e.n <= |e|^2 / 2r) unless
// that neighbour is blank; when none is blank, writing d = q - p,
//   |d|^2 = 2r d.n <= |dx| a + |dy| b,
// a and b the largest spacings from p to its x and y neighbours (a missing
// neighbour, at the edge of the lattice, only removes a side that q cannot lie
// on). So |dx| and |dy| are at most sqrt(a^2 + b^2), and every such p has a
// blank column within that box round it, a blank neighbour included. The
// Delaunay cells of the full sample set that hold blank columns are then cells
// of the triangulation of these samples as well, with the same empty circles:
// interpolating on the smaller triangulation gives the same values (where
// several triangulations of one cell are Delaunay, one of them). A whole
// lattice of samples is never triangulated, which on a regular lattice is the
// slow case of the insertion (long straight hull edges).
//
// `is_sample` (i fastest) marks the samples; the lattice is the columns' 32-bit
// centres, strictly increasing along both axes. Returns the marks of the samples
// to triangulate.
std::vector<char> samples_near_blanks(std::int32_t nx, std::int32_t ny, const std::vector<float>& x,
                                      const std::vector<float>& y, const std::vector<char>& is_sample) {
    const std::size_t stride = static_cast<std::size_t>(nx) + 1;
    // blanks_before[(i, j)]: blank columns with index below i and below j.
    std::vector<std::uint32_t> blanks_before(stride * (static_cast<std::size_t>(ny) + 1), 0);
    for (std::int32_t j = 1; j <= ny; ++j) {
        std::uint32_t row = 0;
        for (std::int32_t i = 1; i <= nx; ++i) {
            row += is_sample[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nx] ? 0u : 1u;
            blanks_before[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * stride] =
                blanks_before[static_cast<std::size_t>(i) + static_cast<std::size_t>(j - 1) * stride] + row;
        }
    }
    const auto blanks_in = [&](std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1) {
        const auto at = [&](std::int32_t i, std::int32_t j) {
            return blanks_before[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * stride];
        };
        return at(i1, j1) - at(i0 - 1, j1) - at(i1, j0 - 1) + at(i0 - 1, j0 - 1);
    };
    // The largest spacing from each lattice line to its neighbours.
    const auto largest_spacing = [](const std::vector<float>& c, std::int32_t n) {
        std::vector<double> s(static_cast<std::size_t>(n) + 1, 0.0);
        for (std::int32_t k = 1; k < n; ++k) {
            const double gap = static_cast<double>(c[static_cast<std::size_t>(k) + 1]) - c[static_cast<std::size_t>(k)];
            s[static_cast<std::size_t>(k)] = std::max(s[static_cast<std::size_t>(k)], gap);
            s[static_cast<std::size_t>(k) + 1] = gap;
        }
        return s;
    };
    const std::vector<double> a = largest_spacing(x, nx), b = largest_spacing(y, ny);
    // The index range of the lattice lines within `reach` of line k.
    const auto range = [](const std::vector<float>& c, std::int32_t n, std::int32_t k, double reach,
                          std::int32_t& low, std::int32_t& high) {
        const double centre = c[static_cast<std::size_t>(k)];
        low = high = k;
        while (low > 1 && centre - c[static_cast<std::size_t>(low) - 1] <= reach) --low;
        while (high < n && c[static_cast<std::size_t>(high) + 1] - centre <= reach) ++high;
    };
    std::vector<char> needed(is_sample.size(), 0);
    for (std::int32_t j = 1; j <= ny; ++j) {
        for (std::int32_t i = 1; i <= nx; ++i) {
            const std::size_t at = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nx;
            if (!is_sample[at]) continue;
            // A little beyond the bound, against rounding.
            const double reach = std::hypot(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(j)]) * (1.0 + 1e-6);
            std::int32_t i0, i1, j0, j1;
            range(x, nx, i, reach, i0, i1);
            range(y, ny, j, reach, j0, j1);
            needed[at] = blanks_in(i0, i1, j0, j1) > 0 ? 1 : 0;
        }
    }
    return needed;
}

bool strictly_increasing(const std::vector<float>& c, std::int32_t n) {
    for (std::int32_t k = 1; k < n; ++k)
        if (!(c[static_cast<std::size_t>(k)] < c[static_cast<std::size_t>(k) + 1])) return false;
    return true;
}

} // namespace

bool fill_blank_columns(std::int32_t nx, std::int32_t ny, const double* cx, const double* cy, float* surface,
                        BlankFill method) {
    const std::size_t columns = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    auto at = [&](std::int32_t i, std::int32_t j) -> float& {
        return surface[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nx)];
    };
    // The columns' centres as the triangulation takes them (32-bit).
    std::vector<float> x(static_cast<std::size_t>(nx) + 1), y(static_cast<std::size_t>(ny) + 1);
    for (std::int32_t i = 1; i <= nx; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(cx[i]);
    for (std::int32_t j = 1; j <= ny; ++j) y[static_cast<std::size_t>(j)] = static_cast<float>(cy[j]);
    // The sum of the valid columns, i outer and j inner.
    double sum = 0.0;
    std::size_t valid = 0;
    for (std::int32_t i = 1; i <= nx; ++i) {
        for (std::int32_t j = 1; j <= ny; ++j) {
            const float v = at(i, j);
            if (v > kValidAboveF) {
                sum += v;
                ++valid;
            }
        }
    }
    if (valid == 0) return false;
    if (valid == columns) return true;
    const float mean = static_cast<float>(sum / static_cast<double>(valid));
    // The samples: the valid columns, and the missing corners at the mean.
    std::vector<char> is_sample(columns, 0);
    for (std::size_t c = 0; c < columns; ++c) is_sample[c] = surface[c] > kValidAboveF ? 1 : 0;
    const std::pair<std::int32_t, std::int32_t> corners[4] = {{1, 1}, {nx, 1}, {1, ny}, {nx, ny}};
    std::vector<std::pair<std::int32_t, std::int32_t>> filled_corners;
    for (std::size_t c = 0; c < 4; ++c) {
        const auto [i, j] = corners[c];
        bool repeated = false;
        for (std::size_t b = 0; b < c; ++b) repeated = repeated || corners[b] == corners[c];
        if (!repeated && at(i, j) <= kValidAboveF) filled_corners.push_back(corners[c]);
    }
    for (const auto& [i, j] : filled_corners)
        is_sample[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nx] = 1;

    // Which samples go into the triangulation: all, or on a lattice those the
    // blank columns need (samples_near_blanks).
    std::vector<char> chosen;
    if (method == BlankFill::kNearBlanks && columns < std::numeric_limits<std::uint32_t>::max() &&
        strictly_increasing(x, nx) && strictly_increasing(y, ny))
        chosen = samples_near_blanks(nx, ny, x, y, is_sample);
    // The sample list: valid columns with i outer and j inner, then the corners.
    std::vector<float> xs, ys, ws;
    for (std::int32_t i = 1; i <= nx; ++i) {
        for (std::int32_t j = 1; j <= ny; ++j) {
            const std::size_t c = static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * nx;
            if (!(surface[c] > kValidAboveF) || (!chosen.empty() && !chosen[c])) continue;
            xs.push_back(x[static_cast<std::size_t>(i)]);
            ys.push_back(y[static_cast<std::size_t>(j)]);
            ws.push_back(surface[c]);
        }
    }
    for (const auto& [i, j] : filled_corners) {
        xs.push_back(x[static_cast<std::size_t>(i)]);
        ys.push_back(y[static_cast<std::size_t>(j)]);
        ws.push_back(mean);
    }
    std::int32_t n = static_cast<std::int32_t>(xs.size());
    std::vector<std::int32_t> list(6 * static_cast<std::size_t>(n) + 32), lptr(6 * static_cast<std::size_t>(n) + 32),
        lend(static_cast<std::size_t>(n) + 32);
    std::int32_t lnew = 0, ier = -1;
    if (n >= 3) TRMESH(&n, xs.data(), ys.data(), ws.data(), list.data(), lptr.data(), lend.data(), &lnew, &ier);
    // The chosen samples always span the blank columns when all samples do; should
    // their triangulation fail all the same, every sample is triangulated.
    if (ier != 0 && !chosen.empty()) return fill_blank_columns(nx, ny, cx, cy, surface, BlankFill::kAllSamples);
    std::int32_t ist = 1;
    for (std::int32_t i = 1; i <= nx; ++i) {
        for (std::int32_t j = 1; j <= ny; ++j) {
            float& v = at(i, j);
            if (v > kValidAboveF) continue;
            float value = mean;
            if (ier == 0) {
                const float px = x[static_cast<std::size_t>(i)], py = y[static_cast<std::size_t>(j)];
                float pz = 0.0f;
                std::int32_t status = 0;
                INTRC0(&n, &px, &py, xs.data(), ys.data(), ws.data(), list.data(), lptr.data(), lend.data(), &ist,
                       &pz, &status);
                if (status >= 0) value = pz;
                if (ist < 1 || ist > n) ist = 1;
            }
            v = value;
        }
    }
    return true;
}

bool column_surface(const ModellingNode& node, Module_UBC_model_defs::UBCMeshDefinition& mesh, bool use_topo,
                    ModelGridSampler& sampler, std::string& message) {
    const std::int32_t nx = mesh.nx, ny = mesh.ny;
    mesh.topography.redim({{1, nx}, {1, ny}});
    mesh.has_topography = true;
    const std::string& grid = node.grid_file[kTopographyGrid];
    if (!(use_topo && !grid.empty())) {
        const float top = static_cast<float>(mesh.nodes_z(1));
        std::fill(mesh.topography.data(), mesh.topography.data() + mesh.topography.size(), top);
        return true;
    }
    sampler.set_gridfile(grid);
    std::int32_t status = sampler.gridfile().empty() ? -1 : sampler.LoadGrid(true);
    if (status != 0) {
        message = "The topography grid cannot be read: " + grid;
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    std::vector<float> xs(n), ys(n), zs(n, kAir);
    // Sample k = (i - 1) ny + j: i outer, j inner.
    std::size_t k = 0;
    for (std::int32_t i = 1; i <= nx; ++i)
        for (std::int32_t j = 1; j <= ny; ++j, ++k) {
            xs[k] = static_cast<float>(mesh.centres_x(i));
            ys[k] = static_cast<float>(mesh.centres_y(j));
        }
    std::int32_t ierr = 0;
    sampler.GetGridValues(static_cast<std::int32_t>(n), xs.data(), ys.data(), zs.data(), ierr);
    if (ierr < 0) {
        message = "The topography grid cannot be sampled: " + grid;
        return false;
    }
    const float offset = node.sensor_height[kTopographyGrid];
    float* surface = mesh.topography.data();
    k = 0;
    for (std::int32_t i = 1; i <= nx; ++i)
        for (std::int32_t j = 1; j <= ny; ++j, ++k) {
            const float v = zs[k];
            surface[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(nx)] =
                v > kValidAboveF ? v + offset : kAir;
        }
    std::vector<double> cx(static_cast<std::size_t>(nx) + 1), cy(static_cast<std::size_t>(ny) + 1);
    for (std::int32_t i = 1; i <= nx; ++i) cx[static_cast<std::size_t>(i)] = mesh.centres_x(i);
    for (std::int32_t j = 1; j <= ny; ++j) cy[static_cast<std::size_t>(j)] = mesh.centres_y(j);
    if (!fill_blank_columns(nx, ny, cx.data(), cy.data(), surface)) {
        message = "The topography grid holds no value over the mesh: " + grid;
        return false;
    }
    return true;
}

// ---- layer stack and blending ---------------------------------------------------------------

void blend_column(std::int32_t nz, const float* cells, const double* z_nodes, const float* softness,
                  float* blend_rock, float* blend_fraction) {
    std::int32_t first = 0;  // none
    std::int32_t current = 0;
    for (std::int32_t k = 1; k <= nz; ++k) {
        if (!(cells[k] > kValidAboveF)) continue;
        if (first == 0) {
            first = k;
            current = static_cast<std::int32_t>(std::nearbyint(cells[k]));
            continue;
        }
        if (cells[k] == static_cast<float>(current)) continue;
        // A new run begins at k: last is its bottom cell.
        std::int32_t last = k;
        while (last < nz) {
            ++last;
            if (cells[last] != cells[k]) {
                --last;
                break;
            }
        }
        const double span = z_nodes[first] - z_nodes[last + 1];
        const float soft = current >= 0 && current <= kMaxLayers ? softness[current] : 0.0f;
        float blend = static_cast<float>(span / 3.0);
        if (soft < blend) blend = soft;
        // m cells from k down whose thickness together reaches the blend, ending at
        // the bottom of the mesh.
        std::int32_t m = 1;
        while (k + m <= nz && z_nodes[k] - z_nodes[k + m] < blend) ++m;
        for (std::int32_t n = 1; n <= m; ++n) {
            blend_rock[k + n - 1] = static_cast<float>(current);
            blend_fraction[k + n - 1] = 1.0f - static_cast<float>(n) / static_cast<float>(m);
        }
        k = last;
        current = static_cast<std::int32_t>(std::nearbyint(cells[last]));
    }
}

void stack_layers(const ModellingNode& node, const Module_UBC_model_defs::UBCMeshDefinition& mesh,
                  CellModelRecord& cells, const std::function<void(std::int32_t)>& column_done) {
    const std::int32_t nx = mesh.nx, ny = mesh.ny, nz = mesh.nz;
    const std::int32_t layers = std::clamp(node.layer_count, 0, kMaxLayers);
    std::vector<float> column(static_cast<std::size_t>(nz) + 2), rock(column.size()), fraction(column.size());
    std::vector<double> z_nodes(static_cast<std::size_t>(nz) + 2);
    for (std::int32_t k = 1; k <= nz + 1; ++k) z_nodes[static_cast<std::size_t>(k)] = mesh.nodes_z(k);
    // Each cell's width and half width as the walk adds them (32-bit).
    std::vector<float> width(static_cast<std::size_t>(nz) + 1), half_width(width.size());
    for (std::int32_t k = 1; k <= nz; ++k) {
        width[static_cast<std::size_t>(k)] = static_cast<float>(mesh.widths_z(k));
        half_width[static_cast<std::size_t>(k)] = static_cast<float>(mesh.widths_z(k) / 2.0);
    }
    // The column surfaces, (1..nx, 1..ny) as the surface stage makes them.
    if (nx > 0 && ny > 0 &&
        (!mesh.topography.offset_of({1, 1}) || !mesh.topography.offset_of({nx, ny}) ||
         mesh.topography.size() != static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny)))
        throw std::out_of_range("array index out of range");
    const float* surfaces = mesh.topography.data();
    std::vector<float> softness(kMaxLayers + 1);
    for (std::int32_t l = 0; l <= kMaxLayers; ++l)
        softness[static_cast<std::size_t>(l)] = node.layer_edge_softness[static_cast<std::size_t>(l)];
    // The rock type of each layer number (0 keeps 0).
    std::vector<float> rock_of(kMaxLayers + 1, 0.0f);
    for (std::int32_t l = 1; l <= layers; ++l) {
        const std::int32_t r = node.layer_rock_index[static_cast<std::size_t>(l)];
        rock_of[static_cast<std::size_t>(l)] = r > 0 ? static_cast<float>(r) : 0.0f;
    }
    float* model = cells.model_cells.data();
    float* extras = cells.model_cell_extras.data();
    const std::size_t sx = 1, sy = static_cast<std::size_t>(nx), sz = static_cast<std::size_t>(nx) * ny;
    // The columns are taken a block of kColumnBlock x columns at a time, each row
    // j of the block in turn: the cells of neighbouring x columns lie side by
    // side, so a block fills whole cache lines where one column at a time would
    // touch a line (and a page) per cell. Every column is computed alone, as
    // before; the x columns of a block are reported done after the block.
    constexpr std::int32_t kColumnBlock = 16;
    for (std::int32_t i_first = 1; i_first <= nx; i_first += kColumnBlock) {
        const std::int32_t i_last = std::min(nx, i_first + kColumnBlock - 1);
        for (std::int32_t j = 1; j <= ny; ++j) {
            for (std::int32_t i = i_first; i <= i_last; ++i) {
                const float surface = surfaces[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * sy];
                std::int32_t layer = 1;
                float bottom = layers >= 1 ? node.layer_thickness[1] : 0.0f;
                float depth = 0.0f;
                for (std::int32_t k = 1; k <= nz; ++k) {
                    const float half = half_width[static_cast<std::size_t>(k)];
                    depth += half;
                    float value = 0.0f;
                    if (z_nodes[static_cast<std::size_t>(k)] > surface) {
                        value = kAir;
                        if (node.layers_under_topo == 1) bottom += width[static_cast<std::size_t>(k)];
                    } else {
                        if (depth > bottom) {
                            if (layer >= 1 && layer < layers) {
                                ++layer;
                                bottom += node.layer_thickness[static_cast<std::size_t>(layer)];
                            } else {
                                layer = 0;
                                bottom = 1e32f;
                            }
                        }
                        value = layer > 0 && node.layer_rock_index[static_cast<std::size_t>(layer)] > 0
                                    ? static_cast<float>(layer)
                                    : 0.0f;
                    }
                    column[static_cast<std::size_t>(k)] = value;
                    rock[static_cast<std::size_t>(k)] = 0.0f;
                    fraction[static_cast<std::size_t>(k)] = 0.0f;
                    depth += half;
                }
                blend_column(nz, column.data(), z_nodes.data(), softness.data(), rock.data(), fraction.data());
                const std::size_t base = static_cast<std::size_t>(i - 1) * sx + static_cast<std::size_t>(j - 1) * sy;
                for (std::int32_t k = 1; k <= nz; ++k) {
                    const std::size_t cell = base + static_cast<std::size_t>(k - 1) * sz;
                    const float v = column[static_cast<std::size_t>(k)];
                    model[cell] = v > 0.0f ? rock_of[static_cast<std::size_t>(v)] : v;
                    const float b = rock[static_cast<std::size_t>(k)];
                    extras[cell * 3 + kBlendRock] = b > 0.0f ? rock_of[static_cast<std::size_t>(b)] : 0.0f;
                    extras[cell * 3 + kBlendFraction] = fraction[static_cast<std::size_t>(k)];
                }
            }
        }
        if (column_done)
            for (std::int32_t i = i_first; i <= i_last; ++i) column_done(i);
    }
}

// ---- the command ------------------------------------------------------------------------------

std::int32_t create_model_file(const ModelFileCommand& command, ModelGridSampler& sampler,
                               items::ProgressBar* progress_bar, const std::function<void()>& yield) {
    State& s = state();
    ModellingNode& node = current_node();
    if (command.property_index < 0) {
        tell("You have not selected a property to export");
        return -1;
    }
    if (node.mesh_file.empty()) {
        tell("You have not specified a mesh file");
        return -1;
    }
    if (Module_QORVBUtils::file_exists(node.mesh_file).empty()) {
        tell("The specified mesh file does not exist");
        return -1;
    }
    Module_UBC_model_defs::UBCMeshDefinition& mesh = s.modelling_mesh;
    std::int32_t status = 0;
    Module_UBC_model_defs::read_ubc_mesh(node.mesh_file, mesh, status);
    if (status < 0 || mesh.nx < 1 || mesh.ny < 1 || mesh.nz < 1) return -1;

    try {
        const std::int32_t nx = mesh.nx, ny = mesh.ny, nz = mesh.nz;
        CellModelRecord& cells = s.CellModel;
        cells.model_cells.redim({{1, nx}, {1, ny}, {1, nz}});
        cells.model_cell_extras.redim({{0, 2}, {1, nx}, {1, ny}, {1, nz}});

        Module_QORVBUtils::CurrentFolderGuard folder;
        const std::int32_t mode = command.index + 1;
        const std::int32_t model_property = command.property_index + 1;
        const ModelProperty& row = model_property_row(model_property);
        const float background_value = model_property == 2 ? node.regional_background[2] : 0.0f;
        std::string extension = row.extension;
        float minimum = 0.0f, maximum = 0.0f;
        if (mode == Module_UBC_model_defs::kBoundsFile) {
            extension = "bnd";
            minimum = node.regional_background[3];
            maximum = node.regional_background[4];
        }
        std::string path = "*." + extension;
        std::int32_t flag = 0;
        Module_API_utilities::save_file_dialog(path, extension, row.filter, "Select the UBC model file to create", flag);
        if (flag != 0) return 1;

        const std::string mesh_copy = Module_QORVBUtils::folder_of_path(path) +
                                      Module_QORVBUtils::file_base_name(path) + ".msh";
        if (!Module_UBC_model_defs::write_ubc_mesh(mesh_copy, mesh)) return -1;

        std::string message;
        if (!column_surface(node, mesh, command.use_topo, sampler, message)) {
            tell(message);
            return -1;
        }
        const auto column_done = [&](std::int32_t i) {
            if (progress_bar) progress_bar->set_value(i);
            if (yield) yield();
        };
        if (progress_bar) {
            progress_bar->set_value(0);
            progress_bar->set_maximum(nx);
            progress_bar->set_visible(true);
        }
        if (node.layer_count > 0 && Module_UBC_model_defs::state().rock_type_count > 0)
            stack_layers(node, mesh, cells, column_done);
        if (node.body_count > 0) {
            const int carved = modelling::carve_bodies_into_model(command.overlap_action, command.overlap_priority);
            if (carved != 0) return carved;
        }
        Module_UBC_model_defs::CellRockTypes written{std::move(cells.model_cells), std::move(cells.model_cell_extras)};
        Module_UBC_model_defs::write_ubc_model(mode, row.property_code, path, 1, nx + 1, 1, ny + 1, 1, nz + 1,
                                               row.air_value, row.property_factor, background_value, minimum, maximum,
                                               written, progress_bar, status);
        cells.model_cells = std::move(written.cell_rock_types);
        cells.model_cell_extras = std::move(written.cell_mixture);
        if (status != 0) return status;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while creating the requested model file: ") + e.what());
        return -1;
    }
    tell("Model files have been created");
    return 0;
}

} // namespace Module_inversion_modelling
