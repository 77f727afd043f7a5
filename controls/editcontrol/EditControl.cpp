// The property-edit panel: its field table, the layout of the field rows or of the
// report viewer, the validation that takes the entries over, the colour chooser and
// Save Report.
#include "controls/editcontrol/EditControl.h"

#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "common/foundation/BlankTrim.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/Module_system_util.h"
#include "common/foundation/UTIL_numeric.h"
#include "platform/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTextDocument>

#include <cmath>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>

namespace {

constexpr int kTwipsPerPixel = 15;

// A place and size in twips.
struct TwipsRect {
    int left;
    int top;
    int width;
    int height;
};

// The panel and its designed element 0 of each control, in twips.
constexpr int kPanelWidth = 7640;
constexpr int kPanelHeight = 6140;
constexpr TwipsRect kTextEdit{0, 30, 7395, 5175};
constexpr TwipsRect kSaveReport{240, 5640, 1605, 315};
constexpr TwipsRect kTextValue{4950, 510, 2265, 285};
constexpr TwipsRect kComboValue{4950, 495, 2385, 315};
constexpr TwipsRect kCheckValue{4950, 495, 255, 315};
constexpr TwipsRect kTextColour{4950, 510, 2265, 285};
constexpr TwipsRect kLabelValue{600, 540, 4245, 255};

// Distance between field rows, and the room below the last row.
constexpr int kRowPitch = 708;
constexpr int kPanelBottomMargin = 1200;
// The report box leaves this much of the panel free below and beside it; its left.
constexpr int kReportHeightMargin = 1410;
constexpr int kReportWidthMargin = 390;
constexpr int kReportLeft = 100;
// The Save Report button sits this far above the panel's bottom.
constexpr int kSaveReportFromBottom = 990;

// The report text taken over by the validation is cut to this many characters.
constexpr qsizetype kReportTextLimit = 64000;
// Pick-list item numbers beyond this select nothing (the list's 16-bit item index).
constexpr double kMaxListIndex = 32767.0;
constexpr double kMaxColour = 16777215.0;

// Field kinds.
constexpr int32_t kNumberField = 0;
constexpr int32_t kTextField = 1;
constexpr int32_t kPickList = 2;
constexpr int32_t kCheckBox = 3;
constexpr int32_t kColourSwatch = 4;
constexpr int32_t kPanelMode = 0;

constexpr const char* kBlankFailure = " cannot be blank";
constexpr const char* kNumberFailure = " is not a valid number";
constexpr const char* kRangeFailure = " is not within the specified range";

constexpr const char* kSaveTitle = "Select File in which to save report";
constexpr const char* kSaveFilter = "RTF Files (*.rtf)|*.rtf|All files (*.*)|*.*";
constexpr const char* kSaveName = "*.rtf";
constexpr const char* kSaveExtension = "rtf";
constexpr const char* kOverwriteQuestion = "That file already exists. Overwrite it?";

constexpr const char* kIndexProperty = "Index";

int to_pixels(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel)); }

QRect to_pixels(const TwipsRect& r, int top_offset = 0) {
    return QRect(to_pixels(r.left), to_pixels(r.top + top_offset), to_pixels(r.width), to_pixels(r.height));
}

// Every field kind other than 1 to 4 is a number field.
int32_t kind_of(int32_t cType) {
    return (cType >= kTextField && cType <= kColourSwatch) ? cType : kNumberField;
}

QFont sans_serif_bold() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.0);
    font.setBold(true);
    return font;
}

QFont button_font() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.5);
    font.setBold(true);
    return font;
}

QColor colour_of(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

uint32_t bgr_of(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

uint32_t swatch_colour(const QLineEdit& swatch) { return bgr_of(swatch.palette().color(QPalette::Base)); }

void set_swatch_colour(QLineEdit& swatch, uint32_t bgr) {
    QPalette palette = swatch.palette();
    palette.setColor(QPalette::Base, colour_of(bgr));
    swatch.setPalette(palette);
}

// Splits a pick-list text into its items: "&" separates them, a leading "*" marks the
// default. Answers the default item's number (the last marked one), -1 when none.
int pick_list_items(const std::string& list, QStringList& items) {
    int default_item = -1;
    int counter = 0;
    std::string remaining = list;
    while (!remaining.empty()) {
        std::string item;
        const auto separator = remaining.find('&');
        if (separator == std::string::npos) {
            item = remaining;
            remaining.clear();
        } else {
            item = remaining.substr(0, separator);
            remaining = blank_trim::trim(remaining.substr(separator + 1));
            if (remaining == "&") remaining.clear();
        }
        if (!item.empty() && item.front() == '*') {
            item.erase(0, 1);
            default_item = counter;
        }
        items.append(QString::fromStdString(item));
        ++counter;
    }
    return default_item;
}

// The number a field's text holds, in single precision; false when it is no
// number as a user types one (see UTIL::typed_number) or lies beyond the
// single-precision range.
bool single_value(const std::string& text, float& value) {
    const std::optional<double> number = UTIL::typed_number(text);
    if (!number || !(std::fabs(*number) <= static_cast<double>(std::numeric_limits<float>::max()))) return false;
    value = static_cast<float>(*number);
    return true;
}

// Line ends of a text as the report box holds them ("\n") and as the host and the
// report file have them ("\r\n").
QString with_newlines(const std::string& text) {
    QString result = QString::fromStdString(text);
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

QString with_crlf(QString text) {
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text;
}

// The first `limit` characters of a text, never cutting a character in two.
QString first_characters(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype cut = limit;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

} // namespace

EditControl::EditControl(QWidget* parent)
    : QWidget(parent), width_twips_(kPanelWidth), height_twips_(kPanelHeight),
      custom_colours_(Module_system_util::kCustomColourCount, Module_system_util::kFirstCustomColour) {
    Text_edit = new QPlainTextEdit(this);
    Text_edit->setObjectName(QStringLiteral("Text_edit"));
    Text_edit->setGeometry(to_pixels(kTextEdit));
    Text_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_edit->setFont(sans_serif_bold());
    Text_edit->hide();

    Command_save_report = new QPushButton(QStringLiteral("Save Report"), this);
    Command_save_report->setObjectName(QStringLiteral("Command_save_report"));
    Command_save_report->setGeometry(to_pixels(kSaveReport));
    Command_save_report->setFont(button_font());
    Command_save_report->hide();
    QObject::connect(Command_save_report, &QPushButton::clicked, this, [this] { Command_save_report_Click(); });

    new_text_value(0);
    new_combo_value(0);
    new_check_value(0);
    new_text_colour(0);
    new_label_value(0);
    apply_size();
}

EditControl::~EditControl() = default;

// ---- elements of the control sets ----------------------------------------------------

QLineEdit* EditControl::new_text_value(int top_offset) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("Text_value"));
    box->setProperty(kIndexProperty, static_cast<int>(Text_value.size()));
    box->setGeometry(to_pixels(kTextValue, top_offset));
    box->setFont(sans_serif_bold());
    box->hide();
    Text_value.push_back(box);
    return box;
}

QComboBox* EditControl::new_combo_value(int top_offset) {
    auto* list = new QComboBox(this);
    list->setObjectName(QStringLiteral("Combo_value"));
    list->setProperty(kIndexProperty, static_cast<int>(Combo_value.size()));
    list->setEditable(true);
    // The typed text is the user's own: it is neither completed nor added to the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setCompleter(nullptr);
    list->setGeometry(to_pixels(kComboValue, top_offset));
    list->setFont(sans_serif_bold());
    list->hide();
    Combo_value.push_back(list);
    return list;
}

QCheckBox* EditControl::new_check_value(int top_offset) {
    auto* check = new QCheckBox(this);
    check->setObjectName(QStringLiteral("Check_value"));
    check->setProperty(kIndexProperty, static_cast<int>(Check_value.size()));
    check->setGeometry(to_pixels(kCheckValue, top_offset));
    check->hide();
    Check_value.push_back(check);
    return check;
}

QLineEdit* EditControl::new_text_colour(int top_offset) {
    auto* swatch = new QLineEdit(this);
    swatch->setObjectName(QStringLiteral("Text_colour"));
    swatch->setProperty(kIndexProperty, static_cast<int>(Text_colour.size()));
    swatch->setGeometry(to_pixels(kTextColour, top_offset));
    swatch->setFont(sans_serif_bold());
    swatch->setReadOnly(true);
    swatch->setAutoFillBackground(true);
    swatch->setCursor(Qt::PointingHandCursor);
    swatch->installEventFilter(this);
    swatch->hide();
    Text_colour.push_back(swatch);
    return swatch;
}

QLabel* EditControl::new_label_value(int top_offset) {
    auto* label = new QLabel(QStringLiteral("Value 1"), this);
    label->setObjectName(QStringLiteral("Label_value"));
    label->setProperty(kIndexProperty, static_cast<int>(Label_value.size()));
    label->setGeometry(to_pixels(kLabelValue, top_offset));
    label->setFont(sans_serif_bold());
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setForegroundRole(QPalette::WindowText);
    label->hide();
    Label_value.push_back(label);
    return label;
}

// ---- size --------------------------------------------------------------------------

int32_t EditControl::WidthTwips() const {
    // A host that resized the widget itself gives the size in pixels.
    return width() == to_pixels(width_twips_) ? width_twips_ : width() * kTwipsPerPixel;
}

int32_t EditControl::HeightTwips() const {
    return height() == to_pixels(height_twips_) ? height_twips_ : height() * kTwipsPerPixel;
}

void EditControl::setSizeTwips(int32_t width, int32_t height) {
    width_twips_ = width;
    height_twips_ = height;
    apply_size();
}

void EditControl::apply_size() { resize(to_pixels(width_twips_), to_pixels(height_twips_)); }

const EditField& EditControl::FieldRow(int32_t r) const {
    static const EditField none;
    return (r >= 1 && r <= kMaxFields) ? fields_[r] : none;
}

// ---- field table -----------------------------------------------------------------------

void EditControl::ClearControls() { field_count_ = 0; }

int32_t EditControl::AddControl(int32_t cType, float cValue, const std::string& cString, const std::string& cLabel,
                                const std::string& cInfo, float cMinValue, float cMaxValue, bool cAallowBlank) {
    if (field_count_ >= kMaxFields) return -1;
    try {
        EditField field{cType, cValue, cString, cLabel, cInfo, cMinValue, cMaxValue, cAallowBlank};
        fields_[field_count_ + 1] = std::move(field);
    } catch (const std::exception&) {
        return -1;
    }
    return ++field_count_;
}

bool EditControl::GetControlValue(int32_t ind, int32_t& cType, float& cValue, std::string& cString) {
    std::string dropped;
    const bool valid = CheckEditValues(dropped);
    if (ind < 1 || ind > field_count_) return false;
    try {
        const EditField& field = fields_[ind];
        cType = field.cType;
        cValue = field.cValue;
        cString = field.cString;
    } catch (const std::exception&) {
        return false;
    }
    return valid;
}

// ---- layout ----------------------------------------------------------------------------

bool EditControl::DisplayEditControls() {
    if (field_count_ == 0) return false;
    try {
        if (edit_mode_ == kReportMode) {
            layout_report();
        } else {
            layout_fields();
        }
    } catch (const std::exception&) {
        // A failed layout step never fails the call; the sizing still runs.
    }
    try {
        size_panel();
    } catch (const std::exception&) {
        // As above: the panel keeps its size.
    }
    return true;
}

void EditControl::layout_report() {
    Command_save_report->show();
    const int height = HeightTwips() - kReportHeightMargin;
    const int width = WidthTwips() - kReportWidthMargin;
    // The box's height, width and left are set one by one: a panel too low or too
    // narrow for the box leaves that size as it is and still sets the others.
    QRect box = Text_edit->geometry();
    if (height >= 0) box.setHeight(to_pixels(height));
    if (width >= 0) box.setWidth(to_pixels(width));
    box.moveLeft(to_pixels(kReportLeft));
    Text_edit->setGeometry(box);
    try {
        set_report_text(fields_[1].cString);
    } catch (const std::exception&) {
        // The box keeps its text: the layout goes on.
    }
    // The panel's border styles are none and fixed single: the requested style 2 is
    // not one of them, so the report viewer keeps the panel without a border.
    Text_edit->show();
}

void EditControl::layout_fields() {
    Text_edit->hide();
    control_number_[1] = 0;
    const int32_t count = field_count_;
    for (int32_t r = 1; r <= count; ++r) {
        try {
            layout_row(r);
        } catch (const std::exception&) {
            // A row that cannot be laid out is skipped; the others still are.
        }
    }
    platform::ui().process_events();
}

void EditControl::layout_row(int32_t r) {
    EditField& field = fields_[r];
    const int offset = kRowPitch * (r - 1);
    const bool first = r == 1;

    switch (kind_of(field.cType)) {
    case kColourSwatch: {
        QLineEdit* swatch = first ? Text_colour[0] : new_text_colour(offset);
        control_number_[r] = first ? 0 : static_cast<int32_t>(Text_colour.size()) - 1;
        swatch->show();
        if (!(field.cValue >= 0.0f && field.cValue <= kMaxColour)) field.cValue = 0.0f;
        set_swatch_colour(*swatch, static_cast<uint32_t>(std::nearbyint(field.cValue)));
        break;
    }
    case kCheckBox: {
        QCheckBox* check = first ? Check_value[0] : new_check_value(offset);
        control_number_[r] = first ? 0 : static_cast<int32_t>(Check_value.size()) - 1;
        check->show();
        check->setChecked(field.cValue != 0.0f);
        break;
    }
    case kPickList: {
        QComboBox* list = first ? Combo_value[0] : new_combo_value(offset);
        control_number_[r] = first ? 0 : static_cast<int32_t>(Combo_value.size()) - 1;
        list->show();
        QStringList items;
        const int default_item = pick_list_items(field.cString, items);
        list->clear();
        list->addItems(items);
        list->clearEditText();
        int selected = default_item;
        if (field.cValue >= 0.0f && default_item < 0) {
            const double wanted = std::nearbyint(static_cast<double>(field.cValue));
            selected = (wanted <= kMaxListIndex && wanted < items.size()) ? static_cast<int>(wanted) : -1;
        }
        list->setCurrentIndex(selected);
        field.cString.clear();
        break;
    }
    case kTextField: {
        QLineEdit* box = first ? Text_value[0] : new_text_value(offset);
        control_number_[r] = first ? 0 : static_cast<int32_t>(Text_value.size()) - 1;
        box->show();
        box->setText(QString::fromStdString(field.cString));
        break;
    }
    default: {
        QLineEdit* box = first ? Text_value[0] : new_text_value(offset);
        control_number_[r] = first ? 0 : static_cast<int32_t>(Text_value.size()) - 1;
        box->show();
        box->setText(QString::fromStdString(base::Str(field.cValue)));
        break;
    }
    }

    QLabel* label = first ? Label_value[0] : new_label_value(offset);
    label->show();
    label->setText(QString::fromStdString(field.cLabel));
    label->setToolTip(QString::fromStdString(field.cInfo));
}

void EditControl::size_panel() {
    if (edit_mode_ == kPanelMode) {
        height_twips_ = kLabelValue.top + kRowPitch * (field_count_ - 1) + kPanelBottomMargin;
        width_twips_ = WidthTwips();
        apply_size();
    } else if (edit_mode_ == kReportMode) {
        const int top = HeightTwips() - kSaveReportFromBottom;
        Command_save_report->move(to_pixels(kSaveReport.left), to_pixels(top));
    }
}

// ---- validation --------------------------------------------------------------------------

bool EditControl::CheckEditValues(std::string& errmsg) {
    errmsg.clear();
    try {
        if (edit_mode_ == kReportMode) {
            fields_[1].cString = first_characters(with_crlf(Text_edit->document()->toRawText()),
                                                  kReportTextLimit).toStdString();
            return true;
        }
        for (int32_t r = 1; r <= field_count_; ++r) {
            std::string failure;
            if (!check_row(r, failure)) {
                errmsg = fields_[r].cLabel + failure;
                return false;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool EditControl::check_row(int32_t r, std::string& failure) {
    EditField& field = fields_[r];
    const auto number = static_cast<size_t>(control_number_[r]);
    // A row declared after the last layout has no control of its own yet: it keeps its values.
    auto has = [number](const auto& set) { return number < set.size(); };

    switch (kind_of(field.cType)) {
    case kColourSwatch:
        if (has(Text_colour)) field.cValue = static_cast<float>(swatch_colour(*Text_colour[number]));
        return true;
    case kCheckBox:
        if (has(Check_value)) field.cValue = Check_value[number]->isChecked() ? 1.0f : 0.0f;
        return true;
    case kPickList: {
        if (!has(Combo_value)) return true;
        const QComboBox& list = *Combo_value[number];
        const QString text = list.currentText();
        if (text.isEmpty() && !field.cAallowBlank) {
            failure = kBlankFailure;
            return false;
        }
        // A text the user typed over the chosen item is no item of the list.
        const int index = list.currentIndex();
        const bool chosen = index >= 0 && list.itemText(index) == text;
        field.cString = text.toStdString();
        field.cValue = chosen ? static_cast<float>(index) : -1.0f;
        return true;
    }
    case kTextField: {
        if (!has(Text_value)) return true;
        const std::string text = blank_trim::trim(Text_value[number]->text().toStdString());
        if (text.empty() && !field.cAallowBlank) {
            failure = kBlankFailure;
            return false;
        }
        field.cString = text;
        return true;
    }
    default: {
        if (!has(Text_value)) return true;
        const std::string text = Text_value[number]->text().toStdString();
        float value = 0.0f;
        // A number beyond the single-precision range, or with a "," that is no
        // thousands separator, is refused like any other non-number.
        if (!single_value(text, value)) {
            failure = kNumberFailure;
            return false;
        }
        if ((field.cMinValue != kNoLimit && value < field.cMinValue) ||
            (field.cMaxValue != kNoLimit && value > field.cMaxValue)) {
            failure = kRangeFailure;
            return false;
        }
        field.cValue = value;
        return true;
    }
    }
}

// ---- report text ---------------------------------------------------------------------------

std::string EditControl::report_text() const {
    return with_crlf(Text_edit->document()->toRawText()).toStdString();
}

void EditControl::set_report_text(const std::string& text) { Text_edit->setPlainText(with_newlines(text)); }

// ---- colour chooser ----------------------------------------------------------------------------

int32_t EditControl::ColourSelect(int32_t DefaultColour) {
    // The program's colour chooser, with this panel's own custom colours and mark
    // of an open dialog.
    return Module_system_util::choose_colour(DefaultColour, colour_busy_, custom_colours_);
}

void EditControl::Text_colour_Click(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Text_colour.size()) return;
    // While this panel's dialog is open, a further click is no new choice.
    if (colour_busy_) return;
    QLineEdit& swatch = *Text_colour[index];
    const int32_t chosen = ColourSelect(static_cast<int32_t>(swatch_colour(swatch)));
    if (chosen >= 0) set_swatch_colour(swatch, static_cast<uint32_t>(chosen));
}

bool EditControl::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        for (size_t i = 0; i < Text_colour.size(); ++i) {
            if (Text_colour[i] == watched && mouse->button() == Qt::LeftButton &&
                Text_colour[i]->rect().contains(mouse->position().toPoint())) {
                Text_colour_Click(static_cast<int>(i));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Save Report -------------------------------------------------------------------------------

void EditControl::Command_save_report_Click() {
    std::string remembered;
    try {
        remembered = std::filesystem::current_path().string();
        std::string name = kSaveName;
        int32_t flag = 0;
        Module_API_utilities::save_file_dialog(name, kSaveExtension, kSaveFilter, kSaveTitle, flag);
        name = Module_QORVBUtils::trim_to_nul(name);
        const bool chosen = flag == 0 && !name.empty();
        const bool replace_ok =
            chosen && (!std::filesystem::exists(name) ||
                       platform::ui().message_box(kOverwriteQuestion, platform::vbYesNo, "") == platform::vbYes);
        if (chosen && replace_ok) {
            // Written to a temporary file and renamed over the target, so that a failed
            // write never leaves a half-written report over a good file.
            QSaveFile file(QString::fromStdString(name));
            if (file.open(QIODevice::WriteOnly)) {
                const std::string bytes = base::utf8_to_cp1252(report_text() + "\r\n");
                if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size())) {
                    file.commit();
                }
            }
        }
    } catch (const std::exception&) {
        // Every failure ends the command without a message, once the folder is restored.
    }
    if (!remembered.empty()) Module_QORVBUtils::set_current_folder(remembered);
}
