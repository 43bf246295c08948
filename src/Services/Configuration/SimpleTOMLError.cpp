#include "SimpleTOMLError.h"

QString SimpleTOMLError::description() const {
    switch (kind) {
    case Kind::invalidLine:
        return QStringLiteral("Invalid TOML at line %1: ").arg(line) + text;
    case Kind::invalidKey:
        return QStringLiteral("Invalid TOML key: ") + text;
    case Kind::invalidValue:
        return QStringLiteral("Invalid TOML value at line %1: ").arg(line) + text;
    }
    return {};
}
