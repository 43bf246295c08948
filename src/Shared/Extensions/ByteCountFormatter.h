#pragma once

#include <QLocale>
#include <QString>

// Byte counts as file sizes are written: "999 bytes", "1 KB", "12.3 MB", "1.23 GB" (no fraction
// for KB, one for MB, two above, trailing zeros dropped; a count that rounds up to the next unit
// takes it). Decimal units of 1000 by default; the hosted cloud's quotas count in units of 1024.
namespace ByteCountFormatter {

enum class Base { decimal, binary };

struct UnitNames {
    QString byte = QStringLiteral("byte");
    QString bytes = QStringLiteral("bytes");
    QString kb = QStringLiteral("KB");
    QString mb = QStringLiteral("MB");
    QString gb = QStringLiteral("GB");
    QString tb = QStringLiteral("TB");
    QString pb = QStringLiteral("PB");
};

// The locale and unit words of the interface language ("9 ko" in French), set at start before any
// count is shown; until then the default locale and the English words.
void setInterfaceLanguage(const QLocale& locale, UnitNames names);
QLocale interfaceLocale();

QString string(qint64 bytes, Base base = Base::decimal, const QLocale& locale = interfaceLocale());

} // namespace ByteCountFormatter
