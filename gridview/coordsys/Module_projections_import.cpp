// The EPSG import: twelve fixed queries over the registry's Access tables
// (read whole through the Access reader), keyed searches in them, and the
// datum groups. The tables are built in a fresh registry that replaces the
// library's only when every step succeeded.
//
// Units: projection angles are stored in degrees (converted by their row's
// unit: a factor of the angle units, or sexagesimal DMS, 9110); false eastings
// and northings in metres, each by its own row's unit; Helmert translations in
// metres, rotations in arc-seconds and scales in parts per million. A unit the
// registry lacks leaves the value as read and the CRS incomplete.
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "gridview/coordsys/CoordsysSettings.h"
#include "gridview/coordsys/DaoRecordset.h"
#include "gridview/coordsys/Module_GridView_DAO.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace Module_projections {

namespace {

using namespace load_coordinate_file;

constexpr const char* kSection = "EPSG_projections_database";
constexpr const char* kKey = "FileName";
constexpr int32_t kMetre = 9001;
constexpr int32_t kWgs84Datum = 6326, kWgs84Ensemble = 1152;
constexpr int32_t kObliqueStereographic = 9801;
constexpr int32_t kDms = 9110;
// Both codes are taken as plain degrees and pass through without a factor.
constexpr int32_t kDegree = 9102, kDegreeSupplier = 9122;
constexpr int32_t kArcSecond = 9104;
constexpr int32_t kUnity = 9201, kPartsPerMillion = 9202, kPartsPerBillion = 1028;
// Transformation values the registry does not supply keep this number, which sets them apart from
// a real shift of 0.
constexpr double kAbsent = -1e32;
constexpr double kRadiansToDegrees = 180.0 / M_PI;
constexpr double kRadiansToSeconds = 648000.0 / M_PI;

// The list goes to the reader that fills the database, so a table named in any query below has to
// appear here as well.
const std::vector<std::string> kTables = {"Unit of Measure", "Ellipsoid", "Prime Meridian", "Datum", "Extent", "Usage",
                                          "Coordinate Reference System", "Coordinate_Operation",
                                          "Coordinate_Operation Method", "Coordinate_Operation Parameter Value"};

// The filter on target 9001 is what makes FACTOR_B / FACTOR_C a number of metres per unit.
const char* kSqlLength = "SELECT * FROM [Unit of Measure] WHERE UNIT_OF_MEAS_TYPE = 'length' AND TARGET_UOM_CODE = 9001 ORDER BY UOM_CODE";
// Target 9101 is the radian, so these factors are radians per unit and degrees() still has to
// multiply by 180 / pi.
const char* kSqlAngle = "SELECT * FROM [Unit of Measure] WHERE [UNIT_OF_MEAS_TYPE] = 'angle' AND TARGET_UOM_CODE = 9101 ORDER BY UOM_CODE";
const char* kSqlEllipsoid = "SELECT * FROM [Ellipsoid] ORDER BY ELLIPSOID_CODE";
const char* kSqlMeridian = "SELECT * FROM [Prime Meridian] ORDER BY PRIME_MERIDIAN_CODE";
// Sorted by name, not by code: datum row numbers, and the datum groups numbered from them, follow
// this order.
const char* kSqlDatum = "SELECT * FROM [Datum] ORDER BY DATUM_NAME";
const char* kSqlExtent = "SELECT * FROM [Extent] ORDER BY EXTENT_CODE";
const char* kSqlUsage = "SELECT * FROM [Usage] ORDER BY USAGE_CODE";
const char* kSqlProjected = "SELECT * FROM [Coordinate Reference System] WHERE COORD_REF_SYS_KIND = 'projected' ORDER BY COORD_REF_SYS_CODE";
const char* kSqlAllCrs = "SELECT * FROM [Coordinate Reference System] ORDER BY COORD_REF_SYS_CODE";
// Both joined tables have a COORD_OP_METHOD_CODE column, which is why readers of this result name
// it with its table prefix.
const char* kSqlMethods = "SELECT * FROM [Coordinate_Operation] INNER JOIN [Coordinate_Operation Method] ON [Coordinate_Operation].COORD_OP_METHOD_CODE = [Coordinate_Operation Method].COORD_OP_METHOD_CODE ORDER BY [Coordinate_Operation].COORD_OP_METHOD_CODE";
const char* kSqlParameters = "SELECT * FROM [Coordinate_Operation Parameter Value]";
const char* kSqlTransformations = "SELECT * FROM [Coordinate_Operation] INNER JOIN [Coordinate_Operation Method] ON [Coordinate_Operation].COORD_OP_METHOD_CODE = [Coordinate_Operation Method].COORD_OP_METHOD_CODE  WHERE SOURCE_CRS_CODE>0 AND TARGET_CRS_CODE>0 AND [Coordinate_Operation].COORD_OP_METHOD_CODE>0 AND COORD_OP_TYPE = \"transformation\" ORDER BY SOURCE_CRS_CODE,[Coordinate_Operation].COORD_OP_METHOD_CODE DESC";

// A counted step found no rows: the import ends without a message.
struct NoRows {};

// Rows 1..count of a table keyed by code: the first row of each code.
template <class Row, class Key> std::unordered_map<int32_t, int32_t> index_by(const std::vector<Row>& rows, Key key) {
    // Counting starts at 1 because row 0 of every table is a blank placeholder. emplace does not
    // overwrite, so when a code is repeated the earlier row stays.
    std::unordered_map<int32_t, int32_t> index;
    for (size_t i = 1; i < rows.size(); ++i) index.emplace(key(rows[i]), static_cast<int32_t>(i));
    return index;
}

// Returns 0 for an unknown code. That is also the number of the blank row, so an unresolved link
// can still be used as a subscript and reads empty fields.
int32_t look_up(const std::unordered_map<int32_t, int32_t>& index, int32_t code) {
    const auto it = index.find(code);
    return it == index.end() ? 0 : it->second;
}

std::string code_text(int32_t code) { return base::Format(code, "0"); }

// EPSG's sexagesimal DMS (DDD.MMSSsss) as decimal degrees.
double dms_to_degrees(double v) {
    // The sign is removed first so that floor cuts towards zero. For -3.3015 the parts are 3
    // degrees, 30 minutes and 15 seconds, which give 3.5041667, and the sign is put back at the
    // end.
    const double a = std::abs(v);
    const double d = std::floor(a + 1e-12);
    const double t = (a - d) * 100.0;
    // The small margin absorbs binary rounding. 49.3 minus 49 times 100 comes out just under 30; a
    // bare floor would give 29 minutes and nearly 100 seconds, about 49.511 degrees instead of
    // 49.5.
    const double m = std::floor(t + 1e-9);
    // When the margin has lifted the minutes to the next whole number, the remainder is slightly
    // negative and is cut to 0.
    const double s = std::max(0.0, (t - m) * 100.0);
    const double degrees = d + m / 60.0 + s / 3600.0;
    return v < 0 ? -degrees : degrees;
}

// Fills one registry from one database, stage by stage. Each table stage leaves behind a map from
// code to row number, and later stages use these maps to turn codes into links. Nothing is undone
// on failure: a stage throws, and the caller drops the registry being built.
class Import {
public:
    Import(const DaoDatabase& db, EPSGRegistry& out) : db_(db), out_(out), d_(out.epsg_definitions) {}
    std::string current;  // the query or criteria text for the error message

    // The order matters. Units come before the ellipsoids and parameters that convert with them,
    // ellipsoids and meridians before datums, extents and usages before the projected CRSs, and
    // methods before parameters, whose search includes the method code. groups() comes last
    // because it needs the CRS counts made by base_datums().
    void run() {
        length_units();
        angle_units();
        ellipsoids();
        prime_meridians();
        datums();
        extents();
        usages();
        projected();
        base_datums();
        methods();
        parameters();
        transformations();
        groups();
    }

private:
    // With counted set, an empty result ends the whole import; otherwise the stage goes on and its
    // searches find nothing. The query text is stored before the recordset is built, so an error
    // raised while running it can be reported with that text.
    DaoRecordset open(const char* sql, bool counted) {
        current = sql;
        DaoRecordset rs(db_, sql);
        if (counted && rs.record_count() < 1) throw NoRows{};
        rs.move_first();
        return rs;
    }
    // Allocates one row more than the count, since rows are numbered from 1 and row 0 stays blank.
    template <class Row> void size(std::vector<Row>& rows, int32_t& count, int32_t n) {
        count = n;
        rows.assign(static_cast<size_t>(n) + 1, Row{});
    }
    static int32_t L(const DaoRecordset& rs, const char* c) { return field_as_long(rs.field(c)); }
    static double D(const DaoRecordset& rs, const char* c) { return field_as_double(rs.field(c)); }
    static std::string T(const DaoRecordset& rs, const char* c) { return field_as_string(rs.field(c)); }
    // Lets the user interface handle waiting events between stages, as the import runs on the
    // calling thread.
    static void step() { platform::ui().process_events(); }

    void length_units() {
        DaoRecordset rs = open(kSqlLength, true);
        // The loop below writes by row number without a bounds check, so record_count() has to
        // cover all the rows the cursor will visit.
        size(d_.length_units, d_.length_unit_count, rs.record_count());
        for (int32_t i = 1; !rs.eof(); rs.move_next(), ++i) {
            EPSGLengthUnit& u = d_.length_units[i];
            u.uom_code = L(rs, "UOM_CODE");
            u.unit_name = T(rs, "UNIT_OF_MEAS_NAME");
            u.factor_b = D(rs, "FACTOR_B");
            u.factor_c = D(rs, "FACTOR_C");
            // Metres per unit: B = 12 and C = 39.37 give 0.3048006. A zero C yields infinity or
            // NaN here, which metres_per() turns down later.
            u.factor = u.factor_b / u.factor_c;
            static const std::pair<int32_t, int32_t> kMapInfo[] = {{9093, 0}, {9036, 1}, {9002, 3}, {9096, 4},
                                                                   {1025, 5}, {1033, 6}, {9001, 7}};
            // -1 marks a unit without a MapInfo number; 0 cannot serve for this because it is the
            // number of unit 9093.
            u.mapinfo_unit = -1;
            for (const auto& [code, number] : kMapInfo)
                if (u.uom_code == code) u.mapinfo_unit = number;
        }
        length_index_ = index_by(d_.length_units, [](const EPSGLengthUnit& u) { return u.uom_code; });
        step();
    }
    void angle_units() {
        DaoRecordset rs = open(kSqlAngle, true);
        size(d_.angle_units, d_.angle_unit_count, rs.record_count());
        for (int32_t i = 1; !rs.eof(); rs.move_next(), ++i) {
            EPSGAngleUnit& u = d_.angle_units[i];
            u.uom_code = L(rs, "UOM_CODE");
            u.unit_name = T(rs, "UNIT_OF_MEAS_NAME");
            u.factor_b = D(rs, "FACTOR_B");
            u.factor_c = D(rs, "FACTOR_C");
            // Radians per unit: a grad with B = 3.14159265 and C = 200 gives 0.01570796.
            u.factor = u.factor_b / u.factor_c;
        }
        angle_index_ = index_by(d_.angle_units, [](const EPSGAngleUnit& u) { return u.uom_code; });
        step();
    }
    // Metres per unit of a length unit; false when the registry lacks it.
    bool metres_per(int32_t uom, double& factor) const {
        // The metre needs no row in the table, so this succeeds even when the registry has none
        // for it.
        if (uom == kMetre) return factor = 1.0, true;
        const int32_t i = look_up(length_index_, uom);
        // The negated comparison rejects NaN along with zero and negative factors, and infinity
        // has its own test. On false the output is left alone, so callers keep the default they
        // set.
        if (i <= 0 || !(d_.length_units[i].factor > 0) || !std::isfinite(d_.length_units[i].factor)) return false;
        factor = d_.length_units[i].factor;
        return true;
    }
    // An angle in degrees from its unit; false for a unit without a factor.
    bool degrees(double value, int32_t uom, double& out) const {
        if (uom == kDegree || uom == kDegreeSupplier) return out = value, true;
        // Sexagesimal notation packs minutes and seconds into decimals, so no single factor can
        // convert it and it must be caught before the table search.
        if (uom == kDms) return out = dms_to_degrees(value), true;
        const int32_t i = look_up(angle_index_, uom);
        if (i <= 0 || !(d_.angle_units[i].factor > 0) || !std::isfinite(d_.angle_units[i].factor)) return false;
        // For example 100 grads * 0.01570796 * 57.29578 = 90 degrees.
        out = value * d_.angle_units[i].factor * kRadiansToDegrees;
        return true;
    }
    void ellipsoids() {
        DaoRecordset rs = open(kSqlEllipsoid, true);
        size(d_.ellipsoids, d_.ellipsoid_count, rs.record_count());
        for (int32_t i = 1; !rs.eof(); rs.move_next(), ++i) {
            EPSGEllipsoid& e = d_.ellipsoids[i];
            e.ellipsoid_code = L(rs, "ELLIPSOID_CODE");
            e.ellipsoid_name = T(rs, "ELLIPSOID_NAME");
            double a = D(rs, "SEMI_MAJOR_AXIS"), b = D(rs, "SEMI_MINOR_AXIS"), r = D(rs, "INV_FLATTENING");
            // A negative number stands for a missing value. The registry may give either the minor
            // axis or the inverse flattening, and the other is derived: a = 6378137 with
            // 298.257223563 gives b = 6356752.314. The b < a test keeps a sphere, where a - b is
            // 0, out of the division.
            if (b < 0 && r > 0)
                b = (1.0 - 1.0 / r) * a;
            else if (b > 0 && a > 0 && r < 0 && b < a)
                r = a / (a - b);
            e.uom_code = L(rs, "UOM_CODE");
            // Looked up before the code below is changed to the metre, so the index goes on naming
            // the unit the registry used.
            e.length_unit_index = look_up(length_index_, e.uom_code);
            double factor = 1.0;
            // Only the axes are scaled; the inverse flattening is a ratio and has no unit. If the
            // unit cannot be resolved, the axes and their unit code both stay as read and still
            // agree with each other.
            if (e.uom_code != kMetre && metres_per(e.uom_code, factor)) {
                a *= factor;
                b *= factor;
                e.uom_code = kMetre;
            }
            e.semi_major_axis = a, e.semi_minor_axis = b, e.inverse_flattening = r;
        }
        ellipsoid_index_ = index_by(d_.ellipsoids, [](const EPSGEllipsoid& e) { return e.ellipsoid_code; });
        step();
    }
    void prime_meridians() {
        DaoRecordset rs = open(kSqlMeridian, true);
        size(d_.prime_meridians, d_.prime_meridian_count, rs.record_count());
        for (int32_t i = 1; !rs.eof(); rs.move_next(), ++i) {
            EPSGPrimeMeridian& m = d_.prime_meridians[i];
            m.prime_meridian_code = L(rs, "PRIME_MERIDIAN_CODE");
            m.prime_meridian_name = T(rs, "PRIME_MERIDIAN_NAME");
            m.greenwich_longitude = D(rs, "GREENWICH_LONGITUDE");
        }
        meridian_index_ = index_by(d_.prime_meridians, [](const EPSGPrimeMeridian& m) { return m.prime_meridian_code; });
        step();
    }
    void datums() {
        DaoRecordset rs = open(kSqlDatum, true);
        size(d_.datums, d_.datum_count, rs.record_count());
        for (int32_t i = 1; !rs.eof(); rs.move_next(), ++i) {
            EPSGDatum& x = d_.datums[i];
            x.datum_code = L(rs, "DATUM_CODE");
            x.datum_name = T(rs, "DATUM_NAME");
            x.origin_description = T(rs, "ORIGIN_DESCRIPTION");
            x.ellipsoid_code = L(rs, "ELLIPSOID_CODE");
            // 0 when the ellipsoid is not in the table; the prime meridian link below follows the
            // same rule.
            x.ellipsoid_index = look_up(ellipsoid_index_, x.ellipsoid_code);
            x.prime_meridian_code = L(rs, "PRIME_MERIDIAN_CODE");
            x.prime_meridian_index = look_up(meridian_index_, x.prime_meridian_code);
        }
        datum_index_ = index_by(d_.datums, [](const EPSGDatum& x) { return x.datum_code; });
        step();
    }
    void extents() {
        DaoRecordset rs = open(kSqlExtent, true);
        size(d_.extents, d_.extent_count, rs.record_count());
        for (int32_t i = 1; !rs.eof(); rs.move_next(), ++i) {
            EPSGExtent& x = d_.extents[i];
            x.extent_code = L(rs, "EXTENT_CODE");
            x.extent_name = T(rs, "EXTENT_NAME");
            x.extent_description = T(rs, "EXTENT_DESCRIPTION");
            x.south_bound_lat = D(rs, "BBOX_SOUTH_BOUND_LAT");
            x.north_bound_lat = D(rs, "BBOX_NORTH_BOUND_LAT");
            x.west_bound_lon = D(rs, "BBOX_WEST_BOUND_LON");
            x.east_bound_lon = D(rs, "BBOX_EAST_BOUND_LON");
            x.iso_a3_code = T(rs, "ISO_A3_CODE");
            x.iso_n_code = L(rs, "ISO_N_CODE");
        }
        extent_index_ = index_by(d_.extents, [](const EPSGExtent& x) { return x.extent_code; });
        step();
    }
    // The query sorts by USAGE_CODE, so when a CRS has several usages the one with the lowest
    // usage code is kept. projected() reaches the extent of a CRS through this map.
    void usages() {
        DaoRecordset rs = open(kSqlUsage, true);
        size(d_.usages, d_.usage_count, rs.record_count());
        for (int32_t i = 1; !rs.eof(); rs.move_next(), ++i) {
            EPSGUsage& u = d_.usages[i];
            u.usage_code = L(rs, "USAGE_CODE");
            u.object_table_name = T(rs, "OBJECT_TABLE_NAME");
            u.object_code = L(rs, "OBJECT_CODE");
            u.extent_code = L(rs, "EXTENT_CODE");
            u.scope_code = L(rs, "SCOPE_CODE");
            // A CRS's usage: the first of the CRS table with its code (a
            // datum may share the code).
            if (u.object_table_name == "epsg_coordinatereferencesystem") crs_usage_.emplace(u.object_code, i);
        }
        step();
    }
    void projected() {
        DaoRecordset rs = open(kSqlProjected, true);
        out_.datum_group_count = 0;
        // Sized for the full result and cut to the accepted rows at the end of the stage.
        d_.projected_crs.assign(static_cast<size_t>(rs.record_count()) + 1, EPSGProjectedCRS{});
        int32_t k = 0;
        for (; !rs.eof(); rs.move_next()) {
            const std::string kind = T(rs, "COORD_REF_SYS_KIND");
            // k advances only past this test, so accepted rows stay contiguous and a skipped
            // record leaves no gap.
            if (kind.substr(0, 3) != "geo" && kind.substr(0, 3) != "pro") continue;
            EPSGProjectedCRS& c = d_.projected_crs[++k];
            c.crs_code = L(rs, "COORD_REF_SYS_CODE");
            c.crs_name = T(rs, "COORD_REF_SYS_NAME");
            c.crs_kind = kind;
            c.usage_index = look_up(crs_usage_, c.crs_code);
            // A CRS without a usage has index 0 and reads the blank usage row here, which exists
            // because usages() has already run.
            c.extent_code = d_.usages[c.usage_index].extent_code;
            // The test on the usage keeps the blank row's extent code from being searched as if it
            // were a real one.
            c.extent_index = c.usage_index > 0 ? look_up(extent_index_, c.extent_code) : 0;
            c.datum_code = L(rs, "DATUM_CODE");
            c.base_crs_code = L(rs, "BASE_CRS_CODE");
            c.projection_conv_code = L(rs, "PROJECTION_CONV_CODE");
        }
        d_.projected_crs_count = k;
        d_.projected_crs.resize(static_cast<size_t>(k) + 1);
        step();
    }
    // A CRS with a negative datum code takes its datum from its base CRS, or from the base of that
    // one, and so on. The walk ends at the first CRS that has a datum, at a base that cannot be
    // found, or at the length limit.
    void base_datums() {
        DaoRecordset rs = open(kSqlAllCrs, false);
        // A chain of bases is at most as long as there are CRSs: a longer one
        // is a cycle and leaves the datum unresolved.
        const int32_t longest = rs.record_count();
        for (int32_t i = 1; i <= d_.projected_crs_count; ++i) {
            EPSGProjectedCRS& c = d_.projected_crs[i];
            int32_t steps = 0;
            while (c.datum_code < 0 && c.base_crs_code > 0) {
                if (++steps > longest) {
                    c.base_crs_code = 0;
                    c.datum_index = 0;
                    break;
                }
                current = "COORD_REF_SYS_CODE = " + code_text(c.base_crs_code);
                rs.find_first(current);
                if (rs.no_match()) {
                    // Clearing the base code is what ends the loop when the search fails.
                    c.base_crs_code = 0;
                } else {
                    c.datum_code = L(rs, "DATUM_CODE");
                    // The base code moves on only if this base has no datum either, so after a
                    // successful walk it names the CRS that supplied the datum.
                    if (c.datum_code < 0) c.base_crs_code = L(rs, "BASE_CRS_CODE");
                    // A datum of 6326 found on a base is filed under 1152, so the CRS is linked to
                    // and counted with the row of that code.
                    if (c.datum_code == kWgs84Datum) c.datum_code = kWgs84Ensemble;
                }
                if (c.datum_code < 0 && c.base_crs_code <= 0) c.datum_index = 0;
            }
            if (c.datum_code > 0) {
                c.datum_index = look_up(datum_index_, c.datum_code);
                // groups() reserves exactly this many slots per datum, so the count must rise only
                // when the CRS also gets a nonzero datum_index.
                if (c.datum_index > 0) ++d_.datums[c.datum_index].crs_count;
            }
        }
        step();
    }
    void methods() {
        DaoRecordset rs = open(kSqlMethods, false);
        for (int32_t i = 1; i <= d_.projected_crs_count; ++i) {
            EPSGProjectedCRS& c = d_.projected_crs[i];
            current = "COORD_OP_CODE = " + code_text(c.projection_conv_code);
            rs.find_first(current);
            // Without a matching conversion the method code and name keep the values they had.
            if (rs.no_match()) continue;
            c.method_code = L(rs, "Coordinate_Operation.COORD_OP_METHOD_CODE");
            c.method_name = T(rs, "COORD_OP_METHOD_NAME");
        }
        step();
    }
    void parameters() {
        DaoRecordset rs = open(kSqlParameters, false);
        for (int32_t i = 1; i <= d_.projected_crs_count; ++i) {
            EPSGProjectedCRS& c = d_.projected_crs[i];
            c.parameters_complete = 0;
            c.length_unit_code = 0;
            // Marks both parallels as not given; 0 could not do so, because the equator is a
            // possible parallel.
            c.standard_parallel_1 = c.standard_parallel_2 = -99999;
            // Two counts for two parameter families: n for origin, scale factor and false origin
            // (8801 to 8807), f for the false-origin form with two standard parallels (8821 to
            // 8827).
            int n = 0, f = 0;
            // The false origin goes to metres only when every length unit is
            // known; an angle in an unknown unit leaves the CRS incomplete.
            bool lengths_known = true, angles_known = true;
            // Matching on the method as well as the operation keeps out values stored for another
            // method, and depends on methods() having filled method_code.
            current = "COORD_OP_CODE = " + code_text(c.projection_conv_code) +
                      " AND COORD_OP_METHOD_CODE = " + code_text(c.method_code);
            for (rs.find_first(current); !rs.no_match(); rs.find_next(current)) {
                const int32_t code = L(rs, "PARAMETER_CODE");
                const double value = D(rs, "PARAMETER_VALUE");
                const int32_t uom = L(rs, "UOM_CODE");
                auto angle = [&](double& field, int* counter) {
                    // Starts as the raw value, so an unknown unit stores the number as read while
                    // the flag records that it is not in degrees.
                    double deg = value;
                    if (!degrees(value, uom, deg)) angles_known = false;
                    field = deg;
                    if (counter) ++*counter;
                };
                auto length = [&](double& field, int& counter) {
                    double factor = 1.0;
                    field = value;
                    if (metres_per(uom, factor))
                        field = value * factor;
                    else
                        lengths_known = false;
                    // When easting and northing use different units, the larger code is kept,
                    // whatever the order of the rows.
                    c.length_unit_code = std::max(c.length_unit_code, uom);
                    if (uom != kMetre) c.length_unit_index = look_up(length_index_, uom);
                    ++counter;
                };
                switch (code) {
                case 8801: angle(c.latitude_of_origin, &n); break;
                case 8802: angle(c.longitude_of_origin, &n); break;
                case 8805: c.scale_factor = value, ++n; break;
                case 8806: length(c.false_easting, n); break;
                case 8807: length(c.false_northing, n); break;
                // Zone width and azimuth are stored but raise neither count, so they have no
                // effect on completeness.
                case 8831: c.zone_width = value; break;
                case 8813: angle(c.azimuth, nullptr); break;
                // The false-origin codes share fields with the natural-origin ones: 8821 writes
                // the same latitude as 8801, and only the count differs.
                case 8821: angle(c.latitude_of_origin, &f); break;
                case 8822: angle(c.longitude_of_origin, &f); break;
                case 8823: angle(c.standard_parallel_1, &f); break;
                case 8824: angle(c.standard_parallel_2, &f); break;
                case 8826: length(c.false_easting, f); break;
                case 8827: length(c.false_northing, f); break;
                default: break;
                }
            }
            // The index names the unit the registry gave (the larger code when
            // easting and northing differ), while the values are in metres:
            // readers show them in that unit and write it in the MapInfo clause.
            if (c.length_unit_code > 0) {
                c.length_unit_index = look_up(length_index_, c.length_unit_code);
                // With 1000 international feet (9002) the stored value is 304.8, the code becomes
                // 9001 and the index still points at the foot. If a unit was unknown the original
                // code stays, and epsg_crs_to_coordinate_system() rejects the CRS by it.
                if (lengths_known) c.length_unit_code = kMetre;
            }
            // Complete means all five values of the first family or all six of the second: a
            // conversion without a scale factor reaches n = 4 and stays 0. Oblique Stereographic
            // is left out even with all five.
            if (c.method_code != kObliqueStereographic && (n == 5 || f == 6) && c.length_unit_index > 0 &&
                lengths_known && angles_known)
                c.parameters_complete = -1;
            if (i % 32 == 0) step();
        }
        step();
    }
    // A Helmert value in metres, arc-seconds or parts per million by its unit;
    // an unknown unit leaves it as read.
    double helmert(int32_t code, double value, int32_t uom) const {
        // The caller passes only 8605 to 8611, so the upper limits are enough: up to 8607 are
        // translations, 8608 to 8610 rotations, and what remains is the scale.
        if (code <= 8607) {
            double factor = 1.0;
            return metres_per(uom, factor) ? value * factor : value;
        }
        if (code <= 8610) {
            if (uom == kArcSecond) return value;
            const int32_t i = look_up(angle_index_, uom);
            // A rotation of 1 microradian, for instance, becomes 0.2062648 arc-seconds.
            if (i > 0 && d_.angle_units[i].factor > 0) return value * d_.angle_units[i].factor * kRadiansToSeconds;
            return value;
        }
        if (uom == kPartsPerMillion) return value;
        // 1.5 parts per billion become 0.0015 parts per million; a plain ratio of 0.0000025
        // becomes 2.5 in the next line.
        if (uom == kPartsPerBillion) return value * 0.001;
        if (uom == kUnity) return value * 1e6;
        return value;
    }
    // Keeps only transformations with at least three Helmert values. Three recordsets are open
    // together so that searching for CRS names and parameter values does not move the cursor that
    // walks the operations.
    void transformations() {
        DaoRecordset rs = open(kSqlTransformations, true);
        DaoRecordset crs(db_, kSqlAllCrs);
        DaoRecordset values(db_, kSqlParameters);
        d_.transformations.assign(static_cast<size_t>(rs.record_count()) + 1, EPSGTransformation{});
        int32_t k = 0;
        auto crs_name = [&](int32_t code) {
            current = "COORD_REF_SYS_CODE = " + code_text(code);
            crs.find_first(current);
            return crs.no_match() ? std::string() : T(crs, "COORD_REF_SYS_NAME");
        };
        for (; !rs.eof(); rs.move_next()) {
            EPSGTransformation& t = d_.transformations[k + 1];
            // The slot after the last accepted row is reused when a transformation is dropped, so
            // it has to be reset or values of the dropped one would show through.
            t = EPSGTransformation{};
            t.coord_op_code = L(rs, "COORD_OP_CODE");
            t.coord_op_name = T(rs, "COORD_OP_NAME");
            t.remarks = T(rs, "Coordinate_Operation.REMARKS");
            t.method_code = L(rs, "Coordinate_Operation.COORD_OP_METHOD_CODE");
            t.method_name = T(rs, "COORD_OP_METHOD_NAME");
            t.reverse_op = field_as_boolean(rs.field("REVERSE_OP"));
            t.source_crs_code = L(rs, "SOURCE_CRS_CODE");
            t.source_crs_name = crs_name(t.source_crs_code);
            t.target_crs_code = L(rs, "TARGET_CRS_CODE");
            t.target_crs_name = crs_name(t.target_crs_code);
            // The first seven pointers stand in the order of parameter codes 8605 to 8611 and are
            // addressed by code - 8605, so they must not be reordered. The last three are listed
            // only to receive the absent mark.
            double* slots[] = {&t.dx, &t.dy, &t.dz, &t.rx, &t.ry, &t.rz, &t.sc, &t.ordinate_1, &t.ordinate_2, &t.ordinate_3};
            for (double* s : slots) *s = kAbsent;
            int h = 0;
            current = "COORD_OP_CODE = " + code_text(t.coord_op_code) +
                      " AND COORD_OP_METHOD_CODE = " + code_text(t.method_code);
            // The first row that refers to a file ends the loop; the transformation then survives
            // only if three Helmert values were read before it.
            for (values.find_first(current); !values.no_match(); values.find_next(current)) {
                const int32_t code = L(values, "PARAMETER_CODE");
                // The reader gives a Null text as an empty one: either means no file.
                if (code == 8666 || !field_as_string(values.field("PARAM_VALUE_FILE_REF")).empty()) break;
                // A Null value is passed over, so its slot keeps the absent mark and it does not
                // count as a Helmert value.
                if (std::holds_alternative<std::monostate>(values.field("PARAMETER_VALUE"))) continue;
                const double v = D(values, "PARAMETER_VALUE");
                const int32_t uom = L(values, "UOM_CODE");
                if (code >= 8605 && code <= 8611) {
                    *slots[code - 8605] = helmert(code, v, uom);
                    // Only the seven Helmert codes count; the ordinates below do not.
                    ++h;
                } else if (code == 8617) {
                    t.ordinate_1 = v;
                } else if (code == 8618) {
                    t.ordinate_2 = v;
                } else if (code == 8667) {
                    t.ordinate_3 = v;
                }
            }
            // A plain translation with dx, dy and dz just reaches the limit. With fewer values k
            // stays put, and the next transformation overwrites the slot.
            if (h >= 3) {
                t.has_parameters = -1;
                ++k;
            }
        }
        d_.transformation_count = k;
        d_.transformations.resize(static_cast<size_t>(k) + 1);
        step();
    }
    // Lists the CRS rows datum by datum in one flat array. The first pass gives each datum that
    // has CRSs a range of slots, and the second drops each CRS into its range. A group row holds
    // first slot, last slot, number filled and datum row.
    void groups() {
        int32_t count = 0;
        for (int32_t i = 1; i <= d_.datum_count; ++i)
            if (d_.datums[i].crs_count > 0) ++count;
        out_.datum_group_count = count;
        // With no datum in use the earlier group tables are put into the new registry, so the
        // caller's unconditional move does not wipe them.
        if (count == 0) {
            out_.datum_group_table = previous_groups_;
            out_.crs_by_datum = previous_crs_by_datum_;
            out_.datum_group_count = previous_group_count_;
            return;
        }
        out_.datum_group_table.assign(static_cast<size_t>(count) + 1, {0, 0, 0, 0});
        int32_t g = 0;
        for (int32_t i = 1; i <= d_.datum_count; ++i) {
            EPSGDatum& x = d_.datums[i];
            if (x.crs_count <= 0) continue;
            ++g;
            x.datum_group = g;
            auto& row = out_.datum_group_table[g];
            row[3] = i;
            // Row 0 is all zeros, so the first group starts at slot 1 without a special case.
            // Datums with 3 and 2 CRSs get the ranges 1 to 3 and 4 to 5.
            row[0] = out_.datum_group_table[g - 1][1] + 1;
            row[1] = row[0] + x.crs_count - 1;
            row[2] = 0;
        }
        out_.crs_by_datum.assign(static_cast<size_t>(d_.projected_crs_count) + 1, 0);
        for (int32_t i = 1; i <= d_.projected_crs_count; ++i) {
            const int32_t dx = d_.projected_crs[i].datum_index;
            // A CRS with no resolved datum belongs to no group; slots beyond the last range
            // therefore stay 0.
            if (dx <= 0) continue;
            auto& row = out_.datum_group_table[d_.datums[dx].datum_group];
            ++row[2];
            // row[2] was raised just before, so the second CRS of a group starting at 4 goes to 4
            // + 2 - 1 = 5. Within a group the CRSs keep their table order.
            out_.crs_by_datum[row[0] + row[2] - 1] = i;
        }
    }

public:
    // Copies of the group tables in use, set by the caller before run() and read only by groups().
    std::vector<std::array<int32_t, 4>> previous_groups_;
    std::vector<int32_t> previous_crs_by_datum_;
    int32_t previous_group_count_ = 0;

private:
    // The class holds references, so the database and the registry must outlive it; d_ is the
    // definitions part of out_, not a copy.
    const DaoDatabase& db_;
    EPSGRegistry& out_;
    EPSGDefinitions& d_;
    std::unordered_map<int32_t, int32_t> length_index_, angle_index_, ellipsoid_index_, meridian_index_,
        datum_index_, extent_index_, crs_usage_;
};

} // namespace

// Chooses a database file, imports it into a fresh registry and publishes the result only after
// every stage has returned. All failures end with status -1 and leave the definitions and the
// group tables as they were.
void import_epsg_database(int32_t mode, EPSGDefinitions& definitions, int32_t& status) {
    std::string file_name;
    const std::string setting = CoordsysSettings::read(kSection, kKey).value_or("<no value>");
    if (setting != "<no value>") file_name = setting;
    // file_exists() is used here as a string that is empty when there is no such file. A
    // remembered path that has gone is dropped, and the data folder is tried next.
    if (!file_name.empty() && Module_QORVBUtils::file_exists(file_name).empty()) file_name.clear();
    if (file_name.empty()) {
        file_name = Module_API_utilities::startup_folders().data_folder + "/QOR_EPSG_projections.mdb";
        if (Module_QORVBUtils::file_exists(file_name).empty()) file_name.clear();
    }
    // Only mode 1 asks the user; other modes go straight on with the file found above.
    if (mode == 1) {
        Module_QORVBUtils::CurrentFolderGuard folder;
        if (!file_name.empty())
            Module_QORVBUtils::set_current_folder(setting);
        else
            file_name = "*.mdb";
        status = 1;
        Module_API_utilities::open_file_dialog(file_name, "EPSG Database File(*.mdb)|*.mdb|All files (*.*)|*.*",
                                               "Select the EPSG definition file", false, status);
    }
    // Outside mode 1 nothing has set the status yet, so the caller must not pass in a negative
    // one, or the import stops here.
    if (file_name.empty() || Module_QORVBUtils::file_exists(file_name).empty() || status < 0) {
        status = -1;
        return;
    }
    int16_t ok = 0;
    std::string database_name, chosen;
    int32_t name_count = 0;
    std::vector<std::string> names;
    DaoDatabase db;
    std::string file = file_name;
    Module_GridView::OpenDAODB(ok, database_name, chosen, name_count, names, db, file);
    if (!ok) {
        platform::ui().message_box("The database could not be opened", platform::vbOKOnly, "");
        status = -1;
        return;
    }
    EPSGRegistry fresh;
    Import import(db, fresh);
    CoordsysState& s = coordsys_state();
    import.previous_groups_ = s.registry.datum_group_table;
    import.previous_crs_by_datum_ = s.registry.crs_by_datum;
    import.previous_group_count_ = s.registry.datum_group_count;
    try {
        std::string error;
        import.current = "";
        // A reader failure is turned into an exception so that it reaches the same message as a
        // failed stage. No query is current yet, so that part of the text is empty.
        if (!dao_source().read(file, kTables, db, error)) throw std::runtime_error(error);
        import.run();
    } catch (const NoRows&) {
        status = -1;
        return;
    } catch (const std::exception& e) {
        // current holds the last query or search text, which tells where in the import the error
        // came up.
        platform::ui().message_box(
            "There was an error opening the projection database: " + import.current + "  " + e.what(),
            platform::vbOKOnly, "");
        status = -1;
        return;
    }
    // The group tables go to the shared registry and the definitions to the caller's reference.
    // The groups hold row numbers into those definitions, so the two must be replaced together.
    s.registry.datum_group_count = fresh.datum_group_count;
    s.registry.datum_group_table = std::move(fresh.datum_group_table);
    s.registry.crs_by_datum = std::move(fresh.crs_by_datum);
    definitions = std::move(fresh.epsg_definitions);
    status = 0;
    // Saved last, so a file that failed to import is not remembered for the next run.
    CoordsysSettings::save(kSection, kKey, file_name);
}

} // namespace Module_projections
