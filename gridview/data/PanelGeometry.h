#pragma once
// Twips of the panels' control tables as pixels of the screen they show on.
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace Tessaly {

inline int twips_to_pixels(double twips) {
    constexpr double kTwipsPerInch = 1440.0;
    constexpr double kDefaultTwipsPerPixel = 15.0;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 0.0;
    return static_cast<int>(std::lround(twips / (dpi > 0 ? kTwipsPerInch / dpi : kDefaultTwipsPerPixel)));
}

} // namespace Tessaly
