// PropertyBag: case-insensitive persisted properties.
#include "gridview/viewer/PropertyBag.h"

namespace Tessaly {

// Looks up and replaces values in a case-insensitive map, so a later write under any casing
// displaces the earlier one.
QVariant PropertyBag::ReadProperty(const QString& name, const QVariant& default_value) const {
    const auto found = values_.find(name);
    return found == values_.end() ? default_value : found->second;
}

void PropertyBag::WriteProperty(const QString& name, const QVariant& value, const QVariant& default_value) {
    // emplace would keep an existing entry, so the old one goes first.
    values_.erase(name);
    if (default_value.isValid() && value == default_value) return;
    values_.emplace(name, value);
}

bool PropertyBag::contains(const QString& name) const {
    return values_.count(name) > 0;
}

} // namespace Tessaly
