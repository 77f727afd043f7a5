// Convolution mode's building blocks: the row and grid passes against
// scipy.ndimage.correlate (storage senses, in place, edges), the direct DFTs of
// the design family against numpy's FFT, the depth series and the derivative
// ensemble against single passes, and the point-source formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "numlib/gridfile/FileServices.h"
#include "numlib/transforms/ConvolutionApply.h"
#include "numlib/transforms/ConvolutionDesign.h"
#include "numlib/transforms/FilterRecord.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

using transforms::filter_record;

// A raw working grid: 512 header bytes, then rows in file order.
std::string write_rows(const testsupport::TempDir& dir, const std::string& name, int32_t nx, int32_t ny,
                       const std::vector<float>& rows)
{
    // The pass functions under test expect the first row right after these 512 bytes. Their
    // content is never checked here, so zeros will do.
    std::string bytes(512, '\0');
    bytes.append(reinterpret_cast<const char*>(rows.data()), rows.size() * 4);
    (void)nx, (void)ny;
    // The returned path is what callers open and read back. They reuse a name on purpose, to
    // restore a grid that an in-place pass has just overwritten.
    return dir.write(name, bytes);
}

// Reads back what write_rows or a pass stored, skipping the same 512 header bytes. Call it only
// after the Unit on that file has gone out of scope, so that the handle is closed before this
// separate stream looks at the file.
std::vector<float> read_rows(const std::string& path, int32_t nx, int32_t ny)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(512);
    // One operand is widened before multiplying, so the product is formed in size_t. The vector
    // starts as zeros, so a file that is too short leaves zeros at the tail, which then fail the
    // comparisons.
    std::vector<float> v(static_cast<std::size_t>(nx) * ny);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
    return v;
}

// One value per line, the shape numpy's loadtxt reads into a flat array for the script to reshape.
std::string text_of(const std::vector<float>& v)
{
    std::ostringstream t;
    // Nine significant digits are enough to carry a float through text and back unchanged, so
    // Python works on the same inputs as the C++ side.
    t.precision(9);
    for (float x : v)
        t << x << '\n';
    return t.str();
}

// Owns one open grid handle for the length of a block. The tests put their Units in inner braces
// so that the destructor closes the handles before the results are read. Do not copy one: both
// copies would close the same handle.
struct Unit {
    int32_t h;
    explicit Unit(const std::string& path) : h(gridfile::open_byte_stream(path)) {}
    ~Unit() { gridfile::close_byte_stream(h); }
};

// Values between -1 and 1 from a fixed seed, so a run repeats itself with the same standard
// library. Different seeds keep the grid and the weights of a test independent of each other.
std::vector<float> random_values(std::size_t n, unsigned seed)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<float> v(n);
    for (float& x : v)
        x = u(g);
    return v;
}

// The same two-step check runs for the full-stencil pass and the quarter-plane pass: scipy
// computes both references in one script, then the passes run to a second file and in place. Later
// blocks compare the passes with each other instead of with scipy.
TEST(ConvolutionApplyTest, PassesMatchScipyCorrelationInEitherSenseAndInPlace)
{
    testsupport::TempDir dir;
    // Wider than one tile of 256 output columns.
    const int32_t nx = 301, ny = 29;
    const auto grid = random_values(std::size_t(nx) * ny, 1);  // file order = south first (sense 1)
    // Asymmetric weights 5 x 7 (first index x), coefficient row 1 the southern one.
    const int32_t nfx = 5, nfy = 7;
    // Stored row by row, so the weight at column a of row b is w[b * 5 + a].
    const auto w = random_values(std::size_t(nfx) * nfy, 2);
    // Symmetric quarter plane 3 x 4 and its full 5 x 7 stencil.
    const int32_t m1 = 3, m2 = 4;
    const auto q = random_values(std::size_t(m1) * m2, 3);
    std::vector<float> full(std::size_t(nfx) * nfy);
    // Mirrors the quarter plane about the centre (a = 2, b = 3). The centre takes q[0], and the
    // corner a = 4, b = 0 takes q[3 * 3 + 2] = q[11], the last of the 12 values.
    for (int32_t b = 0; b < nfy; ++b)
        for (int32_t a = 0; a < nfx; ++a)
            full[std::size_t(b) * nfx + a] = q[std::size_t(std::abs(b - 3)) * m1 + std::abs(a - 2)];

    // ndimage.correlate does not flip the weights, unlike a convolution, so the asymmetric case
    // also fixes the orientation of the passes. Its constant mode pads with zeros where the passes
    // write dummies, so only interior nodes are compared. The output is one value per line, the
    // 'w' block before the 's' block.
    const std::string script = "import numpy as np\nfrom scipy import ndimage\n"
                               "g = np.loadtxt('" + dir.write("g.txt", text_of(grid)) + "', dtype=np.float64).reshape(29, 301)\n"
                               "for name in ('w', 's'):\n"
                               "    w = np.loadtxt('" + dir.file("") + "' + name + '.txt', dtype=np.float64).reshape(7, 5)\n"
                               "    r = ndimage.correlate(g, w, mode='constant')\n"
                               "    for v in r.ravel(): print('%.9g' % v)\n";
    dir.write("w.txt", text_of(w));
    dir.write("s.txt", text_of(full));
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-scipy is missing";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 2u * nx * ny);

    // The grid pass consults this shared record and, for some indices such as 106, 109 and 110,
    // turns the sum into a derived value. With 101 it must deliver the plain weighted sum that
    // scipy computes.
    filter_record().filter_index = 101;
    for (int pass = 0; pass < 2; ++pass) {
        // Rewritten for both rounds, because the in-place run of the first round has replaced the
        // grid by its result.
        const std::string in = write_rows(dir, "in.grd", nx, ny, grid);
        // Filled with 7 so that a node the pass forgets to write shows up as neither a dummy nor
        // the expected sum.
        const std::string o = write_rows(dir, "out.grd", nx, ny, std::vector<float>(std::size_t(nx) * ny, 7.0f));
        {
            Unit a(in), b(o);
            // The run into the second file has to come first: the in-place run below destroys the
            // input.
            ASSERT_TRUE(pass == 0 ? transforms::conv_apply_rows(nfx, nfy, w.data(), nx, ny, -1e32f, 1, a.h, b.h)
                                  : transforms::conv_apply_grid(m1, m2, q.data(), nx, ny, -1e32f, a.h, b.h));
            // In place gives the same values.
            ASSERT_TRUE(pass == 0 ? transforms::conv_apply_rows(nfx, nfy, w.data(), nx, ny, -1e32f, 1, a.h, a.h)
                                  : transforms::conv_apply_grid(m1, m2, q.data(), nx, ny, -1e32f, a.h, a.h));
        }
        const auto ours = read_rows(o, nx, ny), in_place = read_rows(in, nx, ny);
        // Exact equality, dummies included: writing over the input must not let a changed row
        // enter a later sum.
        EXPECT_EQ(ours, in_place);
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c) {
                const float v = ours[std::size_t(r) * nx + c];
                // The window reaches 3 rows and 2 columns to either side of its centre. With 301
                // columns, columns 0, 1, 299 and 300 are dummies, and so are the first and last
                // three rows.
                if (r < 3 || r >= ny - 3 || c < 2 || c >= nx - 2) {
                    EXPECT_EQ(v, -1e32f) << r << ' ' << c;
                } else {
                    const double want = std::stod(lines[std::size_t(pass) * nx * ny + std::size_t(r) * nx + c]);
                    EXPECT_NEAR(v, want, 2e-5) << pass << ' ' << r << ' ' << c;
                }
            }
    }
    // A symmetric quarter plane one column wide weighs the centre column alone,
    // as its full 1 x 7 stencil does.
    {
        // Four weights: the centre and the distances of 1, 2 and 3 rows.
        const auto q1 = random_values(4, 5);
        std::vector<float> column(7);
        for (int32_t b = 0; b < 7; ++b)
            column[std::size_t(b)] = q1[std::size_t(std::abs(b - 3))];
        const std::string by_quarter = write_rows(dir, "q1.grd", nx, ny, grid);
        const std::string by_stencil = write_rows(dir, "c1.grd", nx, ny, grid);
        {
            Unit a(by_quarter), b(by_stencil);
            ASSERT_TRUE(transforms::conv_apply_grid(1, 4, q1.data(), nx, ny, -1e32f, a.h, a.h));
            ASSERT_TRUE(transforms::conv_apply_rows(1, 7, column.data(), nx, ny, -1e32f, 1, b.h, b.h));
        }
        const auto qv = read_rows(by_quarter, nx, ny), cv = read_rows(by_stencil, nx, ny);
        // Dummies pass the tolerance only when both results have one, since a dummy against an
        // ordinary value differs by about 1e32.
        for (std::size_t k = 0; k < qv.size(); ++k)
            EXPECT_NEAR(qv[k], cv[k], 1e-5) << k;
        // Row 2 is still within the three-row border, but row 3 is valid even in column 0: a
        // window one column wide has no border columns.
        EXPECT_EQ(qv[std::size_t(2) * nx], -1e32f);
        EXPECT_NE(qv[std::size_t(3) * nx], -1e32f);
    }
    // The same ground stored northern row first gives the same values at the same nodes.
    std::vector<float> flipped;
    // Copies whole rows from last to first, so row 0 of the flipped grid is row 28 of the
    // original. The order within a row stays as it is.
    for (int32_t r = ny - 1; r >= 0; --r)
        flipped.insert(flipped.end(), grid.begin() + std::ptrdiff_t(r) * nx, grid.begin() + std::ptrdiff_t(r + 1) * nx);
    const std::string south = write_rows(dir, "s1.grd", nx, ny, grid), north = write_rows(dir, "s2.grd", nx, ny, flipped);
    {
        Unit a(south), b(north);
        ASSERT_TRUE(transforms::conv_apply_rows(nfx, nfy, w.data(), nx, ny, -1e32f, 1, a.h, a.h));
        // The sense argument is -2 for a file that begins with its northern row. The weights are
        // passed unchanged, because coefficient row 1 stays the southern one whichever way the
        // grid is stored.
        ASSERT_TRUE(transforms::conv_apply_rows(nfx, nfy, w.data(), nx, ny, -1e32f, -2, b.h, b.h));
    }
    const auto s1 = read_rows(south, nx, ny), s2 = read_rows(north, nx, ny);
    // Exact equality: the storage sense may change the order in which rows are reached, but not a
    // single bit of the result.
    for (int32_t r = 0; r < ny; ++r)
        for (int32_t c = 0; c < nx; ++c)
            EXPECT_EQ(s1[std::size_t(r) * nx + c], s2[std::size_t(ny - 1 - r) * nx + c]);
    // A grid shorter than the window: every node a dummy.
    const std::string tiny = write_rows(dir, "tiny.grd", nx, 5, std::vector<float>(std::size_t(nx) * 5, 1.0f));
    {
        Unit a(tiny);
        // Five rows cannot hold a window of seven. This still counts as success, unlike the zero
        // sizes that the passes refuse.
        ASSERT_TRUE(transforms::conv_apply_rows(nfx, nfy, w.data(), nx, 5, -1e32f, 1, a.h, a.h));
    }
    for (float v : read_rows(tiny, nx, 5))
        EXPECT_EQ(v, -1e32f);
}

TEST(ConvolutionApplyTest, WeightsOfFewOuterProductsMatchScipyCorrelation)
{
    // Weights that are one or two outer products (an axis or an oblique
    // derivative) are applied as passes along rows and columns; weights a
    // little off such a form are summed node by node. Both match scipy.
    testsupport::TempDir dir;
    // Half widths are 5 columns and 4 rows, which set the dummy border checked further down.
    const int32_t nx = 53, ny = 41, nfx = 11, nfy = 9;
    const auto grid = random_values(std::size_t(nx) * ny, 4);
    // Factors in eighths: their products are exact in single precision.
    auto eighths = [](std::size_t n, unsigned seed) {
        // For example 0.3 becomes 2.4, rounds to 2 and gives 0.25. Products are then multiples of
        // 1/64, and the sum of two of them is exact as well, so rounding does not spoil the
        // outer-product form.
        auto v = random_values(n, seed);
        for (float& x : v)
            x = std::round(x * 8.0f) / 8.0f;
        return v;
    };
    // The a factors run along the rows of the weights (9 values), the b factors along the columns
    // (11 values).
    const auto a1 = eighths(nfy, 5), b1 = eighths(nfx, 6), a2 = eighths(nfy, 7), b2 = eighths(nfx, 8);
    const auto noise = random_values(std::size_t(nfx) * nfy, 9);
    // Describes one weight matrix: how many outer products it sums, and the scale of the random
    // values added on top.
    struct Case {
        const char* what;
        int terms;
        float noise;
    };
    // A designed axis derivative has rows of about 1e-16 of its largest weight beside its one product.
    const Case cases[] = {{"one product", 1, 0.0f},
                          {"two products", 2, 0.0f},
                          {"one product and rounding", 1, 1e-17f},
                          {"one product and noise", 1, 1e-3f}};
    std::vector<std::vector<float>> weights;
    for (const Case& c : cases) {
        std::vector<float> w(std::size_t(nfx) * nfy);
        // Noise of 1e-17 is lost beside a nonzero product, which is at least 1/64. It survives
        // only where a factor was rounded to zero, leaving the tiny entries of the rounding case.
        // Noise of 1e-3 stays throughout the matrix and destroys the form.
        for (int32_t k = 0; k < nfy; ++k)
            for (int32_t m = 0; m < nfx; ++m)
                w[std::size_t(k) * nfx + m] = a1[k] * b1[m] + (c.terms == 2 ? a2[k] * b2[m] : 0.0f) +
                                              c.noise * noise[std::size_t(k) * nfx + m];
        weights.push_back(w);
        // The size is taken after the push, so the files are numbered from 1, as the loop over k
        // in the script expects.
        dir.write(std::string("w") + std::to_string(weights.size()) + ".txt", text_of(w));
    }
    const std::string script = "import numpy as np\nfrom scipy import ndimage\n"
                               "g = np.loadtxt('" + dir.write("g.txt", text_of(grid)) + "', dtype=np.float64).reshape(41, 53)\n"
                               "for k in (1, 2, 3, 4):\n"
                               "    w = np.loadtxt('" + dir.file("") + "w%d.txt' % k, dtype=np.float64).reshape(9, 11)\n"
                               "    r = ndimage.correlate(g, w, mode='constant')\n"
                               "    for v in r.ravel(): print('%.9g' % v)\n";
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-scipy is missing";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 4u * nx * ny);
    std::vector<float> flipped;
    for (int32_t r = ny - 1; r >= 0; --r)
        flipped.insert(flipped.end(), grid.begin() + std::ptrdiff_t(r) * nx, grid.begin() + std::ptrdiff_t(r + 1) * nx);
    // The index k ties together weights[k], cases[k] and block k of the scipy output, so these
    // must keep the same order.
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const std::string in = write_rows(dir, "in.grd", nx, ny, grid), north = write_rows(dir, "n.grd", nx, ny, flipped);
        const std::string o = write_rows(dir, "out.grd", nx, ny, std::vector<float>(std::size_t(nx) * ny, 7.0f));
        {
            Unit a(in), b(o), n(north);
            // Separate output first, then in place, then the flipped copy in place with the other
            // sense. The first call needs the grid that the second one overwrites.
            ASSERT_TRUE(transforms::conv_apply_rows(nfx, nfy, weights[k].data(), nx, ny, -1e32f, 1, a.h, b.h));
            ASSERT_TRUE(transforms::conv_apply_rows(nfx, nfy, weights[k].data(), nx, ny, -1e32f, 1, a.h, a.h));
            ASSERT_TRUE(transforms::conv_apply_rows(nfx, nfy, weights[k].data(), nx, ny, -1e32f, -2, n.h, n.h));
        }
        const auto ours = read_rows(o, nx, ny), in_place = read_rows(in, nx, ny), other = read_rows(north, nx, ny);
        EXPECT_EQ(ours, in_place) << cases[k].what;
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c) {
                const float v = ours[std::size_t(r) * nx + c];
                // Row r of the south-first result is row ny - 1 - r of the north-first one, here
                // row 40 - r, and the two must agree exactly.
                EXPECT_EQ(v, other[std::size_t(ny - 1 - r) * nx + c]) << cases[k].what << ' ' << r << ' ' << c;
                if (r < 4 || r >= ny - 4 || c < 5 || c >= nx - 5) {
                    EXPECT_EQ(v, -1e32f) << cases[k].what << ' ' << r << ' ' << c;
                } else {
                    // k is a size_t, so the whole product is formed in that type. Each block is 53
                    // * 41 = 2173 lines long.
                    const double want = std::stod(lines[k * nx * ny + std::size_t(r) * nx + c]);
                    EXPECT_NEAR(v, want, 2e-5) << cases[k].what << ' ' << r << ' ' << c;
                }
            }
    }
    // A grid narrower or shorter than the weights has no node with a full
    // window: every node becomes a dummy, whichever form the weights take.
    for (const auto& [w, h] : {std::pair{nfx - 2, ny}, std::pair{nx, nfy - 2}, std::pair{nfx, nfy}}) {
        // The sizes are 9 x 41 (too narrow), 53 x 7 (too short) and 11 x 9 (an exact fit). The
        // last one guards the boundary between no full window and one.
        for (std::size_t k = 0; k < weights.size(); ++k) {
            SCOPED_TRACE(testing::Message() << w << " x " << h << ' ' << cases[k].what);
            const auto values = random_values(std::size_t(w) * h, 11);
            const std::string small = write_rows(dir, "small.grd", w, h, values);
            {
                Unit a(small);
                ASSERT_TRUE(transforms::conv_apply_rows(nfx, nfy, weights[k].data(), w, h, -1e32f, 1, a.h, a.h));
            }
            const auto out = read_rows(small, w, h);
            // For the 11 x 9 grid this is 4 * 11 + 5 = 49, the middle of 99 nodes. In the other
            // two sizes the index is not used.
            const std::size_t centre = std::size_t(h / 2) * w + w / 2;
            for (std::size_t i = 0; i < out.size(); ++i) {
                if (w == nfx && h == nfy && i == centre) {
                    // The one node with a full window: the weights times the grid, summed.
                    double want = 0;
                    // Grid and weights have the same shape and row order here, so one index serves
                    // both. The sum is kept in double precision to make it the more accurate side.
                    for (std::size_t j = 0; j < values.size(); ++j)
                        want += double(weights[k][j]) * values[j];
                    EXPECT_NEAR(out[i], want, 2e-5);
                    continue;
                }
                EXPECT_EQ(out[i], -1e32f) << i;
            }
        }
    }
}

// Failures have to come back as false instead of passing for a finished grid. The first half feeds
// sizes of zero, the second half limits the size of the output file to imitate a disk that fills
// up.
TEST(ConvolutionApplyTest, PassesRefuseEmptyWeightsOrGridsAndReportAFullDisk)
{
    testsupport::TempDir dir;
    // h is the half width of the 5 x 5 weights, and so the number of dummy rows at either end of
    // the result.
    const int32_t nx = 20, ny = 15, nf = 5, h = 2;
    const auto grid = random_values(std::size_t(nx) * ny, 21), weights = random_values(std::size_t(nf) * nf, 22);
    const std::string in = write_rows(dir, "in.grd", nx, ny, grid);
    const std::vector<float> sevens(std::size_t(nx) * ny, 7.0f);
    // No weights, no columns or no rows: refused, nothing written.
    struct Sizes {
        int32_t nfx, nfy, nx, ny;
    };
    // One size is zero in each case and the handles are valid, so the zero alone must cause the
    // refusal.
    for (const Sizes& c : {Sizes{0, nf, nx, ny}, Sizes{nf, 0, nx, ny}, Sizes{nf, nf, 0, ny}, Sizes{nf, nf, nx, 0}}) {
        SCOPED_TRACE(testing::Message() << c.nfx << ' ' << c.nfy << ' ' << c.nx << ' ' << c.ny);
        const std::string out = write_rows(dir, "out.grd", nx, ny, sevens);
        {
            Unit a(in), b(out);
            EXPECT_FALSE(transforms::conv_apply_rows(c.nfx, c.nfy, weights.data(), c.nx, c.ny, -1e32f, 1, a.h, b.h));
            EXPECT_FALSE(transforms::conv_apply_grid(c.nfx, c.nfy, weights.data(), c.nx, c.ny, -1e32f, a.h, b.h));
        }
        // Still all sevens: the sizes must be checked before the first row goes out, as a partly
        // written grid would be hard to tell from a result.
        EXPECT_EQ(read_rows(out, nx, ny), sevens);
    }
    // A disk that fills up while the rows are written, in the first dummy
    // rows, among the computed rows or in the last dummy rows, the very last
    // row included: the pass fails. Both passes and the grid shorter than its
    // weights stream their rows alike.
    const int64_t row_bytes = 4 * nx;
    // The number of rows that fit is 1, 5, 13, 14 or 15. Rows 0 and 1 are dummies, 2 to 12 are
    // computed, 13 and 14 are dummies again. Writing thus stops in the leading dummies, among the
    // computed rows, at the first trailing dummy row or at the very last row, and with 15 it
    // succeeds.
    for (const int64_t rows : {int64_t{1}, int64_t{h + 3}, int64_t{ny - h}, int64_t{ny - 1}, int64_t{ny}}) {
        SCOPED_TRACE(rows);
        const std::string out = dir.file("full.grd");
        // The old file goes first, then only the header is written, so the rows must extend the
        // file and run into the limit. A file already at full length would not need to grow.
        std::filesystem::remove(out);
        dir.write("full.grd", std::string(512, '\0'));
        bool ok = false;
        {
            Unit a(in), b(out);
            // Set only after the header is written and both units are open, so that it bears on
            // the pass alone. With one row allowed the file may reach 512 + 80 = 592 bytes.
            testsupport::FileSizeLimit limit(static_cast<rlim_t>(512 + rows * row_bytes));
            ASSERT_TRUE(limit.active());
            ok = transforms::conv_apply_rows(nf, nf, weights.data(), nx, ny, -1e32f, 1, a.h, b.h);
        }
        // Checked outside the block, once the limit object is gone. A full 15 rows give exactly
        // 512 + 1200 = 1712 bytes, so the pass may not write beyond the last row either.
        EXPECT_EQ(ok, rows == ny);
        if (rows == ny)
            EXPECT_EQ(std::filesystem::file_size(out), std::uintmax_t(512 + ny * row_bytes));
    }
    {
        const std::string out = dir.file("short.grd");
        dir.write("short.grd", std::string(512, '\0'));
        Unit a(in), b(out);
        testsupport::FileSizeLimit limit(static_cast<rlim_t>(512 + 2 * row_bytes));
        ASSERT_TRUE(limit.active());
        // Three rows are fewer than the five of the weights, so the output is made of dummy rows
        // only. Two of them fit, and the third must make the call fail.
        EXPECT_FALSE(transforms::conv_apply_rows(nf, nf, weights.data(), nx, 3, -1e32f, 1, a.h, b.h));
    }
}

TEST(ConvolutionApplyTest, DerivedValuesOfTheGridPass)
{
    // A plane z = 3 x + 4 y (cell 2 x 1): horizontal gradient 5; the identity
    // weight keeps the value, so 106 gives sqrt(v^2 + 25) and 109 the angles.
    testsupport::TempDir dir;
    const int32_t nx = 9, ny = 8;
    std::vector<float> plane;
    // The value rises by 6 per column and 4 per row, so the node at row 1, column 1 holds 10. On a
    // plane the slope is the same everywhere, which is why one gradient of 5 serves for the whole
    // grid.
    for (int32_t r = 0; r < ny; ++r)
        for (int32_t c = 0; c < nx; ++c)
            plane.push_back(3.0f * 2.0f * c + 4.0f * r);
    const float identity[4] = {1, 0, 0, 0};
    auto& rec = filter_record();
    // The cell sizes turn differences between nodes into slopes. Without the 2 in x, the step of 6
    // per column would not come out as a slope of 3.
    rec.cell_dx = 2.0, rec.cell_dy = 1.0;
    // want maps the plane's value at a node to the expected result. The lambdas below capture
    // nothing, so they convert to plain function pointers.
    struct Case {
        int32_t filter, option2;
        double (*want)(double);
    };
    // At a value of 10 the gradient gives 5, 106 gives sqrt(125) = 11.18, and both forms of 109
    // give 63.43 degrees. The two angles agree because the interior values run from 10 to 66. They
    // would differ in sign below zero. The cap of 0.9999 is not reached here.
    const Case cases[] = {
        {110, 0, [](double) { return 5.0; }},
        {106, 0, [](double v) { return std::sqrt(v * v + 25.0); }},
        {109, 1, [](double v) { return std::atan(v / 5.0) * 180 / M_PI; }},
        {109, 0, [](double v) { return std::acos(std::min(5.0 / std::sqrt(v * v + 25.0), 0.9999)) * 180 / M_PI; }},
    };
    for (const Case& k : cases) {
        rec.filter_index = k.filter;
        rec.options = {0, k.option2, 0};
        const std::string g = write_rows(dir, "p.grd", nx, ny, plane);
        {
            Unit a(g);
            ASSERT_TRUE(transforms::conv_apply_grid(2, 2, identity, nx, ny, -1e32f, a.h, a.h));
        }
        const auto out = read_rows(g, nx, ny);
        // The 2 x 2 quarter plane stands for a 3 x 3 window, so one row and one column at each
        // side are left out.
        for (int32_t r = 1; r < ny - 1; ++r)
            for (int32_t c = 1; c < nx - 1; ++c)
                EXPECT_NEAR(out[std::size_t(r) * nx + c], k.want(plane[std::size_t(r) * nx + c]), 2e-3)
                    << k.filter << ' ' << r << ' ' << c;
    }
    // The record is shared by the tests in this program, so it is cleared to keep the cell sizes
    // and options from leaking into the next one.
    rec = {};
}

// Five transforms run on one random 5 x 7 spectrum, and a single script prints the seven reference
// blocks. The references spell out the sign, scale and origin that each transform has to follow.
TEST(ConvolutionDesignTest, DirectTransformsMatchNumpy)
{
    testsupport::TempDir dir;
    const int32_t nx = 5, ny = 7;
    const auto re = random_values(std::size_t(nx) * ny, 4), im = random_values(std::size_t(nx) * ny, 5);
    std::vector<std::complex<float>> x(re.size()), y1(re.size()), y2(re.size());
    for (std::size_t k = 0; k < re.size(); ++k)
        x[k] = {re[k], im[k]};
    transforms::conv_dft_complex(nx, ny, x.data(), y1.data());
    transforms::conv_dft_complex_2(nx, ny, x.data(), y2.data());
    std::vector<float> g1(re.size()), g2(re.size()), fr(re.size()), fi(re.size());
    transforms::conv_dft_real_inverse(nx, ny, re.data(), im.data(), g1.data());
    transforms::conv_dft_real_inverse_2(nx, ny, re.data(), im.data(), g2.data());
    transforms::conv_dft_real_forward(nx, ny, re.data(), fr.data(), fi.data());
    // y1 undoes numpy's division by 35, leaving an unscaled sum with a positive exponent. The
    // phase factor in y2 counts input columns from 2 and rows from 3, the centre of the array. The
    // roll does the same for the forward transform by moving element [3, 2] to [0, 0]. g keeps
    // numpy's scale of 1/35.
    const std::string script =
        "import numpy as np\n"
        "re = np.loadtxt('" + dir.write("re.txt", text_of(re)) + "').reshape(7, 5)\n"
        "im = np.loadtxt('" + dir.write("im.txt", text_of(im)) + "').reshape(7, 5)\n"
        "x = re + 1j * im\n"
        "y1 = np.fft.ifft2(x) * x.size\n"
        "p = np.arange(5)[None, :]; q = np.arange(7)[:, None]\n"
        "y2 = y1 * np.exp(-2j * np.pi * (p * 2 / 5 + q * 3 / 7))\n"
        "g = (np.fft.ifft2(x)).real\n"
        "f = np.fft.fft2(np.roll(re, (-3, -2), axis=(0, 1)))\n"
        "for a in (y1.real, y1.imag, y2.real, y2.imag, g, f.real, f.imag):\n"
        "    for v in a.ravel(): print('%.9g' % v)\n";
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-numpy is missing";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 7u * re.size());
    // The blocks follow the order of the script's final loop: 0 and 1 for y1, 2 and 3 for y2, 4
    // for g, 5 and 6 for f, 35 lines each.
    auto want = [&](int block, std::size_t k) { return std::stod(lines[block * re.size() + k]); };
    for (std::size_t k = 0; k < re.size(); ++k) {
        EXPECT_NEAR(y1[k].real(), want(0, k), 1e-4);
        EXPECT_NEAR(y1[k].imag(), want(1, k), 1e-4);
        EXPECT_NEAR(y2[k].real(), want(2, k), 1e-4);
        EXPECT_NEAR(y2[k].imag(), want(3, k), 1e-4);
        // Both real inverses are held to the same reference block. The second has the tighter
        // tolerance.
        EXPECT_NEAR(g1[k], want(4, k), 1e-5);
        EXPECT_NEAR(g2[k], want(4, k), 1e-6);
        EXPECT_NEAR(fr[k], want(5, k), 1e-4);
        EXPECT_NEAR(fi[k], want(6, k), 1e-4);
    }
}

TEST(ConvolutionDesignTest, PointSourceFormulas)
{
    const float s0[3] = {0, 0, -1}, m[3] = {0, 0, 1};
    const float above[3] = {0, 0, 1};  // 2 above the source
    float b[3], g[3];
    // With the separation s = (0, 0, 2), r squared is 4 and m.s is 2, so the z component is (1 * 4
    // - 3 * 2 * 2) / 32 = -0.25.
    transforms::point_source_field(s0, above, m, b);
    EXPECT_FLOAT_EQ(b[0], 0.0f);
    EXPECT_FLOAT_EQ(b[2], -2.0f / 8.0f);
    // The z component here is 3 * (5 * 4 * 2 - 4 * (2 * 2 + 2)) / 128 = 48 / 128 = 0.375.
    transforms::point_source_gradient(s0, above, m, g);
    EXPECT_FLOAT_EQ(g[2], 6.0f / 16.0f);
    // The gradient is the field's derivative along z, anywhere.
    const float p[3] = {0.7f, -0.4f, 0.3f}, e = 1e-3f;
    const float up[3] = {p[0], p[1], p[2] + e}, dn[3] = {p[0], p[1], p[2] - e};
    float bu[3], bd[3];
    transforms::point_source_field(s0, up, m, bu);
    transforms::point_source_field(s0, dn, m, bd);
    transforms::point_source_gradient(s0, p, m, g);
    // A central difference over 2e. Subtracting two nearly equal floats loses digits, hence the
    // loose tolerance of 2 percent plus a small absolute part.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(g[k], (bu[k] - bd[k]) / (2 * e), 2e-2 * std::fabs(g[k]) + 1e-3) << k;
    // Directly above the source the horizontal components vanish.
    EXPECT_FLOAT_EQ(b[1], 0.0f);
    // Computed again because g now holds the gradient at p, while b still holds the field directly
    // above the source.
    transforms::point_source_gradient(s0, above, m, g);
    EXPECT_FLOAT_EQ(g[0], 0.0f);
    EXPECT_FLOAT_EQ(g[1], 0.0f);
    // An oblique moment anywhere: every component of the field and of its
    // derivative along z as the formulas give them (in double precision here).
    const float mo[3] = {0.3f, -0.5f, 0.8f}, q[3] = {0.9f, 0.4f, 0.6f};
    const double sv[3] = {q[0] - s0[0], q[1] - s0[1], q[2] - s0[2]};
    // r2 is the squared distance from the source and ms the moment projected on the separation,
    // about 3.53 and 1.35 here.
    const double r2 = sv[0] * sv[0] + sv[1] * sv[1] + sv[2] * sv[2], ms = mo[0] * sv[0] + mo[1] * sv[1] + mo[2] * sv[2];
    // This is (m * r2 - 3 * s * ms) / r^5 differentiated along z, and r2 to the power 3.5 is r^7.
    // The third component has an extra ms because the factor s[2] itself changes with z.
    const double want_g[3] = {3 * (5 * sv[0] * sv[2] * ms - r2 * (mo[0] * sv[2] + mo[2] * sv[0])) / std::pow(r2, 3.5),
                              3 * (5 * sv[1] * sv[2] * ms - r2 * (mo[1] * sv[2] + mo[2] * sv[1])) / std::pow(r2, 3.5),
                              3 * (5 * sv[2] * sv[2] * ms - r2 * (2 * mo[2] * sv[2] + ms)) / std::pow(r2, 3.5)};
    transforms::point_source_field(s0, q, mo, b);
    transforms::point_source_gradient(s0, q, mo, g);
    for (int k = 0; k < 3; ++k) {
        const double want_b = (mo[k] * r2 - 3 * sv[k] * ms) / std::pow(r2, 2.5);
        EXPECT_NEAR(b[k], want_b, 1e-5 * std::fabs(want_b) + 1e-7) << k;
        EXPECT_NEAR(g[k], want_g[k], 1e-5 * std::fabs(want_g[k]) + 1e-7) << k;
    }
    // At the source: zeros, whatever the arrays held.
    for (float& v : b)
        v = 9.0f;
    for (float& v : g)
        v = 9.0f;
    // Field point and source coincide, so r is zero and the formulas would divide by zero. The
    // prefilled 9s show that the zeros are really written, not just left over.
    transforms::point_source_field(s0, s0, mo, b);
    transforms::point_source_gradient(s0, s0, mo, g);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(b[k], 0.0f) << k;
        EXPECT_EQ(g[k], 0.0f) << k;
    }
}

// A smooth grid whose input and padded copies coincide (offsets 0).
struct CompositeGrids {
    // Declared before the paths and kept as a member, so the directory lives as long as the grids
    // stored in it.
    testsupport::TempDir dir;
    int32_t nx = 48, ny = 40;
    std::vector<float> values;
    std::string in, work;
    CompositeGrids()
    {
        for (int32_t r = 0; r < ny; ++r)
            for (int32_t c = 0; c < nx; ++c)
                values.push_back(float(std::sin(c / 5.0) * std::cos(r / 7.0) + 0.01 * c));
        // Row 20, column 20 is well inside the grid, so the dummy is not hidden by the border that
        // the passes blank anyway.
        values[std::size_t(20) * nx + 20] = -1e32f;  // one dummy of the input
        in = write_rows(dir, "in.grd", nx, ny, values);
        // The working copy takes 0 at the dummy. Left at -1e32, it would swamp the sum of every
        // window that covers it. The composite results are expected to get the dummy back from the
        // input copy.
        std::vector<float> filled = values;
        filled[std::size_t(20) * nx + 20] = 0.0f;
        work = write_rows(dir, "work.grd", nx, ny, filled);
    }
    // Describes both copies with the same size and a cell of 10. The extents end at the last node,
    // 47 * 10 = 470 and 39 * 10 = 390. Both handles must stay open while the geometry is in use.
    transforms::ConvGeometry geometry(int32_t in_unit, int32_t unit) const
    {
        transforms::ConvGeometry g;
        g.nxi = nx, g.nyi = ny, g.in_unit = in_unit, g.kx = 1;
        g.dx = g.dy = 10.0;
        g.extent[1] = (nx - 1) * 10.0, g.extent[3] = (ny - 1) * 10.0;
        g.nx = nx, g.ny = ny, g.unit = unit;
        return g;
    }
};

// Only the last level is expected to remain in the output file, so a separate pass designed for
// that level alone must reproduce it.
TEST(CompositeConvolutionTest, DepthSeriesEndsOnItsLastLevel)
{
    CompositeGrids grids;
    auto& rec = filter_record();
    // Starts from a cleared record, so that nothing set by an earlier test can steer the filter
    // design.
    rec = {};
    rec.filter_index = 101;
    rec.p(1) = 0.0f, rec.p(2) = 3.0f, rec.p(3) = 1.0f;  // levels 0.5, 1.5, 2.5
    rec.cell_dx = rec.cell_dy = 10.0;
    const int32_t nf = 9;
    std::vector<float> coef(81);
    const std::string out = grids.dir.file("series.grd");
    {
        Unit in(grids.in), work(grids.work);
        EXPECT_EQ(transforms::conv_depth_series(out, grids.geometry(in.h, work.h), nf, coef.data(), -1e32f), 0);
    }
    EXPECT_EQ(rec.p(1), 0.0f);  // restored
    // The last level through one pass.
    rec.p(1) = 2.5f;
    // The design reads the shared record and fills coef, so the level must be set before this
    // call. The grid pass below then takes the result as a 5 x 5 quarter plane, 9 / 2 + 1 on a
    // side.
    ASSERT_EQ(transforms::conv_filter_dispatch(nf, nf, coef.data()), 0);
    // Works on a copy of the filled grid, because the pass runs in place.
    const std::string single = write_rows(grids.dir, "single.grd", grids.nx, grids.ny, read_rows(grids.work, grids.nx, grids.ny));
    {
        Unit a(single);
        ASSERT_TRUE(transforms::conv_apply_grid(5, 5, coef.data(), grids.nx, grids.ny, -1e32f, a.h, a.h));
    }
    const auto series = read_rows(out, grids.nx, grids.ny), one = read_rows(single, grids.nx, grids.ny);
    // Where the input has its dummy the series must have one too, although the single pass
    // computed a value there from the filled zero.
    for (std::size_t k = 0; k < one.size(); ++k)
        EXPECT_EQ(series[k], grids.values[k] < -1e30f ? -1e32f : one[k]) << k;
    // No level below the last: nothing is written.
    rec.p(1) = 0.0f, rec.p(2) = 0.5f;
    const std::string none = grids.dir.file("none.grd");
    {
        Unit in(grids.in), work(grids.work);
        EXPECT_EQ(transforms::conv_depth_series(none, grids.geometry(in.h, work.h), nf, coef.data(), -1e32f), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(none));
    rec = {};
}

// The output holds 16 bands one after another. The band count, the masking and the content of the
// bands are checked in turn, using single passes as the reference.
TEST(CompositeConvolutionTest, EnsembleKeepsEveryMemberAndTheInputsDummies)
{
    CompositeGrids grids;
    auto& rec = filter_record();
    rec = {};
    rec.cell_dx = rec.cell_dy = 10.0;
    const int32_t nf = 7;
    std::vector<float> coef(49);
    const std::string out = grids.dir.file("som.grd");
    {
        Unit in(grids.in), work(grids.work);
        EXPECT_GE(transforms::conv_multilevel(out, grids.geometry(in.h, work.h), nf, coef.data(), -1e32f), 0);
    }
    const std::size_t band = std::size_t(grids.nx) * grids.ny;
    // One band is 48 * 40 = 1920 values, so the file has 512 + 122880 = 123392 bytes.
    EXPECT_EQ(std::filesystem::file_size(out), 512 + 16 * band * 4);
    std::ifstream f(out, std::ios::binary);
    f.seekg(512);
    std::vector<float> all(16 * band);
    f.read(reinterpret_cast<char*>(all.data()), std::streamsize(all.size() * 4));
    // Band 0: the input; band 1: the x derivative of one pass.
    for (std::size_t k = 0; k < band; ++k)
        EXPECT_EQ(all[k], grids.values[k]);
    // Set up afresh, since the ensemble ran on the same shared record.
    rec = {};
    rec.cell_dx = rec.cell_dy = 10.0;
    rec.filter_index = 204;
    rec.options[0] = 1;
    rec.p(1) = 1.0f, rec.p(2) = 90.0f;
    // cos(M_PI / 2) is about 6e-17 in double precision, not zero. It is kept that way because the
    // comparison below is exact and the weights must come out the same to the last bit.
    rec.direction_angle = M_PI / 2, rec.direction_cos = std::cos(M_PI / 2), rec.direction_sin = 1.0;
    ASSERT_EQ(transforms::conv_filter_dispatch(nf, nf, coef.data()), 0);
    const std::string single = write_rows(grids.dir, "single.grd", grids.nx, grids.ny, read_rows(grids.work, grids.nx, grids.ny));
    {
        Unit a(single);
        ASSERT_TRUE(transforms::conv_apply_rows(nf, nf, coef.data(), grids.nx, grids.ny, -1e32f, 1, a.h, a.h));
    }
    const auto one = read_rows(single, grids.nx, grids.ny);
    for (std::size_t k = 0; k < band; ++k)
        EXPECT_EQ(all[band + k], grids.values[k] < -1e30f ? -1e32f : one[k]) << k;
    // Every member masks the input's dummy and holds values inside.
    for (int m = 1; m < 16; ++m) {
        EXPECT_EQ(all[m * band + std::size_t(20) * grids.nx + 20], -1e32f) << m;
        EXPECT_GT(all[m * band + std::size_t(10) * grids.nx + 30], -1e30f) << m;
    }
    // Bands 1 .. 15 each equal one pass of their own filter (order, direction)
    // over the padded grid; band 15 is the vertical integral of the total
    // gradient of band 14.
    struct Member {
        // One row describes the filter behind one band. A direction of 0 is a real direction, so a
        // negative value marks filters that have none.
        int32_t index, option1;
        float order, direction;  // direction < 0: none
    };
    // Entry k belongs to band k + 1. The last two entries are equal because band 15 starts from
    // the same result as band 14 and then gets a second pass.
    const Member members[15] = {{204, 1, 1, 90}, {204, 1, 1, 0}, {102, 1, 1, -1}, {206, 1, 1, 90}, {207, 1, 1, 0},
                                {204, 2, 2, 90}, {204, 2, 2, 0}, {102, 2, 2, -1}, {208, 1, 1, -1}, {111, 1, 1, -1},
                                {209, 1, 1, 90}, {210, 1, 1, 0}, {111, 2, 2, -1}, {106, 1, 1, -1}, {106, 1, 1, -1}};
    // Below 200 the weights are a 4 x 4 quarter plane for the grid pass, from 200 on a full 7 x 7
    // stencil for the row pass. The index is read from the record at the time of the call, so set
    // the record and design the weights first.
    auto pass = [&](const std::string& path) {
        Unit a(path);
        if (rec.filter_index < 200)
            return transforms::conv_apply_grid(nf / 2 + 1, nf / 2 + 1, coef.data(), grids.nx, grids.ny, -1e32f, a.h, a.h);
        return transforms::conv_apply_rows(nf, nf, coef.data(), grids.nx, grids.ny, -1e32f, 1, a.h, a.h);
    };
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(k + 1);
        const Member& m = members[k];
        rec = {};
        rec.cell_dx = rec.cell_dy = 10.0;
        rec.filter_index = m.index;
        rec.options[0] = m.option1;
        rec.p(1) = m.order;
        if (m.direction >= 0) {
            rec.p(2) = m.direction;
            rec.direction_angle = m.direction * M_PI / 180;
            rec.direction_cos = std::cos(rec.direction_angle), rec.direction_sin = std::sin(rec.direction_angle);
        }
        ASSERT_EQ(transforms::conv_filter_dispatch(nf, nf, coef.data()), 0);
        const std::string member = write_rows(grids.dir, "member.grd", grids.nx, grids.ny, read_rows(grids.work, grids.nx, grids.ny));
        ASSERT_TRUE(pass(member));
        // The second filter runs in place over the output of the first. Order and option stay at 1
        // from the table, and only the index changes.
        if (k == 14) {
            rec.filter_index = 111;
            ASSERT_EQ(transforms::conv_filter_dispatch(nf, nf, coef.data()), 0);
            ASSERT_TRUE(pass(member));
        }
        const auto expected = read_rows(member, grids.nx, grids.ny);
        float peak = 0, worst = 0;
        for (std::size_t i = 0; i < band; ++i) {
            const float want = grids.values[i] < -1e30f ? -1e32f : expected[i];
            // Skips band 0, the copy of the input: k = 0 starts at value 1920.
            const float got = all[(k + 1) * band + i];
            if (want < -1e30f) {
                EXPECT_EQ(got, want) << i;
                continue;
            }
            // The largest error is measured against the largest value of the band, since the bands
            // can differ widely in scale. A dummy where a value belongs makes the error about 1e32
            // and fails.
            peak = std::max(peak, std::fabs(want));
            worst = std::max(worst, std::fabs(got - want));
        }
        // Without this, a band of zeros on both sides would pass unnoticed.
        EXPECT_GT(peak, 0.0f);
        EXPECT_LE(worst, 1e-6f * peak);
    }
    rec = {};
}

// The design call leaves three derivative grids in scratch files. The horizontal ones must equal
// plain passes, while the vertical one must differ from its pass by exactly the mean removed.
TEST(CompositeConvolutionTest, EulerVerticalDerivativeHasZeroMeanOverTheInputsValidNodes)
{
    CompositeGrids grids;
    auto& rec = filter_record();
    rec = {};
    rec.cell_dx = rec.cell_dy = 10.0;
    // The quarter plane is n = 4 on a side and the full stencil 2 * 4 - 1 = 7.
    const int32_t n = 4, nf = 2 * n - 1;
    // Declared outside the block below because the scratch units are read after the two input
    // units have been closed.
    std::vector<transforms::ScratchGrid> scratch(3);
    {
        Unit in(grids.in), work(grids.work);
        ASSERT_EQ(transforms::conv_filter_design(grids.geometry(in.h, work.h), scratch.data(), 0.0f, n, -1e32f), 0);
    }
    auto scratch_rows = [&](int k) {
        std::vector<float> v(std::size_t(grids.nx) * grids.ny);
        // Byte positions count from 1 here, so 513 is the first byte after the header, the same
        // place as offset 512 in read_rows.
        EXPECT_TRUE(gridfile::read_bytes_at(scratch[k].unit(), 513, v.data(), v.size() * 4));
        return v;
    };
    // The x and y derivatives: one row pass each at 90 and 0 degrees.
    const auto dx = scratch_rows(0), dy = scratch_rows(1), dz = scratch_rows(2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        rec = {};
        rec.cell_dx = rec.cell_dy = 10.0;
        rec.filter_index = 204;
        rec.p(1) = 1.0f, rec.p(2) = k == 0 ? 90.0f : 0.0f;
        rec.direction_angle = rec.p(2) * M_PI / 180;
        rec.direction_cos = std::cos(rec.direction_angle), rec.direction_sin = std::sin(rec.direction_angle);
        std::vector<float> coef(std::size_t(nf) * nf);
        ASSERT_EQ(transforms::conv_filter_dispatch(nf, nf, coef.data()), 0);
        const std::string single = write_rows(grids.dir, "d.grd", grids.nx, grids.ny, read_rows(grids.work, grids.nx, grids.ny));
        {
            Unit a(single);
            ASSERT_TRUE(transforms::conv_apply_rows(nf, nf, coef.data(), grids.nx, grids.ny, -1e32f, 1, a.h, a.h));
        }
        // Exact, and without masking: unlike the series and the ensemble, these grids keep the
        // value computed at the input's dummy.
        EXPECT_EQ(read_rows(single, grids.nx, grids.ny), k == 0 ? dx : dy);
    }
    // The vertical derivative: one grid pass less the mean over the input's
    // valid nodes, so its mean there is zero and it differs from the pass by a
    // constant.
    rec = {};
    rec.cell_dx = rec.cell_dy = 10.0;
    rec.filter_index = 102;
    rec.p(1) = 1.0f;
    std::vector<float> coef(std::size_t(nf) * nf);
    ASSERT_EQ(transforms::conv_filter_dispatch(nf, nf, coef.data()), 0);
    const std::string single = write_rows(grids.dir, "dz.grd", grids.nx, grids.ny, read_rows(grids.work, grids.nx, grids.ny));
    {
        Unit a(single);
        ASSERT_TRUE(transforms::conv_apply_grid(n, n, coef.data(), grids.nx, grids.ny, -1e32f, a.h, a.h));
    }
    const auto one = read_rows(single, grids.nx, grids.ny);
    double sum = 0, peak = 0;
    int count = 0;
    // Leaves out the three-node border, where the pass has no value, and the input's dummy. That
    // gives 42 * 34 - 1 = 1427 nodes for the mean.
    for (std::size_t i = 0; i < one.size(); ++i)
        if (grids.values[i] > -1e30f && one[i] > -1e30f) {
            sum += one[i];
            peak = std::max(peak, std::fabs(double(one[i])));
            ++count;
        }
    const double mean = sum / count;
    // If the mean were nearly zero, the checks below would also pass for a grid from which nothing
    // had been subtracted.
    ASSERT_GT(std::fabs(mean), 1e-3 * peak);  // the mean removed is not a trivial one
    double after = 0, worst = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        if (one[i] < -1e30f) {
            EXPECT_EQ(dz[i], one[i]) << i;  // dummies stay dummies
            continue;
        }
        // Covers the input's dummy too: the constant is subtracted there as well, although that
        // node has no part in the mean.
        worst = std::max(worst, std::fabs(dz[i] - (one[i] - mean)));
        if (grids.values[i] > -1e30f)
            after += dz[i];
    }
    EXPECT_LE(worst, 1e-6 * peak);
    EXPECT_LE(std::fabs(after / count), 1e-6 * peak);
    rec = {};
}

} // namespace
