#pragma once
// SciPy's LinearNDInterpolator (linear interpolation on the Delaunay
// triangulation of the nodes, Qhull underneath) as an independent oracle for
// the interpolation tests of the triangulation routines.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace numlib_tests {

// SciPy's linear interpolation of the values Z at the nodes (X, Y) at each
// query point (QX, QY), in the order of the queries; NaN outside the convex
// hull of the nodes. The nodes and queries go through text files in DIR with
// 17 significant digits. nullopt when the script fails or gives other than one
// value per query.
inline std::optional<std::vector<double>> scipy_linear_interpolation(
    const testsupport::TempDir& dir, const std::vector<double>& x, const std::vector<double>& y,
    const std::vector<double>& z, const std::vector<double>& qx, const std::vector<double>& qy) {
    std::string nodes, queries;
    char line[128];
    for (size_t i = 0; i < x.size(); ++i) {
        std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", x[i], y[i], z[i]);
        nodes += line;
    }
    for (size_t k = 0; k < qx.size(); ++k) {
        std::snprintf(line, sizeof line, "%.17g %.17g\n", qx[k], qy[k]);
        queries += line;
    }
    const std::string nodes_path = dir.write("nodes.txt", nodes);
    const std::string queries_path = dir.write("queries.txt", queries);
    const auto out = oracle::run_python(dir, R"(
import sys
import numpy as np
from scipy.interpolate import LinearNDInterpolator
nodes = np.loadtxt(sys.argv[1])
queries = np.loadtxt(sys.argv[2])
f = LinearNDInterpolator(nodes[:, :2], nodes[:, 2])
for v in f(queries):
    print(repr(float(v)))
)", "'" + nodes_path + "' '" + queries_path + "'");
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    std::vector<double> values;
    for (std::string word; in >> word;) values.push_back(std::stod(word));
    if (values.size() != qx.size()) return std::nullopt;
    return values;
}

} // namespace numlib_tests
