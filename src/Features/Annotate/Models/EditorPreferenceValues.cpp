/*
 * Reads a loosely typed stored value as a Boolean by its exact stored type, so text such as "true"
 * and numbers such as 2 or 0.5 come back empty.
 */
#include "Features/Annotate/Models/EditorPreferenceValues.h"

std::optional<bool> exactBool(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
        if (value.toLongLong() == 0 || value.toLongLong() == 1)
            return value.toLongLong() == 1;
        return std::nullopt;
    case QMetaType::Double:
        if (value.toDouble() == 0.0 || value.toDouble() == 1.0)
            return value.toDouble() == 1.0;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}
