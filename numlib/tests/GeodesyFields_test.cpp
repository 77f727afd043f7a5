// Reference field and gravity corrections: the compiled IGRF vectors against
// their texts, IGRF10 against GMT's mgd77magref and an independent numpy/scipy
// synthesis of the same texts, the GEOPACK evaluation against that synthesis,
// the cap correction against a numerical cap integral (scipy), the earth tide
// against astropy's ephemerides, and the tide's diagnostic line against
// gfortran's list-directed output.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "numlib/geodesy/GravityCorrections.h"
#include "numlib/geodesy/Igrf.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// The texts are read from the source tree, so the tests need it present at run time and not just
// the built library.
const std::string kData = std::string(ORVELLE_SOURCE_DIR) + "/numlib/geodesy/data/";

// The vector of one text, built here independently of the build step.
std::vector<float> vector_from_text(const std::string& path)
{
    // A file that cannot be opened yields no lines and hence an empty vector, which the caller's
    // size check reports.
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> epochs;
    std::vector<int> degrees;
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "g/h") {
            std::string w;
            // The two reads drop the n and m headings. What follows are the column years, with the
            // secular variation as the last column.
            words >> w >> w;
            while (words >> w)
                epochs.push_back(w);
        } else if (first == "g" || first == "h") {
            int n, m;
            words >> n >> m;
            degrees.push_back(n);
            std::vector<std::string> values;
            std::string w;
            while (words >> w)
                values.push_back(w);
            rows.push_back(values);
        }
    }
    // The texts have one row per coefficient, but the compiled vector runs column by column: every
    // coefficient of the first epoch, then those of the next, with the secular variation at the
    // end.
    std::vector<float> out;
    for (std::size_t c = 0; c < epochs.size(); ++c) {
        const bool sv = c + 1 == epochs.size();
        // Columns before 1995 stop at degree 10 and hold 10 * 12 = 120 values; later ones and the
        // secular variation go to degree 13 and hold 13 * 15 = 195. The rows above degree 10 must
        // be left out of the early columns, or every later index would shift.
        const int limit = (!sv && std::stod(epochs[c]) < 1995.0) ? 10 : 13;
        for (std::size_t r = 0; r < rows.size(); ++r)
            if (degrees[r] <= limit)
                out.push_back(std::strtof(rows[r][c].c_str(), nullptr));
    }
    return out;
}

TEST(GeodesyIgrfTest, CompiledVectorsHoldEveryValueOfTheirTexts)
{
    struct Case {
        const char* file;
        const geodesy::IgrfTable& table;
        int size;
    };
    // The sizes follow from the columns. The 14th generation has 19 epochs up to 1990 and 7 from
    // 1995 to 2025, plus the secular variation: 19 * 120 + 8 * 195 = 3840. Each older table here
    // ends at an earlier epoch and is shorter by multiples of 195.
    for (const Case& c : {Case{"igrf14coeffs.txt", geodesy::igrf14(), 3840},
                          Case{"igrf12coeffs.txt", geodesy::igrf12(), 3450},
                          Case{"igrf11coeffs.txt", geodesy::igrf11(), 3255},
                          Case{"igrf10coeffs.txt", geodesy::igrf10(), 3060}}) {
        const std::vector<float> expected = vector_from_text(kData + c.file);
        ASSERT_EQ(static_cast<int>(expected.size()), c.size) << c.file;
        ASSERT_EQ(c.table.size, c.size) << c.file;
        // Both sides are the same decimals rounded to single precision, so exact equality is right
        // and a tolerance would only hide a wrong digit.
        for (int i = 0; i < c.size; ++i)
            ASSERT_EQ(c.table.coefficients[i], expected[static_cast<std::size_t>(i)]) << c.file << " at " << i + 1;
    }
    // Index 3450 = 19 * 120 + 6 * 195 is the first value of the 2025 column, and 3645, one column
    // of 195 further on, is the first of the secular variation. These two fixed numbers do not
    // depend on the parser above.
    EXPECT_EQ(static_cast<double>(geodesy::igrf14().coefficients[3450]), -29350.0);
    EXPECT_EQ(static_cast<double>(geodesy::igrf14().coefficients[3645]), static_cast<double>(12.6f));
}

// The defaults are what the failure checks rely on: -77 is a status none of the cases expects, and
// a field still at 0 was not written.
struct FieldResult {
    double d = 0, i = 0, f = 0, dd = 0, di = 0, df = 0;
    int32_t status = -77;
};

// The height is in metres. For kind 1 it is measured from the surface; for kind 2 it is the
// distance from the earth's centre, as in the pole case with 6371200.
FieldResult igrf(int32_t kind, double date, double lat, double lon, double height)
{
    FieldResult r;
    IGRF10(&kind, &date, &lat, &lon, &height, &r.d, &r.i, &r.f, &r.dd, &r.di, &r.df, &r.status);
    return r;
}

TEST(GeodesyIgrfTest, StatusesInOrderAndNothingWrittenOnFailure)
{
    struct Case {
        int32_t kind;
        double date, lat, lon, height;
        int32_t status;
    };
    const double nan = std::nan("");
    // The first case has a bad kind and a bad date and must report the kind, which fixes the order
    // of the checks. NaN counts as out of range. The limits are tested on both sides: a distance
    // of 3485000 is refused and 3485001 accepted, and a longitude of exactly 360 or -360 has a
    // status of its own.
    const std::vector<Case> cases = {
        {3, 1800, 0, 0, 0, -101},       {1, 1899.99, 0, 0, 0, -102},   {1, 2035.01, 0, 0, 0, -102},
        {1, nan, 0, 0, 0, -102},        {2, 2000, 0, 0, 3485000, -103}, {2, 2000, 0, 0, 3485001, 0},
        {1, 2000, nan, 0, 0, -104},     {1, 2000, 90.5, 0, 0, -104},  {1, 2000, 0, 360.5, 0, -105},
        {1, 2000, 0, 360, 0, -107},     {1, 2000, 0, -360, 0, -107},   {1, 2000, 0, 359.9, 0, 0},
        {1, 1900.0, 10, 10, 0, 0},      {1, 2035.0, 10, 10, 0, 0},      {1, 2000, 0, nan, 0, -105},
    };
    for (const Case& c : cases) {
        const FieldResult r = igrf(c.kind, c.date, c.lat, c.lon, c.height);
        EXPECT_EQ(r.status, c.status) << c.kind << ' ' << c.date << ' ' << c.lat << ' ' << c.lon;
        if (c.status != 0)
            EXPECT_EQ(r.f, 0.0);
    }
    // The documented point of 2025.0 and -90 as 270.
    const FieldResult r = igrf(1, 2025.0, 0, 0, 0);
    // At this point the last three results are changes of the field, not field values, and so have
    // their own signs and sizes.
    EXPECT_NEAR(r.d, -4.01, 0.01);
    EXPECT_NEAR(r.i, -30.17, 0.01);
    EXPECT_NEAR(r.f, 31835.4, 0.1);
    EXPECT_NEAR(r.dd, 7.25, 0.01);
    EXPECT_NEAR(r.di, -0.67, 0.01);
    EXPECT_NEAR(r.df, -29.1, 0.1);
    // Both longitudes name the same meridian, so only rounding may separate the results.
    EXPECT_NEAR(igrf(1, 2010, 20, -90, 0).f, igrf(1, 2010, 20, 270, 0).f, 1e-3);
    // The synthesis itself marks a date outside its table's range by F = 1e8
    // with X = Y = Z = 0; the range's ends are inside.
    for (const double date : {1899.99, 2035.01, 1900.0, 2035.0}) {
        // igrf_synthesis takes a colatitude and, for kind 1, a height in kilometres, unlike IGRF10
        // with its latitude and metres. 60.0 here is therefore latitude 30.
        const auto c = geodesy::igrf_synthesis(geodesy::igrf14(), 0, date, 1, 0.0, 60.0, 10.0);
        const bool outside = date < 1900.0 || date > 2035.0;
        EXPECT_EQ(c.f == geodesy::kIgrfOutOfRange, outside) << date;
        EXPECT_EQ(c.x == 0.0 && c.y == 0.0 && c.z == 0.0, outside) << date;
    }
    // The geographic pole (kind 2) is finite.
    const FieldResult pole = igrf(2, 2000, 90, 0, 6371200);
    // At the pole the sine of the colatitude is zero, and the usual formula for the east component
    // divides by it; the result must still be a finite number.
    EXPECT_TRUE(std::isfinite(pole.d) && std::isfinite(pole.f));
}

TEST(GeodesyIgrfTest, SameFieldAsGmtMgd77magref)
{
    testsupport::TempDir dir;
    // The fixed seed gives the same points on each run, so a failure can be repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> ulat(-80, 80), ulon(-180, 180), udate(1945, 2015), uh(0, 10);
    struct Point {
        double lat, lon, h, date;
    };
    std::vector<Point> points;
    std::ostringstream text;
    text.precision(12);
    for (int i = 0; i < 60; ++i) {
        points.push_back({ulat(random), ulon(random), uh(random), udate(random)});
        // The tool reads longitude before latitude, then the height in kilometres and the date as
        // a decimal year, which -A+y announces. The order differs from that of the igrf helper.
        text << points.back().lon << ' ' << points.back().lat << ' ' << points.back().h << ' ' << points.back().date
             << '\n';
    }
    const std::string input = dir.write("points.txt", text.str());
    const auto out = oracle::run("gmt mgd77magref -A+y -Ftxyzdi/0 " + input);
    ASSERT_TRUE(out.has_value()) << "gmt is missing";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        std::istringstream in(lines[k]);
        double f, x, y, z, d, inc;
        in >> f >> x >> y >> z >> d >> inc;
        // The heights were written for GMT in kilometres, but IGRF10 takes metres. X, Y and Z are
        // read from the line only to get to declination and inclination; the entry point returns
        // no components to compare them with.
        const FieldResult r = igrf(1, points[k].date, points[k].lat, points[k].lon, points[k].h * 1000.0);
        ASSERT_EQ(r.status, 0);
        EXPECT_NEAR(r.f, f, 0.5) << lines[k];
        EXPECT_NEAR(r.d, d, 0.01) << lines[k];
        EXPECT_NEAR(r.i, inc, 0.01) << lines[k];
    }
}

// An independent synthesis: scipy's associated Legendre functions with Schmidt
// normalisation, the coefficients interpolated from the text (as single
// precision), the same WGS84 constants for the geodetic conversion.
const char* const kSynthesisScript = R"(
import sys, math
import numpy as np
from scipy.special import lpmn, factorial
path = sys.argv[1]
rows = []; epochs = None
for line in open(path):
    w = line.split()
    if not w: continue
    if w[0] == 'g/h': epochs = w[3:]
    elif w[0] in ('g', 'h'): rows.append((w[0], int(w[1]), int(w[2]), [np.float32(float(v)) for v in w[3:]]))
years = [float(e) for e in epochs[:-1]]
def coeffs(date, mode):
    g = np.zeros((14, 14)); h = np.zeros((14, 14))
    last = years[-1]
    for kind, n, m, vals in rows:
        if date >= last:
            v = float(vals[-2]) + (date - last) * float(vals[-1]) if mode == 0 else float(vals[-1])
        else:
            j = int((date - 1900.0) / 5.0); w2 = (date - years[j]) / 5.0
            a = float(vals[j]); b = float(vals[j + 1])
            if years[j] < 1995 and n > 10: a = 0.0
            if years[j + 1] < 1995 and n > 10: b = 0.0
            v = a * (1 - w2) + b * w2 if mode == 0 else (b - a) / 5.0
        (g if kind == 'g' else h)[n, m] = v
    return g, h
def field(date, mode, lat, lon, hkm):
    a2 = 40680632.0; b2 = 40408296.0
    th = math.radians(90.0 - lat); ph = math.radians(lon)
    ct, st = math.cos(th), math.sin(th)
    s1 = a2 * st * st; s2 = b2 * ct * ct; s3 = s1 + s2; rho = math.sqrt(s3)
    r = math.sqrt(hkm * (hkm + 2 * rho) + (a2 * s1 + b2 * s2) / s3)
    cd = (hkm + rho) / r; sd = (a2 - b2) / rho * ct * st / r
    ct, st = ct * cd - st * sd, st * cd + ct * sd
    g, h = coeffs(date, mode)
    P, dP = lpmn(13, 13, ct)
    X = Y = Z = 0.0
    for n in range(1, 14):
        f = (6371.2 / r) ** (n + 2)
        for m in range(0, n + 1):
            norm = math.sqrt((2.0 if m else 1.0) * factorial(n - m) / factorial(n + m)) * (-1) ** m
            p = norm * P[m, n]; dp = -st * norm * dP[m, n]
            c = g[n, m] * math.cos(m * ph) + h[n, m] * math.sin(m * ph)
            X += f * c * dp
            Z -= (n + 1) * f * c * p
            Y += f * m * (g[n, m] * math.sin(m * ph) - h[n, m] * math.cos(m * ph)) * p / st
    return X * cd + Z * sd, Y, Z * cd - X * sd
for line in sys.stdin if False else open(sys.argv[2]):
    date, lat, lon, hkm = map(float, line.split())
    x, y, z = field(date, 0, lat, lon, hkm)
    print('%.6f %.6f %.6f' % (x, y, z))
)";

TEST(GeodesyIgrfTest, SameComponentsAsANumpySynthesisOfTheText)
{
    testsupport::TempDir dir;
    std::mt19937 random(5);
    // Dates up to 2035 also cover the years past the last epoch, where the secular variation takes
    // over: the first coefficient at 2030 is -29350 + 5 * 12.6 = -29287. Latitudes stay off the
    // poles because the script divides the east component by the sine of the colatitude.
    std::uniform_real_distribution<double> ulat(-85, 85), ulon(-180, 180), udate(1900, 2035), uh(-1, 400);
    std::vector<std::array<double, 4>> points;
    std::ostringstream text;
    text.precision(15);
    for (int i = 0; i < 40; ++i) {
        points.push_back({udate(random), ulat(random), ulon(random), uh(random)});
        text << points.back()[0] << ' ' << points.back()[1] << ' ' << points.back()[2] << ' ' << points.back()[3]
             << '\n';
    }
    const std::string input = dir.write("points.txt", text.str());
    // The script takes the coefficient text first and the points second, and prints X, Y and Z for
    // each point in input order.
    const auto out = oracle::run_python(dir, kSynthesisScript, kData + "igrf14coeffs.txt " + input);
    ASSERT_TRUE(out.has_value()) << "python3-scipy is missing";
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        double x, y, z;
        std::istringstream(lines[k]) >> x >> y >> z;
        // The latitude becomes a colatitude, while the height stays in kilometres as the script
        // has it. This call bypasses IGRF10, so the components are compared before they are turned
        // into angles.
        const auto c = geodesy::igrf_synthesis(geodesy::igrf14(), 0, points[k][0], 1, points[k][3],
                                               90.0 - points[k][1], points[k][2]);
        EXPECT_NEAR(c.x, x, 0.05) << lines[k];
        EXPECT_NEAR(c.y, y, 0.05) << lines[k];
        EXPECT_NEAR(c.z, z, 0.05) << lines[k];
    }
}

TEST(GeodesyIgrfTest, GeocentricEvaluationMatchesTheSynthesis)
{
    // IGRF_GEO with the arrays of a day equals the 10th generation synthesis of
    // that date (geocentric, r in earth radii of 6371.2 km) up to the degree its
    // distance rule keeps: at 2005 day 1, and at 2007 day 183 (2007.4983) where
    // the secular variation carries the 2005 model forward. Worst differences
    // of the unchanged code: 0.006 nT on either date (bound 0.02 nT).
    double g[105], h[105], rec[105];
    // The frame outlives the loop: after it, it holds the set-up of 2005 day 1, the last date in
    // the list, and the rotation check further down uses that one.
    geodesy::GeomagneticFrame frame;
    for (const auto& when : std::vector<std::array<int32_t, 2>>{{2007, 183}, {2005, 1}}) {
        // The set-up fills every slot of the three tables, whatever they held.
        std::fill(std::begin(g), std::end(g), std::nan(""));
        // NaN spreads through arithmetic and fails every EXPECT_NEAR, so a slot that the
        // evaluation reads but the set-up missed cannot go unnoticed. Zeros could pass for small
        // coefficients.
        std::fill(std::begin(h), std::end(h), std::nan(""));
        std::fill(std::begin(rec), std::end(rec), std::nan(""));
        geodesy::igrf_geo_setup(when[0], when[1], 0, 0, 0, g, h, rec, frame);
        // Day 1 is the start of the year, hence the - 1: day 183 of 2007 gives 2007 + 182 /
        // 365.25.
        const double date = when[0] + (when[1] - 1) / 365.25;
        for (const auto& p : std::vector<std::array<double, 3>>{{1.0, 0.7, 2.1}, {1.5, 2.0, -1.0}, {1.05, 1.4, 4.0}}) {
            double br, bt, bp;
            IGRF_GEO(&p[0], &p[1], &p[2], &br, &bt, &bp, g, h, rec);
            const double deg = 180.0 / 3.141592653589793;
            // IGRF_GEO takes earth radii and radians, the synthesis kilometres and degrees; kind 2
            // makes its height argument the distance from the centre.
            const auto c = geodesy::igrf_synthesis(geodesy::igrf10(), 0, date, 2, p[0] * 6371.2, p[1] * deg, p[2] * deg);
            // The two use opposite axes. The radial component points up while Z points down, and
            // the colatitude component points south while X points north, so both change sign;
            // east is the same in both.
            EXPECT_NEAR(br, -c.z, 0.02) << when[0] << ' ' << p[0];
            EXPECT_NEAR(bt, -c.x, 0.02) << when[0] << ' ' << p[0];
            EXPECT_NEAR(bp, c.y, 0.02) << when[0] << ' ' << p[0];
        }
    }
    // r <= 0 has no field.
    const double zero = 0, theta = 1, phi = 1;
    double br = 0, bt = 0, bp = 0;
    IGRF_GEO(&zero, &theta, &phi, &br, &bt, &bp, g, h, rec);
    // The radial component carries the marker for a point without a field; the other two are not
    // checked.
    EXPECT_EQ(br, -1.0e32);
    // The GSM y axis is perpendicular to the dipole, so it lies in the plane of
    // the dipole frame's x and y axes: the two cosines of the magnetic local
    // time make a unit vector, whose angle the hours restate, at any date and
    // time of day.
    for (const auto& when : std::vector<std::array<int32_t, 3>>{{2005, 1, 0}, {1990, 100, 6}, {2008, 250, 17}}) {
        geodesy::GeomagneticFrame f;
        geodesy::igrf_geo_setup(when[0], when[1], when[2], 30, 0, g, h, rec, f);
        EXPECT_NEAR(f.cos_mag_sm * f.cos_mag_sm + f.sin_mag_sm * f.sin_mag_sm, 1.0, 1e-12) << when[0];
        // The angle is shifted by half a turn before it becomes hours, so an angle of 0 (cosine 1,
        // sine 0) is 12 hours, and -pi and pi are 0 and 24.
        EXPECT_NEAR(f.mag_sm_hours, (std::atan2(f.sin_mag_sm, f.cos_mag_sm) + 3.141592653589793) * 12 / 3.141592653589793,
                    1e-5)
            << when[0];
        EXPECT_NEAR(f.cos_tilt * f.cos_tilt + f.sin_tilt * f.sin_tilt, 1.0, 1e-12) << when[0];
    }
    // The frame matrix is a rotation; the sun of 1900 is left alone.
    double x1 = 0.3, y1 = -0.4, z1 = 0.5, x2 = 0, y2 = 0, z2 = 0;
    // With 1 the first triple is turned into the second; with -1 the second is turned back into
    // the first. Both are passed by reference, so the direction decides which one is overwritten.
    // Coming back to 0.3 and 0.5 shows that the two directions undo each other.
    geodesy::frame_rotate(x1, y1, z1, x2, y2, z2, 1, frame.geo_to_gsm.data());
    double bx = 0, by = 0, bz = 0;
    geodesy::frame_rotate(bx, by, bz, x2, y2, z2, -1, frame.geo_to_gsm.data());
    EXPECT_NEAR(bx, 0.3, 1e-12);
    EXPECT_NEAR(bz, 0.5, 1e-12);
    double gst = -1, sl = -1, ra = -1, dec = -1;
    // Years outside the series' range return false and leave all four outputs alone, so a caller
    // who ignores the result goes on with its old values. The two years tried lie just beyond the
    // ends, 1900 and 2100.
    EXPECT_FALSE(geodesy::sun_position(1900, 1, 0, 0, 0, gst, sl, ra, dec));
    EXPECT_EQ(gst, -1.0);
    EXPECT_FALSE(geodesy::sun_position(2100, 1, 0, 0, 0, gst, sl, ra, dec));
    EXPECT_EQ(dec, -1.0);
    // Degrees and minutes.
    int32_t d = 0, m = 0;
    // Zero degrees cannot carry a sign, so the minutes take it: -0.5 becomes 0 and -30. When the
    // degrees are not zero they hold the sign and the minutes stay positive, as -12.25 shows below
    // with -12 and 15.
    geodesy::deg_to_dm(-0.5, d, m);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(m, -30);
    // 0.9999 degrees are 59.994 minutes, which round to 60; the minute has to carry over into the
    // degrees instead of being returned as 60.
    geodesy::deg_to_dm(10.9999, d, m);
    EXPECT_EQ(d, 11);
    EXPECT_EQ(m, 0);
    // The minutes add to the size of a negative angle: -(10 + 30 / 60) = -10.5, not -9.5.
    EXPECT_EQ(geodesy::dm_to_deg(-10, 30), -10.5);
    // Zero and positive degrees add their minutes; -12.25 goes there and back.
    EXPECT_EQ(geodesy::dm_to_deg(10, 30), 10.5);
    EXPECT_EQ(geodesy::dm_to_deg(0, 45), 0.75);
    geodesy::deg_to_dm(-12.25, d, m);
    EXPECT_EQ(d, -12);
    EXPECT_EQ(m, 15);
    EXPECT_EQ(geodesy::dm_to_deg(d, m), -12.25);
}

TEST(GeodesyIgrfTest, SunPositionAgreesWithAstropy)
{
    // Sidereal time, the sun's ecliptic longitude and its right ascension and
    // declination of date, to the hundredth of a degree the short series holds
    // (nutation and the aberration it treats as constant stay below that).
    testsupport::TempDir dir;
    // Times are given as year and day of year, the form sun_position takes. The two settings stop
    // astropy from downloading earth rotation tables and let it work with less accurate ones for
    // dates they do not cover.
    const char* script = R"(
import warnings
warnings.simplefilter('ignore')
from astropy.utils import iers
iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = 'ignore'
from astropy.time import Time
from astropy.coordinates import get_sun, TETE, GeocentricTrueEcliptic
for iso in ('1970:080:06:30:15', '2005:172:12:00:00', '2090:172:00:00:00', '2099:300:18:45:00'):
    t = Time(iso, format='yday', scale='utc')
    s = get_sun(t)
    tete = s.transform_to(TETE(obstime=t))
    ecl = s.transform_to(GeocentricTrueEcliptic(equinox=t))
    print('%.9f %.9f %.9f %.9f' % (t.sidereal_time('mean', 'greenwich').rad, ecl.lon.rad, tete.ra.rad, tete.dec.rad))
)";
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-astropy is missing";
    const auto lines = oracle::lines_of(*out);
    struct Case {
        int32_t year, day, hour, minute, second;
    };
    // These must stay in step with the list inside the script, since the results are matched by
    // position.
    const std::vector<Case> cases = {{1970, 80, 6, 30, 15}, {2005, 172, 12, 0, 0}, {2090, 172, 0, 0, 0},
                                     {2099, 300, 18, 45, 0}};
    ASSERT_EQ(lines.size(), cases.size());
    const double tolerance = 0.015 / (180.0 / 3.141592653589793);
    // Angles that differ by a full turn are equal. The remainder brings the difference into
    // -pi..pi, so 6.28 against 0.001 counts as about 0.004 apart. Declination has no such wrap and
    // is compared directly.
    auto turn_apart = [](double a, double b) { return std::remainder(a - b, 2.0 * 3.141592653589793); };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        double gst_ref, sl_ref, ra_ref, dec_ref;
        std::istringstream(lines[k]) >> gst_ref >> sl_ref >> ra_ref >> dec_ref;
        double gst = 0, sl = 0, ra = 0, dec = 0;
        ASSERT_TRUE(geodesy::sun_position(c.year, c.day, c.hour, c.minute, c.second, gst, sl, ra, dec));
        EXPECT_NEAR(turn_apart(gst, gst_ref), 0.0, tolerance) << lines[k];
        EXPECT_NEAR(turn_apart(sl, sl_ref), 0.0, 2.0 * tolerance) << lines[k];
        EXPECT_NEAR(turn_apart(ra, ra_ref), 0.0, tolerance) << lines[k];
        EXPECT_NEAR(dec, dec_ref, tolerance) << lines[k];
    }
}

TEST(GeodesyGravityTest, CapCorrectionEqualsTheCapIntegral)
{
    testsupport::TempDir dir;
    // The script integrates over the shell between the sphere and the station; the angular part is
    // in closed form between the nearest point and the cap's edge. For the heights used, (a * a -
    // r * r) / s1 is just a + r, and writing it so avoids 0 / 0 at r = a.
    const char* script = R"(
import math
from scipy.integrate import quad
K = 2 * math.pi * 6.673 * 2.67
def cap(R, S, h):
    a = R + h; c = math.cos(S / a)
    def inner(r):
        s1 = abs(a - r); sc = math.sqrt(a * a + r * r - 2 * a * r * c)
        F = lambda sq, lim: ((a * a - r * r) / sq - sq) / (2 * a * a * r) if not lim else (a + r - s1) / (2 * a * a * r)
        return r * r * (F(s1, True) - F(sc, False))
    lo, hi = min(R, a), max(R, a)
    v, err = quad(inner, lo, hi, epsabs=1e-13, epsrel=1e-13, limit=200)
    return K * v * (1 if h > 0 else -1)
for h in (0.1, 1.0, 2.0, 5.0):
    print('%.8f' % cap(6371.0, 166.7, h))
)";
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-scipy is missing";
    const auto lines = oracle::lines_of(*out);
    // The same heights in the same order as in the script's loop; the lines are matched by
    // position.
    const double heights[4] = {0.1, 1.0, 2.0, 5.0};
    ASSERT_EQ(lines.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        double r = 6371.0, s = 166.7, c = 0;
        GSCAP(&r, &s, &heights[k], &c);
        EXPECT_NEAR(c, std::stod(lines[static_cast<std::size_t>(k)]), 1e-4) << heights[k];
    }
    // Documented values and the replacements.
    double r = 6371.0, s = 166.7, h = 1.0, c = 0;
    GSCAP(&r, &s, &h, &c);
    // For comparison, a flat endless slab one kilometre thick gives 2 * pi * 6.673 * 2.67 =
    // 111.95; the difference comes from the curvature and the cap's edge.
    EXPECT_NEAR(c, 113.06, 0.01);
    // Radii and caps at or beyond their limits are replaced by the defaults.
    const double quarter = 6.28318530717958 * 6371.0 / 4.0;
    // A quarter of the circumference is about 10007.5, so 10008 is just beyond it, and the last
    // pair shows that the limit itself is refused too. Once replaced, the inputs are 6371.0 and
    // 166.7 again, so the result must equal c exactly.
    for (const auto& [bad_r, bad_s] : {std::pair{-1.0, 10008.0}, std::pair{0.001, 166.7}, std::pair{1.0e6, 166.7},
                                        std::pair{6371.0, 0.001}, std::pair{6371.0, quarter}}) {
        double c2 = 0;
        GSCAP(&bad_r, &bad_s, &h, &c2);
        EXPECT_EQ(c, c2) << bad_r << ' ' << bad_s;
    }
    double zero_h = 0;
    GSCAP(&r, &s, &zero_h, &c);
    EXPECT_NEAR(c, 0.0, 1e-9);
    // This height puts the station at the earth's centre, R + h = 0, where the formula has no
    // meaning and the marker is returned.
    double below = -6371.0;
    GSCAP(&r, &s, &below, &c);
    EXPECT_EQ(c, -1.0e32);
}

TEST(GeodesyGravityTest, TideAgreesWithAstropyEphemerides)
{
    testsupport::TempDir dir;
    // For moon and sun the script takes the ephemeris distance and the angle at the earth's centre
    // and sums the second and third degree terms of the tidal attraction. The factor 1e5 turns
    // metres per second squared into milligals.
    const char* script = R"(
import warnings
warnings.simplefilter('ignore')
from astropy.utils import iers
iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = 'ignore'
from astropy.time import Time
from astropy.coordinates import get_body, EarthLocation, ITRS
import astropy.units as u
import numpy as np
cases = [('2025-01-01T00:00:00', 0, 0, 0), ('2025-01-01T12:00:00', 0, 0, 0), ('1999-07-11T05:30:00', 147.3, -35.2, 600),
         ('2012-03-01T17:45:00', -70.1, 45.6, 1200), ('1975-10-20T22:10:00', 20.0, 60.0, 0)]
for iso, lon, lat, h in cases:
    t = Time(iso, scale='utc')
    loc = EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, h * u.m)
    rs = np.array(loc.get_itrs(t).cartesian.xyz.to(u.m).value)
    out = []
    for body, gm in (('moon', 4.9028e12), ('sun', 1.32712440018e20)):
        b = get_body(body, t).transform_to(ITRS(obstime=t))
        rb = np.array(b.cartesian.xyz.to(u.m).value)
        r = np.linalg.norm(rs); D = np.linalg.norm(rb); c = rs.dot(rb) / (r * D)
        out.append((gm * r / D**3 * (3 * c * c - 1) + 1.5 * gm * r * r / D**4 * (5 * c**3 - 3 * c)) * 1e5)
    print('%.6f %.6f' % tuple(out))
)";
    const auto out = oracle::run_python(dir, script);
    ASSERT_TRUE(out.has_value()) << "python3-astropy is missing";
    const auto lines = oracle::lines_of(*out);
    struct Case {
        int32_t year, month, day, hour;
        double minute, lon, lat, elev;
    };
    // The same moments and places as in the script, given as universal time because the zone
    // argument in the call below is 0.0.
    const std::vector<Case> cases = {{2025, 1, 1, 0, 0, 0, 0, 0},
                                     {2025, 1, 1, 12, 0, 0, 0, 0},
                                     {1999, 7, 11, 5, 30, 147.3, -35.2, 600},
                                     {2012, 3, 1, 17, 45, -70.1, 45.6, 1200},
                                     {1975, 10, 20, 22, 10, 20.0, 60.0, 0}};
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        double moon_ref, sun_ref;
        std::istringstream(lines[k]) >> moon_ref >> sun_ref;
        geodesy::TideResult r;
        ASSERT_TRUE(geodesy::earth_tide(cases[k].year, cases[k].month, cases[k].day, cases[k].hour, cases[k].minute,
                                        0.0, cases[k].lon, cases[k].lat, cases[k].elev, r));
        EXPECT_NEAR(r.moon, moon_ref, 0.0005) << lines[k];  // the series holds to 0.00035 at these cases
        EXPECT_NEAR(r.sun, sun_ref, 0.001) << lines[k];
        // The parts are returned as they would be on a rigid earth, which is what the script
        // computes; the factor 1.2 enters only the total.
        EXPECT_NEAR(r.total, 1.2 * (r.moon + r.sun), 1e-12);
    }
    // Local time 10:00 at +10 hours equals 00:00 universal time; a leap day precedes 1 March.
    geodesy::TideResult a, b, c, d;
    // The zone is subtracted from the local hour, 10 - 10 = 0, so both calls describe one instant.
    geodesy::earth_tide(2020, 5, 3, 10, 0, 10.0, 150, -30, 0, a);
    geodesy::earth_tide(2020, 5, 3, 0, 0, 0.0, 150, -30, 0, b);
    EXPECT_NEAR(a.total, b.total, 1e-12);
    // Hour 24 is accepted and runs into the next day. 2000 is a leap year although it divides by
    // 100, so the day after 28 February is the 29th and this instant is the start of 1 March.
    geodesy::earth_tide(2000, 2, 29, 24, 0, 0.0, 0, 0, 0, c);
    geodesy::earth_tide(2000, 3, 1, 0, 0, 0.0, 0, 0, 0, d);
    EXPECT_NEAR(c.total, d.total, 1e-12);
}

// Runs ETIDE with standard output sent to `fd`.
void etide_to(int fd, int32_t month, double& total)
{
    // Text still waiting in the buffer would otherwise come out after the switch and end up in fd
    // among the lines under test.
    std::fflush(stdout);
    // The copy is the only way back to the real standard output once dup2 has replaced the
    // descriptor.
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    // The caller rebuilds the expected line from latitude 30 and elevation 100, so a change to
    // these values has to be repeated there.
    const int32_t year = 2025, day = 1, hour = 0;
    const double minute = 0, zone = 0, lon = 0, lat = 30, elev = 100;
    double sun = 0, moon = 0;
    ETIDE(&year, &month, &day, &hour, &minute, &zone, &lon, &lat, &elev, &total, &sun, &moon);
    // Anything ETIDE printed must have reached fd by now; output still held in a buffer would go
    // to the real standard output and be absent from the capture.
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

TEST(GeodesyGravityTest, DiagnosticLineIsGfortransListDirectedRecord)
{
    if (std::system("gfortran --version >/dev/null 2>&1") != 0)
        FAIL() << "gfortran is not installed";
    testsupport::TempDir dir;
    const std::string capture = dir.file("etide.txt");
    const int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    double total = 0;
    // Both calls write to the same descriptor, so the capture holds the line of the first followed
    // by whatever the second adds. Month 13 must add nothing, or the comparison with a single
    // record fails.
    etide_to(fd, 1, total);
    etide_to(fd, 13, total);  // no line, no tide
    close(fd);
    EXPECT_EQ(total, -1.0e32);
    const std::string ours = testsupport::TempDir::read(capture);
    const double phi = 30 * 0.0174532925199433;
    // At latitude 30 the squared cosine is 0.75, and the distance from the centre below comes to
    // about 0.0063729. It is in units of 1e9 metres, which is why the elevation of 100 metres is
    // scaled by 1e-9.
    const double c2 = std::cos(phi) * std::cos(phi);
    const double r = 0.00637816 * (0.99664712 + 0.003381028 * c2 - 0.000028152 * c2 * c2) + 100 * 1e-9;
    std::ostringstream program;
    // Seventeen digits bring a double back unchanged. The d0 appended to each number makes it a
    // double precision constant; without it gfortran would read single precision and print other
    // digits.
    program.precision(17);
    program << "program p\n  real(8) :: a, b\n  a = " << phi << "d0\n  b = " << r
            << "d0\n  print *, ' etide ', a, b\nend program\n";
    const std::string source = dir.write("p.f90", program.str());
    ASSERT_EQ(std::system(("gfortran -o " + dir.file("p") + " " + source + " >/dev/null 2>&1").c_str()), 0);
    const auto expected = oracle::run(dir.file("p"));
    ASSERT_TRUE(expected.has_value());
    // The whole record is compared, with its leading blank, column widths and line end, so the
    // digits alone being right is not enough.
    EXPECT_EQ(ours, *expected);

    // A closed pipe on standard output does not end the process.
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // With no reader left, a write to the pipe raises SIGPIPE, whose default action would end the
    // whole test program.
    close(pipe_fds[0]);
    etide_to(pipe_fds[1], 1, total);
    close(pipe_fds[1]);
    // The month 13 call left the marker in total, so any other value shows that the tide was still
    // computed and stored although its line could not be written.
    EXPECT_NE(total, -1.0e32);
}

} // namespace
