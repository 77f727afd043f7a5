#include "testsupport/ControlCensus.h"

#include <gtest/gtest.h>

#include <iostream>

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusFrame>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRubberBand>
#include <QScrollArea>
#include <QSizeGrip>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <sstream>

namespace testsupport {
namespace {

// Children Qt makes inside its own controls (viewports, scroll-bar containers, the
// tool bar's extension button, size grips, splitter handles): not controls of the
// window, though what they hold may be.
bool is_qt_part(const QWidget& w) {
    return w.objectName().startsWith(QLatin1String("qt_")) || qobject_cast<const QSizeGrip*>(&w) ||
           qobject_cast<const QSplitterHandle*>(&w) || qobject_cast<const QRubberBand*>(&w) ||
           qobject_cast<const QFocusFrame*>(&w);
}

// Controls whose children are Qt's own parts, checked as one control.
bool is_leaf(const QWidget& w) {
    if (qobject_cast<const QScrollArea*>(&w)) return false;
    return qobject_cast<const QAbstractScrollArea*>(&w) || qobject_cast<const QComboBox*>(&w) ||
           qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QAbstractButton*>(&w) ||
           qobject_cast<const QLineEdit*>(&w) || qobject_cast<const QTabBar*>(&w) ||
           qobject_cast<const QMenuBar*>(&w) || qobject_cast<const QAbstractSlider*>(&w) ||
           qobject_cast<const QProgressBar*>(&w);
}

std::string text_of(const QWidget& w) {
    if (auto* label = qobject_cast<const QLabel*>(&w)) return label->text().toStdString();
    if (auto* button = qobject_cast<const QAbstractButton*>(&w)) return button->text().toStdString();
    if (auto* box = qobject_cast<const QGroupBox*>(&w)) return box->title().toStdString();
    return {};
}

// The object name, or the nearest named parent's name, the class and the text.
std::string name_of(const QWidget& w) {
    if (!w.objectName().isEmpty()) return w.objectName().toStdString();
    std::string name = w.metaObject()->className();
    const std::string text = text_of(w);
    if (!text.empty()) name += " \"" + text + "\"";
    for (const QWidget* p = w.parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !is_qt_part(*p)) return p->objectName().toStdString() + "/" + name;
    return name;
}

std::string size_text(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// The widest line of a text on one line per line break, its mnemonic marks
// ("&") dropped where they are shown as underlines.
int advance(const QFontMetrics& fm, const QString& text, bool mnemonic) {
    int widest = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (mnemonic) {
            QString shown;
            for (int i = 0; i < line.size(); ++i) {
                if (line[i] == QLatin1Char('&') && i + 1 < line.size()) ++i;
                shown += line[i];
            }
            line = shown;
        }
        widest = std::max(widest, fm.horizontalAdvance(line));
    }
    return widest;
}

struct TextNeed {
    QSize needed;     // what the text takes
    QRect available;  // where it is drawn
    bool wraps = false;
};

// What a label's text takes and the room it has: plain or rich, on one line or
// wrapped at the label's width (then the width it takes is that of its widest
// line, which passes the room only where a word alone is wider).
bool label_need(const QLabel& label, TextNeed& need) {
    if (label.text().isEmpty() || !label.pixmap().isNull()) return false;
    QRect room = label.contentsRect();
    const QFontMetrics fm(label.font());
    int indent = label.indent();
    if (indent < 0) indent = label.frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    room.setWidth(room.width() - indent);
    need.available = room;
    need.wraps = label.wordWrap();
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label.font());
        doc.setDocumentMargin(0);
        doc.setHtml(label.text());
        if (need.wraps) doc.setTextWidth(room.width());
        need.needed = QSize(static_cast<int>(doc.idealWidth() + 0.999), static_cast<int>(doc.size().height() + 0.999));
        return true;
    }
    int flags = label.buddy() ? Qt::TextShowMnemonic : 0;
    if (need.wraps) {
        flags |= Qt::TextWordWrap;
        need.needed = fm.boundingRect(QRect(0, 0, room.width(), INT_MAX / 2), flags, label.text()).size();
    } else {
        need.needed = QSize(advance(fm, label.text(), label.buddy() != nullptr), fm.size(flags, label.text()).height());
    }
    return true;
}

// The room a button's text has: the contents rectangle the style draws it in,
// less the icon.
bool button_need(const QAbstractButton& button, TextNeed& need) {
    if (button.text().isEmpty()) return false;
    const QFontMetrics fm(button.font());
    QStyleOptionButton opt;
    opt.initFrom(&button);
    opt.text = button.text();
    opt.icon = button.icon();
    opt.iconSize = button.iconSize();
    QStyle::SubElement contents;
    if (qobject_cast<const QCheckBox*>(&button)) {
        contents = QStyle::SE_CheckBoxContents;
    } else if (qobject_cast<const QRadioButton*>(&button)) {
        contents = QStyle::SE_RadioButtonContents;
    } else if (qobject_cast<const QPushButton*>(&button)) {
        contents = QStyle::SE_PushButtonContents;
    } else if (auto* tool = qobject_cast<const QToolButton*>(&button)) {
        const bool text_shown = tool->toolButtonStyle() != Qt::ToolButtonIconOnly || button.icon().isNull();
        if (!text_shown || tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) return false;
        const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, &button);
        need.available = button.rect().adjusted(frame, frame, -frame, -frame);
        need.needed = QSize(advance(fm, button.text(), true), fm.height());
        if (!button.icon().isNull() && tool->toolButtonStyle() != Qt::ToolButtonTextOnly)
            need.needed.rwidth() += button.iconSize().width() + 4;
        return true;
    } else {
        return false;
    }
    need.available = button.style()->subElementRect(contents, &opt, &button);
    need.needed = QSize(advance(fm, button.text(), true), fm.height());
    if (!button.icon().isNull() && qobject_cast<const QPushButton*>(&button))
        need.needed.rwidth() += button.iconSize().width() + 4;
    return true;
}

// A group box's title: the rectangle the style gives it must lie inside the box.
bool group_title_cut(const QGroupBox& box, std::string& fault) {
    if (box.title().isEmpty()) return false;
    QStyleOptionGroupBox opt;
    opt.initFrom(&box);
    opt.text = box.title();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    opt.textAlignment = box.alignment();
    const QRect label = box.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, &box);
    const int needed = advance(QFontMetrics(box.font()), box.title(), true);
    if (box.rect().contains(label) && label.width() >= needed) return false;
    fault = "title \"" + box.title().toStdString() + "\" needs " + std::to_string(needed) + " pixels, shows " +
            std::to_string(label.intersected(box.rect()).width());
    return true;
}

bool text_cut(const QWidget& w, std::string& fault) {
    if (auto* box = qobject_cast<const QGroupBox*>(&w)) return group_title_cut(*box, fault);
    TextNeed need;
    bool has_text = false;
    if (auto* label = qobject_cast<const QLabel*>(&w)) has_text = label_need(*label, need);
    else if (auto* button = qobject_cast<const QAbstractButton*>(&w)) has_text = button_need(*button, need);
    if (!has_text) return false;
    const QFontMetrics fm(w.font());
    const bool too_wide = need.needed.width() > need.available.width();
    // A single line is cut when its letters (ascent and descent) do not fit; the
    // leading below them may go.
    const int height_needed = need.wraps ? need.needed.height()
                                         : need.needed.height() - fm.height() + fm.ascent() + fm.descent();
    const bool too_high = height_needed > need.available.height();
    if (!too_wide && !too_high) return false;
    std::ostringstream out;
    out << "text \"" << text_of(w) << "\" needs " << size_text(QSize(need.needed.width(), height_needed))
        << " pixels" << (need.wraps ? " (wrapped)" : "") << ", has " << size_text(need.available.size());
    fault = out.str();
    return true;
}

// A single-line box without focus shows the start of its text: a box the
// program filled with a text wider than itself is read from the left, and the
// caret that setText leaves at the end must not have scrolled the start away.
// The box settles its scroll when it paints, so it is painted (off screen)
// first; then the character at its left edge must be the first.
bool line_start_hidden(const QWidget& w, std::string& fault) {
    auto* edit = qobject_cast<const QLineEdit*>(&w);
    if (!edit || edit->hasFocus() || edit->displayText().isEmpty()) return false;
    QImage scratch(edit->size(), QImage::Format_ARGB32_Premultiplied);
    const_cast<QLineEdit*>(edit)->render(&scratch);
    const QPointF left_edge(0.0, edit->height() / 2.0);
    const int first = edit->inputMethodQuery(Qt::ImCursorPosition, left_edge).toInt();
    if (first <= 0) return false;
    fault = "scrolled past the start of its text \"" + edit->displayText().toStdString() +
            "\": its first characters are out of sight";
    return true;
}

class Census {
public:
    Census(const QWidget& window, const CensusOptions& options, CensusResult& result)
        : window_(window), options_(options), result_(result) {}

    // The children of `parent` on show; `clip` is the part of the window the
    // parent's contents can show in (window coordinates).
    void walk(const QWidget& parent, const QRect& clip) {
        std::vector<std::pair<const QWidget*, QRect>> shown;
        for (QObject* object : parent.children()) {
            if (!object->isWidgetType()) continue;
            const auto& child = static_cast<const QWidget&>(*object);
            if (child.isWindow() || !child.isVisible()) continue;
            const QRect rect(child.mapTo(&window_, QPoint(0, 0)), child.size());
            if (is_qt_part(child)) {
                if (!is_leaf(child)) walk_inside(child, rect, clip);
                continue;
            }
            if (hidden_by_frame(child, rect)) continue;
            check(child, rect, clip);
            shown.emplace_back(&child, rect);
            if (!is_leaf(child)) walk_inside(child, rect, clip);
        }
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j) overlap(shown[i], shown[j]);
    }

private:
    void walk_inside(const QWidget& w, const QRect& rect, const QRect& clip) {
        if (auto* area = qobject_cast<const QScrollArea*>(&w)) {
            // Contents are reached by scrolling: they are checked against their own rectangle.
            if (QWidget* contents = area->widget(); contents && contents->isVisible()) {
                const QRect inner(contents->mapTo(&window_, QPoint(0, 0)), contents->size());
                check_size(*contents, inner);
                walk(*contents, inner);
            }
            return;
        }
        walk(w, clip.intersected(rect));
    }

    // Wholly outside its parent, a frame that hides rows of its controls on purpose.
    bool hidden_by_frame(const QWidget& w, const QRect& rect) const {
        const QWidget* parent = w.parentWidget();
        const QRect prect(parent->mapTo(&window_, QPoint(0, 0)), parent->size());
        if (prect.intersects(rect)) return false;
        const QString name = QString::fromStdString(name_of(*parent));
        for (const HidingFrame& h : options_.hiding_frames)
            if (h.frame == name) return true;
        return false;
    }

    void add(const QWidget& w, const QRect& rect, const std::string& fault) {
        result_.faults.push_back({name_of(w), w.metaObject()->className(), rect, fault});
    }

    bool check_size(const QWidget& w, const QRect& rect) {
        if (w.width() > 0 && w.height() > 0) return true;
        add(w, rect, "has no size (" + size_text(w.size()) + ")");
        return false;
    }

    void check(const QWidget& w, const QRect& rect, const QRect& clip) {
        ++result_.checked;
        if (!check_size(w, rect)) return;
        if (!clip.contains(rect)) {
            // Name the nearest parent that cuts it off.
            std::string cut_by = "its window";
            for (const QWidget* p = w.parentWidget(); p && p != &window_; p = p->parentWidget()) {
                const QRect prect(p->mapTo(&window_, QPoint(0, 0)), p->size());
                if (!prect.contains(rect)) {
                    cut_by = name_of(*p);
                    break;
                }
            }
            const QRect seen = clip.intersected(rect);
            add(w, rect, "lies partly outside " + cut_by + ": " + size_text(seen.size()) + " of " +
                             size_text(rect.size()) + " in sight");
        }
        std::string fault;
        if (text_cut(w, fault)) add(w, rect, fault);
        if (line_start_hidden(w, fault)) add(w, rect, fault);
    }

    bool expected(const QWidget& a, const QWidget& b) const {
        const QString first = QString::fromStdString(name_of(a)), second = QString::fromStdString(name_of(b));
        for (const ExpectedOverlap& e : options_.overlaps)
            if ((first == e.first && second == e.second) || (first == e.second && second == e.first)) return true;
        return false;
    }

    void overlap(const std::pair<const QWidget*, QRect>& a, const std::pair<const QWidget*, QRect>& b) {
        const QRect common = a.second.intersected(b.second);
        if (common.isEmpty() || expected(*a.first, *b.first)) return;
        std::ostringstream out;
        out << "overlaps " << name_of(*b.first) << " (" << b.first->metaObject()->className() << ") at "
            << b.second.x() << "," << b.second.y() << " " << size_text(b.second.size()) << " by "
            << size_text(common.size());
        add(*a.first, a.second, out.str());
    }

    const QWidget& window_;
    const CensusOptions& options_;
    CensusResult& result_;
};

} // namespace

CensusResult control_census(const QWidget& window, const CensusOptions& options) {
    CensusResult result;
    Census(window, options, result).walk(window, window.rect());
    return result;
}

std::string describe_faults(const std::string& window_name, const CensusResult& result) {
    std::ostringstream out;
    for (const ControlFault& f : result.faults)
        out << window_name << ": " << f.control << " (" << f.kind << ") at " << f.rect.x() << "," << f.rect.y()
            << " " << size_text(f.rect.size()) << ": " << f.fault << "\n";
    return out.str();
}

void expect_controls_in_sight(const std::string& name, QWidget& window, const CensusOptions& options) {
    QApplication::processEvents();
    const CensusResult result = control_census(window, options);
    EXPECT_GT(result.checked, 0) << name << " shows no control";
    EXPECT_TRUE(result.faults.empty()) << describe_faults(name, result);
    std::cout << "[census] " << name << ": " << result.checked << " controls\n";
    const QString shots = qEnvironmentVariable("ORVELLE_CENSUS_SHOTS");
    if (!shots.isEmpty()) {
        QString file = QString::fromStdString(name);
        file.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
        window.grab().save(shots + "/" + file + ".png");
    }
}

} // namespace testsupport
