// Grid format recognition: the extension rules, one crafted 256-byte probe per
// content rule, and real Geosoft grids from the shared test data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "numlib/gridfile/FormatDetection.h"
#include "numlib/gridfile/GRDRDH.h"
#include "testsupport/TempDir.h"

namespace {

using namespace gridfile;

// A 256-byte probe built by little-endian writes at 1-based positions.
class ProbeBuilder {
public:
    // Starts as kProbeBytes NUL bytes, so a field that a case does not set reads as zero. Some
    // cases rely on this, such as the Geosolutions probe for ".GRX", which leaves r4(21) unset.
    ProbeBuilder() : bytes_(kProbeBytes, '\0') {}
    // Overwrites t.size() bytes from pos. Text running past the end would lengthen the probe,
    // which the size check in the content test catches; a text of n bytes must start no later than
    // 257 - n.
    ProbeBuilder& text(int pos, const std::string& t) {
        bytes_.replace(static_cast<size_t>(pos - 1), t.size(), t);
        return *this;
    }
    // Copies the value in the machine's own byte order, so the probes are little-endian only on a
    // little-endian machine. memcpy allows positions that are not aligned, such as the real at 6.
    // The width is sizeof(T), which is why i4, i2, r4 and d8 fix the type, and pos + sizeof(T) - 1
    // must not exceed 256.
    template <typename T>
    ProbeBuilder& put(int pos, T value) {
        std::memcpy(bytes_.data() + pos - 1, &value, sizeof(T));
        return *this;
    }
    ProbeBuilder& i4(int pos, int32_t v) { return put(pos, v); }
    ProbeBuilder& i2(int pos, int16_t v) { return put(pos, v); }
    ProbeBuilder& r4(int pos, float v) { return put(pos, v); }
    ProbeBuilder& d8(int pos, double v) { return put(pos, v); }
    // Refers into the builder. From a temporary builder it has to be copied within the same
    // statement, as the std::string members of ContentCase do.
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// A GMT native header: counts, node offset 0, extents and spacings as doubles.
// 100.0 and the other values chosen have a zero low word, as i4(13) = 0 needs.
ProbeBuilder gmt_probe(int32_t nx, int32_t ny, double x0, double x1, double y0, double y1) {
    // The spacings are fixed at 10 and 5, so counts of 11 and 21 fit extents of 100 in both
    // directions: 100 / 10 + 1 and 100 / 5 + 1.
    ProbeBuilder p;
    p.i4(1, nx).i4(5, ny).i4(9, 0).d8(13, x0).d8(21, x1).d8(29, y0).d8(37, y1).d8(61, 10.0).d8(69, 5.0);
    return p;
}

struct ContentCase {
    const char* rule; // which rule the probe is made for
    std::string probe;
    // In upper case with its point, the form grid_file_extension returns, or empty for a name
    // without one.
    std::string extension;
    // Passed to the rules as a plain number; no file of this size is written.
    int64_t file_size;
    int32_t expected; // format code or status
};

// A case that expects kStatusFormatNotRecognised needs the named rule and also the other rules to
// turn the probe down, so a new or wider rule can break it.
std::vector<ContentCase> content_cases() {
    // For cases that are not about length. The Geodass/NST cases at the end give sizes of their
    // own, since that rule compares the file size with the counts.
    constexpr int64_t kSize = 100000;
    // Vulcan: extents of 0 to 100 with spacing 10 call for 11 columns, so 10 is refused, while 50
    // passes because the difference is signed. Record variant: the length word 0x1c is 28 and
    // stands at 1 and again after 4 + 28 bytes, at 33; those literals give their length because
    // they contain NULs. The words 4, 2, 10 are Geosoft with ".GRD" but not with ".DAT", where
    // nothing after the ZMap rule is accepted.
    std::vector<ContentCase> cases = {
        {"GXF", ProbeBuilder().text(1, "#TITLE").bytes(), "", kSize, kFormatGxf},
        {"PCIDSK", ProbeBuilder().text(1, "PCIDSK  ").bytes(), ".GRD", kSize, kFormatPci},
        {"PCIDSK needs both blanks", ProbeBuilder().text(1, "PCIDSK_ ").bytes(), "", kSize, kStatusFormatNotRecognised},
        {"$$GRID$$", ProbeBuilder().text(1, "$$GRID$$").bytes(), ".GRD", kSize, kFormatDollarGrid},
        {"$$BGD", ProbeBuilder().text(1, "$$BGD").bytes(), "", kSize, kFormatDollarBinary},
        {"Encom", ProbeBuilder().text(1, "TOOL").bytes(), ".GRD", kSize, kFormatEncom},
        {"Surfer 6 text", ProbeBuilder().text(1, "DSAA\r\n").bytes(), ".GRD", kSize, kFormatSurfer6},
        {"Surfer 6 binary", ProbeBuilder().text(1, "DSBB").bytes(), ".GRD", kSize, kFormatSurfer6},
        {"Surfer 7", ProbeBuilder().text(1, "DSRB").bytes(), ".GRD", kSize, kFormatSurfer7},
        {"netCDF", ProbeBuilder().text(1, "CDF\x01").bytes(), ".NC", kSize, kFormatNetcdf},
        {"ArcInfo lower case", ProbeBuilder().text(1, "ncols 10\n").bytes(), ".TXT", kSize, kFormatArcInfo},
        {"ArcInfo upper case", ProbeBuilder().text(1, "NCOLS 10\n").bytes(), "", kSize, kFormatArcInfo},
        {"ArcInfo mixed case is not", ProbeBuilder().text(1, "Ncols 10\n").bytes(), "", kSize, kStatusFormatNotRecognised},
        {"Geopak", ProbeBuilder().text(1, "K").r4(3, 2.5f).r4(7, 1.0f).bytes(), ".GRD", kSize, kFormatGeopak},
        {"Geopak needs positive spacings", ProbeBuilder().text(1, "K").r4(3, -2.5f).r4(7, 1.0f).bytes(), "", kSize,
         kStatusFormatNotRecognised},
        {"Geopak with a zero spacing is not", ProbeBuilder().text(1, "K").r4(3, 0.0f).r4(7, 1.0f).bytes(), "", kSize,
         kStatusFormatNotRecognised},
        {"GMT native", gmt_probe(11, 21, 0.0, 100.0, 0.0, 100.0).bytes(), ".GRD", kSize, kFormatGmt},
        {"Newmont", ProbeBuilder().i4(1, 65).i4(5, 0).bytes(), ".GRD", kSize, kFormatNewmont},
        {"ZMap after !", ProbeBuilder().text(1, "! comment\n@grid HEADER, GRID, 5\n").bytes(), ".DAT", kSize, kFormatZmap},
        {"ZMap after @", ProbeBuilder().text(1, "@ GRID FILE, GRID, 5\n").bytes(), "", kSize, kFormatZmap},
        {"ZMap needs GRID in upper case", ProbeBuilder().text(1, "! x\n@grid header, grid, 5\n").bytes(), ".DAT", kSize,
         kStatusFormatNotRecognised},
        {".dat that is not ZMap", ProbeBuilder().text(1, "@ header without the word\n").bytes(), ".DAT", kSize,
         kStatusFormatNotRecognised},
        {".dat stops a Geosoft header", ProbeBuilder().i4(1, 4).i4(5, 2).i4(9, 10).bytes(), ".DAT", kSize,
         kStatusFormatNotRecognised},
        {"Geosoft 4-byte reals", ProbeBuilder().i4(1, 4).i4(5, 2).i4(9, 10).i4(13, 20).bytes(), ".GRD", kSize,
         kFormatGeosoft},
        {"Geosoft compressed", ProbeBuilder().i4(1, 1028).i4(5, 2).i4(9, 10).i4(13, 20).bytes(), ".GRD", kSize,
         kFormatGeosoft},
        {"Geosoft 1-byte integers", ProbeBuilder().i4(1, 1).i4(5, 0).i4(9, 10).bytes(), "", kSize, kFormatGeosoft},
        {"Geosoft element kind above 3 is not", ProbeBuilder().i4(1, 4).i4(5, 4).i4(9, 10).bytes(), "", kSize,
         kStatusFormatNotRecognised},
        {"Geosoft element size 3 is not", ProbeBuilder().i4(1, 3).i4(5, 2).i4(9, 10).bytes(), "", kSize,
         kStatusFormatNotRecognised},
        {"big-endian record variant", ProbeBuilder().text(1, std::string("\0\0\0\x1c", 4)).text(33, std::string("\0\0\0\x1c", 4)).bytes(),
         ".GRD", kSize, kFormatGeosoft},
        {"record variant needs its first length word whole",
         ProbeBuilder().text(1, std::string("\x03\0\0\x1c", 4)).text(33, std::string("\0\0\0\x1c", 4)).bytes(), ".GRD",
         kSize, kStatusFormatNotRecognised},
        {"Geosolutions", ProbeBuilder().r4(1, 1.0f).r4(5, 2.0f).r4(9, 3.0f).r4(21, 0.0f).bytes(), ".GRD", kSize,
         kFormatGeosolutions},
        {"Geosolutions only as .grd", ProbeBuilder().r4(1, 1.0f).r4(5, 2.0f).r4(9, 3.0f).bytes(), ".GRX", kSize,
         kStatusFormatNotRecognised},
        {"Geosolutions needs r4(21) = 0", ProbeBuilder().r4(1, 1.0f).r4(5, 2.0f).r4(9, 3.0f).r4(21, 0.5f).bytes(), ".GRD",
         kSize, kStatusFormatNotRecognised},
        {"Vulcan", ProbeBuilder().d8(1, 11).d8(9, 21).d8(17, 10).d8(25, 5).d8(33, 0).d8(41, 100).d8(49, 0).d8(57, 100).bytes(),
         "", kSize, kFormatVulcan},
        {"Vulcan counts more than the extents (signed difference)",
         ProbeBuilder().d8(1, 50).d8(9, 21).d8(17, 10).d8(25, 5).d8(33, 0).d8(41, 100).d8(49, 0).d8(57, 100).bytes(), "", kSize,
         kFormatVulcan},
        {"Vulcan with too few columns is not",
         ProbeBuilder().d8(1, 10).d8(9, 21).d8(17, 10).d8(25, 5).d8(33, 0).d8(41, 100).d8(49, 0).d8(57, 100).bytes(), "", kSize,
         kStatusFormatNotRecognised},
        {"nothing holds", ProbeBuilder().bytes(), ".GRD", kSize, kStatusFormatNotRecognised},
    };
    // Geodass/NST: 10 x 10 values of 4 bytes and 26 bytes more, with a trailer of 0 to 9973 bytes.
    const std::string geodass = ProbeBuilder().r4(6, 25.0f).r4(10, 25.0f).i2(14, 10).i2(16, 10).bytes();
    // 426 bytes. Sizes from 426 to 426 + 9973 = 10399 are accepted, and the cases below try both
    // limits and the sizes one byte outside them, 425 and 10400.
    const int64_t exact = 4 * 10 * 10 + 26;
    cases.push_back({"Geodass/NST without trailer", geodass, ".GRD", exact, kFormatGeodass});
    cases.push_back({"Geodass/NST with the longest trailer", geodass, ".GRD", exact + 9973, kFormatGeodass});
    cases.push_back({"Geodass/NST trailer too long", geodass, ".GRD", exact + 9974, kStatusFormatNotRecognised});
    cases.push_back({"Geodass/NST file too short", geodass, ".GRD", exact - 1, kStatusFormatNotRecognised});
    // Same bytes and a fitting size, so the extension alone causes the refusal.
    cases.push_back({"Geodass/NST only as .grd", geodass, ".NST", exact, kStatusFormatNotRecognised});
    return cases;
}

TEST(FormatDetection, ContentRulesDecideInTheirOrder) {
    for (const auto& c : content_cases()) {
        // A text placed too near the end would have lengthened the probe, and the rules would then
        // be tested on an input of the wrong size.
        ASSERT_EQ(c.probe.size(), kProbeBytes) << c.rule;
        // Fresh records and result for each case, so that nothing written by an earlier probe can
        // sway the next one.
        GridHeaderRecords records;
        DetectedFormat found;
        // The return value is either a format code or a status, so one expected number covers both
        // outcomes.
        EXPECT_EQ(format_by_content(c.probe, c.extension, c.file_size, records.view(), found), c.expected) << c.rule;
    }
}

TEST(FormatDetection, ContentRulesHandOnTheSurferIdAndTheRecordVariantFlag) {
    for (const std::string id : {"DSAA", "DSBB"}) {
        GridHeaderRecords records;
        DetectedFormat found;
        format_by_content(ProbeBuilder().text(1, id).bytes(), "", 1000, records.view(), found);
        // Text and binary Surfer 6 files share one format code, so the id handed on here is what
        // tells them apart afterwards.
        EXPECT_EQ(found.probe_id, id);
        EXPECT_FALSE(found.geosoft_record_variant);
    }
    GridHeaderRecords records;
    DetectedFormat plain, variant;
    format_by_content(ProbeBuilder().i4(1, 4).i4(5, 2).i4(9, 3).bytes(), ".GRD", 1000, records.view(), plain);
    EXPECT_FALSE(plain.geosoft_record_variant);
    format_by_content(ProbeBuilder().text(1, std::string("\0\0\0\x1c", 4)).text(33, std::string("\0\0\0\x1c", 4)).bytes(),
                      ".GRD", 1000, records.view(), variant);
    // The plain header and the variant both give kFormatGeosoft; this flag carries the difference
    // to whatever reads the header next.
    EXPECT_TRUE(variant.geosoft_record_variant);
}

TEST(FormatDetection, GmtNativeHeaderSetsExtentsAndCounts) {
    GridHeaderRecords records;
    const GridHeaders h = records.view();
    DetectedFormat found;
    // The x and y extents, the counts and the spacings all differ between the two directions, so a
    // swap of columns and rows would show in the checks below.
    ASSERT_EQ(format_by_content(gmt_probe(11, 21, 0.0, 100.0, -50.0, 50.0).bytes(), ".GRD", 5000, h, found), kFormatGmt);
    EXPECT_EQ(h[column_count], 11);
    EXPECT_EQ(h[row_count], 21);
    EXPECT_EQ(h[x_min], 0.0);
    EXPECT_EQ(h[x_max], 100.0);
    EXPECT_EQ(h[y_min], -50.0);
    EXPECT_EQ(h[y_max], 50.0);
    EXPECT_EQ(h[x_spacing], 10.0);
    EXPECT_EQ(h[y_spacing], 5.0);
}

TEST(FormatDetection, GmtLikeHeaderWithDecreasingExtentsSkipsZmapAndFallsThroughToTheLaterRules) {
    GridHeaderRecords records;
    DetectedFormat found;
    // Counts 4 and 2 make the first bytes a Geosoft header as well.
    EXPECT_EQ(format_by_content(gmt_probe(4, 2, 100.0, 0.0, 0.0, 100.0).bytes(), ".GRD", 5000, records.view(), found),
              kFormatGeosoft);
    EXPECT_EQ(records.view()[x_max], 0.0) << "a refused GMT header leaves no extents behind";

    // The same layout beginning "@" with "GRID" inside: the ZMap rule is skipped.
    ProbeBuilder zmap_like = gmt_probe('@', 2, 100.0, 0.0, 0.0, 100.0);
    // Position 100 lies beyond the last double, which fills 69 to 76, so this text damages none of
    // the header fields.
    zmap_like.text(100, "GRID");
    EXPECT_EQ(format_by_content(zmap_like.bytes(), "", 5000, records.view(), found), kStatusFormatNotRecognised);
    // Changes one word and leaves the "@" and the "GRID" as they were, so the different result
    // comes from the GMT test alone.
    zmap_like.i4(9, 1); // no longer GMT-like: now the ZMap rule holds
    EXPECT_EQ(format_by_content(zmap_like.bytes(), "", 5000, records.view(), found), kFormatZmap);
}

TEST(FormatDetection, ProbeShorterThan256BytesIsUnreadable) {
    GridHeaderRecords records;
    DetectedFormat found;
    // One byte short of a full probe, so the answer is a read status and not a format that was
    // looked for and not found.
    EXPECT_EQ(format_by_content(std::string(255, '#'), "", 255, records.view(), found), kStatusProbeUnreadable);
}

TEST(FormatDetection, ExtensionComesFromTheFileNameOnly) {
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"g.ers", ".ERS"},
        {"/data/g.Ers", ".ERS"},
        {"/data/dir.ers/grid", ""},
        {"/data/dir.v2/grid.gxf", ".GXF"},
        {"C:\\data\\dir.v2\\grid", ""},
        {"a.b.c.grd", ".GRD"},
        {"noextension", ""},
        {"trailing.", "."},
        {"g.abcdefghijklmnopqrstuvwxyz", ".ABCDEFGHIJKLMNO"},
        {".hidden", ".HIDDEN"},
    };
    // The result is in upper case whatever the name uses, which lets the rules compare against one
    // spelling.
    for (const auto& c : cases) EXPECT_EQ(grid_file_extension(c.path), c.extension) << c.path;
}

struct ExtensionCase {
    const char* name;
    // Matters for the .hgt cases, where the length selects the format; the other names get a token
    // 10.
    int64_t file_size;
    int32_t expected;       // format code, 0 for "by content", or a status
    // A negative size appears for the Geodysy names, so the sign has to be compared as well as the
    // width.
    int32_t element_size;   // expected presets
    int32_t header_size;
    int32_t row_lead;
    int32_t row_trail;
};

TEST(FormatDetection, ExtensionRulesDecideFirstAndPresetTheTileLayouts) {
    // Square tiles of 1201 and 3601 two-byte values a side: 2884802 and 25934402 bytes. Two bytes
    // less than the smaller one is refused, while two bytes more still counts as kFormatSrtm3.
    constexpr int64_t kHgt3 = 2LL * 1201 * 1201;
    constexpr int64_t kHgt1 = 2LL * 3601 * 3601;
    // ".ers2" and ".et" show that a name has to match whole: a longer or shorter one goes on to
    // the content rules with 0. The .dt1 and .DT2 files share their codes with the two .hgt sizes,
    // so the header size and the bytes around each row are what set them apart.
    const std::vector<ExtensionCase> cases = {
        {"g.ERS", 10, kFormatErMapper, 0, 0, 0, 0},
        {"g.ers", 10, kFormatErMapper, 0, 0, 0, 0},
        {"g.Ers", 10, kFormatErMapper, 0, 0, 0, 0},
        {"g.ers2", 10, 0, 0, 0, 0, 0},
        {"g.gxf", 10, kFormatGxf, 0, 0, 0, 0},
        {"g.pix", 10, kFormatPci, 0, 0, 0, 0},
        {"g.bil", 10, kFormatBil, 0, 0, 0, 0},
        {"g.bip", 10, kFormatBip, 0, 0, 0, 0},
        {"g.bgd", 10, kFormatDollarBinary, 0, 0, 0, 0},
        {"g.arc", 10, kFormatArcInfo, 0, 0, 0, 0},
        {"g.asc", 10, kFormatArcInfo, 0, 0, 0, 0},
        {"tile.hgt", kHgt3, kFormatSrtm3, 0, 0, 0, 0},
        {"tile.HGT", kHgt1, kFormatSrtm1, 0, 0, 0, 0},
        {"tile.hgt", kHgt3 - 2, kStatusFormatNotRecognised, 0, 0, 0, 0},
        {"tile.hgt", kHgt3 + 2, kFormatSrtm3, 0, 0, 0, 0},
        {"e000.dt1", 10, kFormatSrtm3, 0, 3428, 8, 4},
        {"e000.DT2", 10, kFormatSrtm1, 0, 3428, 8, 4},
        {"g.flt", 10, kFormatFlt, 4, 0, 0, 0},
        {"dem.ga1", 10, kFormatGeodysy, -4, 0, 0, 0},
        {"dem.ha", 10, kFormatGeodysy, -4, 0, 0, 0},
        {"dem.dg7", 10, kFormatGeodysy, -2, 0, 0, 0},
        {"dem.xi", 10, kFormatGeodysy, -2, 0, 0, 0},
        {"dem.eta", 10, kFormatGeodysy, -2, 0, 0, 0},
        {"dem.et", 10, 0, 0, 0, 0, 0},
        {"g.grd", 10, 0, 0, 0, 0, 0},
        {"g.dat", 10, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        GridHeaderRecords records;
        const GridHeaders h = records.view();
        // Puts the records in their starting state first, so a 0 in the table means that the rule
        // left that preset alone.
        h.preset();
        EXPECT_EQ(format_by_extension(grid_file_extension(c.name), c.file_size, h), c.expected) << c.name;
        EXPECT_EQ(h[element_size], c.element_size) << c.name;
        EXPECT_EQ(h[header_size], c.header_size) << c.name;
        EXPECT_EQ(h[row_lead_bytes], c.row_lead) << c.name;
        EXPECT_EQ(h[row_trail_bytes], c.row_trail) << c.name;
        // The extension alone fixes the 2500 by 2500 layout: the file size passed here is 10 and
        // could not have led to it.
        if (c.expected == kFormatGeodysy) {
            EXPECT_EQ(h[element_kind], kind_signed);
            EXPECT_EQ(h[column_count], 2500);
            EXPECT_EQ(h[row_count], 2500);
        }
        if (c.expected == kFormatFlt) {
            EXPECT_EQ(h[element_kind], kind_real);
        }
    }
}

TEST(FormatDetection, FilesAreRecognisedByExtensionBeforeContent) {
    testsupport::TempDir dir;
    GridHeaderRecords records;
    const GridHeaders h = records.view();
    // The words 4, 2, 10 satisfy the Geosoft content rule. The same bytes are used under several
    // names, so a different result can only come from the name.
    const std::string geosoft = ProbeBuilder().i4(1, 4).i4(5, 2).i4(9, 10).bytes();

    // Writes the file, runs the detection and returns the status if it is not 0, otherwise the
    // code left in the records. The calls share one set of records, so preset() has to clear the
    // previous result first.
    auto detect = [&](const std::string& name, const std::string& bytes) {
        const std::string path = dir.write(name, bytes);
        h.preset();
        const DetectedFormat found = detect_grid_format(path, static_cast<int64_t>(bytes.size()), h);
        return found.status != 0 ? found.status : h[format_code];
    };
    EXPECT_EQ(detect("geosoft.ers", geosoft), kFormatErMapper);
    EXPECT_EQ(detect("geosoft.grd", geosoft), kFormatGeosoft);
    EXPECT_EQ(detect("geosoft", geosoft), kFormatGeosoft);
    // Sixteen bytes are too few for a probe, and ".txt" is settled by content. The next line has
    // the same bytes under ".asc", which the extension decides before a probe is needed.
    EXPECT_EQ(detect("short.txt", "ncols 2\nnrows 2\n"), kStatusProbeUnreadable);
    EXPECT_EQ(detect("short.asc", "ncols 2\nnrows 2\n"), kFormatArcInfo);

    std::filesystem::create_directories(dir.path() / "folder.ers");
    EXPECT_EQ(detect("folder.ers/geosoft", geosoft), kFormatGeosoft) << "a '.' in a folder name is no extension";
}

// Real grids written by Oasis montaj, when the shared test data are present.
TEST(FormatDetection, RealGeosoftGridsAreGeosoft) {
    const std::filesystem::path folder = std::filesystem::path(ORVELLE_SOURCE_DIR) / "../shared/data/geosoft-grids";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no shared grid data";
    // Counts the files looked at. Absent ones are passed over, and a run that found none ends as
    // skipped and not as passed.
    int checked = 0;
    for (const char* name : {"om_byte.grd", "om_short.grd", "om_float.grd", "om_compress.grd", "incomplete_grid.grd"}) {
        const std::filesystem::path path = folder / name;
        if (!std::filesystem::exists(path)) continue;
        GridHeaderRecords records;
        const DetectedFormat found =
            detect_grid_format(path.string(), static_cast<int64_t>(std::filesystem::file_size(path)), records.view());
        // EXPECT and not ASSERT, so one grid that fails does not keep the others from being tried.
        EXPECT_EQ(found.status, 0) << name;
        EXPECT_EQ(records.view()[format_code], kFormatGeosoft) << name;
        EXPECT_FALSE(found.geosoft_record_variant) << name;
        ++checked;
    }
    const std::filesystem::path gxf = folder / "mag5001.gxf";
    if (std::filesystem::exists(gxf)) {
        GridHeaderRecords records;
        // The result is not kept, because the code is read from the records. The .gxf extension
        // settles this file before its contents are considered.
        detect_grid_format(gxf.string(), static_cast<int64_t>(std::filesystem::file_size(gxf)), records.view());
        EXPECT_EQ(records.view()[format_code], kFormatGxf);
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "none of the grids is present";
}

} // namespace
