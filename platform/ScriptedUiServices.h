#pragma once
// UiServices for tests: records every call in `calls`, in order, and answers from
// answers the test plans beforehand, one queue per kind of call. A call with no
// planned answer gets the default: a message box its first button (vbOK, vbAbort,
// vbYes or vbRetry), an input box, file, folder or colour dialog a cancel.
// process_events is only counted, so that long operations do not flood the record.
// A test may also act while a box or dialog is "open" and inside process_events.
#include "platform/UiServices.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ScriptedUiServices final : public UiServices {
public:
    enum class Kind { MessageBox, InputBox, OpenFile, SaveFile, ChooseFolder, ChooseColour, VideoCompression, ChooseFont };

    struct Call {
        Kind kind = Kind::MessageBox;
        std::string prompt;          // message or input box text
        std::string title;           // every kind
        int style = 0;               // message box style
        std::string default_text;    // input box default; folder dialog's initial folder
        FileDialogRequest file;      // open and save dialogs
        ColourDialogRequest colour;  // colour dialog
        VideoCompressionRequest compression;  // video compression dialog
        FontDialogRequest font;      // font dialog
    };

    // Everything asked of the user so far, oldest first.
    std::vector<Call> calls;
    int process_events_count = 0;
    int beep_count = 0;  // beeps sounded, counted only

    // Run with each call once it is recorded and before it is answered, as if while
    // the box or dialog is open (a handler of the user's may run then).
    std::function<void(const Call&)> while_open;
    // Run inside each process_events call once it is counted (a pending event's handler).
    std::function<void()> during_process_events;

    // Planned answers, used first-in first-out by calls of their kind.
    void plan_message_answer(int answer) { message_answers_.push_back(answer); }
    void plan_input(std::optional<std::string> text) { input_answers_.push_back(std::move(text)); }
    void plan_open_file(FileDialogResult result) { open_answers_.push_back(std::move(result)); }
    void plan_save_file(FileDialogResult result) { save_answers_.push_back(std::move(result)); }
    void plan_folder(std::optional<std::string> folder) { folder_answers_.push_back(std::move(folder)); }
    void plan_colour(ColourDialogResult result) { colour_answers_.push_back(std::move(result)); }
    void plan_video_compression(VideoCompressionResult result) { compression_answers_.push_back(std::move(result)); }
    void plan_font(FontDialogResult result) { font_answers_.push_back(std::move(result)); }

    // The calls of one kind, and the prompts of the message boxes shown.
    std::vector<Call> calls_of(Kind kind) const;
    std::vector<std::string> messages() const;

    int message_box(const std::string& prompt, int style, const std::string& title) override;
    std::optional<std::string> input_box(const std::string& prompt, const std::string& title,
                                         const std::string& default_text) override;
    FileDialogResult open_file(const FileDialogRequest& request) override;
    FileDialogResult save_file(const FileDialogRequest& request) override;
    std::optional<std::string> choose_folder(const std::string& title, const std::string& initial_folder) override;
    ColourDialogResult choose_colour(const ColourDialogRequest& request) override;
    void process_events() override;
    void beep() override { ++beep_count; }
    // Unplanned, both dialogs answer as cancelled.
    VideoCompressionResult choose_video_compression(const VideoCompressionRequest& request) override;
    FontDialogResult choose_font(const FontDialogRequest& request) override;

private:
    // Records a call and runs while_open with it.
    void record(Call call);

    std::deque<int> message_answers_;
    std::deque<std::optional<std::string>> input_answers_;
    std::deque<FileDialogResult> open_answers_;
    std::deque<FileDialogResult> save_answers_;
    std::deque<std::optional<std::string>> folder_answers_;
    std::deque<ColourDialogResult> colour_answers_;
    std::deque<VideoCompressionResult> compression_answers_;
    std::deque<FontDialogResult> font_answers_;
};

// Installs scripted services for the life of a scope and puts back the ones
// that were in force before.
class ScopedScriptedUi {
public:
    ScopedScriptedUi();
    ~ScopedScriptedUi();
    ScopedScriptedUi(const ScopedScriptedUi&) = delete;
    ScopedScriptedUi& operator=(const ScopedScriptedUi&) = delete;

    ScriptedUiServices& operator*() const { return *scripted_; }
    ScriptedUiServices* operator->() const { return scripted_.get(); }

private:
    std::shared_ptr<ScriptedUiServices> scripted_;
    std::shared_ptr<UiServices> previous_;
};

// A file dialog's answer that accepts `path` with the first filter, for planning.
inline FileDialogResult chosen(const std::string& path) { return {true, path, 1}; }

} // namespace platform
