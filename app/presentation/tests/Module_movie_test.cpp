// The movie model: the time line, the check of the list, .3dm files (written,
// read back, laid out as Python reads them, refused when bad), the frame views
// against scipy's rotations, the events of each frame, and the model view saved
// and restored around a run.
#include "app/presentation/Module_movie.h"

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/ClipPlaneState.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Module_movie::MovieEvent;
using Module_movie::state;

// Compared whole with the last message after each bad file. A file that can't be opened gives
// another message, which its test matches by prefix because the reason follows it.
constexpr const char* kBadFormat = "The specified file does not have the correct format";

// The movie, the item list and the current view are reached through global accessors, so SetUp has
// to bring them back to a known start before each test. It doesn't set the clip planes, the view
// interaction or the capture flags itself; a test that relies on those sets them first.
class MovieTest : public testing::Test {
protected:
    // The test of the list's check also calls this by hand before each of its cases, so it must
    // work over leftovers and not just on a fresh process.
    void SetUp() override {
        Module_movie::reset_state();
        state().model_tree = nullptr;
        OpenGL_display_list::reset_state();
        auto& items = OpenGL_display_list::item_list();
        // Twelve slots, 0 to 11. Tests name further items in the spare ones, and use index 400 as
        // one past the end.
        items.resize(12);
        // Slot 5 free, so item 6 is the fifth node of a tree of the items in use.
        name(5, "", -1);
        // A parent of 0 puts an item at the top level. The tree is Geology with Granite below it,
        // then Faults, so the path of item 7 is "Geology\Granite".
        name(6, "Geology", 0);
        name(7, "Granite", 6);
        name(8, "Faults", 0);
        view3d::current_view() = view3d::ViewRecord{};
        view3d::ViewRecord initial;
        // Setting the scale is enough to make this view defined, since the default rotation of a
        // ViewRecord already passes the check. Without it a list with events would be refused for
        // its initial viewpoint.
        initial.scale = 1.0f;
        state().movie_initial_view = initial;
    }
    // Fills a slot as a shown item (-1 is shown, 0 hidden) that hasn't been moved. An empty text
    // with parent -1 stands for a free slot.
    void name(std::size_t slot, const std::string& text, std::int32_t parent) {
        ThreeD_Graphic_Item& item = OpenGL_display_list::item_list()[slot];
        item.set_name(text);
        item.ChildOf = parent;
        item.Show = -1;
        item.Shift = {0, 0, 0};
    }
    // Appends an event and returns it for further filling. Events count from 1 and slot 0 stays
    // unused, hence the size of count + 1. The reference holds only until the next add, whose
    // resize may move the events, so finish filling one event before adding another.
    static MovieEvent& add(std::int32_t mode, float start, float duration, const std::string& description = "e") {
        auto& s = state();
        s.movie_event_count += 1;
        s.movie_events.resize(static_cast<std::size_t>(s.movie_event_count) + 1);
        MovieEvent& e = s.movie_events.back();
        e.Description = description;
        e.Mode = mode;
        e.StartTime = start;
        e.Duration = duration;
        // Set here so that tests can play events at the very times given, with gaps or overlaps.
        // update_movie_event_times would lay them end to end instead.
        e.EndTime = start + duration;
        return e;
    }
    // Gives the quaternion of a turn about an axis, as x, y, z, w with w last: no turn is {0, 0,
    // 0, 1}, and 180 degrees about y is about {0, 1, 0, 0}. The divisor is 180/pi, since the call
    // takes radians.
    static std::array<double, 4> turn(double degrees, double x, double y, double z) {
        Module_OpenGL_utils::Vector axis{x, y, z, 0};
        Module_OpenGL_utils::Quaternion q{};
        Module_OpenGL_utils::axis_angle_to_quaternion(axis, degrees / 57.29577951308232, q);
        return q;
    }
    // Gathers the messages shown during a test in one growing list. SetUp doesn't empty it, so
    // tests that loop over cases compare its size before and after.
    platform::ScopedScriptedUi ui;
    testsupport::TempDir folder;
};

// A view is defined by a scale above 0 and a quaternion of size at least 0.01
// (|w| + |(x, y, z)|), each on its own.
TEST(MovieViews, AViewIsDefinedByAPositiveScaleAndAQuaternionNotNearZero) {
    struct Case {
        float scale;
        std::array<double, 4> rotation;
        bool defined;
    };
    // The last row tells the sum apart from the plain length of the four numbers: 0.0061 + 0.004 =
    // 0.0101 reaches 0.01, while the length, about 0.0073, does not.
    const std::vector<Case> cases{
        {1.0f, {1.0, 0.0, 0.0, 0.0}, true},
        {0.0f, {1.0, 0.0, 0.0, 0.0}, false},     // no scale
        {-1.0f, {1.0, 0.0, 0.0, 0.0}, false},
        {1e-6f, {0.0, 0.0, 0.0, 1.0}, true},
        {1.0f, {0.0, 0.0, 0.0, 0.0}, false},     // a null turn
        {1.0f, {0.0, 0.006, 0.0, 0.0}, false},   // below the least size
        {1.0f, {0.0, 0.0, 0.0, 0.01}, true},     // at it
        {1.0f, {-0.004, 0.0, 0.0, 0.0061}, true},
    };
    for (const Case& c : cases) {
        // Starting from the undefined view leaves the scale and rotation of the case as the sole
        // reason for a view to count as defined.
        view3d::ViewRecord view = Module_movie::undefined_view();
        view.scale = c.scale;
        view.Rotation = c.rotation;
        EXPECT_EQ(Module_movie::view_defined(view), c.defined) << c.scale << " " << c.rotation[0] << " " << c.rotation[3];
        // The rows with a scale of 0 or below hold a good rotation, so rotation_defined must
        // accept it although the view as a whole is refused. With a positive scale the two answers
        // agree.
        EXPECT_EQ(Module_movie::rotation_defined(c.rotation), c.defined || c.scale <= 0.0f) << c.scale;
    }
    EXPECT_FALSE(Module_movie::view_defined(Module_movie::undefined_view()));
}

TEST_F(MovieTest, TheTimeLineLaysEventsEndToEndFromZero) {
    struct Case {
        std::vector<std::pair<float, float>> typed;  // start, duration
        std::vector<std::pair<float, float>> laid;   // start, end
        float length;
    };
    // List order decides, not the typed starts: 0, 10 and 3 with durations 5, 2 and 4 become 0-5,
    // 5-7 and 7-11. A first start above 0 is pulled back to 0, but a negative one stays, so -1
    // with duration 2 ends at 1 and the movie's length is 1.
    const std::vector<Case> cases{
        {{{0, 5}, {10, 2}, {3, 4}}, {{0, 5}, {5, 7}, {7, 11}}, 11},
        {{{4, 2}}, {{0, 2}}, 2},
        {{{-1, 2}}, {{-1, 1}}, 1},
        {{{2, 1}, {0, 3}}, {{0, 1}, {1, 4}}, 4},
    };
    for (const Case& c : cases) {
        // Empties the list, since add appends and the events of the previous case would otherwise
        // come first.
        Module_movie::reset_state();
        for (const auto& [start, duration] : c.typed) add(Module_movie::kPause, start, duration);
        Module_movie::update_movie_event_times();
        for (std::size_t k = 0; k < c.laid.size(); ++k) {
            EXPECT_FLOAT_EQ(state().movie_events[k + 1].StartTime, c.laid[k].first) << k;
            EXPECT_FLOAT_EQ(state().movie_events[k + 1].EndTime, c.laid[k].second) << k;
        }
        EXPECT_FLOAT_EQ(state().movie_length, c.length);
    }
}

TEST_F(MovieTest, TheCheckOfTheListGivesTheFirstFailuresMessage) {
    struct Case {
        // Run after SetUp, so a case describes just what it adds to, or takes from, a valid empty
        // movie.
        std::function<void()> make;
        std::string message;  // "" passes
    };
    // The scale alone is set, because the default rotation is already a valid one.
    const auto defined_view = [] {
        view3d::ViewRecord v;
        v.scale = 2.0f;
        return v;
    };
    // A newly added event has neither a defined rotation nor a defined view, so leaving them out
    // is what makes the rotate and translate cases fail. The number in a message is the event's
    // place in the whole list, counted from 1.
    const std::vector<Case> cases{
        {[] {}, ""},
        {[] {
             add(Module_movie::kPause, 0, 1);
             state().movie_initial_view = Module_movie::undefined_view();
         },
         "You have not defined the initial viewpoint yet"},
        {[] {
             add(Module_movie::kPause, 0, 1);
             add(Module_movie::kRotate, 1, 1);
         },
         "The rotation for event 2 has not been defined"},
        {[] { add(Module_movie::kTranslate, 0, 1); }, "The viewpoint for event 1 has not been defined"},
        {[&] { add(Module_movie::kTranslate, 0, 1).View = defined_view(); }, ""},
        // Overlaps: enclosing, starting within, and a zero-length event at an end.
        {[] {
             // The second event runs from 2 to 5, wholly within 0 to 10. Neither of its ends
             // touches the first event's ends, so comparing end points alone would miss it.
             add(Module_movie::kPause, 0, 10);
             add(Module_movie::kPause, 2, 3);
         },
         "The time interval for event 2 overlaps with that for event 1"},
        {[] {
             // An event of no length at 5 counts as overlapping the one that ends there, whereas
             // the next case, 5 to 10 after 0 to 5, passes. Sharing an end point is allowed just
             // for events that have a length.
             add(Module_movie::kPause, 0, 5);
             add(Module_movie::kPause, 5, 0);
         },
         "The time interval for event 2 overlaps with that for event 1"},
        {[] {
             add(Module_movie::kPause, 0, 5);
             add(Module_movie::kPause, 5, 5);
         },
         ""},
        // Item and clip events may overlap anything.
        {[] {
             add(Module_movie::kPause, 0, 5);
             add(Module_movie::kModifyItem, 1, 2);
             add(Module_movie::kClippingPlane, 0, 5);
         },
         ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SetUp();
        const std::size_t before = ui->messages().size();
        cases[i].make();
        // A value the check does not give back, so both outcomes must be written by
        // validate_movie_events itself.
        std::int32_t status = 99;
        Module_movie::validate_movie_events(status);
        const auto messages = ui->messages();
        if (cases[i].message.empty()) {
            EXPECT_EQ(status, 0) << i;
            EXPECT_EQ(messages.size(), before) << i;
        } else {
            EXPECT_EQ(status, -1) << i;
            // Exactly one message: the check stops at its first failure. This is an ASSERT because
            // back() on an empty list would be undefined.
            ASSERT_EQ(messages.size(), before + 1) << i;
            EXPECT_EQ(messages.back(), cases[i].message) << i;
        }
    }
}

TEST_F(MovieTest, CopyGrowsTheListAndRefusesAMissingEvent) {
    add(Module_movie::kRotate, 0, 3, "spin").Rotation = turn(36, 0, 0, 1);
    std::int32_t status = 0;
    // The list holds slots 0 and 1 here, so a copy to slot 5 has to lengthen it to at least six
    // entries before it can store the event.
    Module_movie::copy_movie_event(1, 5, status);
    EXPECT_EQ(status, 0);
    ASSERT_GE(state().movie_events.size(), 6u);
    EXPECT_EQ(state().movie_events[5].Description, "spin");
    EXPECT_EQ(state().movie_events[5].Rotation, state().movie_events[1].Rotation);
    Module_movie::copy_movie_event(40, 0, status);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ui->messages().back(), "The event being copied does not exist");
    // Onto itself nothing changes and the status is left alone.
    status = 0;
    const std::size_t said = ui->messages().size();
    Module_movie::copy_movie_event(1, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ui->messages().size(), said);
    EXPECT_EQ(state().movie_events[1].Description, "spin");
    // A negative target is refused through the status as well, before it could be used as an
    // index.
    Module_movie::copy_movie_event(1, -1, status);
    EXPECT_EQ(status, -1);
}

// Like add, but leaves the description, times, view and rotation at their defaults for the file
// tests to fill. The returned reference again lasts only until the list is next resized.
MovieEvent& full_event(std::int32_t mode) {
    auto& s = state();
    s.movie_event_count += 1;
    s.movie_events.resize(static_cast<std::size_t>(s.movie_event_count) + 1);
    MovieEvent& e = s.movie_events.back();
    e.Mode = mode;
    return e;
}

TEST_F(MovieTest, AMovieFileReadsBackEveryStoredFieldAndPythonReadsItsLayout) {
    state().movie_initial_view.scale = 4.0f;
    state().movie_initial_view.PanX = -1.5f;
    // Not of unit length (its squares add up to 0.95), and compared exactly after reading. The
    // reader must therefore hand back the numbers as stored and not normalise them.
    state().movie_initial_view.Rotation = {0.1, 0.2, 0.3, 0.9};
    MovieEvent& rotate = full_event(Module_movie::kRotate);
    rotate.Description = "Turn, \"slowly\"";  // a comma and quotes survive
    rotate.StartTime = 0;
    rotate.Duration = 2.5f;
    rotate.EndTime = 2.5f;
    rotate.Rotation = turn(36, 0, 0, 1);
    rotate.View.scale = -3.0f;  // comes back as 1
    MovieEvent& item = full_event(Module_movie::kModifyItem);
    item.Description = "Lift granite";
    item.StartTime = 2.5f;
    // Small enough to need an exponent or many decimals in the text. Singles near 2.5 lie about
    // 2.4e-7 apart, so the end time on the next line rounds to 2.5, the same as the start.
    item.Duration = 1e-7f;
    item.EndTime = 2.5000001f;
    item.ItemIndex = 7;
    item.ItemPath = "Geology\\Granite";
    item.ItemAction = Module_movie::kTranslateItem;
    // Parameters use slots 1 to 16. The values run from -1.75 to 17 in steps of 1.25 and are exact
    // in binary, which lets both the C++ and the Python side compare them with equality.
    for (int p = 1; p <= 16; ++p) item.Param[static_cast<std::size_t>(p)] = static_cast<float>(p) * 1.25f - 3.0f;
    MovieEvent& move = full_event(Module_movie::kTranslate);
    move.Description = "Closer";
    move.View.scale = 3.0f;
    move.View.PanX = -8.5f;
    move.View.PanY = 42.25f;
    // Needs more than six digits to identify the single, so a writer with a shorter format would
    // fail the exact comparison of the pans below.
    move.View.PanZ = 123456.7f;
    move.View.Rotation = {0, 0.7071067811865476, 0, 0.7071067811865476};
    MovieEvent& slice = full_event(Module_movie::kClippingPlane);  // the last mode
    slice.Description = "Slice";
    slice.Param[4] = Module_movie::kTop;
    slice.Param[5] = -50.0f;
    // A full copy taken before the state is reset; a reference would follow the global and compare
    // the movie that was read with itself.
    const Module_movie::State written = state();

    const std::string path = folder.file("round.3dm");
    std::string error;
    ASSERT_TRUE(Module_movie::write_movie_definitions(path, error)) << error;
    // Clears the movie so that what is found afterwards can only have come from the file.
    Module_movie::reset_state();
    std::int32_t status = -1;
    Module_movie::read_movie_definitions(path, status);
    ASSERT_EQ(status, 0) << testing::PrintToString(ui->messages());
    const auto& s = state();
    ASSERT_EQ(s.movie_event_count, 4);
    EXPECT_FLOAT_EQ(s.movie_initial_view.scale, 4.0f);
    EXPECT_FLOAT_EQ(s.movie_initial_view.PanX, -1.5f);
    EXPECT_EQ(s.movie_initial_view.Rotation, written.movie_initial_view.Rotation);
    for (std::size_t k = 1; k <= 4; ++k) {
        const MovieEvent& a = written.movie_events[k];
        const MovieEvent& b = s.movie_events[k];
        EXPECT_EQ(b.Description, a.Description) << k;
        EXPECT_EQ(b.StartTime, a.StartTime) << k;
        EXPECT_EQ(b.EndTime, a.EndTime) << k;
        EXPECT_EQ(b.Duration, a.Duration) << k;
        EXPECT_EQ(b.Mode, a.Mode) << k;
        // A scale above 0 is compared with a tolerance, while the pans around it must match
        // exactly. The scale of the first event, -3, is expected as 1.
        EXPECT_FLOAT_EQ(b.View.scale, a.View.scale > 0 ? a.View.scale : 1.0f) << k;
        EXPECT_EQ(b.View.PanX, a.View.PanX) << k;
        EXPECT_EQ(b.View.PanY, a.View.PanY) << k;
        EXPECT_EQ(b.View.PanZ, a.View.PanZ) << k;
        // Doubles are written to 15 significant digits.
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_NEAR(b.View.Rotation[c], a.View.Rotation[c], 1e-14) << k;
            EXPECT_NEAR(b.Rotation[c], a.Rotation[c], 1e-14) << k;
        }
        EXPECT_EQ(b.ItemPath, a.ItemPath) << k;
        EXPECT_EQ(b.ItemAction, a.ItemAction) << k;
        EXPECT_EQ(b.Param, a.Param) << k;
    }
    // The item is found again by its path (item 7 behind a free slot).
    EXPECT_EQ(s.movie_events[2].ItemIndex, 7);
    // The rotate event has no item path, so there is nothing to look up and its index stays at
    // "none".
    EXPECT_EQ(s.movie_events[1].ItemIndex, -1);

    const std::string script = R"(
import sys
data = open(sys.argv[1], 'rb').read()
assert data.endswith(b'\r\n') and b'\n' not in data.replace(b'\r\n', b'')
lines = data.decode('cp1252').split('\r\n')[:-1]
n = int(lines[1])
print(len(lines), 7 + 28 * n, n)
print(repr(lines[2]), repr(lines[7 + 0]), repr(lines[7 + 1]))
print(1 / float(lines[2]), [float(v) for v in lines[6].split()])
ev = lines[7 + 28:7 + 56]
print(ev[10], int(ev[11]), [float(p) for p in ev[12:28]] == [p * 1.25 - 3 for p in range(1, 17)])
)";
    const auto out = oracle::run_python(folder, script, path);
    ASSERT_TRUE(out.has_value());
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), 4u) << *out;
    EXPECT_EQ(lines[0], "119 119 4");
    // The initial scale of 4 is stored as its reciprocal, without a zero before the point. Numbers
    // have a blank in place of a plus sign and one after them. The description stands bare on its
    // own line, which is why a comma and quotes need no escaping. The times are start, end and
    // duration.
    EXPECT_EQ(lines[1], "' .25 ' 'Turn, \"slowly\"' ' 0  2.5  2.5 '");
    EXPECT_EQ(lines[2], "4.0 [0.1, 0.2, 0.3, 0.9]");
    EXPECT_EQ(lines[3], "Geology\\Granite 1 True");
}

TEST_F(MovieTest, ABadMovieFileIsRefusedAndTheMovieInHandKept) {
    add(Module_movie::kPause, 0, 5, "kept");
    std::string error;
    const std::string good = folder.file("good.3dm");
    ASSERT_TRUE(Module_movie::write_movie_definitions(good, error));
    const std::string text = Module_movie::movie_definition_text();
    // getline cuts at the line feed and leaves the carriage return, so putting "\n" back restores
    // each line byte for byte and join(lines) gives the original text.
    const auto lines = [&text] {
        std::vector<std::string> v;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) v.push_back(l + "\n");
        return v;
    }();
    const auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& l : v) s += l;
        return s;
    };
    // Swaps one line, counted from 0, and keeps the rest, so each case differs from a readable
    // file in one place. With one event in the file, 0 is the header, 1 the count, 2 to 6 the
    // initial view and 7 to 34 the event.
    const auto with_line = [&](std::size_t i, const std::string& replacement) {
        auto v = lines;
        v[i] = replacement + "\r\n";
        return join(v);
    };
    struct Case {
        std::string name;
        std::string bytes;
    };
    // Takes out a line in the middle of the event, so that the lines after it move up by one and
    // the file ends one line early.
    auto short_one = lines;
    short_one.erase(short_one.begin() + 12);
    // Limits behind the numbers: 1e39 is above the largest single, about 3.4e38, and 3E+09 is
    // above 2147483647. A count of 2e9 asks for far more events than the file holds. The wrong
    // header differs from the accepted one in its spelling, at the 15th character.
    const std::vector<Case> cases{
        {"wrong header", with_line(0, "3D Movie Definition File V1.0")},
        {"count 0", with_line(1, " 0 ")},
        {"count negative", with_line(1, "-3 ")},
        {"count 2e9", with_line(1, " 2000000000 ")},
        {"a line short", join(short_one)},
        {"NaN", with_line(8, "NaN 5 5")},
        {"duration -1", with_line(8, " 0  5 -1 ")},
        {"mode 7", with_line(9, " 7 ")},
        {"cut mid-event", join(std::vector<std::string>(lines.begin(), lines.begin() + 20))},
        {"1e999", with_line(3, "1e999")},
        {"empty", ""},
        {"mode -1", with_line(9, "-1 ")},
        {"two times", with_line(8, " 0  5 ")},
        {"a time past a single", with_line(8, " 0  1e39  5 ")},
        {"an event's pan not a number", with_line(11, "x")},
        {"a rotation of three numbers", with_line(15, " 0  0  1 ")},
        {"an item index past 32 bits", with_line(16, " 3E+09 ")},
        {"an item action not a number", with_line(18, "abc")},
        {"a parameter past a single", with_line(19, " 1E+39 ")},
    };
    for (const Case& c : cases) {
        const std::string path = folder.write("bad.3dm", c.bytes);
        const std::size_t before = ui->messages().size();
        // Set to 0 before each read, so the -1 must come from the reader and can't be left over
        // from the previous case.
        std::int32_t status = 0;
        Module_movie::read_movie_definitions(path, status);
        EXPECT_EQ(status, -1) << c.name;
        EXPECT_EQ(ui->messages().size(), before + 1) << c.name;
        EXPECT_EQ(ui->messages().back(), kBadFormat) << c.name;
        EXPECT_EQ(state().movie_event_count, 1) << c.name;
        EXPECT_EQ(state().movie_events[1].Description, "kept") << c.name;
    }
    // Only the first 23 characters of the header count; LF line ends read too.
    std::string lf = with_line(0, "3D Movie Defintion File V9.9");
    // Removes the carriage return of each pair found and leaves the line feed, until no pair is
    // left.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    std::int32_t status = -1;
    Module_movie::read_movie_definitions(folder.write("v99.3dm", lf), status);
    EXPECT_EQ(status, 0);
    // A stored scale of 0 or below reads as 1, for the initial view and an
    // event's; a last line without its line end reads too.
    auto unscaled_lines = lines;
    unscaled_lines[2] = " 0 \r\n";    // the initial view's scale
    unscaled_lines[10] = "-2\r\n";    // the event's
    std::string unscaled = join(unscaled_lines);
    // Cuts the final CRLF. The line that loses it holds Param[16], the last of the event's 28
    // lines, which is why that parameter is looked at below.
    unscaled.resize(unscaled.size() - 2);
    Module_movie::read_movie_definitions(folder.write("unscaled.3dm", unscaled), status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(state().movie_initial_view.scale, 1.0f);
    EXPECT_EQ(state().movie_events[1].View.scale, 1.0f);
    EXPECT_EQ(state().movie_events[1].Param[16], 0.0f);
    // A missing file says why and keeps the movie.
    Module_movie::read_movie_definitions(folder.file("none.3dm"), status);
    EXPECT_EQ(status, -1);
    // rfind with position 0 tests the beginning of the message, since the reason that follows
    // depends on the system. The spelling is part of the message text.
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while reading the movie defintions: ", 0), 0u);
    EXPECT_EQ(state().movie_event_count, 1);
}

TEST_F(MovieTest, AnItemNotInTheModelIsNamedAndTheOtherEventsRead) {
    MovieEvent& lost = full_event(Module_movie::kModifyItem);
    lost.Description = "Gone";
    lost.ItemPath = "Geology\\Basalt";
    MovieEvent& found = full_event(Module_movie::kModifyItem);
    found.Description = "Here";
    // The item is named "Faults", so finding it as item 8 shows that paths are matched without
    // regard to case.
    found.ItemPath = "FAULTS";
    const std::string path = folder.file("items.3dm");
    std::string error;
    ASSERT_TRUE(Module_movie::write_movie_definitions(path, error));
    std::int32_t status = -1;
    Module_movie::read_movie_definitions(path, status);
    // An item that can't be found is reported but is no failure: the status is 0, and the event is
    // kept with an index of -1.
    EXPECT_EQ(status, 0);
    // Compares the whole list of messages, so the event whose item was found must not have added
    // one.
    EXPECT_EQ(ui->messages(),
              std::vector<std::string>{"Graphic Item Geology\\Basalt was not located in the current display list"});
    EXPECT_EQ(state().movie_events[1].ItemIndex, -1);
    EXPECT_EQ(state().movie_events[2].ItemIndex, 8);
}

TEST_F(MovieTest, AFailedWriteLeavesTheOldFileWhole) {
    // Forty events make 7 + 28 * 40 = 1127 lines. Their line ends alone take 2254 bytes, so the
    // text is sure to pass the limit of 2000 set below.
    for (int k = 0; k < 40; ++k) add(Module_movie::kPause, 0, 5, "a long list of pauses");
    const std::string path = folder.write("old.3dm", "old movie");
    std::string error;
    bool written = true;
    {
        // A disk that fills while the file is written.
        testsupport::FileSizeLimit limit(2000);
        // Without a working limit the write would succeed and the test would say nothing about a
        // full disk.
        ASSERT_TRUE(limit.active());
        written = Module_movie::write_movie_definitions(path, error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testsupport::TempDir::read(path), "old movie");
    // One file means the failed attempt left no partial or temporary file beside the old one.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, 1);
    // A folder that does not exist.
    EXPECT_FALSE(Module_movie::write_movie_definitions(folder.file("missing/new.3dm"), error));
    EXPECT_FALSE(fs::exists(folder.file("missing")));
}

// The frame views of a turn and of a move, against scipy's rotations.
TEST_F(MovieTest, FrameViewsTurnAndMoveAsScipySays) {
    // A tilt about x before a turn about z makes the order of composition matter: q * step and
    // step * q give different views, so the wrong order can't pass.
    state().movie_initial_view.Rotation = turn(20, 1, 0, 0);
    // A rotate event holds its turn per second. 36 degrees over 10 s is one full turn, or 1.2
    // degrees a frame at 30 frames a second.
    add(Module_movie::kRotate, 0, 10).Rotation = turn(36, 0, 0, 1);
    MovieEvent& move = add(Module_movie::kTranslate, 10, 2);
    move.View.scale = 3.0f;
    move.View.PanX = 6.0f;
    // The target as the negative of a half turn away: it is taken on the start's side.
    const auto target = turn(180, 0, 1, 0);
    move.View.Rotation = {-target[0], -target[1], -target[2], -target[3]};
    state().movie_frame_rate = 30;
    Module_movie::update_movie_event_times();
    std::int32_t status = -1;
    Module_movie::validate_movie_events(status);
    ASSERT_EQ(status, 0);
    const std::int64_t frames = Module_movie::movie_frame_count(state().movie_length, 30);
    ASSERT_EQ(frames, 360);
    Module_movie::build_movie_frames(static_cast<std::int32_t>(frames));
    const auto& views = state().movie_frame_views;
    // One view more than there are frames: view 0 is the start, and view k is the state after k
    // frames.
    ASSERT_EQ(views.size(), 361u);
    std::ostringstream out;
    // Seventeen digits carry a double through text unchanged, so the comparison in Python measures
    // the view code and not the printing.
    out.precision(17);
    // The start, the first step, half and the end of the turn (frame 300), then half, three
    // quarters and the end of the move. At 345 the move is at 0.75, so the scale should be 2.5 and
    // PanX 4.5.
    for (std::size_t k : {0u, 1u, 150u, 300u, 330u, 345u, 360u}) {
        out << k << ' ' << views[k].scale << ' ' << views[k].PanX;
        for (double c : views[k].Rotation) out << ' ' << c;
        out << '\n';
    }
    // Up to frame 300 the wanted view is the start composed with k steps. After that it is the
    // straight line between the two quaternions, normalised, with the scale going from 1 to 3 and
    // PanX from 0 to 6. Rotations are compared by the size of the dot product, so q and -q count
    // as equal.
    const std::string script = R"(
import sys
import numpy as np
from scipy.spatial.transform import Rotation as R
# Each step is composed as q <- q * step (the view's convention).
q0 = R.from_rotvec(np.radians(20) * np.array([1, 0, 0]))
ok = True
for line in open(sys.argv[1]):
    k, scale, panx, *q = line.split()
    k = int(k); q = np.array([float(v) for v in q]); scale = float(scale); panx = float(panx)
    if abs(np.linalg.norm(q) - 1) > 1e-9: ok = False; print('norm', k)
    if k <= 300:
        want = q0 * R.from_rotvec(np.radians(1.2 * k) * np.array([0, 0, 1]))
        d = (R.from_quat(q) * want.inv()).magnitude()
        if d > 1e-7 or scale != 1.0 or panx != 0.0: ok = False; print('turn', k, d)
    else:
        start = (q0 * R.from_rotvec(np.radians(360) * np.array([0, 0, 1]))).as_quat()
        t = (k - 300) / 60
        end = R.from_rotvec(np.pi * np.array([0, 1, 0])).as_quat()
        if np.dot(start, end) < 0: end = -end
        lerp = start + t * (end - start)
        lerp /= np.linalg.norm(lerp)
        if np.abs(np.abs(np.dot(lerp, q)) - 1) > 1e-9: ok = False; print('move', k)
        if abs(scale - (1 + 2 * t)) > 1e-4 or abs(panx - 6 * t) > 1e-4: ok = False; print('pan', k, scale, panx)
print('ok' if ok else 'bad')
)";
    const std::string data = folder.write("views.txt", out.str());
    const auto result = oracle::run_python(folder, script, data);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "ok\n");
}

TEST_F(MovieTest, ATranslateTakesItsTargetOnTheHemisphereOfTheViewItStartsFrom) {
    // Targets whose sign decides the way round: the same turn as q or -q, and one
    // whose x component alone puts it on the far side.
    struct Case {
        std::array<double, 4> start, target;
    };
    const double h = 0.70710678118654752;
    // The sign of the dot product over all four components decides. In the third row both w values
    // are positive, yet the dot product is 0.7071 * (-0.9 + 0.4359), about -0.33, so the target
    // has to be negated. Comparing w alone would send it the long way round. The fourth row is the
    // same turn with the sign reversed.
    const std::vector<Case> cases{
        {{0, 0, 0, 1}, {0, 0, -h, -h}},
        {{0, 0, 0, 1}, {0, 0, h, h}},
        {{h, 0, 0, h}, {-0.9, 0, 0, 0.43588989435406735}},
        {{h, 0, 0, h}, {0.9, 0, 0, -0.43588989435406735}},
    };
    std::ostringstream out;
    out.precision(17);
    for (const Case& c : cases) {
        Module_movie::reset_state();
        view3d::ViewRecord initial;
        initial.scale = 1.0f;
        initial.Rotation = c.start;
        state().movie_initial_view = initial;
        MovieEvent& move = add(Module_movie::kTranslate, 0, 1);
        move.View.scale = 1.0f;
        move.View.Rotation = c.target;
        // Ten frames over one second put view 5 exactly half way along the move, the point at
        // which the script works out its own answer.
        state().movie_frame_rate = 10;
        Module_movie::update_movie_event_times();
        Module_movie::build_movie_frames(10);
        const auto& views = state().movie_frame_views;
        ASSERT_EQ(views.size(), 11u);
        for (double v : c.start) out << v << ' ';
        for (double v : c.target) out << v << ' ';
        for (double v : views[5].Rotation) out << v << ' ';
        out << '\n';
    }
    // numpy: the normalised straight path from the start to the target or to its
    // negative, whichever lies on the start's side; half way along it.
    const std::string script = R"(
import sys
import numpy as np
for line in open(sys.argv[1]):
    v = np.array([float(x) for x in line.split()])
    start, target, got = v[0:4], v[4:8], v[8:12]
    if np.dot(start, target) < 0: target = -target
    mid = start + 0.5 * (target - start)
    mid /= np.linalg.norm(mid)
    print('ok' if np.allclose(mid, got, atol=1e-9) else 'bad %s %s' % (mid, got))
)";
    const std::string data = folder.write("hemispheres.txt", out.str());
    const auto result = oracle::run_python(folder, script, data);
    ASSERT_TRUE(result.has_value()) << "numpy is needed";
    EXPECT_EQ(*result, "ok\nok\nok\nok\n");
}

TEST_F(MovieTest, FrameEventsToggleShiftAndMoveClipPlanesAsTheExamplesSay) {
    auto& items = OpenGL_display_list::item_list();
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    clip.top_bottom = {};
    // The planes stand at their limits to begin with, and the limits are 300 apart, so the slice
    // has room to move 50 down without meeting one.
    clip.top_bottom.lower_limit = clip.top_bottom.clip_min = -200;
    clip.top_bottom.upper_limit = clip.top_bottom.clip_max = 100;
    clip.left_right.lower_limit = clip.left_right.clip_min = -10;
    // An event of no length acts once. At 10 frames a second, 2.0 s is where frame 20 begins, and
    // that is the frame expected to toggle the item.
    MovieEvent& toggle = add(Module_movie::kModifyItem, 2.0f, 0.0f);
    toggle.ItemIndex = 7;
    toggle.ItemAction = Module_movie::kToggleVisibility;
    MovieEvent& lift = add(Module_movie::kModifyItem, 0.0f, 4.0f);
    lift.ItemIndex = 8;
    lift.ItemAction = Module_movie::kTranslateItem;
    // For a translation, Param[1] is the ramp, Param[2] the distance and Param[3], when 1, hides
    // the item at the end. 100 over 4 s at 10 frames a second is 2.5 a frame.
    lift.Param[1] = Module_movie::kLinear;
    lift.Param[2] = 100.0f;
    lift.Param[3] = 1.0f;
    MovieEvent& slice = add(Module_movie::kClippingPlane, 0.0f, 5.0f);
    // For a clip event, Param[4] is the plane, Param[5] the distance and Param[6] the slice width.
    // The top goes down by 1 a frame for 50 frames while the bottom stays 20 below it.
    slice.Param[4] = Module_movie::kTop;
    slice.Param[5] = -50.0f;
    slice.Param[6] = 20.0f;
    MovieEvent& reset = add(Module_movie::kClippingPlane, 0.0f, 0.5f);
    reset.Param[4] = Module_movie::kLeft;
    // Here Param[5] holds a marker in place of a distance: the plane goes back to its limit, -10
    // for the left one, in the frames the event covers.
    reset.Param[5] = Module_movie::kResetPlane;
    // Events whose item is gone or never found change nothing.
    add(Module_movie::kModifyItem, 0.0f, 0.0f).ItemIndex = -1;
    add(Module_movie::kModifyItem, 0.0f, 0.0f).ItemIndex = 5;
    add(Module_movie::kModifyItem, 0.0f, 0.0f).ItemIndex = 400;
    // An item action other than toggle and translate does nothing.
    MovieEvent& other = add(Module_movie::kModifyItem, 0.0f, 6.0f);
    other.ItemIndex = 6;
    other.ItemAction = 2;
    other.Param[2] = 100.0f;
    other.Param[3] = 1.0f;
    state().movie_frame_rate = 10;
    // Blank views for the 60 frames and the start. One of them is changed at the end of the test
    // to see whether it is applied.
    state().movie_frame_views.assign(61, view3d::ViewRecord{});
    std::vector<int> shown_changes;
    std::vector<float> shifts;
    int last_shown = items[7].Show;
    for (std::int32_t k = 0; k < 60; ++k) {
        // Moves the left plane away before each frame, so that a reset shows in each of the frames
        // 0 to 4 and not just in the first. From frame 5 on the 5 must stay.
        clip.left_right.clip_min = 5;
        Module_movie::apply_movie_events_at_frame(k);
        if (items[7].Show != last_shown) shown_changes.push_back(k);
        last_shown = items[7].Show;
        shifts.push_back(items[8].Shift[0]);
        if (k < 5) {
            EXPECT_EQ(clip.left_right.clip_min, -10) << k;
        } else {
            EXPECT_EQ(clip.left_right.clip_min, 5) << k;
        }
        if (k < 50) {
            EXPECT_NEAR(clip.top_bottom.clip_max, 100 - 50.0 * (k + 1) / 50, 1e-3) << k;
            EXPECT_NEAR(clip.top_bottom.clip_min, clip.top_bottom.clip_max - 20, 1e-9) << k;
        }
    }
    EXPECT_EQ(shown_changes, std::vector<int>{20});
    // Stops at frame 38, where the shift is 2.5 * 39 = 97.5; the frame after it is the special
    // case checked next.
    for (int k = 0; k < 39; ++k) EXPECT_NEAR(shifts[static_cast<std::size_t>(k)], 2.5f * (k + 1), 1e-3) << k;
    // The last frame (t1 = 4.0) turns the item off instead of adding its step.
    EXPECT_NEAR(shifts[39], 97.5f, 1e-3);
    EXPECT_EQ(items[8].Show, 0);
    EXPECT_EQ(items[5].Shift[0], 0.0f);
    EXPECT_EQ(items[5].Show, -1);
    EXPECT_EQ(items[6].Shift[0], 0.0f);
    EXPECT_EQ(items[6].Show, -1);
    // With no events (a count below 0 becomes 0) nothing is applied, not even the view.
    state().movie_event_count = -2;
    // A value the current view doesn't have, so that applying frame 3 would show as 9 in place of
    // 1.
    state().movie_frame_views[3].PanX = 9.0f;
    view3d::current_view().PanX = 1.0f;
    Module_movie::apply_movie_events_at_frame(3);
    EXPECT_EQ(state().movie_event_count, 0);
    EXPECT_EQ(view3d::current_view().PanX, 1.0f);
}

// Frame k covers the movie times (k/rate, (k+1)/rate]. An event acts in every
// frame it overlaps, also one that starts and ends inside a single frame or ends
// exactly where the frame ends; a clip event turned off at its end puts its
// plane back in the frame that reaches the end, and moves it no further.
TEST_F(MovieTest, EventsActInTheFramesTheyOverlapAndTurnOffInTheFrameThatReachesTheirEnd) {
    auto& items = OpenGL_display_list::item_list();
    struct Toggle {
        std::size_t item;
        float start, duration;
        int frame;  // the one frame that toggles the item
    };
    // Four frames a second: the times below are exact in floats.
    const std::vector<Toggle> toggles{{6, 0.375f, 0.125f, 1},    // ends where frame 1 ends
                                      {7, 0.3125f, 0.0625f, 1},  // inside frame 1
                                      {8, 0.25f, 0.25f, 1}};     // the whole of frame 1 and no more
    for (const Toggle& t : toggles) {
        MovieEvent& e = add(Module_movie::kModifyItem, t.start, t.duration);
        e.ItemIndex = static_cast<std::int32_t>(t.item);
        e.ItemAction = Module_movie::kToggleVisibility;
    }
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    clip.top_bottom = {};
    clip.top_bottom.lower_limit = clip.top_bottom.clip_min = -200;
    // Different from the present position of 100, so that going back to the limit can be told
    // apart from going back to where the move began.
    clip.top_bottom.upper_limit = 150;
    clip.top_bottom.clip_max = 100;
    MovieEvent& down = add(Module_movie::kClippingPlane, 0.0f, 1.0f);
    down.Param[4] = Module_movie::kTop;
    down.Param[5] = -40.0f;
    down.Param[7] = 1.0f;  // turned off at its end
    state().movie_frame_rate = 4;
    state().movie_frame_views.assign(7, view3d::ViewRecord{});
    std::vector<std::vector<int>> toggled(toggles.size());
    std::vector<double> top;
    for (std::int32_t k = 0; k < 6; ++k) {
        std::vector<int> shown;
        for (const Toggle& t : toggles) shown.push_back(items[t.item].Show);
        Module_movie::apply_movie_events_at_frame(k);
        for (std::size_t i = 0; i < toggles.size(); ++i)
            if (items[toggles[i].item].Show != shown[i]) toggled[i].push_back(k);
        top.push_back(clip.top_bottom.clip_max);
    }
    for (std::size_t i = 0; i < toggles.size(); ++i)
        EXPECT_EQ(toggled[i], std::vector<int>{toggles[i].frame}) << "item " << toggles[i].item;
    // 40 over four frames is 10 a frame: 90, 80, 70. The fourth frame reaches the end at 1.0 s, so
    // the plane goes to its limit of 150 and not to 60, and stays there.
    EXPECT_EQ(top, (std::vector<double>{90, 80, 70, 150, 150, 150}));
    // With no slice width given, the opposite plane does not follow.
    EXPECT_EQ(clip.top_bottom.clip_min, -200);
}

TEST_F(MovieTest, PowerRampsMoveByTheSquaresAndRootsOfTheMovieTimesAndOtherRampsAreClamped) {
    auto& items = OpenGL_display_list::item_list();
    name(9, "Dykes", 0);
    name(10, "Sills", 0);
    struct Case {
        std::int32_t item;
        float ramp;       // as a file may hold it
        float distance;
        float start, end;
        int shape;        // the formula it plays with: 0 Linear, 1 Power, 2 Reciprocal Power
    };
    // A downward Power move (the ramp is the method, not the distance's sign);
    // ramps outside 0..2 play as the Movie Maker's list shows them, clamped to
    // the nearest method.
    const std::vector<Case> cases{{6, 1.0f, -60.0f, 1.0f, 3.0f, 1},
                                  {7, 2.0f, 30.0f, 1.0f, 4.0f, 2},
                                  {8, 7.0f, 30.0f, 1.0f, 4.0f, 2},
                                  {9, -1.0f, 12.0f, 2.0f, 5.0f, 0},
                                  {10, 0.0f, -12.0f, 2.0f, 5.0f, 0}};
    // The events overlap in time and keep the times given, so the time line is not laid out here.
    // Param[3] stays unset, and the items keep their final shift.
    for (const Case& c : cases) {
        MovieEvent& e = add(Module_movie::kModifyItem, c.start, c.end - c.start);
        e.ItemIndex = c.item;
        e.ItemAction = Module_movie::kTranslateItem;
        e.Param[1] = c.ramp;
        e.Param[2] = c.distance;
    }
    state().movie_frame_rate = 10;
    // The share of the move made by movie time t (the formulas summed over the
    // frames up to t).
    const auto share = [](const Case& c, double t) {
        // Holds the share at 0 before the event and at 1 after it, so the loop also checks that an
        // item stands still outside its own time.
        t = std::clamp(t, static_cast<double>(c.start), static_cast<double>(c.end));
        switch (c.shape) {
        case 1: return (t * t - c.start * c.start) / (c.end * c.end - c.start * c.start);
        case 2: return (std::sqrt(t) - std::sqrt(c.start)) / (std::sqrt(c.end) - std::sqrt(c.start));
        default: return (t - c.start) / (c.end - c.start);
        }
    };
    // Six seconds of frames, one more than the latest end, to catch a step added after an event is
    // over.
    for (std::int32_t k = 0; k < 60; ++k) {
        Module_movie::apply_movie_events_at_frame(k);
        // Frame k ends at (k + 1) / 10 s. The time is rounded to a single like the movie's own
        // times, and the tolerance below leaves room for the rounding of many added steps.
        const double t1 = static_cast<float>((k + 1) / 10.0);
        for (const Case& c : cases)
            EXPECT_NEAR(items[static_cast<std::size_t>(c.item)].Shift[0], c.distance * share(c, t1), 2e-4)
                << "item " << c.item << ", frame " << k;
    }
}

TEST_F(MovieTest, ClipEventsOfNoPlaneChangeNothing) {
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    clip = view3d::ClipPlaneState{};
    // Each pair gets its own multiple, from 1 to 4, so that a value written to the wrong pair
    // would differ from what was there.
    double value = 1.0;
    for (view3d::ClipPair* pair : {&clip.left_right, &clip.front_back, &clip.top_bottom, &clip.near_far}) {
        pair->lower_limit = -100.0 * value;
        pair->upper_limit = 100.0 * value;
        pair->clip_min = -10.0 * value;
        pair->clip_max = 10.0 * value;
        value += 1.0;
    }
    const view3d::ClipPlaneState before = clip;
    // Plane numbers a file may hold that name no plane: a fraction, below 0, above 7.
    for (const float plane : {1.5f, -1.0f, 8.0f}) {
        MovieEvent& e = add(Module_movie::kClippingPlane, 0.0f, 2.0f);
        e.Param[4] = plane;
        e.Param[5] = -50.0f;
        e.Param[6] = 5.0f;
        e.Param[7] = 1.0f;
    }
    state().movie_frame_rate = 10;
    // Runs past the end at 2 s, so the frame that turns an event off is covered as well as those
    // that move a plane.
    for (std::int32_t k = 0; k < 25; ++k) Module_movie::apply_movie_events_at_frame(k);
    const auto pairs = [](const view3d::ClipPlaneState& c) {
        std::vector<double> out;
        for (const view3d::ClipPair* p : {&c.left_right, &c.front_back, &c.top_bottom, &c.near_far})
            out.insert(out.end(), {p->lower_limit, p->upper_limit, p->clip_min, p->clip_max});
        return out;
    };
    EXPECT_EQ(pairs(clip), pairs(before));
}

// Each of the eight planes moves its own clip value, and with a slice width its
// opposite plane follows at that distance on the side the plane faces; a reset
// puts the plane (and, with a slice width, its opposite) back at its limit.
TEST_F(MovieTest, EveryClipPlaneMovesItsOwnValueAndItsOppositeFollows) {
    using view3d::ClipPair;
    using view3d::ClipPlaneState;
    struct Plane {
        const char* name;
        std::int32_t plane;
        // A pointer to a member, so the same row picks out the pair in the live planes and in the
        // copy taken before.
        ClipPair ClipPlaneState::*pair;
        bool maximum;    // the plane is the pair's maximum
        // A minimum plane has its opposite above it (+1), a maximum plane below it (-1), so the
        // slice lies on the inner side of the plane that moves.
        double follow;   // the opposite plane's offset from it, in slice widths
    };
    const Plane planes[] = {
        {"Left", Module_movie::kLeft, &ClipPlaneState::left_right, false, 1.0},
        {"Right", Module_movie::kRight, &ClipPlaneState::left_right, true, -1.0},
        {"Front", Module_movie::kFront, &ClipPlaneState::front_back, false, 1.0},
        {"Back", Module_movie::kBack, &ClipPlaneState::front_back, true, -1.0},
        {"Top", Module_movie::kTop, &ClipPlaneState::top_bottom, true, -1.0},
        {"Bottom", Module_movie::kBottom, &ClipPlaneState::top_bottom, false, 1.0},
        {"Near", Module_movie::kNear, &ClipPlaneState::near_far, false, 1.0},
        {"Far", Module_movie::kFar, &ClipPlaneState::near_far, true, -1.0},
    };
    ClipPlaneState& clip = view3d::clip_plane_state();
    // Puts back distinct values in the four pairs and cuts the event list to its unused slot 0, so
    // the next add makes event 1. It must run before each event, as a plane moved earlier would
    // spoil the next comparison.
    const auto fresh = [&] {
        clip = ClipPlaneState{};
        double k = 1.0;
        for (ClipPair* pair : {&clip.left_right, &clip.front_back, &clip.top_bottom, &clip.near_far}) {
            pair->lower_limit = -100.0 * k;
            pair->upper_limit = 100.0 * k;
            pair->clip_min = -10.0 * k;
            pair->clip_max = 10.0 * k;
            k += 1.0;
        }
        state().movie_event_count = 0;
        state().movie_events.resize(1);
        state().movie_frame_rate = 10;
    };
    for (const Plane& c : planes) {
        SCOPED_TRACE(c.name);
        // 40 down over 4 s at 10 frames a second: 1 a frame, slice 5.
        fresh();
        const ClipPlaneState before = clip;
        MovieEvent& e = add(Module_movie::kClippingPlane, 0.0f, 4.0f);
        e.Param[4] = static_cast<float>(c.plane);
        e.Param[5] = -40.0f;
        e.Param[6] = 5.0f;
        Module_movie::apply_movie_events_at_frame(0);
        // For Top, the third pair, clip_max goes from 30 to 29 and clip_min from -30 to 24, which
        // is 5 below it.
        const ClipPair& moved = clip.*c.pair;
        const ClipPair& was = before.*c.pair;
        const double own = c.maximum ? moved.clip_max : moved.clip_min;
        const double other = c.maximum ? moved.clip_min : moved.clip_max;
        EXPECT_NEAR(own, (c.maximum ? was.clip_max : was.clip_min) - 1.0, 1e-5);
        EXPECT_NEAR(other, own + c.follow * 5.0, 1e-9);
        // The three pairs the event does not name must be exactly as they were; a tolerance could
        // hide a small stray step.
        for (ClipPair ClipPlaneState::*pair :
             {&ClipPlaneState::left_right, &ClipPlaneState::front_back, &ClipPlaneState::top_bottom,
              &ClipPlaneState::near_far}) {
            if (pair == c.pair) continue;
            EXPECT_EQ((clip.*pair).clip_min, (before.*pair).clip_min);
            EXPECT_EQ((clip.*pair).clip_max, (before.*pair).clip_max);
        }

        // A reset with a slice width: both planes back at their limits; without one,
        // the opposite plane stays.
        for (const float width : {5.0f, 0.0f}) {
            fresh();
            MovieEvent& r = add(Module_movie::kClippingPlane, 0.0f, 1.0f);
            r.Param[4] = static_cast<float>(c.plane);
            r.Param[5] = Module_movie::kResetPlane;
            r.Param[6] = width;
            Module_movie::apply_movie_events_at_frame(0);
            const ClipPair& reset = clip.*c.pair;
            EXPECT_EQ(c.maximum ? reset.clip_max : reset.clip_min, c.maximum ? reset.upper_limit : reset.lower_limit)
                << width;
            const double kept = c.maximum ? (before.*c.pair).clip_min : (before.*c.pair).clip_max;
            const double limit = c.maximum ? reset.lower_limit : reset.upper_limit;
            EXPECT_EQ(c.maximum ? reset.clip_min : reset.clip_max, width > 0.0f ? limit : kept) << width;
        }
    }
}

// Play is refused, with its message and without starting, for a movie without
// events, a frame rate that is not a number of at least 1, or an event list that
// does not pass its check.
TEST_F(MovieTest, APlayIsRefusedWithoutEventsARateOrAValidList) {
    // The capture state is global and not touched by SetUp, so flags left by another test could
    // refuse a play for the wrong reason.
    view3d::reset_animation_capture();
    // The first argument is 0 to play without recording and 1 to record, as the cancelled file
    // dialog further down shows.
    EXPECT_FALSE(Module_movie::start_movie_run(0, "10"));
    EXPECT_EQ(ui->messages().back(), "There are no events defined");
    add(Module_movie::kRotate, 0, 2).Rotation = turn(90, 0, 0, 1);
    for (const char* rate : {"", "abc", "0", "0.5"}) {
        EXPECT_FALSE(Module_movie::start_movie_run(0, rate)) << rate;
        EXPECT_EQ(ui->messages().back(), "The frame rate is invalid") << rate;
    }
    EXPECT_FALSE(Module_movie::start_movie_run(0, "3000000000"));
    EXPECT_EQ(ui->messages().back(), "The frame rate is invalid");
    // A rate that makes more frames than a count holds.
    EXPECT_FALSE(Module_movie::start_movie_run(0, "2147483647"));
    EXPECT_EQ(ui->messages().back(), "The length of the movie is too long");
    // While the main window is busy, or a recording is open, nothing happens.
    const std::size_t said = ui->messages().size();
    // These refusals are silent, so the number of messages is compared afterwards. The flags are
    // put back at once, since they are global and would block the plays that follow.
    program::state().busy_flag = program::kTrue;
    EXPECT_FALSE(Module_movie::start_movie_run(0, "10"));
    program::state().busy_flag = program::kFalse;
    view3d::animation_capture().avi_recording = true;
    EXPECT_FALSE(Module_movie::start_movie_run(0, "10"));
    view3d::animation_capture().avi_recording = false;
    EXPECT_EQ(ui->messages().size(), said);
    // A recording whose file dialog is cancelled starts nothing.
    EXPECT_FALSE(Module_movie::start_movie_run(1, "10"));
    EXPECT_FALSE(view3d::animation_capture().movie_playing);
    EXPECT_FALSE(view3d::view_interaction().animating);
    // A refused play must leave no frame views behind, just as it leaves the playing and animating
    // flags off.
    EXPECT_TRUE(state().movie_frame_views.empty());
    add(Module_movie::kTranslate, 2, 1);  // its viewpoint never defined
    EXPECT_FALSE(Module_movie::start_movie_run(0, "10"));
    EXPECT_EQ(ui->messages().back(), "The viewpoint for event 2 has not been defined");
    EXPECT_FALSE(view3d::animation_capture().movie_playing);
    EXPECT_FALSE(view3d::view_interaction().animating);
    EXPECT_TRUE(state().movie_frame_views.empty());
}

TEST_F(MovieTest, OneFramePerSecondIsARateAndAMovieWithoutARatePlaysAtTheDefault) {
    add(Module_movie::kRotate, 0, 2).Rotation = turn(90, 0, 0, 1);
    MovieEvent& toggle = add(Module_movie::kModifyItem, 1.0f, 0.0f);
    toggle.ItemIndex = 7;
    toggle.ItemAction = Module_movie::kToggleVisibility;
    struct Case {
        std::int32_t rate;        // as the movie holds it (0: never set)
        double degrees_a_frame;
        std::int32_t toggle_frame;
    };
    // At one frame a second the view turns 90 degrees a frame and the toggle at 1.0 s falls in
    // frame 1. A rate of 0 plays at the default, so the step is 90 divided by that rate and the
    // toggle comes in the frame with the rate's own number, again at 1.0 s.
    for (const Case& c : {Case{1, 90.0, 1}, Case{0, 90.0 / Module_movie::kDefaultFrameRate, Module_movie::kDefaultFrameRate}}) {
        state().movie_frame_rate = c.rate;
        Module_movie::build_movie_frames(2);
        const auto& views = state().movie_frame_views;
        ASSERT_EQ(views.size(), 3u);
        for (std::size_t k = 1; k <= 2; ++k) {
            const auto want = turn(c.degrees_a_frame * static_cast<double>(k), 0, 0, 1);
            for (std::size_t i = 0; i < 4; ++i)
                EXPECT_NEAR(views[k].Rotation[i], want[i], 1e-9) << "rate " << c.rate << ", frame " << k;
        }
        auto& granite = OpenGL_display_list::item_list()[7];
        // Shown again by hand, because the toggle of the previous case left the item hidden.
        granite.Show = -1;
        std::vector<std::int32_t> toggled;
        // Two seconds at the default rate, which is far past the end at one frame a second; the
        // toggle must still happen just once.
        for (std::int32_t k = 0; k < 2 * Module_movie::kDefaultFrameRate; ++k) {
            const std::int16_t before = granite.Show;
            Module_movie::apply_movie_events_at_frame(k);
            if (granite.Show != before) toggled.push_back(k);
        }
        EXPECT_EQ(toggled, std::vector<std::int32_t>{c.toggle_frame}) << "rate " << c.rate;
    }
}

// A view event acts in the frames it holds a start or an end of a step in: one
// starting inside a frame turns in that frame too; one lying wholly inside a
// frame (neither end on it) does not turn the view at all.
TEST_F(MovieTest, AViewEventStartingInsideAFrameTurnsInThatFrame) {
    add(Module_movie::kRotate, 0.0f, 0.5f).Rotation = turn(90, 0, 0, 1);
    add(Module_movie::kRotate, 0.5f, 1.0f).Rotation = turn(90, 0, 0, 1);
    add(Module_movie::kRotate, 2.25f, 0.5f).Rotation = turn(90, 0, 0, 1);
    state().movie_frame_rate = 1;
    Module_movie::build_movie_frames(3);
    const auto& views = state().movie_frame_views;
    ASSERT_EQ(views.size(), 4u);
    // A view event adds a whole frame's step, 90 degrees here, however little of the frame it
    // fills. Frame 0 holds the end of the first event and the start of the second: 180. Frame 1
    // holds the second's end: 270. The third, 2.25 to 2.75, lies inside frame 2 and adds nothing.
    const double degrees[] = {0, 180, 270, 270};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto want = turn(degrees[k], 0, 0, 1);
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(std::fabs(views[k].Rotation[c]), std::fabs(want[c]), 1e-9) << "frame " << k << ", " << c;
    }
}

TEST_F(MovieTest, AnItemShownOrHiddenChecksItsTreeNodeToo) {
    VBTreeView tree;
    tree.setCheckBoxes(true);
    OpenGL_treeview_list::load_model_tree_list(tree, OpenGL_display_list::item_list());
    // The movie state borrows the address of a local tree. It is cleared at the end of the test,
    // and SetUp clears it again should an ASSERT leave early.
    state().model_tree = &tree;
    std::vector<std::int32_t> nodes;
    for (std::int32_t item : {6, 7, 8}) {
        // The free slot 5 has no node, so node numbers and item indices differ and the node must
        // be looked up.
        const std::int32_t node = OpenGL_treeview_list::node_of_item(tree, item);
        ASSERT_GT(node, 0) << item;
        nodes.push_back(node);
        // The items start out shown, so this order covers hiding, showing again and hiding once
        // more.
        for (const bool shown : {false, true, false}) {
            Module_movie::set_item_shown(item, shown);
            EXPECT_EQ(OpenGL_display_list::item_list()[static_cast<std::size_t>(item)].Show, shown ? -1 : 0);
            EXPECT_EQ(tree.NodeChecked(node), shown) << "item " << item;
        }
    }
    // The tree's first node is among them.
    EXPECT_NE(std::find(nodes.begin(), nodes.end(), 1), nodes.end());
    state().model_tree = nullptr;
}

TEST_F(MovieTest, RestorePutsBackOnlyWhatTheLastSaveSaved) {
    auto& items = OpenGL_display_list::item_list();
    view3d::ClipPlaneState& clip = view3d::clip_plane_state();
    // No save yet: nothing changes.
    view3d::current_view().PanX = 7;
    Module_movie::restore_model_view();
    EXPECT_EQ(view3d::current_view().PanX, 7);

    items[7].Shift[0] = 3;
    // The first slot is kept too, and an item hidden at the save comes back hidden.
    name(1, "First", 0);
    items[1].Shift[0] = -4;
    items[8].Show = 0;
    clip.top_bottom.clip_max = 40;
    view3d::view_interaction().spin_quaternion = turn(5, 0, 0, 1);
    Module_movie::save_model_view();
    // From here on everything that was saved is changed, and the hidden and shown items trade
    // places, so that each restored value must come from the save.
    items[7].Shift[0] = 90;
    items[7].Show = 0;
    items[1].Shift[0] = 8;
    items[1].Show = 0;
    items[8].Show = -1;
    clip.top_bottom.clip_max = -1;
    view3d::current_view().PanX = -3;
    view3d::view_interaction().spin_quaternion = {0, 0, 0, 1};
    // The list grows after the save, so restore meets slots for which nothing was saved. It must
    // leave those alone, and item 13 keeps its shift of 12.
    items.resize(14);
    name(13, "Added", 0);
    items[13].Shift[0] = 12;
    Module_movie::restore_model_view();
    EXPECT_EQ(items[7].Shift[0], 3);
    EXPECT_EQ(items[7].Show, -1);
    EXPECT_EQ(items[1].Shift[0], -4);
    EXPECT_EQ(items[1].Show, -1);
    EXPECT_EQ(items[8].Show, 0);
    EXPECT_EQ(clip.top_bottom.clip_max, 40);
    EXPECT_EQ(view3d::current_view().PanX, 7);
    EXPECT_EQ(view3d::view_interaction().spin_quaternion, turn(5, 0, 0, 1));
    EXPECT_EQ(items[13].Shift[0], 12);
}

TEST_F(MovieTest, FrameCountsOfTheLengthAndRate) {
    struct Case {
        double length;
        std::int32_t rate;
        std::int64_t frames;
    };
    // Length times rate, rounded, with halves going to the even neighbour: 1/60 s at 30 is 0.5 and
    // gives 0, while 1.5/30 s is 1.5 and gives 2. The largest count is 2147483647; one more gives
    // -1, the sign for too long a movie.
    const std::vector<Case> cases{{10, 30, 300}, {12.5, 30, 375}, {0.5, 30, 15}, {1.0 / 60, 30, 0},
                                  {1.5 / 30, 30, 2}, {1e30, 30, -1}, {2147483648.0, 1, -1}, {2147483647.0, 1, 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(Module_movie::movie_frame_count(c.length, c.rate), c.frames) << c.length;
}

TEST_F(MovieTest, ItemPathsFollowTheHierarchyWhateverTheOrderOfIndices) {
    name(9, "Top", 0);
    name(3, "Below", 9);  // a child with a lower index than its parent
    EXPECT_EQ(Module_movie::item_tree_path(3), "Top\\Below");
    // Looking up the path in lower case must lead back to the same item, so a path written to a
    // file finds its item again.
    EXPECT_EQ(Module_movie::find_item_by_path("top\\below"), 3);
    // A free slot and an index past the end give an empty path and no failure.
    EXPECT_EQ(Module_movie::item_tree_path(5), "");
    EXPECT_EQ(Module_movie::item_tree_path(400), "");
    // The first slot is a parent like any other.
    name(1, "First", 0);
    name(4, "Under first", 1);
    EXPECT_EQ(Module_movie::item_tree_path(4), "First\\Under first");
    // A loop in the parents ends.
    name(10, "A", 11);
    name(11, "B", 10);
    EXPECT_FALSE(Module_movie::item_tree_path(10).empty());
}

} // namespace
