#pragma once

#include <QLocale>
#include <QString>

// Byte counts as file sizes are written: "999 bytes", "1 KB", "12.3 MB", "1.23 GB" (no fraction
// for KB, one for MB, two above, trailing zeros dropped; a count that rounds up to the next unit
// takes it). Decimal units of 1000 by default; the hosted cloud's quotas count in units of 1024.
namespace ByteCountFormatter {

enum class Base { decimal, binary };

QString string(qint64 bytes, Base base = Base::decimal, const QLocale& locale = QLocale());

} // namespace ByteCountFormatter
