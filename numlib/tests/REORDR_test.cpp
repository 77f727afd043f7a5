// REORDR and REORDR8: the permutation and which arrays it moves, the order of
// equal keys each sort gives (worked out by hand from the procedures), and the
// sorted values against numpy.
#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "numlib/include/quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

TEST(Reordr, IflagChoosesTheArraysThatMove) {
    const std::vector<double> a0{5, 2, 9, 1}, b0{50, 20, 90, 10}, c0{-5, -2, -9, -1};
    struct Case {
        int32_t iflag;
        bool a, b, c;
    };
    for (const Case k : {Case{0, false, false, false}, Case{-3, false, false, false}, Case{1, true, false, false},
                         Case{2, true, true, false}, Case{3, true, true, true}, Case{5, true, true, true}}) {
        std::vector<double> a = a0, b = b0, c = c0;
        std::vector<int32_t> ind(4, -7);
        int32_t n = 4, iflag = k.iflag;
        REORDR8(&n, &iflag, a.data(), b.data(), c.data(), ind.data());
        EXPECT_EQ(ind, (std::vector<int32_t>{4, 2, 1, 3})) << k.iflag;
        const std::vector<double> a1{1, 2, 5, 9}, b1{10, 20, 50, 90}, c1{-1, -2, -5, -9};
        EXPECT_EQ(a, k.a ? a1 : a0) << k.iflag;
        EXPECT_EQ(b, k.b ? b1 : b0) << k.iflag;
        EXPECT_EQ(c, k.c ? c1 : c0) << k.iflag;

        std::vector<float> af(a0.begin(), a0.end()), bf(b0.begin(), b0.end()), cf(c0.begin(), c0.end());
        std::vector<int32_t> indf(4, -7);
        REORDR(&n, &iflag, af.data(), bf.data(), cf.data(), indf.data());
        EXPECT_EQ(indf, ind) << k.iflag;
        EXPECT_EQ(cf[0], k.c ? -1.0f : -5.0f) << k.iflag;
    }
}

TEST(Reordr, OneOrNoElement) {
    double a = 3, b = 4, c = 5;
    int32_t ind = -7, n = 1, iflag = 3;
    REORDR8(&n, &iflag, &a, &b, &c, &ind);
    EXPECT_EQ(ind, 1);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    n = 0;
    ind = -7;
    REORDR8(&n, &iflag, &a, &b, &c, &ind);
    EXPECT_EQ(ind, -7) << "nothing for N < 1";
    // The single family alike.
    float af = 3, bf = 4, cf = 5;
    n = 1;
    ind = -7;
    REORDR(&n, &iflag, &af, &bf, &cf, &ind);
    EXPECT_EQ(ind, 1);
    EXPECT_EQ(af, 3.0f);
    EXPECT_EQ(bf, 4.0f);
    n = 0;
    ind = -7;
    REORDR(&n, &iflag, &af, &bf, &cf, &ind);
    EXPECT_EQ(ind, -7) << "nothing for N < 1";
}

TEST(Reordr, EqualKeysEndInTheOrderOfEachSort) {
    // REORDR8's middle-pivot quicksort on 3, 1, 3, 1: the pivot is A(2) = 1;
    // I stops at 1 and J at 4, which are exchanged (4, 2, 3, 1); I and J meet at
    // 2 (no exchange) and cross; J = 1 lies below the middle 2, so (3, 4) waits
    // while (1, 1) is done; (3, 4) with the pivot A(3) = 3 exchanges its two
    // entries: 4, 2, 1, 3.
    std::vector<double> a{3, 1, 3, 1};
    std::vector<int32_t> ind(4);
    int32_t n = 4, iflag = 0;
    REORDR8(&n, &iflag, a.data(), nullptr, nullptr, ind.data());
    EXPECT_EQ(ind, (std::vector<int32_t>{4, 2, 1, 3}));
    // 2, 1, 1, 2: pivot A(2) = 1; I stops at 1 and J at 3, exchanged (3, 2, 1, 4);
    // I and J meet at 2, which still compares with the pivot (no exchange), and
    // cross at I = 3, J = 1 below the middle: (3, 4) with the pivot A(1) = 2
    // exchanges its two entries: 3, 2, 4, 1.
    a = {2, 1, 1, 2};
    REORDR8(&n, &iflag, a.data(), nullptr, nullptr, ind.data());
    EXPECT_EQ(ind, (std::vector<int32_t>{3, 2, 4, 1}));
    // REORDR's Singleton quicksort finishes runs shorter than 12 by straight
    // insertion, which keeps equal keys in their input order.
    std::vector<float> af{3, 1, 3, 1};
    REORDR(&n, &iflag, af.data(), nullptr, nullptr, ind.data());
    EXPECT_EQ(ind, (std::vector<int32_t>{2, 4, 1, 3}));
    // 2, 2, 2, 3, 1: range (1, 5), pivot A(3) = 2: IND(1) <-> IND(5), then
    // IND(2) <-> IND(3): 5, 3, 2, 4, 1, crossing at I = 3, J = 2. (3, 5) waits.
    // (1, 2), pivot A(5) = 1: I = J = 1, no exchange. (3, 5), pivot A(4) = 3:
    // IND(4) <-> IND(5): 5, 3, 2, 1, 4; (3, 4) waits. (3, 4), pivot A(2) = 2:
    // IND(3) <-> IND(4): 5, 3, 1, 2, 4.
    std::vector<double> five{2, 2, 2, 3, 1};
    std::vector<int32_t> ind5(5);
    n = 5;
    REORDR8(&n, &iflag, five.data(), nullptr, nullptr, ind5.data());
    EXPECT_EQ(ind5, (std::vector<int32_t>{5, 3, 1, 2, 4}));
}

TEST(Reordr, SortedValuesAgreeWithNumpy) {
    ASSERT_TRUE(oracle::python_has_module("numpy")) << "numpy absent";
    std::mt19937 rng(12);
    std::uniform_int_distribution<int> level(0, 400); // many equal keys
    std::normal_distribution<double> noise(0, 1e3);
    std::vector<double> a(20000);
    for (size_t i = 0; i < a.size(); ++i) a[i] = i % 3 == 0 ? noise(rng) : level(rng) * 0.25 - 20;
    testsupport::TempDir dir;
    std::string text;
    char line[64];
    for (const double v : a) {
        std::snprintf(line, sizeof line, "%.17g\n", v);
        text += line;
    }
    const std::string path = dir.write("keys.txt", text);
    const auto out = oracle::run_python(dir, R"(
import sys
import numpy as np
a = np.loadtxt(sys.argv[1])
for v in a[np.argsort(a, kind='stable')]:
    print(repr(float(v)))
)", "'" + path + "'");
    ASSERT_TRUE(out.has_value()) << "the numpy script failed";

    std::vector<double> sorted = a, b(a.size()), c(a.size());
    std::iota(b.begin(), b.end(), 1.0);
    std::vector<int32_t> ind(a.size());
    int32_t n = static_cast<int32_t>(a.size()), iflag = 2;
    REORDR8(&n, &iflag, sorted.data(), b.data(), c.data(), ind.data());
    std::istringstream in(*out);
    for (size_t i = 0; i < a.size(); ++i) {
        std::string word;
        ASSERT_TRUE(in >> word);
        ASSERT_EQ(sorted[i], std::stod(word)) << i;
        ASSERT_EQ(sorted[i], a[static_cast<size_t>(ind[i] - 1)]) << "A(i) = old A(IND(i))";
        ASSERT_EQ(b[i], static_cast<double>(ind[i])) << "B moved by the same permutation";
    }
    std::vector<int32_t> seen = ind;
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<int32_t>(i + 1));

    std::vector<float> af(a.begin(), a.end());
    iflag = 1;
    REORDR(&n, &iflag, af.data(), nullptr, nullptr, ind.data());
    for (size_t i = 1; i < af.size(); ++i) ASSERT_LE(af[i - 1], af[i]) << i;
}

} // namespace
