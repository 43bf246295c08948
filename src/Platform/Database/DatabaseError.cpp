/*
 * Builds the readable text of an error from its kind, code and message; the SQL, when there is
 * any, is appended whatever the kind.
 */
#include "DatabaseError.h"

QString DatabaseError::localizedDescription() const {
    QString text;
    switch (kind) {
    case Kind::sqlite:
        text = QStringLiteral("SQLite error %1: %2").arg(code).arg(message);
        break;
    case Kind::decoding:
        text = QStringLiteral("Could not decode database value: %1").arg(message);
        break;
    case Kind::closed:
    case Kind::moduleUnavailable:
        text = message;
        break;
    }
    if (!sql.isEmpty())
        text += QStringLiteral(" - while executing `%1`").arg(sql);
    return text;
}
