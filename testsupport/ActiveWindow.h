#pragma once
// Makes a shown top-level window the active one and waits until it is. Under
// Xvfb there is no window manager to hand out the focus, and a loaded machine
// can take seconds to deliver the activation, so the window is also made active
// on the application side and the wait is generous. Test programs run side by
// side on one X server, and another program's window can take the focus while
// this one waits: the activation is asked for again until it holds.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

namespace testsupport {

inline bool activate_window(QWidget* window, int timeout_ms = 30000) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window, timeout_ms)) return false;
    QElapsedTimer clock;
    clock.start();
    do {
        window->activateWindow();
        window->raise();
        QApplication::setActiveWindow(window);
        if (QTest::qWaitFor([window] { return window->isActiveWindow(); }, 500)) return true;
    } while (clock.elapsed() < timeout_ms);
    return false;
}

} // namespace testsupport
