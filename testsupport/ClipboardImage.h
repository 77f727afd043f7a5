#pragma once
// Reads back a picture a program's copy put on the clipboard. Test programs run
// side by side on one X server and share its clipboard: another program's copy
// can take it between this one's copy and the read, or hold it so that the
// copy cannot take it at all (X then refuses the selection and the clipboard
// reads empty). The picture counts only when it is there and this program still
// holds the clipboard after reading it (holding it then means it held it
// during the read, since only a copy of its own gives it back); otherwise the
// copy is made again.
#include <functional>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

namespace testsupport {

// COPY puts the picture on the clipboard and says whether it did; a null image
// when it did not, or when other programs took the clipboard every time.
inline QImage copied_clipboard_image(const std::function<bool()>& copy, int attempts = 20) {
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) QTest::qWait(100);
        if (!copy()) return QImage();
        const QImage image = QGuiApplication::clipboard()->image();
        if (!image.isNull() && QGuiApplication::clipboard()->ownsClipboard()) return image;
    }
    return QImage();
}

} // namespace testsupport
