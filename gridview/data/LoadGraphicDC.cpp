// The rendered bitmap seen through a read-only mapping of its file: a QImage
// whose rows are the file's padded rows in place (24-bit pictures as BGR888,
// 32-bit as RGB32, 8- and 1-bit with their palettes). Depths with no QImage
// format of their own (4 and 16 bits, only from a colour raster's own file)
// are converted once into a picture held in memory, and so are compressed
// pictures, through Qt's reader.
#include "gridview/data/LoadGraphicDC.h"

#include <QImage>
#include <QVector>

#include "gridview/data/BitmapLayout.h"
#include "platform/MemoryMap.h"

namespace Tessaly {

namespace {

class MappedBitmapSurface final : public BitmapSurface {
public:
    explicit MappedBitmapSurface(const std::string& path) {
        mapping_ = platform::MemoryMapping::open_file_read_only(path);
        if (!mapping_.valid()) return;
        view_ = mapping_.map_view(0, mapping_.size());
        if (!view_.mapped()) return;
        const uint8_t* data = view_.data();
        BitmapLayout layout;
        if (!read_bitmap_layout(data, static_cast<size_t>(view_.size()), view_.size(), layout)) {
            // A picture the mapping cannot show in place (compressed rows):
            // decoded once by the image reader, if it can. Uncompressed rows
            // that run past the file's end are a damaged file, which gives no
            // picture: the image reader would make one of the rows' full size
            // from whatever bytes there are.
            const bool cut_short = bitmap_rows_are_cut_short(data, static_cast<size_t>(view_.size()), view_.size());
            view_.unmap();
            mapping_.close();
            if (!cut_short) image_ = QImage(QString::fromStdString(path));
            return;
        }
        bottom_up_ = layout.bottom_up;
        const uint8_t* rows = data + layout.pixel_offset;
        const auto bytes_per_line = static_cast<qsizetype>(layout.row_bytes);
        switch (layout.bits) {
        case 24:
            image_ = QImage(rows, layout.width, layout.height, bytes_per_line, QImage::Format_BGR888);
            break;
        case 32:
            image_ = QImage(rows, layout.width, layout.height, bytes_per_line, QImage::Format_RGB32);
            break;
        case 8:
        case 1: {
            image_ = QImage(rows, layout.width, layout.height, bytes_per_line,
                            layout.bits == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
            QList<QRgb> colours;
            for (uint32_t c : layout.palette) colours.push_back(qRgb(c >> 16 & 255, c >> 8 & 255, c & 255));
            image_.setColorTable(colours);
            break;
        }
        default: {
            // Converted once, top row first; the mapping is no longer needed.
            QImage copy(layout.width, layout.height, QImage::Format_RGB888);
            for (int32_t r = 0; r < layout.height; ++r)
                bitmap_row_to_rgb(layout, data + layout.offset_of_row(r), copy.scanLine(r));
            image_ = std::move(copy);
            bottom_up_ = false;
            view_.unmap();
            mapping_.close();
            break;
        }
        }
    }

    bool valid() const override { return !image_.isNull(); }
    int32_t width() const override { return image_.width(); }
    int32_t height() const override { return image_.height(); }
    const QImage& rows_image() const override { return image_; }
    bool bottom_up() const override { return bottom_up_; }

private:
    platform::MemoryMapping mapping_;
    platform::MemoryView view_;
    QImage image_;  // declared after the view: released before it is unmapped
    bool bottom_up_ = false;
};

} // namespace

std::unique_ptr<BitmapSurface> LoadGraphicDC(const std::string& sFileName) {
    try {
        return std::make_unique<MappedBitmapSurface>(sFileName);
    } catch (const std::exception&) {
        return std::make_unique<MappedBitmapSurface>(std::string());
    }
}

} // namespace Tessaly
