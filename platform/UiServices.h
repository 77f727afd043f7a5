#pragma once
// The one seam through which every part of the system talks to the user: message
// boxes, input boxes and the open, save, folder, colour, font and video
// compression dialogs. The program
// installs the Qt implementation at start-up; tests install a scripted one that
// records every call and returns planned answers. No other code shows a message
// box or a file dialog itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Message-box buttons and answers keep the numbering of the Basic runtime, because
// callers store and compare the answers (an answer of 7 is "No").
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
};

enum MsgBoxResult : int {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7,
};

// Parts of a message-box style.
constexpr int kMsgBoxButtonsMask = 0x7;
constexpr int kMsgBoxIconMask = 0x70;
constexpr int kMsgBoxDefaultButtonMask = 0x300;

// The answer a message box of `style` gives when it is answered with its first
// button (vbOK, vbAbort, vbYes or vbRetry): what the silent services answer.
int first_button(int style);

// A file dialog's request. `filter` holds (description, pattern) pairs such as
// ("Binary Files (*.bin)", "*.bin"); a pattern may list several globs separated by ';'.
// An empty title means the dialog's own default title.
struct FileDialogRequest {
    std::string title;
    std::string initial_folder;     // "." or empty: the current folder
    std::string initial_name;       // put in the name box; may be a pattern such as "*.crd"
    std::vector<std::pair<std::string, std::string>> filter;
    int filter_index = 1;           // 1-based, as the callers number the pairs
    std::string default_extension;  // without the dot
    bool path_must_exist = true;    // open: the file must exist (the folder of a typed
                                    // name must exist in any case)
    bool overwrite_prompt = false;  // save: ask before replacing a file
    bool multi_select = false;      // open: several files may be chosen
};

struct FileDialogResult {
    bool accepted = false;
    // Full path chosen. With several files chosen: the folder, then each file
    // name, separated by NUL characters, as the system's multiple selection gives.
    std::string path;
    int filter_index = 1;    // 1-based pair chosen
};

struct ColourDialogRequest {
    std::string title;
    uint32_t initial_colour = 0;  // 0x00BBGGRR, as stored colours are
    bool full_open = false;       // show the custom-colour part at once
    std::vector<uint32_t> custom_colours;  // up to 16 custom colours (0x00BBGGRR) to offer
};

struct ColourDialogResult {
    bool accepted = false;
    uint32_t colour = 0;  // 0x00BBGGRR
    std::vector<uint32_t> custom_colours;  // the custom colours as the dialog left them
};

// The video compression dialog of a recording: the compressors offered (the first
// is proposed) and the one the user took.
struct VideoCompressionRequest {
    std::string title = "Video Compression";
    std::vector<std::string> compressors;
};

struct VideoCompressionResult {
    bool accepted = false;
    std::string compressor;
};

// A font as the font dialog shows and returns it (size in points).
struct FontChoice {
    std::string name;
    double size = 10.0;
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    bool underline = false;
};

struct FontDialogRequest {
    std::string title;
    FontChoice font;
    uint32_t colour = 0;  // 0x00BBGGRR
};

// The dialog's font and colour, also when it was cancelled (then the request's).
struct FontDialogResult {
    bool accepted = false;
    FontChoice font;
    uint32_t colour = 0;
};

class UiServices {
public:
    virtual ~UiServices() = default;

    // Shows a message and returns the answer (vbOK... vbNo). `style` adds a
    // button set, an icon and a default button; an empty title means the
    // program's title.
    virtual int message_box(const std::string& prompt, int style, const std::string& title) = 0;
    // Asks for a line of text; nullopt when cancelled.
    virtual std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                                 const std::string& default_text) = 0;
    virtual FileDialogResult open_file(const FileDialogRequest& request) = 0;
    virtual FileDialogResult save_file(const FileDialogRequest& request) = 0;
    // Asks for a folder; nullopt when cancelled.
    virtual std::optional<std::string> choose_folder(const std::string& title,
                                                     const std::string& initial_folder) = 0;
    virtual ColourDialogResult choose_colour(const ColourDialogRequest& request) = 0;
    // Lets pending user-interface events run (the Basic runtime's DoEvents).
    virtual void process_events() = 0;
    // The refusal signal: the system's beep (nothing where there is no display).
    virtual void beep() {}
    // The choice of a video compressor; cancelled unless a service shows it.
    virtual VideoCompressionResult choose_video_compression(const VideoCompressionRequest& request) {
        (void)request;
        return {};
    }
    // The font dialog; cancelled (the request's font and colour) unless a service
    // shows it.
    virtual FontDialogResult choose_font(const FontDialogRequest& request) {
        FontDialogResult result;
        result.font = request.font;
        result.colour = request.colour;
        return result;
    }
};

// The title of the program hosting the code: its application display name, which
// Qt takes from the application name the program gave itself, else from its
// executable. Message boxes given an empty title show it; code shared between
// programs titles its boxes with it rather than with one program's name.
std::string program_title();

// The services in force. Before anything is installed this is a silent
// implementation that answers every message box with its first button and
// cancels every dialog, so that headless code never blocks.
UiServices& ui();

// Installs `services` and returns the previous one (tests restore it); installing
// nullptr puts the silent implementation back.
std::shared_ptr<UiServices> install_ui_services(std::shared_ptr<UiServices> services);

} // namespace platform
