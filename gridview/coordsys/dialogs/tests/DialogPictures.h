#pragma once
// Pictures of the coordinate-system windows as a user sees them: a widget
// grabbed after its pending events ran. With ORVELLE_SCREENSHOT_DIR set the
// picture is also saved there under the given name, to be looked at.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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

// Controls laid out wrongly: each visible control (box, list, button, check,
// non-empty label) that leaves its parent's area or covers a sibling control,
// as "name" or "name/name" texts; empty when the layout is clean.
inline std::vector<std::string> misplaced_controls(QWidget& root) {
    auto is_control = [](const QWidget* w) {
        if (const auto* l = qobject_cast<const QLabel*>(w)) return !l->text().isEmpty();
        return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
               qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QPlainTextEdit*>(w);
    };
    auto named = [](const QWidget* w) {
        const QString name = w->objectName().isEmpty() ? w->property("text").toString() : w->objectName();
        const QVariant index = w->property("Index");
        return (index.isValid() ? name + "(" + index.toString() + ")" : name).toStdString();
    };
    std::vector<std::string> found;
    std::vector<QWidget*> controls;
    for (QWidget* w : root.findChildren<QWidget*>())
        if (w->isVisibleTo(&root) && is_control(w) && w->parentWidget()) controls.push_back(w);
    for (size_t i = 0; i < controls.size(); ++i) {
        const QWidget* a = controls[i];
        if (!a->parentWidget()->rect().contains(a->geometry())) found.push_back(named(a));
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const QWidget* b = controls[j];
            if (a->parentWidget() == b->parentWidget() && a->geometry().intersects(b->geometry()))
                found.push_back(named(a) + "/" + named(b));
        }
    }
    return found;
}

} // namespace dialog_pictures
