#pragma once
// The real UiServices: Qt message boxes, input boxes and file, folder and colour
// dialogs, owned by the application's active window. The program installs it at
// start-up (install_ui_services(std::make_shared<platform::QtUiServices>())).
// The translations between the Basic conventions and Qt are plain functions so
// that tests check them without showing a dialog.
#include "platform/UiServices.h"

#include <QColor>
#include <QMessageBox>
#include <QStringList>

#include <utility>
#include <vector>

namespace platform {

class QtUiServices final : public UiServices {
public:
    int message_box(const std::string& prompt, int style, const std::string& title) override;
    std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                         const std::string& default_text) override;
    FileDialogResult open_file(const FileDialogRequest& request) override;
    FileDialogResult save_file(const FileDialogRequest& request) override;
    std::optional<std::string> choose_folder(const std::string& title, const std::string& initial_folder) override;
    ColourDialogResult choose_colour(const ColourDialogRequest& request) override;
    void process_events() override;
    void beep() override;
    VideoCompressionResult choose_video_compression(const VideoCompressionRequest& request) override;
    FontDialogResult choose_font(const FontDialogRequest& request) override;
};

namespace qt_ui {

// The buttons of a message-box style, in the order the Basic runtime shows them
// (an unknown button set shows OK alone).
std::vector<QMessageBox::StandardButton> buttons_for_style(int style);
QMessageBox::Icon icon_for_style(int style);
// The button that is the default (vbDefaultButton2/3 pick the second or third;
// the first when the set has fewer buttons).
QMessageBox::StandardButton default_button_for_style(int style);
// The Basic answer (vbOK... vbNo) of a Qt button.
int answer_for_button(QMessageBox::StandardButton button);

// Qt name filters for (description, ';'-separated patterns) pairs: the
// description followed by the patterns in parentheses, separated by blanks;
// the dialog hides the added patterns and shows the description as given.
QStringList name_filters(const std::vector<std::pair<std::string, std::string>>& filter);
// The 1-based index of the filter a dialog reports chosen, 0 when it is none of
// them. A dialog that hides the patterns reports the description alone (Qt
// 6.4 does), so either form is recognised.
int filter_index_of(const QStringList& filters, const QString& selected);
// The filter shown first: the 1-based index, or the first pair when the index is
// outside 1 to the number of pairs.
int clamp_filter_index(int filter_index, std::size_t pair_count);

// Stored colours are 0x00BBGGRR.
QColor colour_of(uint32_t stored);
uint32_t stored_colour(const QColor& colour);

} // namespace qt_ui

} // namespace platform
