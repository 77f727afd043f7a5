/*
 * Reduces a picture to two counts in one pass: pixels off the background, and coarse colour bins
 * among them.
 */
#include "app/mainwindow/tests/MainWindowTestSupport.h"

#include <cstdlib>
#include <set>

namespace mainwindow_test {

PictureContent picture_content(const QImage& image, QRgb background) {
    PictureContent content;
    std::set<int> bins;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int difference = std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                                   std::abs(qBlue(p) - qBlue(background));
            // Summed over three channels: a shift of 8 in each (24) is still background, 9 (27) is
            // drawn.
            if (difference <= 24) continue;
            ++content.drawn;
            // Eight levels per channel, at most 512 bins: (255, 128, 0) gives 7 * 64 + 4 * 8 + 0 =
            // 480.
            bins.insert((qRed(p) / 32) * 64 + (qGreen(p) / 32) * 8 + qBlue(p) / 32);
        }
    content.colours = static_cast<int>(bins.size());
    return content;
}

} // namespace mainwindow_test
