#pragma once
// The locator's geometry, apart from its window: fitting the model's box into
// the plan and side pictures, twips <-> world, the baseline handles under the
// mouse, the drags and digitised lines that rewrite the section, clipping the
// line to the model window, and the plan snapshot's world file.
//
// Plan picture: tx = (x - x min) sx + mx, ty = (y max - y) sy + my.
// Side picture: the same tx, tz = (z max - z) sz + mz.
#include "app/scene/SectionState.h"

#include <array>
#include <cstdint>
#include <string>

namespace sections {

struct ModelBox {
    double x_min = 0.0, x_max = 0.0, y_min = 0.0, y_max = 0.0, z_min = 0.0, z_max = 0.0;
};

// Baseline handles.
enum BaselineHandle : std::int32_t {
    kHandleNone = -1,
    kHandleStart = 0, kHandleEnd = 1, kHandleLine = 2, kHandleSlabEdge = 3,
    kHandleStartX = 10, kHandleEndX = 11, kHandleTop = 12, kHandleBottom = 13, kHandleBox = 14,
    kHandleSlabLevel = 20,
};

// Fits the extent (taken from `model` when empty in x or y) into pictures of
// the given interior sizes. A range of 0 is widened to 1 so no scale divides by 0.
void fit_locator(LocatorState& state, const ModelBox& model, double plan_w, double plan_h, double side_h);

std::array<double, 2> plan_twips(const LocatorState& s, double x, double y);
std::array<double, 2> side_twips(const LocatorState& s, double x, double z);
// World values of a mouse position, in single precision as the window reads them.
double world_x(const LocatorState& s, double tx);
double world_y(const LocatorState& s, double ty);
double world_z(const LocatorState& s, double tz);

// Azimuth in degrees clockwise from north of (dx, dy), above -180 up to 180;
// a dy of exactly 0 counts as 1e-9, so a zero vector gives 0.
double azimuth_of(double dx, double dy);

// Line values (length, azimuth, inclination 90, direction, centre) and box
// values (height, centre z) from the ends, top and bottom. A zero-length line
// keeps a zero direction.
void derive_baseline(SectionDefinition& section);

// The handle under the mouse at world (x, y) in the plan picture, or at world
// (x, z) in the side picture; the section is the one last drawn.
std::int32_t plan_handle(const LocatorState& s, const SectionDefinition& section, double x, double y);
std::int32_t side_handle(const LocatorState& s, const SectionDefinition& section, double x, double z,
                         bool plan_open);

// Starts a drag of `handle` at world (a, b) (plan x, y or side x, z): stores the
// reference and the saved ends.
void start_baseline_drag(LocatorState& s, const SectionDefinition& section, std::int32_t handle, double a, double b);
// Applies a drag of the stored handle to world (a, b).
void drag_baseline(const LocatorState& s, SectionDefinition& section, double a, double b);

// A line digitised from p1 to p2: false (nothing changed) when they lie less than
// 10 world units apart in plan.
bool digitised_baseline(SectionDefinition& section, const ModelBox& model, const std::array<double, 2>& p1,
                        const std::array<double, 2>& p2);

// Extends the line across the model window and clips it to the locator's
// extent; false (nothing changed) when it misses the window.
bool clip_baseline(SectionDefinition& section, const LocatorState& s, const ModelBox& model);

// The six lines of the plan snapshot's world file: the pixel size and the
// centre of the top-left pixel of a view px x py pixels wide whose view volume
// is 2 half_w x 2 half_h display units around the viewer.
std::string plan_world_file_text(std::int32_t px, std::int32_t py, double half_w, double half_h, double scale,
                                 double viewer_x, double viewer_y);

} // namespace sections
