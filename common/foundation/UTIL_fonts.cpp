#include "common/foundation/UTIL_fonts.h"

#include <QString>
#include <QStringList>

namespace UTIL {

QFont bold_arial(double points) {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

} // namespace UTIL
