#pragma once
// The face tables of the body calculation and the face-sum kernel that turns
// them into the magnetic field of the faces' surface charges and the vertical
// gravity attraction of the body at one point.
//
// Frame: north-east-down (N, E, D) relative to the first observation point;
// field in nT, gravity in mGal (G = 0.00667 held as a 4-byte real, density in
// g/cm3, coordinates in metres).
#include <cstdint>
#include <vector>

namespace geomodel {

// One FaceRecord: 18 8-byte reals per (body, face), body fastest.
constexpr int kFaceRecordSize = 18;
// One CornerRecord: 4 8-byte reals (u, v, c_e, s_e) per (face, corner 0..4), face fastest.
constexpr int kCornerRecordSize = 4;
constexpr int kCornerSlots = 5;

// The gravitational constant in the library's units, a 4-byte real widened.
constexpr double kGravityConstant = static_cast<double>(0.00667f);
constexpr double kFourPi = 12.566370614359172;
constexpr double kHalfPi = 1.5707963267948966;

// Field numbers of a FaceRecord (1-based as the records are described).
enum FaceField : int {
    kCentroidX = 1, kCentroidY = 2, kCentroidZ = 3,
    kTwiceArea = 4,
    kNormalN = 5, kNormalE = 6, kNormalD = 7,
    kDensity = 8,
    kSigma0 = 9, kSigma = 10, kSweepValue = 11,
    kPlaneOffset = 12,
    kShoelaceN = 13, kShoelaceE = 14,
    kDirC = 15, kDirS = 16,
    kShoelaceD = 17, kHorizontal = 18,
};

// Views of the caller's work tables.
struct FaceTable {
    double* data;
    int32_t nb;    // first dimension (bodies)
    int32_t maxf;  // faces per body the table holds
    double& at(int32_t body, int32_t face, int field) const {
        return data[(static_cast<int64_t>(face - 1) * nb + (body - 1)) * kFaceRecordSize + (field - 1)];
    }
};
struct CornerTable {
    double* data;
    int32_t maxf;
    // corner 0..4, element 0..3 (u, v, c_e, s_e)
    double& at(int32_t face, int corner, int element) const {
        return data[(static_cast<int64_t>(corner) * maxf + (face - 1)) * kCornerRecordSize + element];
    }
};

// The face data the kernel reads, gathered once per body in face order so that
// the inner loop touches one compact record per face.
struct KernelFace {
    double c, s, nd, h, plane;
    double charge;    // sigma / 4 pi
    double gravity;   // n_D rho G
    double u[4], v[4];
    double ce[3], se[3];
};

// The faces of body `body` with a non-zero area, in face order; `face_number`
// receives each entry's face number within the body.
void gather_kernel_faces(const FaceTable& faces, const CornerTable& corners, int32_t body, int32_t face_count,
                         std::vector<KernelFace>& out, std::vector<int32_t>* face_number = nullptr);

// Sums of one face's three edges at point (N, E, D), in the face frame: S_u,
// S_w, S_v and S_p of the edge sums.
struct EdgeSums {
    double su = 0.0, sw = 0.0, sv = 0.0, sp = 0.0;
};
EdgeSums face_edge_sums(const KernelFace& face, double n, double e, double d);

// Field (B_N, B_E, B_D, g) of `count` faces at (N, E, D), summed in face order,
// leaving out entry `skip` (-1: none).
struct FieldSums {
    double bn = 0.0, be = 0.0, bd = 0.0, g = 0.0;
};
FieldSums sum_faces(const KernelFace* faces, int64_t count, int64_t skip, double n, double e, double d);

// QORSUMFACE: the field of the faces of body b at the point offset (x, y, z up)
// from the first observation point, leaving out face `leave_out` (-1: none);
// results are set, not added. Sums are taken in face order.
void QORSUMFACE(int32_t nb, int32_t body, int32_t leave_out, const int32_t* counts, double xoff, double yoff,
                double zoff, double& bn, double& be, double& bd, double& g, int32_t maxf, double* face_table,
                double* corner_table);

} // namespace geomodel
