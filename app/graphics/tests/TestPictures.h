#pragma once
// Where the GL tests leave the pictures of their scenes for a person to look at:
// the folder "test_pictures" beside the built programs, wherever the tests are run
// from (never in the source tree).
#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

namespace graphics_test {

inline std::string picture_path(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(ORVELLE_BIN_DIR) / "test_pictures";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / name).string();
}

// Saved without its alpha channel: the framebuffer's cleared alpha of 0 would
// otherwise show the background as the viewer's own.
inline bool save_picture(const QImage& image, const std::string& name) {
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    return opaque.save(QString::fromStdString(picture_path(name)));
}

} // namespace graphics_test
