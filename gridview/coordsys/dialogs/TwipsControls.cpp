/*
 * Builds Qt child controls from layout numbers given in twips. Each factory creates its widget
 * under the given parent, so Qt's parent ownership deletes it, then sends its geometry through one
 * placing helper that converts to pixels. All but the text label also get an object name, which
 * findChild lookups can use. The scale is read from the screen metrics at each conversion, so
 * nothing is cached here, and controls already placed don't follow a later change.
 */
#include "gridview/coordsys/dialogs/TwipsControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/UTIL_fonts.h"

namespace TwipsControls {

namespace {

constexpr float kDefaultTwipsPerPixel = 15.0f;

// The horizontal metric serves for heights and tops too. A zero or negative reading falls back to
// 15, which also keeps the division in pixels() from dividing by zero.
float twips_per_pixel() {
    const float per_pixel = Module_GDI_decalres::twips_per_pixel_x();
    return per_pixel > 0 ? per_pixel : kDefaultTwipsPerPixel;
}

} // namespace

// Rounds to nearest, halves away from zero: at 15 twips a pixel, 285 gives 19 and 100 gives 7
// (6.67).
int pixels(double twips) { return static_cast<int>(std::lround(twips / twips_per_pixel())); }

// Not an exact inverse of pixels(): at 15 twips a pixel, 100 twips become 7 pixels, which come
// back as 105.
int twips(int pixels) { return static_cast<int>(std::lround(pixels * twips_per_pixel())); }

void name(QWidget* control, const char* object_name, int index) {
    control->setObjectName(QString::fromLatin1(object_name));
    // Index 0 is a real element, so only negative values leave the property unset; readers tell
    // the two apart by whether the property is valid.
    if (index >= 0) control->setProperty("Index", index);
}

void place(QWidget* control, int left, int top, int width, int height) {
    // Each number is rounded by itself, so edges can shift by a pixel: left 100 and width 100 end
    // at 7 + 7 = 14, while 200 twips alone give 13.
    control->setGeometry(pixels(left), pixels(top), pixels(width), pixels(height));
}

QLabel* label(QWidget* parent, const char* caption, int left, int top, int width, int height) {
    auto* l = new QLabel(QString::fromLatin1(caption), parent);
    l->setAttribute(Qt::WA_TranslucentBackground);
    place(l, left, top, width, height);
    return l;
}

QLineEdit* box(QWidget* parent, const char* object_name, int left, int top, int width, int height, bool right,
               int index) {
    auto* b = new QLineEdit(parent);
    name(b, object_name, index);
    // setAlignment replaces both directions, so the vertical centring has to be repeated here.
    if (right) b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(b, left, top, width, height);
    return b;
}

QComboBox* combo(QWidget* parent, const char* object_name, int left, int top, int width, int height) {
    auto* c = new QComboBox(parent);
    name(c, object_name);
    c->setEditable(false);
    place(c, left, top, width, height);
    return c;
}

QPushButton* button(QWidget* parent, const char* object_name, const char* caption, int left, int top, int width,
                    int height) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    name(b, object_name);
    // Inside a QDialog, push buttons are auto-default, and Enter in a text box could otherwise
    // press one of them.
    b->setAutoDefault(false);
    place(b, left, top, width, height);
    return b;
}

QCheckBox* check(QWidget* parent, const char* object_name, const char* caption, int left, int top, int width,
                 int height) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    name(c, object_name);
    place(c, left, top, width, height);
    return c;
}

QRadioButton* option(QWidget* parent, const char* object_name, int index, const char* caption, int left, int top,
                     int width, int height) {
    // Radio buttons under the same parent exclude one another by Qt's default, so independent sets
    // of options need separate parents.
    auto* o = new QRadioButton(QString::fromLatin1(caption), parent);
    name(o, object_name, index);
    place(o, left, top, width, height);
    return o;
}

QFrame* frame(QWidget* parent, const char* object_name, int left, int top, int width, int height) {
    auto* f = new QFrame(parent);
    name(f, object_name);
    f->setFrameShape(QFrame::NoFrame);
    place(f, left, top, width, height);
    return f;
}

QGroupBox* group(QWidget* parent, const char* object_name, const char* caption, int left, int top, int width,
                 int height, int index) {
    auto* g = new QGroupBox(QString::fromLatin1(caption), parent);
    name(g, object_name, index);
    place(g, left, top, width, height);
    return g;
}

QFont bold_arial(double points) { return UTIL::bold_arial(points); }

} // namespace TwipsControls
