#pragma once
// The vertices of the first old-style polyline (POLYLINE, VERTEX ... SEQEND)
// after the ENTITIES section of an ASCII DXF file, as the seam of a grid
// stitch: a count and x, y arrays, with near-duplicate successive vertices
// merged and a closed polyline closed by repeating its first vertex.
//
// ASCII DXF is a sequence of line pairs, a group code then its value (public
// DXF reference): 0 starts an entity ("POLYLINE", "VERTEX", "SEQEND"), 10 and
// 20 are a vertex's x and y, 70 the polyline's flags (bit 1 closed). Group
// codes may be padded with blanks on either side.
#include <cstdint>
#include <string>

namespace gridproc {

constexpr int32_t kDxfRead = 0;
constexpr int32_t kDxfFailed = -1; // unreadable file, no polyline, fewer than two vertices, or arrays too small

// READ_DXF_POLYLINE. MODE > 0 stores the vertices in x(1..), y(1..), which hold
// `capacity` values; MODE <= 0 only counts them. TOL is the merge and closing
// distance. NSEAM receives the count (the vertices read so far on a failure).
int32_t read_dxf_polyline(int32_t mode, const std::string& name, double tol, int32_t& nseam, double* x, double* y,
                          int32_t capacity);

} // namespace gridproc
