// The colour chooser: the request it makes, the answers it gives, the custom
// colours it keeps for the process and its answer while its dialog is open.
#include "common/foundation/Module_system_util.h"

#include "platform/ScriptedUiServices.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {

namespace su = Module_system_util;
using platform::ColourDialogRequest;
using platform::ColourDialogResult;
using platform::ScriptedUiServices;

class ChooseColourTest : public ::testing::Test {
protected:
    platform::ScopedScriptedUi ui;

    void SetUp() override { su::reset_state(); }
    void TearDown() override { su::reset_state(); }
    std::vector<ScriptedUiServices::Call> dialogs() const {
        return ui->calls_of(ScriptedUiServices::Kind::ChooseColour);
    }
    static ColourDialogResult answer(bool accepted, uint32_t colour, std::vector<uint32_t> custom) {
        ColourDialogResult result;
        result.accepted = accepted;
        result.colour = colour;
        result.custom_colours = std::move(custom);
        return result;
    }
};

TEST_F(ChooseColourTest, FirstDialogOpensFullWithWhiteCustomColoursOnTheGivenColour) {
    ui->plan_colour(answer(true, 0x00336699u, {}));
    EXPECT_EQ(su::choose_colour(0x00102030), 0x00336699);

    ASSERT_EQ(dialogs().size(), 1u);
    // A copy: dialogs() gives a new vector each call.
    const ColourDialogRequest request = dialogs()[0].colour;
    EXPECT_EQ(request.initial_colour, 0x00102030u);
    EXPECT_TRUE(request.full_open);
    EXPECT_EQ(request.custom_colours, std::vector<uint32_t>(16, 0xFFFFFFFFu));
    EXPECT_FALSE(su::state().dialog_open);
}

TEST_F(ChooseColourTest, AnswersForEachOutcome) {
    struct Case {
        const char* name;
        ColourDialogResult planned;
        int32_t initial;
        int32_t expected;
    };
    const std::vector<Case> cases{
        {"cancel", answer(false, 0x00FF0000u, {}), 0x000000FF, -1},
        {"black is a colour", answer(true, 0u, {}), 0x00FFFFFF, 0},
        {"high byte dropped", answer(true, 0x020000FFu, {}), 0, 0x000000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->plan_colour(c.planned);
        EXPECT_EQ(su::choose_colour(c.initial), c.expected);
    }
    // An initial colour with its high byte set reaches the dialog as its RGB part.
    su::choose_colour(static_cast<int32_t>(0xFF00FF00u));
    EXPECT_EQ(dialogs().back().colour.initial_colour, 0x0000FF00u);
}

TEST_F(ChooseColourTest, CustomColoursDefinedInOneDialogReappearInTheNext) {
    std::vector<uint32_t> defined(16, 0x00FFFFFFu);
    defined[0] = 0x000000FFu;
    defined[15] = 0x00123456u;
    ui->plan_colour(answer(false, 0, defined));  // kept even when the choice is cancelled
    EXPECT_EQ(su::choose_colour(0), -1);

    su::choose_colour(0);
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[1].colour.custom_colours, defined);
    EXPECT_EQ(su::state().custom_colours[15], 0x00123456u);
}

TEST_F(ChooseColourTest, AnAnswerWithoutSixteenCustomColoursKeepsTheOldOnes) {
    ui->plan_colour(answer(true, 0x00010203u, {0x00000001u}));
    su::choose_colour(0);
    for (const uint32_t colour : su::state().custom_colours) EXPECT_EQ(colour, 0xFFFFFFFFu);
}

TEST_F(ChooseColourTest, CallWhileTheDialogIsOpenAnswersZeroWithoutADialog) {
    int32_t nested = -99;
    // The nested call opens no dialog of its own, so the hook runs once.
    ui->while_open = [&](const ScriptedUiServices::Call&) { nested = su::choose_colour(0x00FF00FF); };
    ui->plan_colour(answer(true, 0x00ABCDEFu, {}));

    EXPECT_EQ(su::choose_colour(0x000000FF), 0x00ABCDEF);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(dialogs().size(), 1u);
    EXPECT_FALSE(su::state().dialog_open);
}

TEST_F(ChooseColourTest, DialogThatFailsIsACancelAndClearsTheOpenMark) {
    bool failed = false;
    ui->while_open = [&](const ScriptedUiServices::Call&) {
        if (!std::exchange(failed, true)) throw std::runtime_error("no display");
    };
    EXPECT_EQ(su::choose_colour(0x000000FF), -1);
    EXPECT_FALSE(su::state().dialog_open);

    ui->plan_colour(answer(true, 0x00000080u, {}));
    EXPECT_EQ(su::choose_colour(0x000000FF), 0x00000080);
}

} // namespace
