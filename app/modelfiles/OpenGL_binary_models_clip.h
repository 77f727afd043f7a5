#pragma once
// The steps of the clip-plane sliders: each routine turns a clip pair's limits and
// clip values into a slider step count and the two slider positions. Rounding is to
// the nearest whole number, halves to even; positions are held to 0 .. step count.
//
//   x, y, z pairs  a step not yet chosen (0 or less) becomes (upper - lower) / n,
//                  n the frame mesh's cells along the axis but at least 20 (more
//                  than 20); positions round((clip - lower) / step)
//   near and far   64 steps from the base distance to the far limit; positions
//                  logarithmic: round(n log2|d / base| / log2|far limit / base|)
//   section        the limits are the least and greatest signed distances of the
//                  model's plan corners from the section line extended at both ends,
//                  rounded to the step (the user's, or the x cell width, or 5)
// A pair whose range is empty or not a number gets no steps (count 0, step 1) and
// positions 0, so that nothing divides by zero.
#include "app/scene/ClipPlaneState.h"

namespace OpenGL_binary_models {

// The section line the section pair is measured from (the view's section definition).
struct SectionLine {
    double x1 = 0, y1 = 0;      // start of the line in plan
    double x2 = 0, y2 = 0;      // end
    double dir_x = 0, dir_y = 0;  // unit direction in plan, start to end
    double length = 0;          // 0 or less: no section
};

void set_clip_step_x();
void set_clip_step_y();
void set_clip_step_z();
void set_clip_step_near_far();
// Nothing changes without a section (length 0 or less).
void set_clip_step_section(const SectionLine& section);

} // namespace OpenGL_binary_models
