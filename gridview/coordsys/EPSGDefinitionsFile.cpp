/*
 * Turns an EPSGRegistry into the bytes of its cache file and back. One fields overload per record
 * type and one walk over the tables define the layout; Writer, Reader and FixedSize are visitors
 * run over them, so encoding, decoding and the size check cannot disagree on field order. encode
 * writes the tables, the group table and crs_by_datum, and decode reads them in that order, moving
 * stage along as it goes. crs_by_datum has no count of its own, so the projected CRS table must be
 * read before it.
 */
#include "gridview/coordsys/EPSGDefinitionsFile.h"

#include <stdexcept>

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

namespace EPSGDefinitionsFile {

namespace {

// The largest length the uint16 prefix can express; beyond it the cast in Writer would keep just
// the low 16 bits.
constexpr size_t kMaxText = 65535;
constexpr size_t kTextLengthBytes = 2;

// Each record's fields in file order, for any visitor taking int32_t&,
// int16_t&, double& and std::string&.
template <class V> void fields(EPSGLengthUnit& r, V& v) {
    // The comma operator runs these calls strictly left to right, so the order written here is the
    // order in the file. Moving, adding or dropping a field changes the format, and files written
    // earlier no longer decode correctly.
    v(r.uom_code), v(r.mapinfo_unit), v(r.unit_name), v(r.reserved_text_1), v(r.reserved_text_2), v(r.factor),
        v(r.factor_b), v(r.factor_c);
}
template <class V> void fields(EPSGAngleUnit& r, V& v) {
    v(r.uom_code), v(r.unit_name), v(r.reserved_text), v(r.factor), v(r.factor_b), v(r.factor_c);
}
template <class V> void fields(EPSGEllipsoid& r, V& v) {
    v(r.ellipsoid_code), v(r.ellipsoid_name), v(r.semi_major_axis), v(r.semi_minor_axis), v(r.inverse_flattening),
        v(r.uom_code), v(r.length_unit_index);
}
template <class V> void fields(EPSGPrimeMeridian& r, V& v) {
    v(r.prime_meridian_code), v(r.prime_meridian_name), v(r.greenwich_longitude);
}
template <class V> void fields(EPSGDatum& r, V& v) {
    v(r.datum_code), v(r.datum_name), v(r.origin_description), v(r.ellipsoid_code), v(r.ellipsoid_index),
        v(r.prime_meridian_code), v(r.prime_meridian_index), v(r.datum_group), v(r.crs_count);
}
template <class V> void fields(EPSGTransformation& r, V& v) {
    // The declared type of a member picks the visitor's overload: reverse_op and has_parameters
    // are int16_t and take 2 bytes, while the codes take 4. Changing a member's type therefore
    // changes the file too.
    v(r.coord_op_code), v(r.coord_op_name), v(r.remarks), v(r.method_code), v(r.method_name), v(r.reverse_op),
        v(r.source_crs_code), v(r.source_crs_name), v(r.target_crs_code), v(r.target_crs_name),
        v(r.reserved_long_1), v(r.reserved_long_2), v(r.has_parameters), v(r.dx), v(r.dy), v(r.dz), v(r.rx),
        v(r.ry), v(r.rz), v(r.sc), v(r.ordinate_1), v(r.ordinate_2), v(r.ordinate_3);
}
template <class V> void fields(EPSGExtent& r, V& v) {
    v(r.extent_code), v(r.extent_name), v(r.extent_description), v(r.south_bound_lat), v(r.north_bound_lat),
        v(r.west_bound_lon), v(r.east_bound_lon), v(r.iso_a3_code), v(r.iso_n_code);
}
template <class V> void fields(EPSGUsage& r, V& v) {
    v(r.usage_code), v(r.object_table_name), v(r.object_code), v(r.extent_code), v(r.scope_code);
}
template <class V> void fields(EPSGProjectedCRS& r, V& v) {
    v(r.crs_code), v(r.crs_name), v(r.crs_kind), v(r.pcs_code), v(r.reserved_text_1), v(r.reserved_text_2),
        v(r.reserved_text_3), v(r.datum_code), v(r.datum_index), v(r.base_crs_code), v(r.projection_conv_code),
        v(r.method_code), v(r.method_name), v(r.extent_code), v(r.usage_index), v(r.extent_index),
        v(r.parameters_complete), v(r.length_unit_code), v(r.length_unit_index), v(r.reserved_value_1),
        v(r.reserved_value_2), v(r.scale_factor), v(r.false_easting), v(r.false_northing), v(r.standard_parallel_1),
        v(r.standard_parallel_2), v(r.latitude_of_origin), v(r.longitude_of_origin), v(r.azimuth), v(r.zone_width);
}

// The nine tables of a block, in order, for a visitor of (count, rows).
template <class D, class V> void tables(D& d, V&& v) {
    // decode numbers its stages and picks its table names by the order of these calls, so a
    // reordering here has to be repeated in kNames.
    v(d.length_unit_count, d.length_units);
    v(d.angle_unit_count, d.angle_units);
    v(d.ellipsoid_count, d.ellipsoids);
    v(d.prime_meridian_count, d.prime_meridians);
    v(d.datum_count, d.datums);
    v(d.transformation_count, d.transformations);
    v(d.extent_count, d.extents);
    v(d.usage_count, d.usages);
    v(d.projected_crs_count, d.projected_crs);
}

struct Writer {
    base::ByteWriter& w;
    void operator()(int32_t& x) { w.i32(x); }
    void operator()(int16_t& x) { w.i16(x); }
    void operator()(double& x) { w.f64(x); }
    void operator()(std::string& s) {
        // Tested before the length goes out, and the message quotes the first 40 bytes so that the
        // record can be found.
        if (s.size() > kMaxText)
            throw std::length_error("a text of " + std::to_string(s.size()) + " bytes does not fit the file (" +
                                    s.substr(0, 40) + "...)");
        w.u16(static_cast<uint16_t>(s.size()));
        w.raw(s);
    }
};

struct Reader {
    base::ByteReader& r;
    void operator()(int32_t& x) { x = r.i32(); }
    void operator()(int16_t& x) { x = r.i16(); }
    void operator()(double& x) { x = r.f64(); }
    void operator()(std::string& s) {
        // The length has to be taken first, as it says how many bytes belong to the text; the next
        // field starts right after them.
        const uint16_t n = r.u16();
        s = r.raw(n);
    }
};

// The fixed bytes of a record (its texts counted empty): the least a record
// can take in the file.
struct FixedSize {
    size_t bytes = 0;
    void operator()(int32_t&) { bytes += 4; }
    void operator()(int16_t&) { bytes += 2; }
    void operator()(double&) { bytes += 8; }
    void operator()(std::string&) { bytes += kTextLengthBytes; }
};

// Visits a default record, so the figure follows the fields lists without upkeep. An
// EPSGLengthUnit gives 2 x 4 for the codes, 3 x 2 for the text lengths and 3 x 8 for the doubles,
// 38 bytes.
template <class R> size_t least_record_bytes() {
    R record;
    FixedSize size;
    fields(record, size);
    return size.bytes;
}

// A count read from the file, checked against what the bytes left can hold.
size_t checked_count(base::ByteReader& r, size_t least_bytes_each, const char* what) {
    const int32_t n = r.i32();
    if (n < 0) throw std::runtime_error(std::string("Bad record count ") + std::to_string(n) + " of the " + what);
    // Row 0 is stored as well, so a count of n stands for n + 1 records, and a count of 0 still
    // for one.
    const size_t rows = static_cast<size_t>(n) + 1;
    // Dividing the bytes left avoids a product that could overflow. At 38 bytes a record, a count
    // of 2 means 3 rows or 114 bytes; with 113 left the quotient is 2 and the count is refused.
    if (rows > r.remaining() / least_bytes_each)
        throw std::runtime_error(std::string("The ") + what + " count " + std::to_string(n) +
                                 " is larger than the file holds");
    return rows;
}

} // namespace

std::vector<uint8_t> encode(const EPSGRegistry& registry) {
    base::ByteWriter w;
    Writer writer{w};
    // The copy is needed because fields and the visitors take non-const references.
    EPSGDefinitions d = registry.epsg_definitions;  // rows beyond the counts are not stored
    tables(d, [&](int32_t& count, auto& rows) {
        w.i32(count);
        for (int32_t i = 0; i <= count; ++i) {
            // A table shorter than its count is filled up with default records, since decode
            // expects count + 1 of them.
            auto row = i < static_cast<int32_t>(rows.size()) ? rows[i] : typename std::decay_t<decltype(rows)>::value_type{};
            fields(row, writer);
        }
    });
    w.i32(registry.datum_group_count);
    for (int32_t k = 0; k <= registry.datum_group_count; ++k)
        for (int j = 0; j < 4; ++j)
            w.i32(k < static_cast<int32_t>(registry.datum_group_table.size()) ? registry.datum_group_table[k][j] : 0);
    // Sized by the projected CRS count, with no count written, because decode derives the length
    // the same way.
    for (int32_t i = 0; i <= d.projected_crs_count; ++i)
        w.i32(i < static_cast<int32_t>(registry.crs_by_datum.size()) ? registry.crs_by_datum[i] : 0);
    return w.take();
}

// Fills out in place, so after a throw it holds a mixture of new and old tables and should be
// discarded. After success stage is left at 11.
void decode(const std::vector<uint8_t>& bytes, EPSGRegistry& out, int& stage) {
    base::ByteReader r(std::span<const uint8_t>(bytes.data(), bytes.size()));
    Reader reader{r};
    static const char* const kNames[] = {"length units", "angle units", "ellipsoids", "prime meridians", "datums",
                                         "transformations", "extents", "usages", "projected CRSs"};
    stage = 0;
    try {
        tables(out.epsg_definitions, [&](int32_t& count, auto& rows) {
            // Raised before the count is read, so that a bad count is already charged to its own
            // table.
            ++stage;
            using Row = typename std::decay_t<decltype(rows)>::value_type;
            const size_t n = checked_count(r, least_record_bytes<Row>(), kNames[stage - 1]);
            rows.assign(n, Row{});
            for (Row& row : rows) fields(row, reader);
            // Set after the rows are read; if a row fails, the count keeps its earlier value
            // although the rows were replaced.
            count = static_cast<int32_t>(n - 1);
        });
        stage = 10;
        // 16 bytes are the four int32 of one group row.
        const size_t groups = checked_count(r, 16, "datum groups");
        out.datum_group_table.assign(groups, {});
        for (auto& row : out.datum_group_table)
            for (int32_t& x : row) x = r.i32();
        out.datum_group_count = static_cast<int32_t>(groups - 1);
        stage = 11;
        const size_t crs = static_cast<size_t>(out.epsg_definitions.projected_crs_count) + 1;
        if (crs > r.remaining() / 4) throw std::runtime_error("Input past end of file");
        out.crs_by_datum.assign(crs, 0);
        for (int32_t& x : out.crs_by_datum) x = r.i32();
    } catch (const base::ShortRead&) {
        throw std::runtime_error("Input past end of file");
    }
}

} // namespace EPSGDefinitionsFile
