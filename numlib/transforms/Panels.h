#pragma once
// Panel-wise transforms with a field direction that varies over the survey:
// a lattice of (2 NHX + 1) x (2 NHY + 1) panel centres over the grid's extent
// (the outer centres on its edges), the inclination and declination at each
// centre sampled from "<stem>_incl.grd" and "<stem>_decl.grd", the whole grid
// transformed once per panel with that direction, and every node blended from
// the 3 x 3 panels around it by quadratic interpolation between their centres.
// The panel results are scratch (one unnamed file); the merge streams rows.
//  - trs_panel_rtp (filter 201, variable RTP): writes OUTGRID;
//  - trs_panel_components (filter 212, variable VRMI): writes "<stem>_Tx.grd",
//    "_Ty.grd", "_Tz.grd" (the field components 312-314) and OUTGRID, the
//    length of the components' vector about their means.
// Both write "<stem>_panels.dxf", the panel outlines and centres.
#include <complex>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "numlib/transforms/WorkGrids.h"

namespace transforms {

struct PanelRequest {
    std::string outgrid;
    double xylim[4] = {};   // x min, x max, y min, y max of the grid's nodes
    double dx = 1, dy = 1;
    int32_t inunit = 0, sense = 1;  // the working input
    float hfcut = 0;
};

// Statuses.
constexpr int32_t kPanelDirectionGrid = -1;  // a direction grid is missing, short or not a grid
constexpr int32_t kPanelScratch = -2;        // the panel results could not be kept
constexpr int32_t kPanelOutput = -3;         // an output could not be written
constexpr int32_t kPanelInput = -4;          // the working input could not be read

int32_t trs_panel_rtp(const PanelRequest& req, FftLattice& lattice, const std::vector<std::complex<float>>& spectrum);
int32_t trs_panel_components(const PanelRequest& req, FftLattice& lattice,
                             const std::vector<std::complex<float>>& spectrum);

// WRITE_PANELS_DXF: the panel outlines (layers "Panel_CC_RR ") and centres
// (layer "Eval_points") as an ASCII DXF.
void write_panels_dxf(std::ostream& out, const double* xylim, double xc, double yc, int32_t nhx, int32_t nhy,
                      double wx, double wy);

// The name of panel (ix, iy): stem + "_D" + x part + "I" + y part + ".grd".
std::string panel_grid_name(const std::string& stem, int32_t ix, int32_t iy);

} // namespace transforms
