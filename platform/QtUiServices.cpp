// Qt dialogs behind the UiServices seam.
#include "platform/QtUiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QWidget>

#include <algorithm>

namespace platform {

namespace {

constexpr int kDefaultButtonShift = 8;
constexpr int kCustomColourCount = 16;
constexpr const char* kMissingFolderMessage = "The folder does not exist:\n";

QString qstr(const std::string& s) { return QString::fromStdString(s); }

QWidget* owner() { return QApplication::activeWindow(); }

QString title_or_program(const std::string& title) {
    return qstr(title.empty() ? program_title() : title);
}

FileDialogResult run_file_dialog(const FileDialogRequest& request, bool save) {
    FileDialogResult result;
    result.filter_index = request.filter_index;

    const QString folder = request.initial_folder.empty() ? QStringLiteral(".") : qstr(request.initial_folder);
    QFileDialog dialog(owner(), qstr(request.title), folder);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (request.multi_select)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(request.path_must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwrite_prompt);

    const QStringList filters = qt_ui::name_filters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.at(qt_ui::clamp_filter_index(request.filter_index, static_cast<std::size_t>(filters.size())) - 1));
    }
    if (!request.default_extension.empty()) dialog.setDefaultSuffix(qstr(request.default_extension));
    if (!request.initial_name.empty()) dialog.selectFile(qstr(request.initial_name));

    while (dialog.exec() == QDialog::Accepted) {
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty()) break;
        // The name typed may be of a missing file, never of a missing folder.
        const QString chosen_folder = QFileInfo(files.front()).absolutePath();
        if (!QDir(chosen_folder).exists()) {
            QMessageBox::warning(&dialog, dialog.windowTitle(), QString::fromLatin1(kMissingFolderMessage) + chosen_folder);
            continue;
        }
        result.accepted = true;
        if (files.size() == 1) {
            result.path = files.front().toStdString();
        } else {
            // The system's form of a multiple selection: folder, then the names.
            std::string joined = chosen_folder.toStdString();
            for (const QString& file : files) {
                joined += '\0';
                joined += QFileInfo(file).fileName().toStdString();
            }
            result.path = joined;
        }
        const int index = qt_ui::filter_index_of(filters, dialog.selectedNameFilter());
        if (index >= 1) result.filter_index = index;
        break;
    }
    return result;
}

} // namespace

namespace qt_ui {

std::vector<QMessageBox::StandardButton> buttons_for_style(int style) {
    switch (style & kMsgBoxButtonsMask) {
    case vbOKCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case vbAbortRetryIgnore: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case vbYesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case vbYesNo: return {QMessageBox::Yes, QMessageBox::No};
    case vbRetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    default: return {QMessageBox::Ok};
    }
}

QMessageBox::Icon icon_for_style(int style) {
    switch (style & kMsgBoxIconMask) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButton default_button_for_style(int style) {
    const std::vector<QMessageBox::StandardButton> buttons = buttons_for_style(style);
    const std::size_t wanted = static_cast<std::size_t>((style & kMsgBoxDefaultButtonMask) >> kDefaultButtonShift);
    return wanted < buttons.size() ? buttons[wanted] : buttons.front();
}

int answer_for_button(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok: return vbOK;
    case QMessageBox::Cancel: return vbCancel;
    case QMessageBox::Abort: return vbAbort;
    case QMessageBox::Retry: return vbRetry;
    case QMessageBox::Ignore: return vbIgnore;
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    default: return vbCancel;
    }
}

QStringList name_filters(const std::vector<std::pair<std::string, std::string>>& filter) {
    QStringList filters;
    for (const auto& [description, patterns] : filter) {
        QStringList globs;
        for (const QString& glob : qstr(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = glob.trimmed();
            if (!trimmed.isEmpty()) globs.append(trimmed);
        }
        filters.append(qstr(description) + QStringLiteral(" (") + globs.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}

int filter_index_of(const QStringList& filters, const QString& selected) {
    const QString wanted = selected.simplified();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString& filter = filters.at(i);
        const qsizetype patterns = filter.lastIndexOf(QStringLiteral(" ("));
        if (filter == selected || (patterns >= 0 && filter.left(patterns).simplified() == wanted))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

int clamp_filter_index(int filter_index, std::size_t pair_count) {
    return filter_index >= 1 && static_cast<std::size_t>(filter_index) <= pair_count ? filter_index : 1;
}

QColor colour_of(uint32_t stored) {
    return QColor(static_cast<int>(stored & 0xFFu), static_cast<int>((stored >> 8) & 0xFFu),
                  static_cast<int>((stored >> 16) & 0xFFu));
}

uint32_t stored_colour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return static_cast<uint32_t>(rgb.red()) | (static_cast<uint32_t>(rgb.green()) << 8) |
           (static_cast<uint32_t>(rgb.blue()) << 16);
}

} // namespace qt_ui

int QtUiServices::message_box(const std::string& prompt, int style, const std::string& title) {
    QMessageBox box(qt_ui::icon_for_style(style), title_or_program(title), qstr(prompt), QMessageBox::NoButton, owner());
    const std::vector<QMessageBox::StandardButton> buttons = qt_ui::buttons_for_style(style);
    for (const QMessageBox::StandardButton button : buttons) box.addButton(button);
    box.setDefaultButton(qt_ui::default_button_for_style(style));
    if (std::find(buttons.begin(), buttons.end(), QMessageBox::Cancel) != buttons.end())
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(buttons.front());
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    if (!clicked) return first_button(style);
    return qt_ui::answer_for_button(box.standardButton(clicked));
}

std::optional<std::string> QtUiServices::input_box(const std::string& prompt, const std::string& title,
                                                   const std::string& default_text) {
    QInputDialog dialog(owner());
    dialog.setWindowTitle(title_or_program(title));
    dialog.setLabelText(qstr(prompt));
    dialog.setTextValue(qstr(default_text));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

FileDialogResult QtUiServices::open_file(const FileDialogRequest& request) { return run_file_dialog(request, false); }

FileDialogResult QtUiServices::save_file(const FileDialogRequest& request) { return run_file_dialog(request, true); }

std::optional<std::string> QtUiServices::choose_folder(const std::string& title, const std::string& initial_folder) {
    QFileDialog dialog(owner(), qstr(title), qstr(initial_folder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

ColourDialogResult QtUiServices::choose_colour(const ColourDialogRequest& request) {
    ColourDialogResult result;
    result.colour = request.initial_colour;
    const int custom_count = std::min<int>(kCustomColourCount, static_cast<int>(request.custom_colours.size()));
    for (int i = 0; i < custom_count; ++i)
        QColorDialog::setCustomColor(i, qt_ui::colour_of(request.custom_colours[static_cast<std::size_t>(i)]));

    QColorDialog dialog(qt_ui::colour_of(request.initial_colour), owner());
    if (!request.title.empty()) dialog.setWindowTitle(qstr(request.title));
    if (dialog.exec() == QDialog::Accepted) {
        result.accepted = true;
        result.colour = qt_ui::stored_colour(dialog.selectedColor());
    }
    for (int i = 0; i < custom_count; ++i) result.custom_colours.push_back(qt_ui::stored_colour(QColorDialog::customColor(i)));
    return result;
}

void QtUiServices::process_events() { QCoreApplication::processEvents(); }

void QtUiServices::beep() { QApplication::beep(); }

VideoCompressionResult QtUiServices::choose_video_compression(const VideoCompressionRequest& request) {
    VideoCompressionResult result;
    QDialog dialog(owner());
    dialog.setWindowTitle(qstr(request.title));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("Compressor:", &dialog));
    auto* list = new QComboBox(&dialog);
    for (const std::string& name : request.compressors) list->addItem(qstr(name));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted && list->currentIndex() >= 0) {
        result.accepted = true;
        result.compressor = list->currentText().toStdString();
    }
    return result;
}

FontDialogResult QtUiServices::choose_font(const FontDialogRequest& request) {
    FontDialogResult result;
    result.font = request.font;
    result.colour = request.colour;
    QFont initial(qstr(request.font.name));
    if (request.font.size > 0.0) initial.setPointSizeF(request.font.size);
    initial.setBold(request.font.bold);
    initial.setItalic(request.font.italic);
    initial.setStrikeOut(request.font.strikethrough);
    initial.setUnderline(request.font.underline);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, owner(), qstr(request.title));
    // Qt's font dialog has no colour: the colour stays as it was.
    if (ok) {
        result.accepted = true;
        result.font.name = chosen.family().toStdString();
        result.font.size = chosen.pointSizeF();
        result.font.bold = chosen.bold();
        result.font.italic = chosen.italic();
        result.font.strikethrough = chosen.strikeOut();
        result.font.underline = chosen.underline();
    }
    return result;
}

} // namespace platform
