// The UiServices seam: the silent services in force before any install, the
// scripted services' record and planned answers, and the translations the Qt
// services make between the Basic conventions and Qt (checked without showing
// a dialog).
#include "platform/QtUiServices.h"
#include "platform/ScriptedUiServices.h"
#include "platform/UiServices.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;
using Kind = ScriptedUiServices::Kind;

// One row ties a Basic style, several flags joined with |, to what each translation must return
// for it. The order of buttons counts: the test compares the whole vector and takes its front as
// the first button.
struct StyleCase {
    int style;
    // The answer of the first button in the set, whatever default button the style asks for: the
    // vbDefaultButton3 row with Abort, Retry and Ignore still expects vbAbort here, while its
    // default_button is Ignore.
    int first_answer;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton default_button;
};

// The rows take in the six button sets, the four icons as well as none, and default buttons both
// inside and past the set. For example vbYesNoCancel | vbExclamation | vbDefaultButton2 gives
// three buttons, the Warning icon and No as default, but vbYes as first answer.
const std::vector<StyleCase> kStyleCases = {
    {vbOKOnly, vbOK, {QMessageBox::Ok}, QMessageBox::NoIcon, QMessageBox::Ok},
    {vbOKCancel | vbQuestion, vbOK, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Question, QMessageBox::Ok},
    {vbAbortRetryIgnore | vbCritical | vbDefaultButton3, vbAbort,
     {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::Critical, QMessageBox::Ignore},
    {vbYesNoCancel | vbExclamation | vbDefaultButton2, vbYes, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
     QMessageBox::Warning, QMessageBox::No},
    {vbYesNo | vbInformation | vbDefaultButton2, vbYes, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Information,
     QMessageBox::No},
    {vbRetryCancel, vbRetry, {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::NoIcon, QMessageBox::Retry},
    // A default button beyond the set falls back to the first, also the one
    // just past the last.
    {vbOKOnly | vbDefaultButton3, vbOK, {QMessageBox::Ok}, QMessageBox::NoIcon, QMessageBox::Ok},
    {vbOKOnly | vbDefaultButton2, vbOK, {QMessageBox::Ok}, QMessageBox::NoIcon, QMessageBox::Ok},
    {vbYesNo | vbDefaultButton3, vbYes, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::NoIcon, QMessageBox::Yes},
};

TEST(UiServicesTest, StylesMapToButtonsIconsAndFirstAnswers) {
    for (const StyleCase& c : kStyleCases) {
        // Rows have no names, so the style number is what tells a failing row from the others.
        SCOPED_TRACE(c.style);
        EXPECT_EQ(first_button(c.style), c.first_answer);
        EXPECT_EQ(qt_ui::buttons_for_style(c.style), c.buttons);
        EXPECT_EQ(qt_ui::icon_for_style(c.style), c.icon);
        EXPECT_EQ(qt_ui::default_button_for_style(c.style), c.default_button);
        // The first button's answer is the one the silent services give.
        EXPECT_EQ(qt_ui::answer_for_button(c.buttons.front()), c.first_answer);
    }
}

// Checks the way back, from the Qt button pressed to the Basic answer, for the seven buttons that
// the style table uses.
TEST(UiServicesTest, QtButtonsGiveBasicAnswers) {
    const std::vector<std::pair<QMessageBox::StandardButton, int>> cases = {
        {QMessageBox::Ok, vbOK},       {QMessageBox::Cancel, vbCancel}, {QMessageBox::Abort, vbAbort},
        {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}, {QMessageBox::Yes, vbYes},
        {QMessageBox::No, vbNo},
    };
    for (const auto& [button, answer] : cases) EXPECT_EQ(qt_ui::answer_for_button(button), answer);
}

TEST(UiServicesTest, SilentServicesAnswerFirstButtonAndCancelDialogs) {
    // Installing a null pointer puts the silent services in force. The services are shared by the
    // whole program, so the earlier ones are kept here and put back on the last line.
    const std::shared_ptr<UiServices> previous = install_ui_services(nullptr);
    EXPECT_EQ(ui().message_box("Continue?", vbYesNo, "Title"), vbYes);
    EXPECT_EQ(ui().message_box("Retry?", vbRetryCancel, ""), vbRetry);
    EXPECT_EQ(ui().input_box("Name", "Title", "default"), std::nullopt);
    // A cancelled dialog hands back the request's own filter index. It is set to 2 so that a
    // result that merely fell back to the first filter would fail.
    FileDialogRequest request;
    request.filter_index = 2;
    const FileDialogResult open = ui().open_file(request);
    EXPECT_FALSE(open.accepted);
    EXPECT_EQ(open.filter_index, 2);
    EXPECT_FALSE(ui().save_file(request).accepted);
    EXPECT_EQ(ui().choose_folder("Folder", "/tmp"), std::nullopt);
    ColourDialogRequest colour;
    // The same rule for colours: the cancelled result carries the initial colour, and three
    // different bytes would show up any swap of channels on the way.
    colour.initial_colour = 0x00102030;
    const ColourDialogResult chosen = ui().choose_colour(colour);
    EXPECT_FALSE(chosen.accepted);
    EXPECT_EQ(chosen.colour, 0x00102030u);
    // There is no result to check; the call only has to return when no dialogs or scripts stand
    // behind it.
    ui().process_events();
    // Must be reached, or later tests would run with the silent services. The checks above are
    // EXPECTs, which carry on after a failure; an ASSERT would return before this line.
    install_ui_services(previous);
}

TEST(UiServicesTest, InstallReturnsThePreviousServices) {
    // Two separate objects, so that comparing pointers tells which of them an install hands back.
    const auto first = std::make_shared<ScriptedUiServices>();
    const auto second = std::make_shared<ScriptedUiServices>();
    const std::shared_ptr<UiServices> original = install_ui_services(first);
    EXPECT_EQ(install_ui_services(second), first);
    ui().message_box("to the second", vbOKOnly, "");
    EXPECT_TRUE(first->calls.empty());
    EXPECT_EQ(second->messages(), std::vector<std::string>{"to the second"});
    // Does two jobs: it checks that the second services were the ones in force, and it puts the
    // original ones back for the tests that follow.
    EXPECT_EQ(install_ui_services(original), second);
}

TEST(UiServicesTest, ScriptedRecordsEveryCallInOrder) {
    // Installs scripted services for the length of the test and puts the previous ones back when
    // it goes out of scope, so an early return from an ASSERT leaves nothing behind.
    ScopedScriptedUi scripted;
    ui().message_box("First message", vbYesNo | vbQuestion, "Title A");
    ui().input_box("Enter a name", "Title B", "proposal");
    FileDialogRequest open;
    open.title = "Open this";
    open.filter = {{"Binary Files (*.bin)", "*.bin"}};
    ui().open_file(open);
    ui().choose_folder("Pick a folder", "/data");
    ColourDialogRequest colour;
    colour.title = "Colour";
    colour.initial_colour = 0xFF;
    ui().choose_colour(colour);
    FileDialogRequest save;
    save.title = "Save that";
    save.default_extension = "txt";
    ui().save_file(save);
    // Event processing is counted, not recorded: these two calls raise process_events_count to 2
    // but add nothing to calls, which stays at the six dialogs.
    ui().process_events();
    ui().process_events();

    const std::vector<ScriptedUiServices::Call>& calls = scripted->calls;
    // An ASSERT, since the lines below index calls[0] to calls[5] and would read past the end if
    // fewer had been recorded.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].kind, Kind::MessageBox);
    EXPECT_EQ(calls[0].prompt, "First message");
    EXPECT_EQ(calls[0].style, vbYesNo | vbQuestion);
    EXPECT_EQ(calls[0].title, "Title A");
    EXPECT_EQ(calls[1].kind, Kind::InputBox);
    EXPECT_EQ(calls[1].prompt, "Enter a name");
    EXPECT_EQ(calls[1].default_text, "proposal");
    EXPECT_EQ(calls[2].kind, Kind::OpenFile);
    EXPECT_EQ(calls[2].title, "Open this");
    EXPECT_EQ(calls[2].file.filter, open.filter);
    EXPECT_EQ(calls[3].kind, Kind::ChooseFolder);
    // A folder dialog has no field of its own in the record; its starting folder is kept in
    // default_text, as the input box's proposal is.
    EXPECT_EQ(calls[3].default_text, "/data");
    EXPECT_EQ(calls[4].kind, Kind::ChooseColour);
    EXPECT_EQ(calls[4].colour.initial_colour, 0xFFu);
    EXPECT_EQ(calls[5].kind, Kind::SaveFile);
    EXPECT_EQ(calls[5].file.default_extension, "txt");
    EXPECT_EQ(scripted->process_events_count, 2);
    EXPECT_EQ(scripted->calls_of(Kind::MessageBox).size(), 1u);
}

// Each kind of dialog takes its planned answers from its own queue, first in, first out. Once that
// queue is empty, the call is answered as the silent services would answer it.
TEST(UiServicesTest, ScriptedAnswersInPlanOrderThenDefaults) {
    ScopedScriptedUi scripted;
    scripted->plan_message_answer(vbNo);
    scripted->plan_message_answer(vbCancel);
    scripted->plan_input(std::string("typed"));
    // A planned nullopt is a cancel that uses up a place in the queue. Of the three input boxes
    // below, the first gets "typed", the second this cancel and the third the default, which is a
    // cancel too.
    scripted->plan_input(std::nullopt);
    FileDialogResult chosen;
    chosen.accepted = true;
    chosen.path = "/data/model.bin";
    chosen.filter_index = 2;
    scripted->plan_open_file(chosen);
    scripted->plan_folder(std::string("/data"));
    ColourDialogResult red;
    red.accepted = true;
    red.colour = 0x0000FF;
    scripted->plan_colour(red);

    EXPECT_EQ(ui().message_box("a", vbYesNo, ""), vbNo);
    EXPECT_EQ(ui().message_box("b", vbYesNoCancel, ""), vbCancel);
    EXPECT_EQ(ui().message_box("c", vbAbortRetryIgnore, ""), vbAbort);  // nothing planned: first button
    EXPECT_EQ(ui().input_box("p", "t", "d"), std::optional<std::string>("typed"));
    EXPECT_EQ(ui().input_box("p", "t", "d"), std::nullopt);
    EXPECT_EQ(ui().input_box("p", "t", "d"), std::nullopt);

    FileDialogRequest request;
    // Differs from the planned result's index of 2, so the second open shows that an unplanned
    // cancel echoes this request and does not repeat the last planned answer.
    request.filter_index = 3;
    const FileDialogResult first = ui().open_file(request);
    EXPECT_TRUE(first.accepted);
    EXPECT_EQ(first.path, "/data/model.bin");
    const FileDialogResult second = ui().open_file(request);
    EXPECT_FALSE(second.accepted);
    EXPECT_EQ(second.filter_index, 3);
    EXPECT_FALSE(ui().save_file(request).accepted);  // open answers are not save answers

    EXPECT_EQ(ui().choose_folder("t", "/"), std::optional<std::string>("/data"));
    EXPECT_EQ(ui().choose_folder("t", "/"), std::nullopt);
    EXPECT_EQ(ui().choose_colour({}).colour, 0x0000FFu);
    EXPECT_FALSE(ui().choose_colour({}).accepted);
}

// The font, colour and video compression dialogs: unplanned, a cancel that
// keeps the request's font, colour and custom colours; planned, the answers in
// order. The hooks run with each call once it is recorded, before its answer,
// and may call again; process_events runs its hook once counted; beeps count.
TEST(UiServicesTest, ScriptedDialogDefaultsAndHooks) {
    ScopedScriptedUi scripted;
    FontDialogRequest font_request;
    font_request.title = "Font";
    font_request.font = {"Arial", 14.5, true, false, true, false};
    font_request.colour = 0x123456;
    // Only the name and the acceptance are planned. The first call must return this font and the
    // second, with nothing left in the queue, the one in the request.
    FontDialogResult planned_font;
    planned_font.accepted = true;
    planned_font.font.name = "Courier";
    scripted->plan_font(planned_font);
    const FontDialogResult first_font = ui().choose_font(font_request);
    EXPECT_TRUE(first_font.accepted);
    EXPECT_EQ(first_font.font.name, "Courier");
    const FontDialogResult kept_font = ui().choose_font(font_request);
    EXPECT_FALSE(kept_font.accepted);
    EXPECT_EQ(kept_font.font.name, "Arial");
    EXPECT_EQ(kept_font.font.size, 14.5);
    EXPECT_TRUE(kept_font.font.bold);
    EXPECT_TRUE(kept_font.font.strikethrough);
    EXPECT_EQ(kept_font.colour, 0x123456u);

    ColourDialogRequest colour_request;
    colour_request.initial_colour = 0x00FF00;
    colour_request.custom_colours = {1, 2, 3};
    const ColourDialogResult kept_colour = ui().choose_colour(colour_request);
    EXPECT_FALSE(kept_colour.accepted);
    EXPECT_EQ(kept_colour.colour, 0x00FF00u);
    EXPECT_EQ(kept_colour.custom_colours, (std::vector<uint32_t>{1, 2, 3}));

    VideoCompressionRequest compression;
    compression.compressors = {"MJPG", "XVID"};
    // One answer for two calls. The second is a cancel with an empty compressor name, not the
    // first entry of the request's list.
    scripted->plan_video_compression({true, "XVID"});
    EXPECT_EQ(ui().choose_video_compression(compression).compressor, "XVID");
    const VideoCompressionResult cancelled = ui().choose_video_compression(compression);
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_EQ(cancelled.compressor, "");
    EXPECT_EQ(scripted->calls_of(Kind::VideoCompression).size(), 2u);
    EXPECT_EQ(scripted->calls.back().compression.compressors, compression.compressors);
    EXPECT_EQ(scripted->calls_of(Kind::ChooseFont).at(1).font.font.name, "Arial");

    // While a message box is open its handler sees it recorded and asks again.
    // The outer box is answered after the inner one, so the planned answer goes
    // to the inner box and the outer one gets its first button.
    std::vector<std::string> seen;
    std::size_t recorded_when_open = 0;
    int inner_answer = 0;
    // The handler runs for the inner box as well, since that is a call like any other. The test on
    // the prompt is what stops it from opening boxes without end.
    scripted->while_open = [&](const ScriptedUiServices::Call& call) {
        seen.push_back(call.prompt);
        recorded_when_open = scripted->calls.size();
        if (call.prompt == "outer") inner_answer = ui().message_box("inner", vbYesNo, "");
    };
    scripted->plan_message_answer(vbNo);
    const std::size_t before = scripted->calls.size();
    EXPECT_EQ(ui().message_box("outer", vbYesNo, ""), vbYes);
    EXPECT_EQ(inner_answer, vbNo);
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
    // The inner call writes this last. The outer box is recorded as before + 1 and runs the
    // handler, which opens the inner box, recorded as before + 2; the handler's second run then
    // stores that size.
    EXPECT_EQ(recorded_when_open, before + 2);
    // The handler holds references to locals of this test, so it is taken out once they have been
    // checked.
    scripted->while_open = nullptr;

    int counted_inside = -1;
    // Each run overwrites the value, so 2 after two calls means the count goes up before the hook
    // runs; the other order would leave 1, and a hook that never ran would leave -1.
    scripted->during_process_events = [&] { counted_inside = scripted->process_events_count; };
    ui().process_events();
    ui().process_events();
    EXPECT_EQ(counted_inside, 2);
    EXPECT_EQ(scripted->process_events_count, 2);
    ui().beep();
    EXPECT_EQ(scripted->beep_count, 1);
}

TEST(UiServicesTest, ScopedScriptedUiPutsThePreviousServicesBack) {
    const auto outer = std::make_shared<ScriptedUiServices>();
    // The outer services are installed by hand, not by a scope, so the test has to put the
    // original ones back itself at the end.
    const std::shared_ptr<UiServices> original = install_ui_services(outer);
    {
        ScopedScriptedUi inner;
        ui().message_box("inner", vbOKOnly, "");
        EXPECT_EQ(inner->messages().size(), 1u);
    }
    ui().message_box("outer", vbOKOnly, "");
    // Comparing the whole list also shows that the message sent inside the block never reached the
    // outer services.
    EXPECT_EQ(outer->messages(), std::vector<std::string>{"outer"});
    install_ui_services(original);
}

TEST(UiServicesTest, FilterPairsBecomeQtNameFilters) {
    const std::vector<std::pair<std::string, std::string>> filter = {
        {"Binary Files (*.bin)", "*.bin"},
        {"All supported grid formats", "*.grd;*.ers; *.gxf ;;"},
        {"All files (*.*)", "*.*"},
    };
    const QStringList expected = {
        "Binary Files (*.bin) (*.bin)",
        "All supported grid formats (*.grd *.ers *.gxf)",
        "All files (*.*) (*.*)",
    };
    // Patterns are split at semicolons, trimmed, and empty pieces dropped: "*.grd;*.ers; *.gxf ;;"
    // becomes "(*.grd *.ers *.gxf)". They are appended even when the description already shows
    // them, hence "Binary Files (*.bin) (*.bin)".
    EXPECT_EQ(qt_ui::name_filters(filter), expected);
    EXPECT_TRUE(qt_ui::name_filters({}).isEmpty());
}

// A dialog that hides the patterns reports the chosen filter by its
// description alone; the pair is found from either form.
TEST(UiServicesTest, TheChosenFilterIsFoundByItsFullTextOrItsDescription) {
    const QStringList filters = qt_ui::name_filters(
        {{"Binary Files (*.bin)", "*.bin"}, {"Grids", "*.grd;*.ers"}, {"All files (*.*)", "*.*"}});
    // Positions count from 1, and 0 means no match. Spaces around the text are ignored, but the
    // description must match whole: "All files (*.*)" is the third pair's description, while "All
    // files" is only part of it and gives 0.
    const std::vector<std::pair<QString, int>> cases = {
        {"Binary Files (*.bin) (*.bin)", 1}, {"Binary Files (*.bin)", 1}, {"Grids (*.grd *.ers)", 2},
        {"Grids", 2}, {" Grids ", 2}, {"All files (*.*)", 3}, {"All files", 0}, {"Other", 0}, {"", 0},
    };
    for (const auto& [selected, index] : cases) EXPECT_EQ(qt_ui::filter_index_of(filters, selected), index) << selected.toStdString();
    EXPECT_EQ(qt_ui::filter_index_of({}, "Grids"), 0);
    // A pair without a description is reported as an empty one.
    const QStringList unnamed = qt_ui::name_filters({{"Grids", "*.grd"}, {"", "*.ers"}});
    // Empty text finds the second pair here because its description is empty; in the list above,
    // where each pair has a description, the same text gives 0.
    EXPECT_EQ(qt_ui::filter_index_of(unnamed, ""), 2);
    EXPECT_EQ(qt_ui::filter_index_of(unnamed, " (*.ers)"), 2);
}

TEST(UiServicesTest, FilterIndexOutsideThePairsShowsTheFirst) {
    // An index out of range goes to the first pair, not to the nearest: with three pairs, 4 gives
    // 1 and not 3.
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {2, 2}, {3, 3}, {0, 1}, {4, 1}, {-1, 1}, {1000, 1}};
    for (const auto& [index, shown] : cases) EXPECT_EQ(qt_ui::clamp_filter_index(index, 3), shown) << index;
    // Without any pairs the answer is still 1, so the result never drops below the first position.
    EXPECT_EQ(qt_ui::clamp_filter_index(1, 0), 1);
}

TEST(UiServicesTest, StoredColoursAreBlueGreenRed) {
    // Red sits in the lowest byte: 0x00332211 splits into red 0x11, green 0x22 and blue 0x33, the
    // reverse of the usual RRGGBB order.
    const QColor colour = qt_ui::colour_of(0x00332211);
    EXPECT_EQ(colour.red(), 0x11);
    EXPECT_EQ(colour.green(), 0x22);
    EXPECT_EQ(colour.blue(), 0x33);
    // Going to QColor and back must give the same number. Black, white, pure red, pure blue and a
    // mixed value cover both ends of the channels and their order.
    for (const uint32_t stored : {0x00000000u, 0x00FFFFFFu, 0x000000FFu, 0x00FF0000u, 0x00123456u})
        EXPECT_EQ(qt_ui::stored_colour(qt_ui::colour_of(stored)), stored);
    // A colour given by hue, saturation and value must be stored by its red, green and blue parts:
    // hue 0 at full saturation and value is red 255, which lands in the low byte.
    EXPECT_EQ(qt_ui::stored_colour(QColor::fromHsv(0, 255, 255)), 0x000000FFu);  // pure red
}

} // namespace
