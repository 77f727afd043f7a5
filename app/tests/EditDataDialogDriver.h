#pragma once
// Test helpers for the "Edit Data" dialog: finding the value control of a field row
// on the property-edit panel, and acting on the dialog once a modal show has opened it.
#include "app/foundation/Form_utility_edit_control.h"
#include "controls/editcontrol/EditControl.h"
#include "testsupport/ModalDialogDriver.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace edit_data_test {

// Rows of the panel stand this far apart; a row's controls lie within its band.
constexpr int kRowPitchTwips = 708;
constexpr int kRowBandTopTwips = 480;
constexpr int kRowBandBottomTwips = 820;
// The panel lays its rows out at 15 twips per pixel.
constexpr double kPanelTwipsPerPixel = 15.0;

// The visible control of `set` that stands in field row `row` (from 1), or nullptr.
template <class Control>
Control* row_control(const EditControl& panel, const std::vector<Control*>& set, int row) {
    const int offset = kRowPitchTwips * (row - 1);
    const double top = (kRowBandTopTwips + offset) / kPanelTwipsPerPixel;
    const double bottom = (kRowBandBottomTwips + offset) / kPanelTwipsPerPixel;
    for (Control* control : set) {
        const int centre = control->geometry().center().y();
        if (control->isVisibleTo(&panel) && centre >= top && centre <= bottom) return control;
    }
    return nullptr;
}

// Runs `action` on the Edit Data dialog as soon as the event loop of its modal show
// runs; the action is expected to close it (testsupport::when_modal_opens).
inline void when_edit_data_opens(std::function<void(Form_utility_edit_control&)> action) {
    testsupport::when_modal_opens<Form_utility_edit_control>(std::move(action), "the Edit Data dialog");
}

} // namespace edit_data_test
