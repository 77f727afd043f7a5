// The services in force and the silent implementation used until the program
// or a test installs its own.
#include "platform/UiServices.h"

#include <QGuiApplication>

#include <utility>

namespace platform {

namespace {

// Answers every message box with its first button and cancels every dialog, so
// that code running without a user (start-up checks, headless tests) never blocks.
class SilentUiServices final : public UiServices {
public:
    int message_box(const std::string&, int style, const std::string&) override { return first_button(style); }
    std::optional<std::string> input_box(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    FileDialogResult open_file(const FileDialogRequest& request) override { return cancelled(request); }
    FileDialogResult save_file(const FileDialogRequest& request) override { return cancelled(request); }
    std::optional<std::string> choose_folder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    ColourDialogResult choose_colour(const ColourDialogRequest& request) override {
        ColourDialogResult result;
        result.colour = request.initial_colour;
        result.custom_colours = request.custom_colours;
        return result;
    }
    void process_events() override {}

private:
    static FileDialogResult cancelled(const FileDialogRequest& request) {
        FileDialogResult result;
        result.filter_index = request.filter_index;
        return result;
    }
};

std::shared_ptr<UiServices>& installed() {
    static std::shared_ptr<UiServices> services = std::make_shared<SilentUiServices>();
    return services;
}

} // namespace

int first_button(int style) {
    switch (style & kMsgBoxButtonsMask) {
    case vbAbortRetryIgnore: return vbAbort;
    case vbYesNoCancel:
    case vbYesNo: return vbYes;
    case vbRetryCancel: return vbRetry;
    default: return vbOK;  // vbOKOnly, vbOKCancel
    }
}

std::string program_title() { return QGuiApplication::applicationDisplayName().toStdString(); }

UiServices& ui() { return *installed(); }

std::shared_ptr<UiServices> install_ui_services(std::shared_ptr<UiServices> services) {
    if (!services) services = std::make_shared<SilentUiServices>();
    return std::exchange(installed(), std::move(services));
}

} // namespace platform
