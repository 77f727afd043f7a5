/*
 * Saves pictures of the view's window as JPEG or 24-bit BMP files. A numbered snapshot first
 * settles the folder, asking the user when the default one is read-only, then picks a free file
 * name and hands it to the export, which grabs the widgets, encodes the picture and writes it. The
 * folder is kept in the view once settled, so later snapshots go to the same place without another
 * check. Export failures end in a message box and a false return, which the snapshot turns into an
 * empty file name.
 */
#include "app/view3d/OpenGL_export_display.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPixmap>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/graphics/Module_OpenGL_graphics_capture.h"
#include "app/scene/ModelState.h"
#include "app/view3d/AnimationLoop.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "base/BasicNumbers.h"
#include "base/ByteWriter.h"
#include "base/FileBytes.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace view3d {

namespace fs = std::filesystem;

namespace {

namespace G = Module_OpenGL_graphics;

// Whether the permission bits let the effective user write in the folder. The
// super-user is judged as the folder's owner would be, so a folder marked
// read-only stays read-only for every user of the program.
bool mode_allows_write(const struct stat& st) {
    const uid_t uid = geteuid();
    // Just one permission class decides, as in the POSIX rules: an owner facing mode 0577 is
    // refused here, although group and others may write.
    if (uid == 0 || st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
    if (st.st_gid == getegid()) return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// Whether a file can be created in the folder (and is removed again).
bool can_create_file_in(const std::string& folder) {
    // mkstemp overwrites the six X characters in place, so the string must be writable; afterwards
    // it holds the real name that unlink needs.
    std::string probe = (fs::path(folder) / "~QRsnapXXXXXX").string();
    const int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string with_trailing_separator(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

} // namespace

// An empty path, a path that cannot be examined and one that is not a folder all give false, so
// false alone does not prove that the folder exists.
bool folder_is_read_only(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // Both tests are needed. The mode bits catch a folder marked read-only when the super-user
    // runs the program, since creating a file would succeed there; the trial file catches what the
    // bits do not show, such as a read-only mount.
    return !mode_allows_write(st) || !can_create_file_in(folder);
}

// Builds the whole BMP file in memory: file header, info header, then the pixel rows.
std::vector<std::uint8_t> bmp24_of(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const std::uint32_t width = static_cast<std::uint32_t>(image.width());
    const std::uint32_t height = static_cast<std::uint32_t>(image.height());
    // BMP rows are padded to a multiple of four bytes. A width of 5 gives 15 bytes of pixels and
    // (15 + 3) / 4 * 4 = 16 per row, so one zero byte is appended to each row below.
    const std::uint32_t row = (3 * width + 3) / 4 * 4;
    const std::uint32_t image_size = row * height;
    base::ByteWriter out;
    out.u16(G::kBitmapType);
    out.u32(G::kBitmapFileHeaderSize + G::kBitmapInfoHeaderSize + image_size);
    out.u16(0);
    out.u16(0);
    out.u32(G::kBitmapFileHeaderSize + G::kBitmapInfoHeaderSize);
    out.u32(G::kBitmapInfoHeaderSize);
    out.i32(static_cast<std::int32_t>(width));
    // A positive height declares the rows bottom-up, so the pixel loop has to start with the last
    // image line.
    out.i32(static_cast<std::int32_t>(height));
    out.u16(1);
    out.u16(24);
    out.u32(0);
    out.u32(image_size);
    out.i32(G::kBitmapPixelsPerMetre);
    out.i32(G::kBitmapPixelsPerMetre);
    out.u32(0);
    out.u32(0);
    std::vector<std::uint8_t> bytes = out.take();
    bytes.reserve(bytes.size() + image_size);
    // The test comes before the decrement, so the unsigned counter runs from height - 1 down to 0
    // and an image of height 0 writes no rows.
    for (std::uint32_t y = height; y-- > 0;) {
        const uchar* line = image.constScanLine(static_cast<int>(y));
        for (std::uint32_t x = 0; x < width; ++x) {
            // The source holds red, green, blue; BMP wants blue first, hence the reversed indexes.
            bytes.push_back(line[3 * x + 2]);
            bytes.push_back(line[3 * x + 1]);
            bytes.push_back(line[3 * x]);
        }
        bytes.insert(bytes.end(), row - 3 * width, 0);
    }
    return bytes;
}

bool OpenGLView::export_display(bool doClientOnly, std::int32_t nFormat, const std::string& fname, QImage* picSave) {
    try {
        QWidget* top = window();
        if (top == nullptr) throw std::runtime_error("the view has no window");
        // The widgets render themselves into the picture (the 3D view from its
        // framebuffer), so windows over this one never spoil it.
        const QRect area = doClientOnly ? QRect(mapTo(top, QPoint(0, 0)), size()) : top->rect();
        const QImage picture = top->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        if (picture.isNull()) throw std::runtime_error("the window could not be captured");
        // The caller's copy is filled before any file work, so it holds the picture even when
        // saving fails afterwards. With an empty file name this copy is the sole result.
        if (picSave != nullptr) *picSave = picture;
        if (fname.empty()) return true;
        if (nFormat == 1) {
            QByteArray jpeg;
            // Encoding goes to memory first, so a failed encode throws before the target file is
            // touched.
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            if (!picture.save(&buffer, "JPG", kSnapshotJpegQuality))
                throw std::runtime_error("the picture could not be encoded as JPEG");
            base::write_file_atomic(fname, std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
        } else {
            const std::vector<std::uint8_t> bmp = bmp24_of(picture);
            base::write_file_atomic(fname, std::span<const std::uint8_t>(bmp));
        }
        return true;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while exporting the display: ") + e.what(),
                                   platform::vbOKOnly, "");
        return false;
    }
}

// Sets snapshot_folder on success alone, so a cancelled or refused choice leaves it empty and the
// next snapshot asks again. A folder that is already set is accepted as it stands; it must end
// with a separator, because the file stem is appended directly: "/data" and "part" would give
// "/datapart_001.bmp".
bool OpenGLView::snapshot_folder_ready() {
    if (!snapshot_folder.empty()) return true;
    const std::string model = modelfiles::model_file_state().current_model_path;
    std::error_code ec;
    std::string candidate = model.empty() ? fs::current_path(ec).string() : fs::path(model).parent_path().string();
    // Reached when the model path has no folder part, or when the current folder could not be read
    // and the error code overload returned an empty path.
    if (candidate.empty()) candidate = ".";
    if (folder_is_read_only(candidate)) {
        platform::ui().message_box("The screen snapshots cannot be saved in the current directory", platform::vbOKOnly,
                                   "");
        EditDataRequest& request = edit_data_request();
        request.caption = "Select the location in which the snapshots should be saved";
        request.mode = EditDataRequest::kFolderText;
        // The same field carries the proposed folder into the dialog and the chosen one back out.
        request.text[1] = candidate;
        const std::int16_t result = Form_utility_edit_control::show_edit_data(program::kDialogCancelled, window());
        const std::string chosen = request.text[1];
        if (result != program::kDialogDone || chosen.empty()) return false;
        if (folder_is_read_only(chosen)) {
            platform::ui().message_box("The specified directory is read-only and cannot be used", platform::vbOKOnly,
                                       "");
            return false;
        }
        candidate = chosen;
    }
    snapshot_folder = with_trailing_separator(candidate);
    return true;
}

std::string OpenGLView::screen_snapshot(std::int32_t nFormat, bool doClientOnly) {
    if (!ready_) return "";
    setCursor(Qt::WaitCursor);
    std::string written;
    {
        // Lives in its own block so that it is destroyed before the cross cursor is set again.
        program::BusyScope busy;
        OpenGL::reset_mouse_mode();
        if (animation_hooks().animate_caption) animation_hooks().animate_caption("Animate");
        const std::string ext = nFormat == 1 ? ".jpg" : ".bmp";
        if (snapshot_folder_ready()) {
            const std::string model = modelfiles::model_file_state().current_model_path;
            const std::string stem = model.empty() ? "orvelle" : fs::path(model).stem().string();
            const std::string base = snapshot_folder + stem;
            std::string name;
            // Takes the lowest free number, so gaps are filled: with _001 and _003 present the
            // next is _002. The extension is part of the test, so a .jpg does not occupy the
            // number for a .bmp.
            for (int k = 1;; ++k) {
                name = base + "_" + base::Format_integer(k, "000");
                if (!fs::exists(name + ext)) break;
            }
            // On failure the user has already seen the message, so the callbacks and the beep are
            // skipped and the returned name stays empty.
            if (export_display(doClientOnly, nFormat, name + ext, nullptr)) {
                // The viewpoint the picture was taken from goes beside it.
                if (on_snapshot) on_snapshot(name);
                written = name + ext;
                if (animation_hooks().viewer_panel) animation_hooks().viewer_panel(1, written);
                QApplication::beep();
            }
        }
    }
    setCursor(Qt::CrossCursor);
    return written;
}

} // namespace view3d
