#pragma once
// PropertyBag: the persisted properties a host keeps for a control with its
// saved form (the container's property bag). Names are matched without regard
// to case, as a host's saved form holds them in lower case. As the container
// does, a value written equal to its default is not kept, and a missing value
// reads as the default the reader gives.
#include <QString>
#include <QVariant>

#include <map>

namespace Tessaly {

class PropertyBag {
public:
    // The stored value, or `default_value` when the bag holds none.
    QVariant ReadProperty(const QString& name, const QVariant& default_value = {}) const;
    // Keeps `value` under `name`; a value equal to `default_value` is dropped.
    void WriteProperty(const QString& name, const QVariant& value, const QVariant& default_value = {});

    bool contains(const QString& name) const;
    int count() const { return static_cast<int>(values_.size()); }
    void clear() { values_.clear(); }

private:
    struct NoCase {
        bool operator()(const QString& a, const QString& b) const {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        }
    };
    std::map<QString, QVariant, NoCase> values_;
};

} // namespace Tessaly
