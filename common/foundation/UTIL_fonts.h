#pragma once
// The face the windows' control tables were sized for.
#include <QFont>

namespace UTIL {

// Bold Arial of `points`, or where Arial is not installed its metric twin
// (Liberation Sans), else a condensed face of about its width (DejaVu Sans
// Condensed): the captions and boxes are sized for Arial.
QFont bold_arial(double points);

} // namespace UTIL
