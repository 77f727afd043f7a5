// Occam2D model file ("OCCAM2MTMOD_1.0") with the mesh, static-shift and
// prejudice files it names, and the set-up that joins them for the kernel.
//
// Model file: keyword lines 1-9 (tag at column 19; mesh file; mesh type
// "PW2D"; statics file or "none"; prejudice file or "none"; model offset;
// NLAY), then per layer a list (rows, blocks) and a list of block widths in mesh
// columns, then the penalty-exception count and, for 1, its list
// (layer1 block1 layer2 block2 penalty).
// Mesh file: a title line; a list (0, NODEY, NODEZ, F, K, unused); F fixed
// resistivities; K values skipped; NODEY-1 widths; NODEZ-1 thicknesses; a list
// N followed by N values (skipped); then four character lines per mesh row, one
// per triangle (top, left, bottom, right), one character per column, at most 170
// characters a line ("?" free, "0"-"9", "A"-"Z" codes 0-35).
// Static-shift file ("OCCAM2MTSHIFT_1.0"): keyword lines (constraint type,
// constraint error, entry count), a heading, then one list per entry (site,
// type, value, free flag). Prejudice file ("OCCAM2MTPREJ_1.0"): count P, a list
// of P reals and a list of P integers.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <span>
#include <sstream>
#include <vector>

#include "base/ListDirected.h"
#include "numlib/mt/OccamFiles.h"

namespace mt {

namespace {

constexpr std::string_view kModelFormatTag = "OCCAM2MTMOD_1.0";
constexpr std::string_view kStaticsFormatTag = "OCCAM2MTSHIFT_1.0";
constexpr std::string_view kPrejudiceFormatTag = "OCCAM2MTPREJ_1.0";
constexpr std::string_view kMeshType = "PW2D";
constexpr int32_t kMaxLayoutLayers = 32;
constexpr int32_t kMaxLayoutBlocks = 128;
constexpr int32_t kMaxPrejudice = 1800;
constexpr std::size_t kCharactersPerLine = 170;
constexpr int32_t kFreeTriangleCode = -99;
constexpr char kFreeTriangle = '?';

// A failed step: the status it reports.
struct Failure {
    int32_t status;
};

// Statuses of one file's reads: the end of the file and any other read error.
struct FileStatuses {
    int32_t ended;
    int32_t read;
};

bool names_no_file(const std::string& field) {
    const std::string name = occam_file_name(field);
    return name.compare(0, 4, "none") == 0 || name.compare(0, 4, "NONE") == 0;
}

// The block layout of the model file.
struct Layout {
    int32_t nlay = 0;
    std::array<int32_t, kMaxLayoutLayers> rows{}, blocks{};
    std::vector<std::array<int32_t, kMaxLayoutBlocks>> widths = std::vector<std::array<int32_t, kMaxLayoutBlocks>>(kMaxLayoutLayers);
    int32_t exceptions = 0;
    int32_t penalty_layer1 = 0, penalty_block1 = 0, penalty_layer2 = 0, penalty_block2 = 0;
    float penalty = 0.0f;
    float offset = 0.0f;
    std::string mesh_file, mesh_type, statics_file, prejudice_file;
};

// A text file read line by line and by free-form lists, its failures mapped to
// the file's statuses.
class OccamText {
public:
    OccamText(const std::string& name, int32_t open_status, FileStatuses statuses)
        : in_(name, std::ios::binary), statuses_(statuses) {
        if (name.empty() || !in_) throw Failure{open_status};
        reader_ = std::make_unique<base::ListDirectedReader>(in_);
    }
    template <typename F>
    auto guard(F&& f) {
        try {
            return f(*reader_);
        } catch (const base::ListReadError& e) {
            throw Failure{e.end_of_file() ? statuses_.ended : statuses_.read};
        }
    }
    std::string line() {
        return guard([](base::ListDirectedReader& r) { return r.read_line(); });
    }
    std::string field() { return value_field(line()); }
    int32_t keyword_int() {
        const auto v = KEYWORD_VALUE_INT(field());
        if (!v) throw Failure{statuses_.read};
        return *v;
    }
    float keyword_real() {
        const auto v = KEYWORD_VALUE_REAL(field());
        if (!v) throw Failure{statuses_.read};
        return *v;
    }
    template <typename... Items>
    void list(Items&&... items) {
        guard([&](base::ListDirectedReader& r) {
            r.read(items...);
            return 0;
        });
    }

private:
    std::ifstream in_;
    FileStatuses statuses_;
    std::unique_ptr<base::ListDirectedReader> reader_;
};

void read_model_file(const std::string& name, Layout& layout) {
    OccamText file(name, kModelOpen, {kModelEnded, kModelRead});
    if (file.field().compare(0, kModelFormatTag.size(), kModelFormatTag) != 0) throw Failure{kModelTag};
    file.line();
    file.line();
    layout.mesh_file = file.field();
    layout.mesh_type = file.field();
    layout.statics_file = file.field();
    layout.prejudice_file = file.field();
    layout.offset = file.keyword_real();
    layout.nlay = file.keyword_int();
    if (layout.nlay > kMaxLayoutLayers) throw Failure{kModelTooManyLayers};
    for (int32_t l = 0; l < layout.nlay; ++l) {
        file.list(layout.rows[static_cast<std::size_t>(l)], layout.blocks[static_cast<std::size_t>(l)]);
        const int32_t nb = layout.blocks[static_cast<std::size_t>(l)];
        if (nb > kMaxLayoutBlocks) throw Failure{kModelTooManyBlocks};
        if (nb > 0)
            file.list(std::span(layout.widths[static_cast<std::size_t>(l)]).subspan(0, static_cast<std::size_t>(nb)));
        else
            file.list();
    }
    layout.exceptions = file.keyword_int();
    if (layout.exceptions > 1) throw Failure{kModelTooManyExceptions};
    if (layout.exceptions == 1)
        file.list(layout.penalty_layer1, layout.penalty_block1, layout.penalty_layer2, layout.penalty_block2,
                  layout.penalty);
}

// The mesh file, its lists read from the remaining lines (a list whose length
// is its own first value needs a second look at the same lines).
void read_mesh_file(const std::string& name, MT2D_STATE& s, std::vector<std::string>& characters) {
    std::ifstream in(name, std::ios::binary);
    if (name.empty() || !in) throw Failure{kMeshOpen};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    std::size_t next = 0;
    const auto remaining = [&] {
        std::string text;
        for (std::size_t i = next; i < lines.size(); ++i) text += lines[i] + '\n';
        return text;
    };
    const auto list = [&](auto&&... items) {
        try {
            base::ListDirectedReader reader(remaining());
            reader.read(items...);
            next += static_cast<std::size_t>(reader.line_number());
        } catch (const base::ListReadError& e) {
            throw Failure{e.end_of_file() ? kMeshEnded : kMeshRead};
        }
    };
    const auto line = [&]() -> const std::string& {
        if (next >= lines.size()) throw Failure{kMeshEnded};
        return lines[next++];
    };

    line();
    int32_t marker = 0, k = 0, unused = 0;
    list(marker, s.NODEY, s.NODEZ, s.FIXED_RESISTIVITY_COUNT, k, unused);
    if (marker != 0) throw Failure{kMeshNotOccam};
    if (s.NODEY > kMaxNodeY) throw Failure{kMeshNodeYLimit};
    if (s.FIXED_RESISTIVITY_COUNT > kMaxFixedResistivities) throw Failure{kMeshFixedLimit};
    if (s.NODEZ > kMaxNodeZ) throw Failure{kMeshNodeZLimit};
    if (s.FIXED_RESISTIVITY_COUNT > 0)
        list(std::span(s.RESISTIVITY).subspan(0, static_cast<std::size_t>(s.FIXED_RESISTIVITY_COUNT)));
    if (k > 0) {
        base::ListDirectedReader::Skip skipped{static_cast<std::size_t>(k)};
        list(skipped);
    }
    if (s.NODEY > 1)
        list(std::span(s.NODE_SPACING_Y).subspan(0, static_cast<std::size_t>(s.NODEY - 1)));
    else
        list();
    if (s.NODEZ > 1)
        list(std::span(s.NODE_SPACING_Z).subspan(0, static_cast<std::size_t>(s.NODEZ - 1)));
    else
        list();
    {
        int32_t n = 0;
        const std::size_t start = next;
        list(n);
        next = start;
        if (n > 0) {
            base::ListDirectedReader::Skip skipped{static_cast<std::size_t>(n)};
            list(n, skipped);
        } else {
            list(n);
        }
    }
    // Character lines, one per triangle of each row; lines of more than 170
    // columns continue on the next line.
    const int32_t columns = std::max(s.NODEY - 1, 0);
    characters.assign(static_cast<std::size_t>(4 * std::max(s.NODEZ - 1, 0)), std::string());
    for (std::string& row : characters) {
        std::string text;
        do {
            std::string part = line();
            part.resize(kCharactersPerLine, ' ');
            text += part;
        } while (text.size() < static_cast<std::size_t>(columns));
        text.resize(static_cast<std::size_t>(columns), ' ');
        row = text;
    }
}

int32_t triangle_code(char c) {
    if (c == kFreeTriangle) return kFreeTriangleCode;
    const int32_t code = static_cast<unsigned char>(c);
    if (c >= '0' && c <= '9') return code - '0';
    if (c >= 'A' && c <= 'Z') return code - 'A' + 10;
    return code <= '9' ? code - 48 : code - 55;
}

struct StaticsFile {
    float constraint_error = 0.0f;
};

void read_statics_file(const std::string& field, MT2D_STATE& s, StaticsFile& st) {
    if (names_no_file(field)) {
        s.STATICS_CONSTRAINT_TYPE = 0;
        s.STATICS_COUNT = 0;
        st.constraint_error = 0.0f;
        return;
    }
    OccamText file(occam_file_name(field), kStaticsOpen, {kStaticsEnded, kStaticsRead});
    if (file.field().compare(0, kStaticsFormatTag.size(), kStaticsFormatTag) != 0) throw Failure{kStaticsTag};
    file.line();
    file.line();
    s.STATICS_CONSTRAINT_TYPE = file.keyword_int();
    st.constraint_error = file.keyword_real();
    s.STATICS_COUNT = file.keyword_int();
    if (s.STATICS_COUNT > kMaxStatics) throw Failure{kTooManyStatics};
    file.line();
    for (int32_t i = 0; i < s.STATICS_COUNT; ++i)
        file.list(s.STATICS_SITE[static_cast<std::size_t>(i)], s.STATICS_TYPE[static_cast<std::size_t>(i)],
                  s.STATICS_VALUE[static_cast<std::size_t>(i)], s.STATICS_PARAMETER[static_cast<std::size_t>(i)]);
}

int32_t read_prejudice_file(const std::string& field) {
    if (names_no_file(field)) return 0;
    OccamText file(occam_file_name(field), kPrejudiceOpen, {kPrejudiceEnded, kPrejudiceRead});
    if (file.field().compare(0, kPrejudiceFormatTag.size(), kPrejudiceFormatTag) != 0) throw Failure{kPrejudiceTag};
    file.line();
    const int32_t p = file.keyword_int();
    if (p > kMaxPrejudice) throw Failure{kPrejudiceTooMany};
    std::vector<float> values(static_cast<std::size_t>(std::max(p, 0)));
    std::vector<int32_t> flags(static_cast<std::size_t>(std::max(p, 0)));
    if (p > 0) {
        file.list(values);
        file.list(flags);
    } else {
        file.list();
        file.list();
    }
    return p;
}

// Free blocks, penalty check, site nodes, free statics and the constraint entries.
void set_up(const Layout& layout, const std::vector<std::string>& characters, const StaticsFile& st,
            int32_t prejudice_count, MT2D_STATE& s) {
    const int32_t ncol = s.NODEY - 1, nrow = s.NODEZ - 1;
    if (s.NODEY < 2 || s.NODEZ < 2 || layout.nlay < 1) throw Failure{kLayoutOutsideMesh};
    const auto chr = [&](int32_t r, int32_t t, int32_t c) {
        return characters[static_cast<std::size_t>(4 * (r - 1) + (t - 1))][static_cast<std::size_t>(c - 1)];
    };
    // The layout must lie inside the mesh.
    {
        int64_t rows = 0;
        for (int32_t l = 0; l < layout.nlay; ++l) {
            if (layout.rows[static_cast<std::size_t>(l)] < 0 || layout.blocks[static_cast<std::size_t>(l)] < 0)
                throw Failure{kLayoutOutsideMesh};
            rows += layout.rows[static_cast<std::size_t>(l)];
            int64_t cols = 0;
            for (int32_t b = 0; b < layout.blocks[static_cast<std::size_t>(l)]; ++b)
                cols += std::abs(static_cast<int64_t>(layout.widths[static_cast<std::size_t>(l)][static_cast<std::size_t>(b)]));
            if (cols > ncol) throw Failure{kLayoutOutsideMesh};
        }
        if (rows > nrow || layout.blocks[0] < 1) throw Failure{kLayoutOutsideMesh};
    }
    // Characters to codes.
    for (int32_t r = 1; r <= nrow; ++r)
        for (int32_t t = 1; t <= 4; ++t)
            for (int32_t c = 1; c <= ncol; ++c) s.code(r, c, t) = triangle_code(chr(r, t, c));

    // 1. Free blocks, numbered by layer from the top and by block from the left.
    std::vector<std::array<int32_t, kMaxLayoutBlocks>> parameter(static_cast<std::size_t>(layout.nlay));
    int32_t count = 0;
    int32_t r0 = 1;
    for (int32_t l = 0; l < layout.nlay; ++l) {
        const int32_t rows = layout.rows[static_cast<std::size_t>(l)];
        int32_t c0 = 1;
        for (int32_t b = 0; b < layout.blocks[static_cast<std::size_t>(l)]; ++b) {
            const int32_t w = std::abs(layout.widths[static_cast<std::size_t>(l)][static_cast<std::size_t>(b)]);
            parameter[static_cast<std::size_t>(l)][static_cast<std::size_t>(b)] = 0;
            bool free = false;
            for (int32_t r = r0; r < r0 + rows && !free; ++r)
                for (int32_t c = c0; c < c0 + w && !free; ++c)
                    for (int32_t t = 1; t <= 4; ++t)
                        if (chr(r, t, c) == kFreeTriangle) free = true;
            if (free) {
                if (count + 1 > kMaxParameters) throw Failure{kModelAndNpDiffer};
                ++count;
                parameter[static_cast<std::size_t>(l)][static_cast<std::size_t>(b)] = count;
                for (int32_t r = r0; r < r0 + rows; ++r)
                    for (int32_t c = c0; c < c0 + w; ++c)
                        for (int32_t t = 1; t <= 4; ++t)
                            if (chr(r, t, c) == kFreeTriangle) s.code(r, c, t) = s.FIXED_RESISTIVITY_COUNT + count;
            }
            c0 += w;
        }
        r0 += rows;
    }
    s.MODEL_PARAMETER_COUNT = count;
    // Every triangle needs a resistivity (air 0, the fixed ones, the
    // parameters, and N + 1, which the kernel gives the last resistivity).
    const int32_t n = s.FIXED_RESISTIVITY_COUNT + count;
    for (int32_t r = 1; r <= nrow; ++r)
        for (int32_t k = 1; k <= 4 * ncol; ++k)
            if (s.code(r, k) < 0 || s.code(r, k) > n + 1) throw Failure{kTriangleWithoutResistivity};

    // 2. Penalty exception.
    if (layout.exceptions == 1) {
        const auto block = [&](int32_t l, int32_t b) {
            if (l < 1 || l > layout.nlay || b < 1 || b > layout.blocks[static_cast<std::size_t>(l - 1)])
                throw Failure{kLayoutOutsideMesh};
            return parameter[static_cast<std::size_t>(l - 1)][static_cast<std::size_t>(b - 1)];
        };
        const int32_t p1 = block(layout.penalty_layer1, layout.penalty_block1);
        const int32_t p2 = block(layout.penalty_layer2, layout.penalty_block2);
        if (p1 == 0 && p2 == 0) throw Failure{kPenaltyFixedBlocks};
    }

    // 3-4. Node positions: the model offset is the right-hand edge of block 1 of layer 1.
    const int32_t w1 = std::abs(layout.widths[0][0]);
    float width_sum = 0.0f;
    for (int32_t j = 1; j <= w1; ++j) width_sum += s.NODE_SPACING_Y[static_cast<std::size_t>(j - 1)];
    std::vector<float> y(static_cast<std::size_t>(s.NODEY) + 1);
    y[1] = layout.offset - width_sum;
    for (int32_t j = 1; j < s.NODEY; ++j) y[static_cast<std::size_t>(j + 1)] = y[static_cast<std::size_t>(j)] + s.NODE_SPACING_Y[static_cast<std::size_t>(j - 1)];
    std::vector<bool> edge(static_cast<std::size_t>(s.NODEY) + 1, false);
    int32_t node = 1;
    for (int32_t b = 0; b < layout.blocks[0]; ++b) {
        node += std::abs(layout.widths[0][static_cast<std::size_t>(b)]);
        if (node >= 1 && node <= s.NODEY) edge[static_cast<std::size_t>(node)] = true;
    }

    // 5-6. Site nodes: the nearer node (halfway: the right one), the other node
    // of the interval when that one is a block edge; right of the mesh: the last node.
    for (int32_t i = 1; i <= s.SITE_COUNT; ++i) {
        const float x = s.SITE_OFFSET[static_cast<std::size_t>(i - 1)];
        int32_t site_node = s.NODEY;
        for (int32_t j = 2; j <= s.NODEY; ++j) {
            if (!(y[static_cast<std::size_t>(j)] >= x)) continue;
            const float dl = x - y[static_cast<std::size_t>(j - 1)];
            const float dr = y[static_cast<std::size_t>(j)] - x;
            if (dl >= dr)
                site_node = edge[static_cast<std::size_t>(j)] ? j - 1 : j;
            else
                site_node = edge[static_cast<std::size_t>(j - 1)] ? j : j - 1;
            break;
        }
        s.SITE_NODE[static_cast<std::size_t>(i - 1)] = site_node;
    }
    for (int32_t a = 1; a <= s.SITE_COUNT; ++a)
        for (int32_t b = a + 1; b <= s.SITE_COUNT; ++b)
            if (s.SITE_NODE[static_cast<std::size_t>(a - 1)] == s.SITE_NODE[static_cast<std::size_t>(b - 1)])
                throw Failure{kTwoSitesOneNode};
    for (int32_t i = std::max(s.SITE_COUNT, 0) + 1; i <= kMaxSites; ++i) s.SITE_NODE[static_cast<std::size_t>(i - 1)] = 0;

    // 7. Free statics become parameters after the model parameters.
    float sum_te = 0.0f, sum_tm = 0.0f;
    if (s.STATICS_COUNT <= 0) {
        if (s.STATICS_COUNT == 0) s.STATICS_CONSTRAINT_TYPE = 0;
        s.FREE_STATICS_COUNT = 0;
    } else {
        int32_t q = 0;
        for (int32_t i = 0; i < s.STATICS_COUNT; ++i) {
            if (s.STATICS_PARAMETER[static_cast<std::size_t>(i)] == 0) continue;
            ++q;
            if (s.MODEL_PARAMETER_COUNT + q > kMaxParameters) throw Failure{kNoRoomForFreeStatics};
            s.STATICS_PARAMETER[static_cast<std::size_t>(i)] = s.MODEL_PARAMETER_COUNT + q;
            const int32_t type = s.STATICS_TYPE[static_cast<std::size_t>(i)];
            if (type == kTypeLogRhoTE)
                sum_te += s.STATICS_VALUE[static_cast<std::size_t>(i)];
            else if (type == kTypeLogRhoTM)
                sum_tm += s.STATICS_VALUE[static_cast<std::size_t>(i)];
            else
                throw Failure{kStaticsNotOnResistivity};
        }
        s.FREE_STATICS_COUNT = q;
    }

    // 8. Constraint entries after the data (site and frequency 0).
    const auto append = [&](int32_t at, float value, int32_t type) {
        s.DATA_VALUE[static_cast<std::size_t>(at - 1)] = value;
        s.DATA_ERROR[static_cast<std::size_t>(at - 1)] = st.constraint_error;
        s.DATA_TYPE[static_cast<std::size_t>(at - 1)] = static_cast<float>(type);
        s.DATA_SITE[static_cast<std::size_t>(at - 1)] = 0.0f;
        s.DATA_FREQUENCY[static_cast<std::size_t>(at - 1)] = 0.0f;
    };
    switch (s.STATICS_CONSTRAINT_TYPE) {
    case 0: break;
    case 1:
        s.DATA_ENTRY_COUNT = s.DATA_COUNT + 1;
        if (s.DATA_ENTRY_COUNT > kMaxData) throw Failure{kNoRoomForConstraint};
        append(s.DATA_COUNT + 1, sum_te + sum_tm, 7);
        break;
    case 2:
        s.DATA_ENTRY_COUNT = s.DATA_COUNT + 2;
        if (s.DATA_ENTRY_COUNT > kMaxData) throw Failure{kNoRoomForConstraints};
        append(s.DATA_COUNT + 1, sum_te, 8);
        append(s.DATA_COUNT + 2, sum_tm, 9);
        break;
    default: throw Failure{kConstraintType};
    }

    // 9. Parameter counts.
    if (s.NP != s.MODEL_PARAMETER_COUNT + s.FREE_STATICS_COUNT) throw Failure{kModelAndNpDiffer};
    if (prejudice_count != 0 && prejudice_count != s.NP) throw Failure{kPrejudiceAndNpDiffer};
}

} // namespace

int32_t READ_OCCAM_MODEL(const std::string& name, MT2D_STATE& s) {
    try {
        Layout layout;
        read_model_file(name, layout);
        if (layout.mesh_type.compare(0, kMeshType.size(), kMeshType) != 0) return kModelMeshType;
        std::vector<std::string> characters;
        read_mesh_file(occam_file_name(layout.mesh_file), s, characters);
        StaticsFile statics;
        read_statics_file(layout.statics_file, s, statics);
        const int32_t prejudice = read_prejudice_file(layout.prejudice_file);
        set_up(layout, characters, statics, prejudice, s);
    } catch (const Failure& f) {
        return f.status;
    }
    return kOccamOk;
}

} // namespace mt
