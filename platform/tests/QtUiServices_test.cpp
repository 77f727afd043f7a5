// The Qt services on real dialogs: each dialog is answered from the test while
// it runs modally, and what it showed and what the service returned are
// compared with the request.
#include "platform/QtUiServices.h"

#include "testsupport/ModalDialogDriver.h"
#include "testsupport/TempDir.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace platform;
namespace fs = std::filesystem;

// when_modal_opens for the dialogs whose done() is not public: the action gets
// the dialog and the QDialog to accept or reject it through.
template <class Dialog>
void when_open(std::function<void(Dialog&, QDialog&)> action) {
    testsupport::when_modal_opens<QDialog>([action = std::move(action)](QDialog& shown) {
        auto* dialog = qobject_cast<Dialog*>(&shown);
        ASSERT_NE(dialog, nullptr) << shown.metaObject()->className();
        action(*dialog, shown);
    });
}

// The file name box and the filter list of a widget file dialog.
QLineEdit* name_box(QFileDialog& d) { return d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
int filter_shown(QFileDialog& d) {
    const auto* list = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    return list ? list->currentIndex() : -2;
}

TEST(QtUiServicesTest, MessageBoxShowsTheStyleAndAnswersTheButtonClicked) {
    struct Case {
        int style;
        QMessageBox::StandardButton clicked;
        int answer;
    };
    const Case cases[] = {
        {vbOKOnly, QMessageBox::Ok, vbOK},
        {vbYesNo | vbQuestion | vbDefaultButton2, QMessageBox::No, vbNo},
        {vbYesNoCancel | vbExclamation, QMessageBox::Cancel, vbCancel},
        {vbAbortRetryIgnore | vbCritical | vbDefaultButton3, QMessageBox::Retry, vbRetry},
        {vbRetryCancel | vbInformation, QMessageBox::Retry, vbRetry},
    };
    QtUiServices services;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        testsupport::when_modal_opens<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.text(), "Is it so?");
            EXPECT_EQ(box.windowTitle(), "Asking");
            EXPECT_EQ(box.icon(), qt_ui::icon_for_style(c.style));
            std::vector<QMessageBox::StandardButton> shown;
            for (QAbstractButton* b : box.buttons()) shown.push_back(box.standardButton(b));
            std::vector<QMessageBox::StandardButton> want = qt_ui::buttons_for_style(c.style);
            std::sort(shown.begin(), shown.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(shown, want);
            ASSERT_NE(box.defaultButton(), nullptr);
            EXPECT_EQ(box.standardButton(box.defaultButton()), qt_ui::default_button_for_style(c.style));
            box.button(c.clicked)->click();
        });
        EXPECT_EQ(services.message_box("Is it so?", c.style, "Asking"), c.answer);
    }

    // An empty title is the program's; Escape answers Cancel where the box has
    // it, and the only button of a box of one.
    const QString program = QGuiApplication::applicationDisplayName();
    ASSERT_FALSE(program.isEmpty());
    for (const auto& [style, answer] : {std::pair{vbOKCancel, vbCancel}, std::pair{vbOKOnly, vbOK}}) {
        testsupport::when_modal_opens<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), program);
            ASSERT_NE(box.escapeButton(), nullptr);
            box.escapeButton()->click();
        });
        EXPECT_EQ(services.message_box("Stop?", style, ""), answer) << style;
    }
}

TEST(QtUiServicesTest, InputBoxGivesTheTextTypedOrNothingWhenCancelled) {
    QtUiServices services;
    testsupport::when_modal_opens<QInputDialog>([](QInputDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Name it");
        EXPECT_EQ(d.labelText(), "A name:");
        EXPECT_EQ(d.textValue(), "proposal");
        d.setTextValue("typed");
        d.accept();
    });
    EXPECT_EQ(services.input_box("A name:", "Name it", "proposal"), std::optional<std::string>("typed"));
    testsupport::when_modal_opens<QInputDialog>([](QInputDialog& d) {
        EXPECT_EQ(d.windowTitle(), QGuiApplication::applicationDisplayName());
        d.reject();
    });
    EXPECT_EQ(services.input_box("A name:", "", "proposal"), std::nullopt);
}

// The filter asked for is the one shown and the one chosen is the one
// returned; one file is a path, several are the folder and their names
// separated by NULs.
TEST(QtUiServicesTest, FileDialogsShowTheFilterAskedForAndReturnTheChoice) {
    testsupport::TempDir dir;
    dir.write("a.grd", "a");
    dir.write("b.grd", "b");
    dir.write("a.txt", "t");
    const fs::path folder = fs::canonical(dir.path());
    FileDialogRequest request;
    request.title = "Open grids";
    request.initial_folder = folder.string();
    request.filter = {{"Text files", "*.txt"}, {"Grids", "*.grd"}, {"All files", "*.*"}};
    request.filter_index = 2;
    const QStringList filters = qt_ui::name_filters(request.filter);

    QtUiServices services;
    struct Case {
        bool multi;
        QString typed;
        std::string path;
        int picked = 3;  // the filter the user chooses, 1-based
    };
    const Case cases[] = {
        {false, "a.grd", (folder / "a.grd").string()},
        {true, "\"a.grd\" \"b.grd\"", folder.string() + std::string(1, '\0') + "a.grd" + '\0' + "b.grd"},
        {true, "\"b.grd\"", (folder / "b.grd").string()},
        {false, "a.txt", (folder / "a.txt").string(), 1},  // the first filter, though the second was shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        request.multi_select = c.multi;
        when_open<QFileDialog>([&](QFileDialog& d, QDialog& shown) {
            EXPECT_EQ(d.windowTitle(), "Open grids");
            EXPECT_EQ(filter_shown(d), 1);
            EXPECT_EQ(d.fileMode(), c.multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            d.selectNameFilter(filters.at(c.picked - 1));
            ASSERT_NE(name_box(d), nullptr);
            name_box(d)->setText(c.typed);
            shown.accept();
        });
        const FileDialogResult result = services.open_file(request);
        EXPECT_TRUE(result.accepted);
        EXPECT_EQ(result.path, c.path);
        EXPECT_EQ(result.filter_index, c.picked);
    }

    // A filter index outside the pairs shows the first; a cancelled dialog
    // keeps the index asked for.
    for (const int index : {0, 4}) {
        request.filter_index = index;
        when_open<QFileDialog>([&](QFileDialog& d, QDialog& shown) {
            EXPECT_EQ(filter_shown(d), 0) << index;
            shown.reject();
        });
        const FileDialogResult result = services.open_file(request);
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.filter_index, index);
    }

    // Saving: any name in an existing folder, with the default extension added.
    FileDialogRequest save;
    save.initial_folder = folder.string();
    save.filter = {{"Grids", "*.grd"}};
    save.default_extension = "grd";
    when_open<QFileDialog>([&](QFileDialog& d, QDialog& shown) {
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(d.fileMode(), QFileDialog::AnyFile);
        EXPECT_EQ(d.defaultSuffix(), "grd");
        name_box(d)->setText("new");
        shown.accept();
    });
    const FileDialogResult saved = services.save_file(save);
    EXPECT_TRUE(saved.accepted);
    EXPECT_EQ(saved.path, (folder / "new.grd").string());
    EXPECT_EQ(saved.filter_index, 1);

    // A name in a missing folder is refused with a warning and the dialog
    // opens again, here to be cancelled.
    bool warned = false, asked_again = false;
    when_open<QFileDialog>([&](QFileDialog& d, QDialog& shown) {
        testsupport::when_modal_opens<QMessageBox>([&](QMessageBox& box) {
            warned = true;
            EXPECT_EQ(box.text().toStdString(), "The folder does not exist:\n" + (folder / "missing").string());
            when_open<QFileDialog>([&](QFileDialog&, QDialog& again) {
                asked_again = true;
                again.reject();
            });
            box.button(QMessageBox::Ok)->click();
        });
        name_box(d)->setText(QString::fromStdString((folder / "missing" / "x.grd").string()));
        shown.accept();
    });
    EXPECT_FALSE(services.save_file(save).accepted);
    EXPECT_TRUE(warned);
    EXPECT_TRUE(asked_again);
}

TEST(QtUiServicesTest, FolderDialogGivesTheFolderChosen) {
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "inner");
    const fs::path folder = fs::canonical(dir.path());
    QtUiServices services;
    when_open<QFileDialog>([&](QFileDialog& d, QDialog& shown) {
        EXPECT_EQ(d.windowTitle(), "Where?");
        EXPECT_EQ(d.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(d.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(fs::path(d.directory().absolutePath().toStdString()), folder);
        name_box(d)->setText(QString::fromStdString((folder / "inner").string()));
        shown.accept();
    });
    EXPECT_EQ(services.choose_folder("Where?", folder.string()), std::optional<std::string>((folder / "inner").string()));
    when_open<QFileDialog>([](QFileDialog&, QDialog& shown) { shown.reject(); });
    EXPECT_EQ(services.choose_folder("Where?", folder.string()), std::nullopt);
}

// The colour dialog starts on the stored colour and offers the custom colours
// given, from the first; the colour chosen and the custom colours come back in
// the stored form, and a cancelled dialog keeps the initial colour.
TEST(QtUiServicesTest, ColourDialogStartsOnTheStoredColourAndReturnsTheChoice) {
    ColourDialogRequest request;
    request.title = "Line colour";
    request.initial_colour = 0x00332211;
    request.custom_colours = {0x000000FF, 0x0000FF00, 0x00FF0000};
    QtUiServices services;
    // The custom colours are the application's (and Qt keeps them between
    // runs): start from others than those asked for.
    for (int i = 0; i < 4; ++i) QColorDialog::setCustomColor(i, Qt::white);
    when_open<QColorDialog>([](QColorDialog& d, QDialog& shown) {
        EXPECT_EQ(d.windowTitle(), "Line colour");
        EXPECT_EQ(d.currentColor(), QColor(0x11, 0x22, 0x33));
        EXPECT_EQ(QColorDialog::customColor(0), QColor(0xFF, 0, 0));
        EXPECT_EQ(QColorDialog::customColor(1), QColor(0, 0xFF, 0));
        EXPECT_EQ(QColorDialog::customColor(2), QColor(0, 0, 0xFF));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(Qt::white));  // beyond those given: as it was
        QColorDialog::setCustomColor(0, QColor(1, 2, 3));
        d.setCurrentColor(QColor(0x40, 0x50, 0x60));
        shown.accept();
    });
    const ColourDialogResult chosen = services.choose_colour(request);
    EXPECT_TRUE(chosen.accepted);
    EXPECT_EQ(chosen.colour, 0x00605040u);
    EXPECT_EQ(chosen.custom_colours, (std::vector<uint32_t>{0x00030201, 0x0000FF00, 0x00FF0000}));

    when_open<QColorDialog>([](QColorDialog& d, QDialog& shown) {
        d.setCurrentColor(QColor(0x40, 0x50, 0x60));
        shown.reject();
    });
    const ColourDialogResult cancelled = services.choose_colour(request);
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_EQ(cancelled.colour, 0x00332211u);
    EXPECT_EQ(cancelled.custom_colours.size(), 3u);
}

TEST(QtUiServicesTest, VideoCompressionGivesTheCompressorTaken) {
    VideoCompressionRequest request;
    request.compressors = {"Full Frames (Uncompressed)", "Other"};
    QtUiServices services;
    struct Case {
        int index;
        bool accept;
        VideoCompressionResult result;
    };
    const Case cases[] = {
        {0, true, {true, "Full Frames (Uncompressed)"}},
        {1, true, {true, "Other"}},
        {1, false, {false, ""}},
    };
    for (const Case& c : cases) {
        testsupport::when_modal_opens<QDialog>([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Video Compression");
            auto* list = d.findChild<QComboBox*>();
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->count(), 2);
            EXPECT_EQ(list->currentIndex(), 0);
            list->setCurrentIndex(c.index);
            c.accept ? d.accept() : d.reject();
        });
        const VideoCompressionResult got = services.choose_video_compression(request);
        EXPECT_EQ(got.accepted, c.result.accepted) << c.index << c.accept;
        EXPECT_EQ(got.compressor, c.result.compressor) << c.index << c.accept;
    }
    // With nothing offered there is nothing to take.
    testsupport::when_modal_opens<QDialog>([](QDialog& d) { d.accept(); });
    EXPECT_FALSE(services.choose_video_compression(VideoCompressionRequest{}).accepted);
}

TEST(QtUiServicesTest, FontDialogStartsOnTheFontAndKeepsTheColour) {
    FontDialogRequest request;
    request.title = "Label font";
    request.font = {"DejaVu Sans", 14.0, true, false, true, false};
    request.colour = 0x00112233;
    QtUiServices services;
    when_open<QFontDialog>([](QFontDialog& d, QDialog& shown) {
        EXPECT_EQ(d.windowTitle(), "Label font");
        const QFont f = d.currentFont();
        EXPECT_EQ(f.pointSizeF(), 14.0);
        EXPECT_TRUE(f.bold());
        EXPECT_FALSE(f.italic());
        EXPECT_TRUE(f.strikeOut());
        QFont other = f;
        other.setPointSizeF(9.0);
        other.setUnderline(true);
        other.setStrikeOut(false);
        d.setCurrentFont(other);
        shown.accept();
    });
    const FontDialogResult chosen = services.choose_font(request);
    EXPECT_TRUE(chosen.accepted);
    EXPECT_EQ(chosen.font.name, "DejaVu Sans");
    EXPECT_EQ(chosen.font.size, 9.0);
    EXPECT_TRUE(chosen.font.bold);
    EXPECT_FALSE(chosen.font.italic);
    EXPECT_TRUE(chosen.font.underline);
    EXPECT_FALSE(chosen.font.strikethrough);
    EXPECT_EQ(chosen.colour, 0x00112233u);

    when_open<QFontDialog>([](QFontDialog&, QDialog& shown) { shown.reject(); });
    const FontDialogResult cancelled = services.choose_font(request);
    EXPECT_FALSE(cancelled.accepted);
    EXPECT_EQ(cancelled.font.name, "DejaVu Sans");
    EXPECT_EQ(cancelled.font.size, 14.0);
    EXPECT_TRUE(cancelled.font.strikethrough);
    EXPECT_EQ(cancelled.colour, 0x00112233u);
}

} // namespace
