/*
 * Turns a digitised point set and its session settings into two text files and back, and maps
 * session names to paths below the session folder. Writing builds each text, then
 * write_session_files commits the pair. Reading has two stages: parse_points_file checks the
 * content into a PointsFile, and apply_points_file then changes the set, so a refused file leaves
 * the set as it was. Rows are found by position, not by label, so writers and parsers must agree
 * on line order. Points and facets are numbered from 1 in the files and in the set.
 */
#include "app/sections/DigitisedDataFile.h"

#include "app/sections/FacetGrowth.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "base/FileBytes.h"
#include "base/PrintZones.h"
#include "common/foundation/Module_QORVBUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace sections {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCrLf = "\r\n";
// The text must end in exactly " = " after NumPoints: parse_points_file finds that word and skips
// 12 characters (9 letters plus 3) to reach the count.
constexpr const char* kPointsHeader = "X,Y,Z, Type, HoleID, Name ! NumPoints = ";

void add_line(std::string& out, const base::PrintLine& line) {
    out += line.str();
    out += kCrLf;
}

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

double finite_value(const std::string& field) {
    double v = 0.0;
    try {
        // A number too large for Val and a non-finite result both end as the same runtime_error,
        // so callers need to handle just one kind of failure.
        v = base::Val(field);
    } catch (const base::BasicOverflow&) {
        fail("the value " + field + " is no finite number");
    }
    if (!std::isfinite(v))
        fail("the value " + field + " is no finite number");
    return v;
}

std::int32_t whole_value(const std::string& field) {
    const double v = finite_value(field);
    // The range is tested before CLng converts, and on the unrounded value: 2147483647.4 is
    // refused although it would round into range.
    if (v < -2147483648.0 || v > 2147483647.0)
        fail("the value " + field + " is out of range");
    return base::CLng(v);
}

// Fields of a text line as next_token splits them.
std::vector<std::string> split_fields(std::string line) {
    std::vector<std::string> out;
    line = base::Trim(line);
    while (!line.empty()) {
        // next_token cuts the field it returns off the front of the line. If a call leaves the
        // line no shorter, the loop ends after keeping that field, as it would otherwise never
        // stop.
        const std::size_t before = line.size();
        out.push_back(Module_QORVBUtils::next_token(line));
        if (line.size() >= before)
            break;
    }
    return out;
}

// Splits at CR LF, a lone CR or a lone LF. "a", CR LF, CR LF, "b" gives "a", "" and "b", while a
// line end at the very end adds no empty line. The results are views into the content, which must
// outlive them.
std::vector<std::string_view> lines_of(std::string_view content) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < content.size()) {
        std::size_t end = content.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = content.size();
        out.push_back(content.substr(at, end - at));
        if (end < content.size() && content[end] == '\r' && end + 1 < content.size() && content[end + 1] == '\n')
            at = end + 2;
        else
            at = end + 1;
    }
    return out;
}

// The line field parser's split for the point lines, on a view of the line: a
// field ends at a blank, TAB, comma, semicolon or apostrophe; after it blanks and
// TABs and at most one further separator are skipped. A quoted field goes through
// the general parser.
bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\''; }

// Cuts one field off the front of the line. "1 , 2" gives "1" and "2", but "1, ,2" gives "1", an
// empty field and "2", because just one separator is skipped after a field. The returned view
// points into the line's text or, for a quoted field, into the caller's string, where the next
// quoted field overwrites it.
std::string_view next_field(std::string_view& line, std::string& quoted) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i < line.size() && line[i] == '"') {
        std::string rest(line.substr(i));
        quoted = Module_QORVBUtils::next_token(rest);
        // The view moves on by length alone, which relies on next_token leaving a tail of the text
        // it was given.
        line = line.substr(line.size() - rest.size());
        return quoted;
    }
    const std::size_t start = i;
    while (i < line.size() && !separator(line[i]))
        ++i;
    const std::string_view field = line.substr(start, i - start);
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i < line.size() && separator(line[i]) && line[i] != ' ' && line[i] != '\t')
        ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    line = line.substr(i);
    return field;
}

// A field's number: the whole field read at once when it is plain decimal text,
// else its numeric prefix as Val reads it.
double field_number(std::string_view field) {
    double v = 0.0;
    const char* begin = field.data();
    const char* end = begin + field.size();
    if (!field.empty() && field[0] != '+') {
        const auto r = std::from_chars(begin, end, v);
        // The fast path counts only when the whole field was consumed. "12abc", or a number out of
        // double range, goes on to finite_value instead.
        if (r.ec == std::errc() && r.ptr == end) {
            // from_chars also accepts "inf" and "nan" as complete numbers, so a successful parse
            // still needs this test.
            if (!std::isfinite(v))
                fail("the value " + std::string(field) + " is no finite number");
            return v;
        }
    }
    return finite_value(std::string(field));
}

// True for an empty line too, since the search then finds nothing.
bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Both slashes are refused, so an item name cannot add folder levels of its own to the path it is
// joined to.
bool plain_name(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
           s.find('\\') == std::string::npos && s.find('\0') == std::string::npos;
}

bool ends_with_nocase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && base::text_equal_nocase(std::string_view(s).substr(s.size() - tail.size()), tail);
}

} // namespace

MissingFacets::MissingFacets() : std::runtime_error("The specified file does not contain facet information") {}

// ---- writing ----------------------------------------------------------------------

std::string points_file_text(const DigitisedPointSet& set, float mode) {
    const std::int32_t n = set.point_count(), m = set.face_count();
    const bool surface = mode != static_cast<float>(kDigitisePoint);
    std::string out;
    out.reserve(static_cast<std::size_t>(n) * 90 + 128);
    // Str puts a blank before a non-negative number; substr(1) drops it, so 12 points read
    // "NumPoints = 12". The reserved size above is only an estimate, and the string grows when
    // names are long.
    out += kPointsHeader + base::Str(n).substr(1);
    if (surface) {
        out += "  NumFaces = " + base::Str(m).substr(1) + " Surface Closed = ";
        out += (m > 0 && set.surface_closed == 1) ? "True" : "False";
    }
    out += kCrLf;
    // The set's rows are used from 1 to n; slot 0 is not written.
    for (std::int32_t i = 1; i <= n; ++i) {
        const auto r = static_cast<std::size_t>(i);
        base::PrintLine line;
        line.number(set.points[r][0]).number(set.points[r][1]).number(set.points[r][2]);
        // The name comes last because the reader takes the whole rest of the line as the name,
        // commas and blanks included.
        line.number(set.point_type[r]).number(set.hole_index[r]).text(base::utf8_to_cp1252(set.point_name[r]));
        add_line(out, line);
    }
    // The order facets, links, normals is fixed by the reader, which takes the links straight
    // after the facets. With 4 points and 2 facets, 4 + 2 + 4 + 2 = 12 lines follow the header.
    if (mode == static_cast<float>(kDigitiseSurface)) {
        for (std::int32_t k = 1; k <= m; ++k) {
            base::PrintLine line;
            for (std::int32_t v : set.faces[static_cast<std::size_t>(k)])
                line.number(v);
            add_line(out, line);
        }
        for (std::int32_t i = 1; i <= n; ++i) {
            base::PrintLine line;
            const auto& l = set.boundary_links[static_cast<std::size_t>(i)];
            line.number(l[0]).number(l[1]);
            add_line(out, line);
        }
        for (std::int32_t k = 1; k <= m; ++k) {
            base::PrintLine line;
            for (float v : set.face_normals[static_cast<std::size_t>(k)])
                line.number(v);
            add_line(out, line);
        }
    }
    return out;
}

// The lines carry no labels, so their order is the format: a line added, dropped or moved here
// needs the same change in parse_session_file.
std::string session_file_text(const DigitisingSession& s) {
    auto text_line = [](const std::string& t) { return base::utf8_to_cp1252(t) + kCrLf; };
    std::string out = text_line(s.ItemName);
    base::PrintLine mode;
    mode.number(s.DigitisingMode);
    add_line(out, mode);
    base::PrintLine display;
    display.number(s.PointSize).number(s.PointColour).number(s.SnapDistance);
    display.number(s.ViewPointSize).number(s.ViewPointColour).number(s.ViewTransparency);
    add_line(out, display);
    out += text_line(s.MaxSideLength);
    out += text_line(s.EdgePadding);
    out += text_line(s.PickingFile);
    base::PrintLine l7, l8, l9, l10, l11;
    // Any non-zero flag is written as 1, so the file holds just 0 or 1 here.
    l7.number(std::int32_t{s.SnapToHole != 0 ? 1 : 0});
    l8.number(std::int32_t{s.SnapToField != 0 ? 1 : 0});
    l9.number(s.FieldPosition).number(s.FieldNumber);
    l10.number(s.ValuePosition).number(s.ValueColour);
    l11.number(s.SnapAction).number(s.Separation).number(s.SnapOperator).number(s.SnapValue);
    for (const auto* l : {&l7, &l8, &l9, &l10, &l11})
        add_line(out, *l);
    out += text_line(s.ParentName);
    return out;
}

// ---- reading ----------------------------------------------------------------------

PointsFile parse_points_file(std::string_view content, float mode) {
    const std::vector<std::string_view> lines = lines_of(content);
    PointsFile out;
    out.surface = mode == static_cast<float>(kDigitiseSurface);
    const std::string header = lines.empty() ? std::string() : std::string(lines[0]);
    const std::size_t at = header.find("NumPoints");
    std::int64_t count = 0;
    std::int64_t faces = 0;
    if (at != std::string::npos) {
        // Skips "NumPoints = ", leaving for example "12  NumFaces = 8 Surface Closed = True", from
        // which the leading 12 is read. The min keeps substr from throwing when the header stops
        // short.
        const std::string rest = header.substr(std::min(header.size(), at + 12));
        const double c = finite_value(rest);
        if (c < 0 || c > 2147483647.0)
            fail("the point count " + base::CStr(c) + " is out of range");
        count = base::CLng(c);
        if (out.surface) {
            const std::size_t f = rest.find("NumFaces");
            if (f == std::string::npos)
                throw MissingFacets();
            // The same step for "NumFaces = ", 8 letters plus 3. The rest then starts with the
            // facet count, and the word True is looked for only from there on.
            const std::string after = rest.substr(std::min(rest.size(), f + 11));
            const double fc = finite_value(after);
            if (fc < 0 || fc > 2147483647.0)
                fail("the facet count is out of range");
            faces = base::CLng(fc);
            out.surface_closed = after.find("True") != std::string::npos ? 1 : 0;
        }
    } else if (out.surface) {
        // No header: a surface file without counts holds no point that can be read.
        count = 0;
    }

    // The non-empty lines after the header, in order.
    std::vector<std::string_view> body;
    // Blank lines are dropped here, so later row positions count the filled lines and not the
    // lines of the file. The first line is left out whether or not it holds a point count.
    body.reserve(lines.size());
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!blank(lines[i]))
            body.push_back(lines[i]);

    // Outside Surface mode each filled line is a point, whatever count the header gives. In
    // Surface mode the count decides where the points end and the facets begin.
    std::size_t point_lines = body.size();
    // The links need one line per point, hence count twice: 4 points and 2 facets need at least 10
    // lines. The normals are not demanded, as they are not read. The 64-bit sum cannot overflow
    // with counts below 2^31, and the test keeps the later body[next++] within the list.
    if (out.surface) {
        // Counts must fit in the lines the file holds before anything is allocated.
        if (count > static_cast<std::int64_t>(body.size()) ||
            count + faces + count > static_cast<std::int64_t>(body.size()))
            fail("the file holds fewer lines than its point and facet counts");
        point_lines = static_cast<std::size_t>(count);
    }
    out.xyz.reserve(point_lines);
    out.type.reserve(point_lines);
    out.hole.reserve(point_lines);
    out.name.reserve(point_lines);
    out.has_kind.reserve(point_lines);
    std::string quoted;
    for (std::size_t i = 0; i < point_lines; ++i) {
        std::string_view line = body[i];
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        std::array<double, 3> p{};
        // An empty field counts as 0 and keeps its place: "10,,5" gives 10, 0, 5.
        for (double& v : p) {
            const std::string_view f = next_field(line, quoted);
            v = f.empty() ? 0.0 : field_number(f);
        }
        out.xyz.push_back(p);
        // What is left after three fields decides the kind of line. "1,2,3,0,5,Top A, upper" gives
        // type 0, hole 5 and the name "Top A, upper". A line "1,2,3" leaves nothing, so
        // placeholders are pushed to keep the lists equally long, and has_kind tells
        // apply_points_file to ignore them.
        if (!line.empty()) {
            const double type = field_number(next_field(line, quoted));
            const double hole = field_number(next_field(line, quoted));
            for (double v : {type, hole})
                if (v < -2147483648.0 || v > 2147483647.0)
                    fail("a point's type or hole is out of range");
            out.type.push_back(base::CLng(type));
            out.hole.push_back(base::CLng(hole));
            out.name.push_back(base::cp1252_to_utf8(base::Trim(line)));
            out.has_kind.push_back(true);
        } else {
            out.type.push_back(0);
            out.hole.push_back(-1);
            out.name.emplace_back();
            out.has_kind.push_back(false);
        }
    }
    if (!out.surface)
        return out;

    std::size_t next = point_lines;
    // Facet rows: six integers, separated by blanks or commas.
    out.faces.reserve(static_cast<std::size_t>(faces));
    // Fields beyond the sixth are ignored and missing ones read as 0. A missing corner is
    // therefore refused by the next test, while a missing neighbour passes as 0.
    for (std::int64_t k = 0; k < faces; ++k) {
        const auto fields = split_fields(std::string(body[next++]));
        DigitisedFace f{};
        for (std::size_t c = 0; c < 6; ++c)
            f[c] = c < fields.size() ? whole_value(fields[c]) : 0;
        // apply_points_file uses the corners directly as row numbers in the set's points, so they
        // must be proved to lie in 1 to count here.
        for (std::size_t c = 0; c < 3; ++c)
            if (f[c] < 1 || f[c] > count)
                fail("facet " + std::to_string(k + 1) + " names a point outside 1 to " + std::to_string(count));
        for (std::size_t c = 3; c < 6; ++c)
            if (f[c] < 0 || f[c] > faces)
                fail("facet " + std::to_string(k + 1) + " names a neighbour outside 0 to " + std::to_string(faces));
        out.faces.push_back(f);
    }
    out.links.reserve(static_cast<std::size_t>(count));
    // One line per point, in point order. Whatever follows, such as the normals, stays unread,
    // because apply_points_file works the normals out from the corners.
    for (std::int64_t i = 0; i < count; ++i) {
        const auto fields = split_fields(std::string(body[next++]));
        std::array<std::int32_t, 2> l{};
        for (std::size_t c = 0; c < 2; ++c)
            l[c] = c < fields.size() ? whole_value(fields[c]) : 0;
        for (std::int32_t v : l)
            if (v < 0 || v > count)
                fail("point " + std::to_string(i + 1) + " has a boundary link outside 0 to " + std::to_string(count));
        out.links.push_back(l);
    }
    return out;
}

// Reads line by line in the order session_file_text writes. Each next_line or numbers call uses up
// one line, so the calls below cannot be reordered.
DigitisingSession parse_session_file(std::string_view content) {
    base::InputFields in(content);
    DigitisingSession s;
    // Each line is read whole; its numbers are taken as Input # fields.
    auto next_line = [&](const char* what) {
        if (in.at_end())
            fail(std::string("the session file ends before its ") + what);
        return in.line();
    };
    // Takes the first count values of the next line and ignores further ones; too few is an error.
    // The range test is written so that a NaN would fail it as well, and it is what lets `whole`
    // convert without a check of its own.
    auto numbers = [&](const char* what, std::size_t count) {
        const std::string line = next_line(what);
        base::InputFields fields(line);
        std::vector<double> out;
        for (std::size_t i = 0; i < count; ++i) {
            if (fields.at_end())
                fail(std::string("the ") + what + " line holds too few values");
            bool ok = false;
            const double v = fields.number_field(&ok);
            if (!ok)
                fail(std::string("the ") + what + " is no finite number");
            if (!(v >= -2147483648.0 && v <= 2147483647.0))
                fail(std::string("the ") + what + " is out of range");
            out.push_back(v);
        }
        return out;
    };
    auto whole = [](double v) { return base::CLng(v); };
    if (in.at_end())
        fail("the session file is empty");
    s.ItemName = base::cp1252_to_utf8(in.line());
    s.DigitisingMode = static_cast<float>(numbers("digitising mode", 1)[0]);
    // Line 3: three display values, and in newer files three more.
    {
        // Split by hand rather than through numbers, because the count of values on this line
        // varies.
        const auto f = split_fields(next_line("display options"));
        if (f.size() < 3)
            fail("the display options line holds fewer than three values");
        s.PointSize = static_cast<float>(finite_value(f[0]));
        s.PointColour = whole_value(f[1]);
        s.SnapDistance = static_cast<float>(finite_value(f[2]));
        // A fourth value marks the newer form. If it is there but the fifth or sixth is not, those
        // become 0; transparency is then held within 0 to 1, so 1.5 becomes 1. With just three
        // values the session's initial view settings stay.
        s.HasViewValues = f.size() > 3;
        if (s.HasViewValues) {
            s.ViewPointSize = static_cast<float>(finite_value(f[3]));
            s.ViewPointColour = f.size() > 4 ? whole_value(f[4]) : 0;
            s.ViewTransparency = f.size() > 5 ? static_cast<float>(finite_value(f[5])) : 0.0f;
            s.ViewTransparency = std::clamp(s.ViewTransparency, 0.0f, 1.0f);
        }
    }
    s.MaxSideLength = base::cp1252_to_utf8(next_line("facet options"));
    s.EdgePadding = base::cp1252_to_utf8(next_line("facet options"));
    s.PickingFile = base::cp1252_to_utf8(base::Trim(next_line("snapping file")));
    // Any non-zero value counts as set, so -1 is taken as 1.
    s.SnapToHole = numbers("snap to hole flag", 1)[0] != 0 ? 1 : 0;
    s.SnapToField = numbers("snap to field flag", 1)[0] != 0 ? 1 : 0;
    const auto field = numbers("field", 2);
    s.FieldPosition = whole(field[0]);
    s.FieldNumber = whole(field[1]);
    const auto value = numbers("value", 2);
    s.ValuePosition = whole(value[0]);
    s.ValueColour = whole(value[1]);
    {
        const auto f = split_fields(next_line("snapping action"));
        if (f.empty())
            fail("the snapping action is missing");
        s.SnapAction = whole_value(f[0]);
        // An action of 0 or below is raised to 1 instead of being refused; no upper limit is
        // applied here.
        if (s.SnapAction < 1)
            s.SnapAction = 1;
        // Values missing from the end of this line leave the session's initial ones, except that
        // an operator without a snap value sets that value to 0.
        s.HasSnapValues = f.size() > 1;
        if (f.size() > 1)
            s.Separation = static_cast<float>(finite_value(f[1]));
        if (f.size() > 2) {
            s.SnapOperator = whole_value(f[2]);
            s.SnapValue = f.size() > 3 ? static_cast<float>(finite_value(f[3])) : 0.0f;
        }
    }
    // Tested before reading, so that a file without this line can be told from one whose parent
    // name is empty.
    s.HasParentName = !in.at_end();
    s.ParentName = s.HasParentName ? base::cp1252_to_utf8(in.line()) : std::string();
    return s;
}

void apply_points_file(DigitisedPointSet& set, const PointsFile& file,
                       const std::function<std::array<double, 3>(double, double, double)>& display) {
    // Facet corners and links in the file number its own points from 1. Clearing first makes those
    // numbers match the rows added below; a plain point file uses no such numbers and can be
    // appended.
    if (file.surface) {
        set.clear();
    }
    const std::int32_t base_index = set.point_count();
    for (std::size_t i = 0; i < file.xyz.size(); ++i) {
        const auto& p = file.xyz[i];
        const auto d = display(p[0], p[1], p[2]);
        // Each row holds the model position in its first three columns and the display position in
        // the last three.
        const std::int32_t r = set.add_point({p[0], p[1], p[2], d[0], d[1], d[2]});
        if (file.has_kind[i]) {
            set.point_type[static_cast<std::size_t>(r)] = file.type[i];
            set.hole_index[static_cast<std::size_t>(r)] = file.hole[i];
            set.point_name[static_cast<std::size_t>(r)] = file.name[i];
        }
    }
    if (!file.surface)
        return;
    (void)base_index;
    for (const DigitisedFace& f : file.faces) {
        // Facets come after all points because the normal is computed from the stored corner rows.
        // The upward vector is the value kept if facet_normal writes none.
        std::array<float, 3> normal{0.0f, 0.0f, 1.0f};
        facet_normal(set.points[static_cast<std::size_t>(f[0])], set.points[static_cast<std::size_t>(f[1])],
                     set.points[static_cast<std::size_t>(f[2])], normal);
        set.add_face(f, normal);
    }
    // The file's list starts at 0 and the set's table at 1. The links are stored after the points
    // and facets have been added, so the file's values are the ones that stand.
    for (std::size_t i = 0; i < file.links.size(); ++i)
        set.boundary_links[i + 1] = file.links[i];
    set.surface_closed = set.face_count() > 0 ? file.surface_closed : 0;
}

fs::path session_file_beside(const fs::path& points_path) {
    // A bare file name has no parent path, and an empty path cannot be listed, so the current
    // folder is used.
    const fs::path folder = points_path.parent_path().empty() ? fs::path(".") : points_path.parent_path();
    const std::string stem = points_path.stem().string();
    const fs::path exact = folder / (stem + ".def");
    std::error_code ec;
    if (fs::is_regular_file(exact, ec))
        return exact;
    // Needed where file names are case-sensitive. Stem and extension are both compared without
    // regard to case, so "Pit.3dp" also finds "PIT.DEF". A folder that cannot be read simply gives
    // no match.
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == stem.size() + 4 && base::text_equal_nocase(name, stem + ".def") &&
            it->is_regular_file(ec))
            matches.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the choice among several matches repeatable.
    std::sort(matches.begin(), matches.end());
    return matches.empty() ? fs::path() : matches.front();
}

// ---- session folders --------------------------------------------------------------

fs::path session_points_path(const fs::path& root, const std::string& parent, const std::string& item) {
    fs::path folder = root / kSessionFolderName;
    std::vector<std::string> levels;
    std::string p = base::Trim(parent);
    // An empty parent or a single "\" means the top folder. Otherwise one leading and one trailing
    // "\" are dropped, so "\Pit 4\North\" gives the levels "Pit 4" and "North". A doubled
    // separator leaves an empty level, which is refused below.
    if (!p.empty() && p != "\\") {
        if (!p.empty() && p.front() == '\\')
            p.erase(0, 1);
        if (!p.empty() && p.back() == '\\')
            p.pop_back();
        std::size_t at = 0;
        while (true) {
            const std::size_t sep = p.find('\\', at);
            levels.push_back(base::Trim(p.substr(at, sep == std::string::npos ? std::string::npos : sep - at)));
            if (sep == std::string::npos)
                break;
            at = sep + 1;
        }
    }
    // The levels and the item name are all tested before the first folder is created, so a refused
    // name leaves no folders behind.
    for (const std::string& level : levels)
        if (!plain_name(level))
            fail("The specified parent name cannot be used as a folder name");
    const std::string name = base::Trim(item);
    if (!plain_name(name))
        fail("The specified item name cannot be used as a file name");
    fs::create_directories(folder);
    for (const std::string& level : levels) {
        folder /= level;
        fs::create_directories(folder);
    }
    return folder / (name + ".3dp");
}

void write_session_files(const fs::path& points_path, const DigitisingSession& session, const DigitisedPointSet& set,
                         float mode) {
    fs::path def_path = points_path;
    def_path.replace_extension(".def");
    base::AtomicFile def(def_path);
    def.stream() << session_file_text(session);
    base::AtomicFile points(points_path);
    points.stream() << points_file_text(set, mode);
    // Called only once both texts are in their streams, so an exception while building either text
    // comes before any commit.
    base::commit_together(def, points);
}

namespace {

void list_folder(const fs::path& folder, const std::string& relative, DigitisingSessionList& out) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Listing order is unspecified, so the entries are gathered and sorted first; this also gives
    // the sub-folders collected below their order.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path().filename() < b.path().filename(); });
    std::vector<fs::path> subfolders;
    for (const auto& e : entries) {
        std::error_code e2;
        // Must come before the directory test, which follows links: a link to a folder further up
        // would make the recursion go round in circles.
        if (e.is_symlink(e2))
            continue;
        const std::string name = e.path().filename().string();
        if (e.is_directory(e2)) {
            subfolders.push_back(e.path());
            continue;
        }
        // At least one character must precede the extension, so a file named just ".3dp" is not
        // listed.
        if (name.size() >= 5 && ends_with_nocase(name, ".3dp"))
            out.push_back({name.substr(0, name.size() - 4), relative, e.path().string()});
    }
    for (const auto& sub : subfolders) {
        const std::string name = sub.filename().string();
        // Levels are joined with "\", the separator session_points_path splits at, so "Pit
        // 4\North" can serve as a parent name again.
        list_folder(sub, relative.empty() ? name : relative + "\\" + name, out);
    }
}

} // namespace

DigitisingSessionList list_sessions(const fs::path& root) {
    DigitisingSessionList out;
    const fs::path top = root / kSessionFolderName;
    std::error_code ec;
    // symlink_status looks at the entry itself, so a top folder that is a link gives an empty
    // list, as does a missing one.
    if (fs::is_directory(fs::symlink_status(top, ec)))
        list_folder(top, "", out);
    return out;
}

std::string session_caption(const DigitisingSessionEntry& entry) {
    return entry.subfolder.empty() ? entry.name : entry.subfolder;
}

} // namespace sections
