// Scripted UiServices: the record of calls and the queues of planned answers.
#include "platform/ScriptedUiServices.h"

namespace platform {

namespace {

// Stands in for a user: a call that asks something is copied into a Call, appended to the shared
// record and then answered from the front of the queue for its kind. The order matters: record()
// runs the while_open hook before take() looks at the queue, so the hook can still plan the answer
// to the very call it is watching. take() moves the oldest answer out, or gives nullopt when the
// queue is empty, and the caller then falls back to its default. ScopedScriptedUi puts such an
// object in force for the length of a scope.
template <typename T>
std::optional<T> take(std::deque<T>& queue) {
    if (queue.empty()) return std::nullopt;
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

} // namespace

std::vector<ScriptedUiServices::Call> ScriptedUiServices::calls_of(Kind kind) const {
    std::vector<Call> found;
    for (const Call& call : calls)
        if (call.kind == kind) found.push_back(call);
    return found;
}

std::vector<std::string> ScriptedUiServices::messages() const {
    std::vector<std::string> prompts;
    for (const Call& call : calls)
        if (call.kind == Kind::MessageBox) prompts.push_back(call.prompt);
    return prompts;
}

// The call is stored before the hook runs, so the hook finds it as the last entry of calls. A box
// the hook opens is recorded after this one but answered first: if both are of one kind, the inner
// one takes the older planned answer.
void ScriptedUiServices::record(Call call) {
    calls.push_back(std::move(call));
    // The hook gets its own copy: it may make further calls that grow the record.
    if (while_open) while_open(Call(calls.back()));
}

int ScriptedUiServices::message_box(const std::string& prompt, int style, const std::string& title) {
    Call call;
    call.kind = Kind::MessageBox;
    call.prompt = prompt;
    call.style = style;
    call.title = title;
    record(std::move(call));
    return take(message_answers_).value_or(first_button(style));
}

std::optional<std::string> ScriptedUiServices::input_box(const std::string& prompt, const std::string& title,
                                                         const std::string& default_text) {
    Call call;
    call.kind = Kind::InputBox;
    call.prompt = prompt;
    call.title = title;
    call.default_text = default_text;
    record(std::move(call));
    // take gives an optional of an optional here: the outer one is empty when nothing was planned,
    // the inner one when a cancel was planned. Both end as nullopt.
    return take(input_answers_).value_or(std::nullopt);
}

FileDialogResult ScriptedUiServices::open_file(const FileDialogRequest& request) {
    Call call;
    call.kind = Kind::OpenFile;
    call.title = request.title;
    call.file = request;
    record(std::move(call));
    FileDialogResult cancelled;
    // A cancel hands back the index it was asked with: a request for filter 2 returns 2.
    cancelled.filter_index = request.filter_index;
    return take(open_answers_).value_or(cancelled);
}

FileDialogResult ScriptedUiServices::save_file(const FileDialogRequest& request) {
    Call call;
    call.kind = Kind::SaveFile;
    call.title = request.title;
    call.file = request;
    record(std::move(call));
    FileDialogResult cancelled;
    cancelled.filter_index = request.filter_index;
    return take(save_answers_).value_or(cancelled);
}

std::optional<std::string> ScriptedUiServices::choose_folder(const std::string& title,
                                                             const std::string& initial_folder) {
    Call call;
    call.kind = Kind::ChooseFolder;
    call.title = title;
    call.default_text = initial_folder;
    record(std::move(call));
    return take(folder_answers_).value_or(std::nullopt);
}

ColourDialogResult ScriptedUiServices::choose_colour(const ColourDialogRequest& request) {
    Call call;
    call.kind = Kind::ChooseColour;
    call.title = request.title;
    call.colour = request;
    record(std::move(call));
    ColourDialogResult cancelled;
    cancelled.colour = request.initial_colour;
    cancelled.custom_colours = request.custom_colours;
    return take(colour_answers_).value_or(cancelled);
}

VideoCompressionResult ScriptedUiServices::choose_video_compression(const VideoCompressionRequest& request) {
    Call call;
    call.kind = Kind::VideoCompression;
    call.title = request.title;
    call.compression = request;
    record(std::move(call));
    return take(compression_answers_).value_or(VideoCompressionResult{});
}

FontDialogResult ScriptedUiServices::choose_font(const FontDialogRequest& request) {
    Call call;
    call.kind = Kind::ChooseFont;
    call.title = request.title;
    call.font = request;
    record(std::move(call));
    FontDialogResult cancelled;
    cancelled.font = request.font;
    cancelled.colour = request.colour;
    return take(font_answers_).value_or(cancelled);
}

void ScriptedUiServices::process_events() {
    // Counted first, so the hook sees a count that includes the current call.
    ++process_events_count;
    if (during_process_events) during_process_events();
}

// scripted_ is declared before previous_ and so is built first; installing it yields the services
// to restore later.
ScopedScriptedUi::ScopedScriptedUi()
    : scripted_(std::make_shared<ScriptedUiServices>()), previous_(install_ui_services(scripted_)) {}

// Nested scopes must end in reverse order, or an outer scope's services are put back too early.
ScopedScriptedUi::~ScopedScriptedUi() { install_ui_services(previous_); }

} // namespace platform
