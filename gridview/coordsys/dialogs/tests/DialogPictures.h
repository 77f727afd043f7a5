#pragma once
// Pictures of the coordinate-system windows as a user sees them: a widget
// grabbed after its pending events ran. With ORVELLE_SCREENSHOT_DIR set the
// picture is also saved there under the given name, to be looked at.
#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace dialog_pictures {

inline QImage grab(QWidget& widget, const std::string& name) {
    QApplication::processEvents();
    const QImage picture = widget.grab().toImage();
    if (const char* folder = std::getenv("ORVELLE_SCREENSHOT_DIR"))
        picture.save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) + ".png");
    return picture;
}

// The number of distinct colours among the picture's pixels: a window that drew
// its controls shows many (text antialiasing), a blank one one or two.
inline int colour_count(const QImage& picture) {
    QImage p = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> seen;
    for (int y = 0; y < p.height(); y += 2)
        for (int x = 0; x < p.width(); x += 2) {
            const QRgb c = p.pixel(x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
            if (seen.size() > 64) return static_cast<int>(seen.size());
        }
    return static_cast<int>(seen.size());
}

} // namespace dialog_pictures
