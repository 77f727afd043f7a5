// QORMAGNET, QORMAGNETCALC, QRMAGNET, QRMAGNETCALC, QRMAGNETBIF: magnetic field
// (three components, total-field anomaly) and vertical gravity of bodies bounded
// by triangular faces, at a list of observation points.
//
// A uniformly magnetised body is equivalent to surface charges sigma = n.M on
// its faces; its field is the sum of the faces' closed-form fields (QORSUMFACE).
// Self-demagnetisation replaces sigma0 by the charges that satisfy
//   sigma (1 + k/2) = sigma0 + n.(k B_d)
// (B_d the field of the other faces' charges at the face centroid), found by
// damped Jacobi sweeps. The remanence enters once, through sigma0: with k = 0
// the demagnetised field equals the undemagnetised one.
//
// Threads: the station loop (and the target faces of a sweep) run in parallel;
// every sum is taken in face order, so any thread count gives the same bits.
#include "numlib/geomodel/QORMAGNET.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "numlib/support/ExportGuard.h"
#include "quantrel.h"

namespace geomodel {

namespace {

// The property table is column-major, one row per body: susceptibility k, remanent declination,
// remanent inclination, remanent strength and density in columns 1 to 5.
inline double prop_at(const float* prop, int32_t nb, int32_t body, int column) {
    return static_cast<double>(prop[static_cast<int64_t>(column - 1) * nb + (body - 1)]);
}

// COUNTS holds running totals as pairs (vertices, faces), led by a starting pair. For {0, 0, 8,
// 12, 14, 20} body 2 has 12 faces before it and 20 - 12 = 8 of its own.
inline int32_t faces_before(const int32_t* counts, int32_t body) { return counts[2 * (body - 1) + 1]; }
inline int32_t face_count(const int32_t* counts, int32_t body) {
    return counts[2 * body + 1] - counts[2 * (body - 1) + 1];
}

// Unit vector of the inducing field in (north, east, down). A positive inclination points down, so
// 90 degrees gives (0, 0, 1).
void inducing_direction(float inc, float dec, double t[3]) {
    const double i = static_cast<double>(inc) * kDegree, d = static_cast<double>(dec) * kDegree;
    t[0] = std::cos(i) * std::cos(d);
    t[1] = std::cos(i) * std::sin(d);
    t[2] = std::sin(i);
}

} // namespace

Magnetisation body_magnetisation(const float* prop, int32_t nb, int32_t body, double field, const double t[3]) {
    Magnetisation m;
    m.k = prop_at(prop, nb, body, 1);
    const double dec_r = prop_at(prop, nb, body, 2) * kDegree;
    const double inc_r = prop_at(prop, nb, body, 3) * kDegree;
    // A positive remanent inclination points up, as the library has always taken it.
    const double r[3] = {std::cos(inc_r) * std::cos(dec_r), std::cos(inc_r) * std::sin(dec_r), -std::sin(inc_r)};
    // With a susceptibility, column 4 is the ratio of remanent to induced magnetisation; without
    // one it is the magnetisation itself. For k = 0.05, a field of 1000 and a ratio of 2, the
    // induced part is 50 and the remanent part 100.
    const double intensity = m.k != 0.0 ? prop_at(prop, nb, body, 4) * m.k * field : prop_at(prop, nb, body, 4);
    for (int c = 0; c < 3; ++c) {
        m.remanent[c] = intensity * r[c];
        m.total[c] = m.k * field * t[c] + m.remanent[c];
    }
    return m;
}

// Turns one body's triangles into the records the field sums work on. Face records are kept per
// body, but corner records are indexed by face alone, so the next body overwrites them: a body's
// kernel faces must be gathered before the next one is filled.
void fill_body_records(const BodyInput& in, int32_t body, double field, double x0, double y0, double z0,
                       const FaceTable& faces, const CornerTable& corners) {
    double t[3];
    inducing_direction(in.inc, in.dec, t);
    const Magnetisation mag = body_magnetisation(in.prop, in.nb, body, field, t);
    const double density = prop_at(in.prop, in.nb, body, 5);
    const int32_t first = faces_before(in.counts, body);
    const int32_t count = face_count(in.counts, body);

    for (int32_t j = 1; j <= count; ++j) {
        const int64_t g = first + j; // global face number
        double p[3][3];               // corners in (N, E, D) relative to the first point
        for (int c = 0; c < 3; ++c) {
            const int64_t v = static_cast<int64_t>(in.iface[3 * (g - 1) + c]) - in.index_base;
            const double* xyz = in.vertices + 3 * v;
            // Input is (east, north, up) and the work system is (north, east, down): (10, 20, -5)
            // becomes (20, 10, 5) with the origin at 0. Swapping two axes and reversing the third
            // keeps the handedness, so the corner order still fixes which side the normal points
            // to. Subtracting the first observation point keeps large map coordinates from using
            // up digits.
            p[c][0] = xyz[1] - y0;
            p[c][1] = xyz[0] - x0;
            p[c][2] = z0 - xyz[2];
        }
        // Clearing the whole record first lets the early exits for degenerate faces leave zeros
        // instead of values from an earlier call.
        for (int field_no = 1; field_no <= kFaceRecordSize; ++field_no) faces.at(body, j, field_no) = 0.0;
        // Centroids are stored as (east, north, up), unlike the other vectors of the record, and
        // demagnetise_body has to convert them back. They remain relative to the first observation
        // point.
        faces.at(body, j, kCentroidX) = (p[0][1] + p[1][1] + p[2][1]) / 3.0;
        faces.at(body, j, kCentroidY) = (p[0][0] + p[1][0] + p[2][0]) / 3.0;
        faces.at(body, j, kCentroidZ) = -(p[0][2] + p[1][2] + p[2][2]) / 3.0;

        const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        double cross[3], length = 0.0;
        VECCROSS(&a[0], &a[1], &a[2], &b[0], &b[1], &b[2], &cross[0], &cross[1], &cross[2], &length);
        if (!(length > 0.0)) continue; // degenerate: field 4 stays 0
        faces.at(body, j, kTwiceArea) = length;
        const double n[3] = {cross[0] / length, cross[1] / length, cross[2] / length};
        faces.at(body, j, kNormalN) = n[0];
        faces.at(body, j, kNormalE) = n[1];
        faces.at(body, j, kNormalD) = n[2];

        const double (&p1)[3] = p[0], (&p2)[3] = p[1], (&p3)[3] = p[2];
        // Half the cross product of two edges, written as areas of the face projected along each
        // axis. The length of (sn, se, sd) is therefore the face area, and dividing by it gives a
        // unit normal.
        double sn = 0.5 * ((p2[2] - p3[2]) * p1[1] + (p3[2] - p1[2]) * p2[1] + (p1[2] - p2[2]) * p3[1]);
        double se = 0.5 * ((p2[0] - p3[0]) * p1[2] + (p3[0] - p1[0]) * p2[2] + (p1[0] - p2[0]) * p3[2]);
        double sd = 0.5 * ((p2[1] - p3[1]) * p1[0] + (p3[1] - p1[1]) * p2[0] + (p1[1] - p2[1]) * p3[0]);
        const double slen = std::sqrt(sn * sn + se * se + sd * sd);
        if (!(slen > 0.0)) {
            // The area is reset as well, so this face looks the same as one rejected by the first
            // test.
            faces.at(body, j, kTwiceArea) = 0.0;
            continue;
        }
        sn /= slen, se /= slen, sd /= slen;
        // h is the horizontal part of the unit normal and (c, s) its direction. A level face has
        // no such direction, so north-east axes are fixed by c = 0 and s = 1, which also avoids
        // dividing by 0.
        const double h = std::sqrt(sn * sn + se * se);
        const double c = h > 0.0 ? sn / h : 0.0;
        const double s = h > 0.0 ? se / h : 1.0;
        faces.at(body, j, kShoelaceN) = sn;
        faces.at(body, j, kShoelaceE) = se;
        faces.at(body, j, kShoelaceD) = sd;
        faces.at(body, j, kHorizontal) = h;
        faces.at(body, j, kDirC) = c;
        faces.at(body, j, kDirS) = s;
        faces.at(body, j, kDensity) = density;
        // The charge is the normal component of the induced and remanent magnetisation together.
        // Both charge fields start from it, so a run without sweeps uses it unchanged.
        const double sigma0 = n[0] * mag.total[0] + n[1] * mag.total[1] + n[2] * mag.total[2];
        faces.at(body, j, kSigma0) = sigma0;
        faces.at(body, j, kSigma) = sigma0;
        // The value of n.p is the same for all points of the face plane, so corner 1 stands for
        // the whole face. It is the plane's signed distance from the first observation point.
        faces.at(body, j, kPlaneOffset) = sn * p1[0] + se * p1[1] + sd * p1[2];

        double u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            // Corners are expressed on two perpendicular unit axes within the face plane: u is
            // horizontal, v completes the set with the normal. For a level face they reduce to
            // north and plus or minus east.
            u[k] = s * p[k][0] - c * p[k][1];
            v[k] = h * p[k][2] - sd * (c * p[k][0] + s * p[k][1]);
        }
        // Slot 3 repeats corner 0, so that the edge from slot k to slot k + 1 exists for each of
        // the three edges without wrapping the index.
        for (int k = 0; k < 4; ++k) {
            corners.at(static_cast<int32_t>(j), k, 0) = u[k % 3];
            corners.at(static_cast<int32_t>(j), k, 1) = v[k % 3];
        }
        for (int k = 0; k < 3; ++k) {
            const double du = u[(k + 1) % 3] - u[k], dv = v[(k + 1) % 3] - v[k];
            double ce = 0.0, sen = 0.0;
            // ce and sen are the cosine and sine of the edge's angle from the v axis, with ce
            // never negative, so both directions along an edge give the same pair. du = 3 and dv =
            // 4 give q = 0.75, ce = 0.8 and sen = 0.6. The two axis-parallel cases are set
            // directly, since q would otherwise divide by 0 or carry no information.
            if (dv == 0.0) {
                ce = 0.0, sen = 1.0;
            } else if (du == 0.0) {
                ce = 1.0, sen = 0.0;
            } else {
                const double q = du / dv;
                ce = 1.0 / std::sqrt(q * q + 1.0);
                sen = q * ce;
            }
            corners.at(static_cast<int32_t>(j), k, 2) = ce;
            corners.at(static_cast<int32_t>(j), k, 3) = sen;
        }
        corners.at(static_cast<int32_t>(j), 3, 2) = corners.at(static_cast<int32_t>(j), 0, 2);
        corners.at(static_cast<int32_t>(j), 3, 3) = corners.at(static_cast<int32_t>(j), 0, 3);
    }
}

// Expects the records just made by fill_body_records for this body, and replaces the charge of
// each face by the demagnetised one. It has to run before the faces are gathered for the station
// loop, or that loop would still see the starting charges.
void demagnetise_body(const BodyInput& in, int32_t body, const FaceTable& faces, const CornerTable& corners,
                      int64_t cache_bytes) {
    const double k = prop_at(in.prop, in.nb, body, 1);
    const int32_t count = face_count(in.counts, body);
    if (count < 1) return;

    // The faces with an area, and their charges' coefficients: the sweep value of
    // face j is k n_j . B_d(j), B_d a sum over the other faces of sigma_i times a
    // geometric term. When the table of n_j . (field of a unit charge on face i at
    // centroid j) fits the budget it is computed once; otherwise each sweep
    // recomputes the face sums.
    std::vector<KernelFace> kernel;
    std::vector<int32_t> number;
    // The sweeps start from the undemagnetised charges whatever an earlier run left in the record.
    for (int32_t j = 1; j <= count; ++j) faces.at(body, j, kSigma) = faces.at(body, j, kSigma0);
    gather_kernel_faces(faces, corners, body, count, kernel, &number);
    const int64_t nk = static_cast<int64_t>(kernel.size());

    struct Target {
        double n, e, d, nn, ne, nd;
    };
    std::vector<Target> target(static_cast<size_t>(nk));
    for (int64_t i = 0; i < nk; ++i) {
        const int32_t j = number[i];
        // Evaluation points must be in (north, east, down), so the stored centroid is reordered
        // and its height changes sign.
        target[i] = {faces.at(body, j, kCentroidY), faces.at(body, j, kCentroidX), -faces.at(body, j, kCentroidZ),
                     faces.at(body, j, kNormalN), faces.at(body, j, kNormalE), faces.at(body, j, kNormalD)};
    }

    std::unique_ptr<double[]> cache;
    // The table takes 8 bytes per pair, so 1000 faces need 8,000,000 bytes. If it is over budget
    // or cannot be allocated, the pointer stays empty and the sweeps compute the sums directly.
    if (nk > 0 && nk * nk * static_cast<int64_t>(sizeof(double)) <= cache_bytes)
        cache.reset(new (std::nothrow) double[static_cast<size_t>(nk * nk)]);
    if (cache) {
        std::vector<KernelFace> unit = kernel;
        // The kernel's charge field holds sigma / 4 pi, so this value stands for sigma = 1 and a
        // table row can be multiplied by the actual charges.
        for (auto& f : unit) f.charge = 1.0 / kFourPi;
#pragma omp parallel for schedule(dynamic, 8)
        for (int64_t j = 0; j < nk; ++j) {
            const Target& t = target[j];
            double* row = cache.get() + j * nk;
            for (int64_t i = 0; i < nk; ++i) {
                if (i == j) {
                    // A face's own effect is not part of the sum. It enters through the k/2 term
                    // in the divisor of the update.
                    row[i] = 0.0;
                    continue;
                }
                const FieldSums s = sum_faces(&unit[i], 1, -1, t.n, t.e, t.d);
                row[i] = t.nn * s.bn + t.ne * s.be + t.nd * s.bd;
            }
        }
    }

    std::vector<double> sweep(static_cast<size_t>(nk));
    // Each sweep reads only the charges passed in and writes to a separate array, so no face sees
    // another's new value within a sweep. That independence allows the parallel loop, and the
    // order of the faces handled does not affect the result.
    auto run_sweep = [&](const std::vector<double>& sigma) {
        if (cache) {
#pragma omp parallel for schedule(static)
            for (int64_t j = 0; j < nk; ++j) {
                const double* row = cache.get() + j * nk;
                double sum = 0.0;
                for (int64_t i = 0; i < nk; ++i) sum += row[i] * sigma[i];
                sweep[j] = k * sum;
            }
        } else {
            // The charges are refreshed before the parallel part starts; within it the kernel is
            // only read.
            for (int64_t i = 0; i < nk; ++i) kernel[i].charge = sigma[i] / kFourPi;
#pragma omp parallel for schedule(dynamic, 8)
            for (int64_t j = 0; j < nk; ++j) {
                const Target& t = target[j];
                // Passing j leaves the target face out of its own sum, matching the zero diagonal
                // of the table.
                const FieldSums s = sum_faces(kernel.data(), nk, j, t.n, t.e, t.d);
                sweep[j] = k * (t.nn * s.bn + t.ne * s.be + t.nd * s.bd);
            }
        }
    };

    std::vector<double> sigma(static_cast<size_t>(nk)), sigma0(static_cast<size_t>(nk));
    for (int64_t i = 0; i < nk; ++i) sigma0[i] = sigma[i] = faces.at(body, number[i], kSigma0);
    double smax = 0.0;
    for (int32_t j = 1; j <= count; ++j) smax = std::max(smax, std::fabs(faces.at(body, j, kSigma)));

    // f weakens the coupling and m counts its doublings. The outer loop solves the problem with k
    // effectively replaced by k/f, then lowers f step by step to 1, where the real equation holds,
    // starting each stage from the charges of the one before.
    double f = 1.0;
    int m = 0;
    bool first = true;
    for (;;) {
        for (int32_t t = 1; t <= in.niter; ++t) {
            run_sweep(sigma);
            if (first && t == 1) {
                for (int64_t i = 0; i < nk; ++i) {
                    // f doubles until the first sweep changes no face by more than half its
                    // charge, or by more than a hundredth of the largest for weakly charged faces.
                    // A charge of 1 with a sweep value of 3 needs f = 8, since 3/4 is still above
                    // 0.5 and 3/8 is not; m is then 3.
                    const double threshold =
                        std::fabs(sigma[i]) > smax / 100.0 ? 0.5 * std::fabs(sigma[i]) : smax / 100.0;
                    while (std::fabs(sweep[i]) / f > threshold) {
                        f *= 2.0;
                        ++m;
                    }
                }
            }
            double smax_new = 0.0;
            for (int64_t i = 0; i < nk; ++i) {
                // One update of sigma (1 + k/2) = sigma0 + sweep with both k terms divided by f.
                // For k = 1, sigma0 = 1, a sweep value of 0.2 and f = 1 it gives 1.2 / 1.5 = 0.8.
                sigma[i] = (sweep[i] / f + sigma0[i]) / (1.0 + 0.5 * k / f);
                smax_new = std::max(smax_new, std::fabs(sigma[i]));
            }
            // Stages with f above 1 only prepare a starting point, so they may stop once the
            // largest charge changes by less than one percent. The last stage at f = 1 always runs
            // its full niter sweeps.
            const bool settled = f > 1.0 && std::fabs(smax_new - smax) < std::fabs(smax) / 100.0;
            smax = smax_new;
            if (settled) break;
        }
        first = false;
        if (f <= 1.0) break;
        // From f = 8 and m = 3 the stages are 4, 2, 1.25, 1.1 and 1, with m falling to -2. The
        // steps become finer near 1, where the coupling is strongest.
        if (m >= 2)
            f /= 2.0;
        else if (m == 1)
            f = 1.25;
        else if (m == 0)
            f = static_cast<double>(1.1f);
        else
            f = 1.0;
        --m;
    }

    // Faces without an area are not in the kernel, so they are cleared first and stay at 0.
    for (int32_t j = 1; j <= count; ++j) faces.at(body, j, kSigma) = 0.0;
    for (int64_t i = 0; i < nk; ++i) {
        faces.at(body, number[i], kSigma) = sigma[i];
        faces.at(body, number[i], kSweepValue) = sigma[i];
    }
}

// The order of the tests matters: the counts must be shown to be rising and within nf before they
// bound the loop over iface, and each vertex number must be in range before its coordinates are
// read.
bool body_input_is_sound(const BodyInput& in) {
    if (in.nb < 1 || in.nobs < 0 || in.nv < 0 || in.nf < 0) return false;
    if (!std::isfinite(in.field) || !std::isfinite(in.inc) || !std::isfinite(in.dec)) return false;
    for (int64_t i = 0; i < static_cast<int64_t>(in.nb) * 5; ++i)
        if (!std::isfinite(in.prop[i])) return false;
    for (int32_t b = 1; b <= in.nb; ++b) {
        if (in.counts[2 * b] < in.counts[2 * (b - 1)] || in.counts[2 * b + 1] < in.counts[2 * (b - 1) + 1])
            return false;
    }
    if (in.counts[0] < 0 || in.counts[1] < 0 || in.counts[2 * in.nb + 1] > in.nf) return false;
    for (int64_t g = in.counts[1]; g < in.counts[2 * in.nb + 1]; ++g) {
        for (int c = 0; c < 3; ++c) {
            // Removing index_base gives a 0-based vertex number, whichever base the caller counts
            // from. Only vertices used by a face are tested for finite coordinates.
            const int64_t v = static_cast<int64_t>(in.iface[3 * g + c]) - in.index_base;
            if (v < 0 || v >= in.nv) return false;
            for (int a = 0; a < 3; ++a)
                if (!std::isfinite(in.vertices[3 * v + a])) return false;
        }
    }
    for (int64_t i = 0; i < static_cast<int64_t>(in.nobs) * 3; ++i)
        if (!std::isfinite(in.obs[i])) return false;
    return true;
}

// OUT has six columns of nobs values: total-field anomaly, component along the inducing field,
// then east, north, down and gravity. The last four accumulate over bodies and calls, while the
// first two are recomputed from those totals, so adding bodies one call at a time ends with a
// consistent table.
void body_calculation(const BodyInput& in, int32_t ibody, int32_t clear, double* out, const FaceTable& faces,
                      const CornerTable& corners) {
    const int64_t nobs = in.nobs;
    // Only the value 1 clears. Otherwise the new bodies are added to what OUT already holds.
    if (clear == 1)
        for (int64_t i = 0; i < nobs * 6; ++i) out[i] = 0.0;
    double t[3];
    inducing_direction(in.inc, in.dec, t);
    const double field = static_cast<double>(in.field);

    if (nobs > 0) {
        // The first observation point is the common origin of faces and stations. The same values
        // must go to fill_body_records and to the station coordinates below.
        const double x0 = in.obs[0], y0 = in.obs[nobs], z0 = in.obs[2 * nobs];
        std::vector<KernelFace> kernel;
        for (int32_t b = 1; b <= in.nb; ++b) {
            // An ibody below 1 selects all bodies.
            if (ibody >= 1 && b != ibody) continue;
            if (face_count(in.counts, b) > faces.maxf) continue; // the tables cannot hold it
            fill_body_records(in, b, field, x0, y0, z0, faces, corners);
            if (in.niter > 0) demagnetise_body(in, b, faces, corners);
            // Gathering comes after demagnetisation so that the kernel carries the final charges.
            gather_kernel_faces(faces, corners, b, face_count(in.counts, b), kernel);
            const KernelFace* kf = kernel.data();
            const int64_t nk = static_cast<int64_t>(kernel.size());
#pragma omp parallel for schedule(dynamic, 16)
            // Each pass writes only its own station's entries and the kernel is only read, so the
            // stations need no locking.
            for (int64_t i = 0; i < nobs; ++i) {
                const double n = in.obs[nobs + i] - y0;
                const double e = in.obs[i] - x0;
                const double d = -(in.obs[2 * nobs + i] - z0);
                const FieldSums s = sum_faces(kf, nk, -1, n, e, d);
                out[3 * nobs + i] += s.bn;
                out[2 * nobs + i] += s.be;
                out[4 * nobs + i] += s.bd;
                out[5 * nobs + i] += s.g;
            }
        }
    }

    for (int64_t i = 0; i < nobs; ++i) {
        const double bn = out[3 * nobs + i], be = out[2 * nobs + i], bd = out[4 * nobs + i];
        // Projection of the anomalous field on the inducing direction; it is the usual
        // approximation to the total-field anomaly when the body's field is small.
        out[nobs + i] = bn * t[0] + be * t[1] + bd * t[2];
        const double a = field * t[0] + bn, b = field * t[1] + be, c = field * t[2] + bd;
        // The anomaly is the change in length of the whole field vector. With a vertical field of
        // 50000, an extra 100 downwards gives 100, but an extra 100 horizontally gives only about
        // 0.1.
        out[i] = std::sqrt(a * a + b * b + c * c) - field;
    }
}

namespace {

// QORMAGNET's work once its arguments are read.
int32_t run_bodies(const BodyInput& in, int32_t ibody, int32_t clear, double* out) {
    // 1. Largest counts of the bodies to compute.
    int32_t max_v = 0, max_f = 0;
    // The counts only size the work tables here. For ibody values outside 1 to nb - 1 the largest
    // body sets the size, which is enough for whichever body is computed.
    if (in.nb == 1) {
        max_v = in.counts[2] - in.counts[0];
        max_f = in.counts[3] - in.counts[1];
    } else if (ibody >= 1 && ibody < in.nb) {
        max_v = in.counts[2 * ibody] - in.counts[2 * (ibody - 1)];
        max_f = face_count(in.counts, ibody);
    } else {
        for (int32_t b = 1; b <= in.nb; ++b) {
            max_v = std::max(max_v, in.counts[2 * b] - in.counts[2 * (b - 1)]);
            max_f = std::max(max_f, face_count(in.counts, b));
        }
    }
    // This comes before the input check, so an empty body, or nb below 1, is reported as nothing
    // to compute and not as bad input.
    if (max_v < 1 || max_f < 1) return kBodyNothingToCompute;
    if (!body_input_is_sound(in)) return kBodyBadInput;

    // 2. Work tables.
    std::unique_ptr<double[]> corner_table(
        new (std::nothrow) double[static_cast<size_t>(max_f) * kCornerSlots * kCornerRecordSize]());
    if (!corner_table) return kBodyCornerTable;
    std::unique_ptr<double[]> face_table(
        new (std::nothrow) double[static_cast<size_t>(in.nb) * static_cast<size_t>(max_f) * kFaceRecordSize]());
    if (!face_table) return kBodyFaceTable;

    // 3. Body by body; the clear flag acts before the first body only.
    const FaceTable faces{face_table.get(), in.nb, max_f};
    const CornerTable corners{corner_table.get(), max_f};
    bool first = true;
    for (int32_t b = 1; b <= in.nb; ++b) {
        if (ibody >= 1 && b != ibody) continue;
        // Clearing again for a later body would wipe the fields already summed. Columns 1 and 2
        // are rebuilt after each body, so the last call leaves them right for the total.
        body_calculation(in, b, first ? clear : 0, out, faces, corners);
        first = false;
    }
    return 0;
}

BodyInput body_input(const int32_t* nb, const float* prop, const int32_t* niter, const float* f, const float* inc,
                     const float* dec, const int32_t* counts, const int32_t* nv, const double* v, const int32_t* nf,
                     const int32_t* iface, const int32_t* index_base, const int32_t* nobs, const double* obs) {
    // Scalars are read here once, while the arrays are only pointed to and must outlive the
    // calculation.
    return BodyInput{*nb, prop, *niter, *f, *inc, *dec, counts, *nv, v, *nf, iface, *index_base, *nobs, obs};
}

} // namespace

} // namespace geomodel

using geomodel::BodyInput;

extern "C" QUANTREL_API void QORMAGNET(const int32_t* nb, const int32_t* ibody, const float* prop,
                                       const int32_t* niter, const float* f, const float* inc, const float* dec,
                                       const int32_t* counts, const int32_t* nv, const double* v, const int32_t* nf,
                                       const int32_t* iface, const int32_t* index_base, const int32_t* clear,
                                       const int32_t* nobs, const double* obs, double* out, int32_t* status) {
    const int32_t result = numlib::guarded([&] {
        const BodyInput in = geomodel::body_input(nb, prop, niter, f, inc, dec, counts, nv, v, nf, iface, index_base,
                                                  nobs, obs);
        return geomodel::run_bodies(in, *ibody, *clear, out);
    });
    // Success leaves STATUS as the caller set it.
    if (result != 0) *status = result;
}

// The caller supplies the work tables: nb * maxf face records and maxf sets of corner records.
// Bodies with more than maxf faces are passed over, and the face records remain readable
// afterwards.
extern "C" QUANTREL_API void QORMAGNETCALC(const int32_t* nb, const int32_t* body, const float* prop,
                                           const int32_t* niter, const float* f, const float* inc, const float* dec,
                                           const int32_t* counts, const int32_t* nv, const double* v,
                                           const int32_t* nf, const int32_t* iface, const int32_t* index_base,
                                           const int32_t* clear, const int32_t* nobs, const double* obs, double* out,
                                           const int32_t* maxf, double* face_table, double* corner_table,
                                           int32_t* /*status: never written*/) {
    numlib::guarded([&] {
        const BodyInput in = geomodel::body_input(nb, prop, niter, f, inc, dec, counts, nv, v, nf, iface, index_base,
                                                  nobs, obs);
        // Input that fails the check returns before OUT or the tables are touched.
        if (!geomodel::body_input_is_sound(in) || *maxf < 1) return 0;
        geomodel::body_calculation(in, *body, *clear, out, geomodel::FaceTable{face_table, in.nb, *maxf},
                                   geomodel::CornerTable{corner_table, *maxf});
        return 0;
    });
}

extern "C" QUANTREL_API void QRMAGNET(const float* prop, const int32_t* niter, const float* f, const float* inc,
                                      const float* dec, const int32_t* nv, const double* v, const int32_t* nf,
                                      const int32_t* iface, const int32_t* index_base, const int32_t* clear,
                                      const int32_t* nobs, const double* obs, double* out, int32_t* status) {
    float one_body[5];
    for (int c = 0; c < 5; ++c) one_body[c] = prop[c];
    // A single body is described by a zero starting pair followed by its totals, so all nv
    // vertices and nf faces belong to it.
    const int32_t counts[4] = {0, 0, *nv, *nf};
    const int32_t nb = 1, ibody = 1;
    QORMAGNET(&nb, &ibody, one_body, niter, f, inc, dec, counts, nv, v, nf, iface, index_base, clear, nobs, obs, out,
              status);
}

extern "C" QUANTREL_API void QRMAGNETCALC(const float* prop, const int32_t* niter, const float* f, const float* inc,
                                          const float* dec, const int32_t* nv, const double* v, const int32_t* nf,
                                          const int32_t* iface, const int32_t* index_base, const int32_t* clear,
                                          const int32_t* nobs, const double* obs, double* out, const int32_t* maxf,
                                          double* face_table, double* corner_table, int32_t* status) {
    const int32_t counts[4] = {0, 0, *nv, *nf};
    const int32_t nb = 1, body = 1;
    QORMAGNETCALC(&nb, &body, prop, niter, f, inc, dec, counts, nv, v, nf, iface, index_base, clear, nobs, obs, out,
                  maxf, face_table, corner_table, status);
}

// Takes separate vertex and face counts for each body and turns them into the running totals that
// QORMAGNET expects. Face indices refer to the joint vertex list of all bodies, since v and iface
// are passed on unchanged.
extern "C" QUANTREL_API void QRMAGNETBIF(const int32_t* nb, const float* prop, const int32_t* niter, const float* f,
                                         const float* inc, const float* dec, const int32_t* body_vertices,
                                         const double* v, const int32_t* body_faces, const int32_t* iface,
                                         const int32_t* index_base, const int32_t* clear, const int32_t* nobs,
                                         const double* obs, double* out, int32_t* status) {
    const int32_t result = numlib::guarded([&]() -> int32_t {
        if (*nb < 1) return geomodel::kBodyNothingToCompute;
        std::vector<int32_t> counts(2 * (static_cast<size_t>(*nb) + 1), 0);
        for (int32_t b = 1; b <= *nb; ++b) {
            // Vertex counts (8, 6) and face counts (12, 8) give {0, 0, 8, 12, 14, 20}; the last
            // pair supplies the overall totals below.
            counts[2 * b] = counts[2 * (b - 1)] + body_vertices[b - 1];
            counts[2 * b + 1] = counts[2 * (b - 1) + 1] + body_faces[b - 1];
        }
        const int32_t total_v = counts[2 * *nb], total_f = counts[2 * *nb + 1], all = -1;
        // QORMAGNET writes its status only on failure, so the value has to start at 0 to mean
        // success.
        int32_t inner = 0;
        QORMAGNET(nb, &all, prop, niter, f, inc, dec, counts.data(), &total_v, v, &total_f, iface, index_base, clear,
                  nobs, obs, out, &inner);
        return inner;
    });
    if (result != 0) *status = result;
}
