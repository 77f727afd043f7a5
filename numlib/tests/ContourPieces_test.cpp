// The contour level's line sink: labels, which lines are written, and the
// joining of pieces set aside through their shared edge keys, read back from
// the contour file it writes.
#include "numlib/interp/ContourPieces.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "numlib/interp/ContourFile.h"
#include "testsupport/TempDir.h"

namespace {

using interp::ContourLineSink;

struct Piece {
    int64_t start_key, end_key;
    std::vector<std::pair<float, float>> points;  // g of point j is 10 * piece number + j
};

struct Written {
    int32_t label_length = 0;
    std::string label;
    std::vector<std::pair<float, float>> points;
    std::vector<float> g;
};

// Sets the pieces aside in order (or writes a piece whose keys are both 0 at
// once, as tracing does), chains the level and reads back its lines.
std::vector<Written> level_lines(const char* label10, const std::vector<Piece>& pieces) {
    testsupport::TempDir dir;
    const std::string path = dir.file("level.cnt");
    {
        interp::ContourFileWriter writer(path);
        writer.write_header({0, 10, 0, 10});
        ContourLineSink sink(writer);
        sink.begin_level(label10);
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            sink.clear_piece();
            for (std::size_t j = 0; j < pieces[p].points.size(); ++j)
                sink.add_point(pieces[p].points[j].first, pieces[p].points[j].second,
                               static_cast<float>(10 * (p + 1) + j));
            if (pieces[p].start_key == 0 && pieces[p].end_key == 0)
                sink.write_piece_as_line();
            else
                sink.set_piece_aside(pieces[p].start_key, pieces[p].end_key);
        }
        sink.chain_and_write();
        writer.write_end();
        writer.commit();
    }
    std::vector<Written> lines;
    interp::ContourFileReader reader(path);
    while (auto record = reader.next()) {
        if (record->kind != interp::ContourRecord::Kind::line) continue;
        Written w;
        w.label_length = record->third;
        w.label.assign(record->text.begin(), record->text.end());
        for (std::size_t j = 0; j < record->x.size(); ++j) w.points.emplace_back(record->x[j], record->y[j]);
        w.g = record->g;
        lines.push_back(std::move(w));
    }
    return lines;
}

using Points = std::vector<std::pair<float, float>>;

TEST(ContourLineSink, TheLabelLengthIsThePlaceOfItsLastNonBlank) {
    const Piece line{0, 0, {{0, 0}, {1, 1}}};
    for (const auto& [label, length] : std::vector<std::pair<const char*, int32_t>>{
             {"12.5      ", 4}, {"5         ", 1}, {" -1000.25 ", 9}, {"1234567890", 10}, {"   7      ", 4}}) {
        SCOPED_TRACE(label);
        const auto lines = level_lines(label, {line});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].label_length, length);
        EXPECT_EQ(lines[0].label, label);
    }
    // A blank label writes nothing.
    EXPECT_TRUE(level_lines("          ", {line}).empty());
}

TEST(ContourLineSink, ShortClosedLinesAndSinglePointsAreLeftOut) {
    struct Case {
        const char* what;
        Points points;
        bool written;
    };
    const std::vector<Case> cases = {
        {"one point", {{1, 1}}, false},
        {"two points", {{1, 1}, {2, 1}}, true},
        {"open, ends sharing x", {{1, 1}, {2, 2}, {1, 3}}, true},
        {"open, ends sharing y", {{1, 1}, {2, 2}, {3, 1}}, true},
        {"closed in 4 points", {{1, 1}, {2, 1}, {2, 2}, {1, 1}}, false},
        {"closed in 5 points", {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}, true},
        {"open in 4 points", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = level_lines("10        ", {{0, 0, c.points}});
        ASSERT_EQ(lines.size(), c.written ? 1u : 0u);
        if (!c.written) continue;
        EXPECT_EQ(lines[0].points, c.points);
        // The first point takes the steepness of the second; the others keep theirs.
        ASSERT_EQ(lines[0].g.size(), c.points.size());
        EXPECT_EQ(lines[0].g[0], 11.0f);
        for (std::size_t j = 1; j < c.points.size(); ++j) EXPECT_EQ(lines[0].g[j], static_cast<float>(10 + j));
    }
}

TEST(ContourLineSink, PiecesJoinThroughTheirSharedKeysInEitherDirection) {
    // Piece p's steepness values are 10p, 10p + 1, ... in tracing order. The
    // index walks keys upwards; key-0 entries stand in front in reverse order
    // of adding, so a line starts from the open end set aside last.
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        std::vector<Points> lines;          // each written line's points, in order of writing
        std::vector<std::vector<float>> g;  // and their steepness values
    };
    const std::vector<Case> cases = {
        {"three pieces in travel order",
         {{0, 5, {{0, 0}, {1, 0}}}, {5, 7, {{1, 0}, {2, 0}}}, {7, 0, {{2, 0}, {3, 0}}}},
         {{{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
         // Taken backwards, each steepness moves to its segment's other end.
         {{31, 31, 21, 11}}},
        {"the middle piece traced the other way",
         {{0, 5, {{0, 0}, {1, 0}}}, {7, 5, {{2, 0}, {1.5f, 1}, {1, 0}}}, {7, 0, {{2, 0}, {3, 0}}}},
         {{{3, 0}, {2, 0}, {1.5f, 1}, {1, 0}, {0, 0}}},
         {{31, 31, 21, 22, 11}}},
        {"set aside from the far end",
         {{7, 0, {{2, 0}, {3, 0}}}, {5, 7, {{1, 0}, {2, 0}}}, {0, 5, {{0, 0}, {1, 0}}}},
         {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
         {{31, 31, 21, 11}}},
        {"a shared key sorted after the one the chain arrives at",
         {{2, 9, {{2, 0}, {3, 0}}}, {1, 2, {{1, 0}, {2, 0}}}, {0, 1, {{0, 0}, {1, 0}}}, {9, 0, {{3, 0}, {4, 0}}}},
         {{{4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
         {{41, 41, 11, 21, 31}}},
        {"a closed ring of two pieces",
         {{3, 4, {{0, 0}, {1, 0}, {1, 1}}}, {4, 3, {{1, 1}, {0, 1}, {0, 0}}}},
         {{{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
         {{22, 22, 21, 12, 11}}},
        {"two separate lines",
         {{0, 6, {{0, 0}, {1, 0}}}, {0, 8, {{5, 5}, {6, 5}}}, {6, 0, {{1, 0}, {2, 0}}}, {8, 0, {{6, 5}, {7, 5}}}},
         {{{7, 5}, {6, 5}, {5, 5}}, {{2, 0}, {1, 0}, {0, 0}}},
         {{41, 41, 21}, {31, 31, 11}}},
        {"a key no other piece shares ends its line",
         {{3, 0, {{5, 0}, {6, 0}}}, {0, 9, {{0, 0}, {1, 0}}}},
         {{{0, 0}, {1, 0}}, {{6, 0}, {5, 0}}},
         {{21, 21}, {11, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = level_lines("3.5       ", c.pieces);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(lines[i].points, c.lines[i]);
            EXPECT_EQ(lines[i].g, c.g[i]);
        }
    }
}

} // namespace
