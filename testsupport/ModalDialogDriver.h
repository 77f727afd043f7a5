#pragma once
// Acting on a modal dialog from a test: the action is queued before the code under
// test shows the dialog modally, runs as soon as the dialog's event loop runs, and
// is expected to close it. Should no dialog of the wanted class be open, or should
// it still be open after the action, the test fails and the dialog is closed, so
// that the modal show always returns.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace testsupport {

template <class Dialog>
void when_modal_opens(std::function<void(Dialog&)> action, const std::string& what = "the dialog") {
    QTimer::singleShot(0, [action = std::move(action), what] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog) {
            action(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << what << " is still open";
                dialog->done(0);
            }
            return;
        }
        ADD_FAILURE() << "no " << what << " was open";
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* other = qobject_cast<Dialog*>(window); other && other->isVisible()) other->done(0);
    });
}

} // namespace testsupport
