// QORSUMFACE: the magnetic field of uniform surface charges on the triangular
// faces of one body, and the body's vertical gravity attraction, at one point,
// in closed form.
//
// In the frame of a face (in-plane u, v; normal coordinate w) each edge from
// corner a to corner b gives a log term L (the line integral of 1/r along the
// edge) and an angle term (its share of the solid angle the face subtends).
// Summed over the three edges:
//   S_w = -sum(angle), S_u = -sum(c_e L), S_v = sum(s_e L),
//   S_p = sum(angle w - d L)  (d the signed distance of the edge line),
// the field is (sigma / 4 pi) (S_u, S_w, S_v) turned back into (N, E, D) and
// S_p = -integral dS / r over the face, so that n_D rho G S_p summed over a
// closed body is its downward attraction (the divergence theorem).
#include "numlib/geomodel/QORSUMFACE.h"

#include <cmath>

namespace geomodel {

namespace {

constexpr double kPi = 3.141592653589793;

inline double sign_of(double x) { return x >= 0.0 ? 1.0 : -1.0; }

// ln(R - t), or its equivalent ln(rho^2 + w^2) - ln(R + t) where R - t cancels.
inline double log_distance(double r, double t, double w2, double rho) {
    if (r - t > 0.0) return std::log(r - t);
    if (r + t > 0.0) return std::log((w2 + rho * rho) / (t + r));
    return 0.0;
}

// atan(x) - atan(y) with one arctangent (the kernel's costliest call): the
// difference lies in (-pi, pi) and its tangent is (x - y) / (1 + x y); its
// cosine has the sign of 1 + x y.
inline double atan_difference(double x, double y) {
    const double num = x - y, den = 1.0 + x * y;
    if (den > 0.0) return std::atan(num / den);
    if (den < 0.0) return std::atan(num / den) + (num >= 0.0 ? kPi : -kPi);
    return num >= 0.0 ? kHalfPi : -kHalfPi;
}

} // namespace

EdgeSums face_edge_sums(const KernelFace& f, double n, double e, double d) {
    const double horiz = n * f.c + e * f.s;
    const double up = n * f.s - e * f.c;
    const double vp = -f.nd * horiz + d * f.h;
    const double w = f.plane - (horiz * f.h + d * f.nd);
    const double w2 = w * w;

    double ua[4], va[4], r[4];
    for (int k = 0; k < 3; ++k) {
        ua[k] = f.u[k] - up;
        va[k] = f.v[k] - vp;
        r[k] = std::sqrt(w2 + ua[k] * ua[k] + va[k] * va[k]);
    }
    ua[3] = ua[0];
    va[3] = va[0];
    r[3] = r[0];

    EdgeSums sums;
    for (int k = 0; k < 3; ++k) {
        const double ce = f.ce[k], se = f.se[k];
        const double u_a = ua[k], v_a = va[k], u_b = ua[k + 1], v_b = va[k + 1];
        const double r_a = r[k], r_b = r[k + 1];
        const double dist = ((v_a + v_b) * se - (u_a + u_b) * ce) / 2.0;
        const double t_a = ce * v_a + se * u_a;
        const double t_b = ce * v_b + se * u_b;

        double log_term = 0.0;
        if (w != 0.0) {
            log_term = log_distance(r_a, t_a, w2, u_a * ce - v_a * se) - log_distance(r_b, t_b, w2, u_b * ce - v_b * se);
        } else {
            // On the edge's line the ratio of the distances to the corners
            // stands for the log term. For a point between the corners it is
            // taken whichever corner is ahead: (R_a - t_a) / (R_b - t_b) is
            // 0 / 0 there but for rounding, and the two faces that share the
            // edge (run in opposite directions) must give opposite terms.
            double ratio = 0.0;
            if (dist == 0.0 && (t_a > 0.0 || t_b > 0.0)) {
                if (r_a > 0.0) ratio = r_b / r_a;
            } else if (r_b - t_b != 0.0) {
                ratio = (r_a - t_a) / (r_b - t_b);
            }
            log_term = ratio > 0.0 ? std::log(ratio) : 0.0;
        }
        if (log_term > 1e9) log_term = 0.0;

        double angle = 0.0;
        if (w == 0.0) {
            if (dist != 0.0) {
                const double qa = ce == 0.0 ? v_a * dist / r_a : v_a * dist / (r_a * ce);
                const double qb = ce == 0.0 ? v_b * dist / r_b : v_b * dist / (r_b * ce);
                angle = (sign_of(qa) - sign_of(qb)) * kHalfPi;
            }
        } else if (ce == 0.0) {
            angle = (sign_of((v_a * dist + w2 * se) / (-r_a * w)) - sign_of((v_b * dist + w2 * se) / (-r_b * w))) *
                    kHalfPi;
        } else {
            angle = atan_difference((v_a * dist + w2 * se) / (-r_a * w * ce),
                                    (v_b * dist + w2 * se) / (-r_b * w * ce));
        }

        sums.sw -= angle;
        sums.sp += angle * w - dist * log_term;
        sums.su -= ce * log_term;
        sums.sv += se * log_term;
    }
    return sums;
}

FieldSums sum_faces(const KernelFace* faces, int64_t count, int64_t skip, double n, double e, double d) {
    FieldSums out;
    for (int64_t j = 0; j < count; ++j) {
        if (j == skip) continue;
        const KernelFace& f = faces[j];
        const EdgeSums s = face_edge_sums(f, n, e, d);
        const double hu = f.charge * s.su, hw = f.charge * s.sw, hv = f.charge * s.sv;
        const double along = f.h * hw - f.nd * hv;
        out.bn += along * f.c + f.s * hu;
        out.be += along * f.s - f.c * hu;
        out.bd += f.nd * hw + f.h * hv;
        out.g += f.gravity * s.sp;
    }
    return out;
}

void gather_kernel_faces(const FaceTable& faces, const CornerTable& corners, int32_t body, int32_t face_count,
                         std::vector<KernelFace>& out, std::vector<int32_t>* face_number) {
    out.clear();
    if (face_number) face_number->clear();
    out.reserve(static_cast<size_t>(face_count > 0 ? face_count : 0));
    for (int32_t j = 1; j <= face_count; ++j) {
        if (!(faces.at(body, j, kTwiceArea) > 0.0)) continue;
        KernelFace k{};
        k.c = faces.at(body, j, kDirC);
        k.s = faces.at(body, j, kDirS);
        k.nd = faces.at(body, j, kShoelaceD);
        k.h = faces.at(body, j, kHorizontal);
        k.plane = faces.at(body, j, kPlaneOffset);
        k.charge = faces.at(body, j, kSigma) / kFourPi;
        k.gravity = k.nd * faces.at(body, j, kDensity) * kGravityConstant;
        for (int c = 0; c < 4; ++c) {
            k.u[c] = corners.at(j, c, 0);
            k.v[c] = corners.at(j, c, 1);
        }
        for (int c = 0; c < 3; ++c) {
            k.ce[c] = corners.at(j, c, 2);
            k.se[c] = corners.at(j, c, 3);
        }
        out.push_back(k);
        if (face_number) face_number->push_back(j);
    }
}

void QORSUMFACE(int32_t nb, int32_t body, int32_t leave_out, const int32_t* counts, double xoff, double yoff,
                double zoff, double& bn, double& be, double& bd, double& g, int32_t maxf, double* face_table,
                double* corner_table) {
    const int32_t face_count = counts[2 * body + 1] - counts[2 * (body - 1) + 1];
    std::vector<KernelFace> kernel;
    std::vector<int32_t> numbers;
    gather_kernel_faces(FaceTable{face_table, nb, maxf}, CornerTable{corner_table, maxf}, body, face_count, kernel,
                        &numbers);
    int64_t skip = -1;
    for (size_t i = 0; i < numbers.size(); ++i)
        if (numbers[i] == leave_out) skip = static_cast<int64_t>(i);
    const FieldSums s = sum_faces(kernel.data(), static_cast<int64_t>(kernel.size()), skip, yoff, xoff, -zoff);
    bn = s.bn;
    be = s.be;
    bd = s.bd;
    g = s.g;
}

} // namespace geomodel
