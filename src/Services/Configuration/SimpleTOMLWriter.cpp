#include "SimpleTOMLWriter.h"

#include "Platform/Foundation/SwiftNumberFormat.h"

#include <charconv>
#include <cmath>

namespace {

bool needsUnicodeEscape(char16_t c) {
    // C0 controls, DEL, C1 controls (NEL among them) and the two Unicode line breaks: each
    // would end the line when the text is read back, or is not allowed raw in TOML.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

void SimpleTOMLWriter::section(const QString& name) {
    if (!lines.isEmpty() && !lines.last().isEmpty())
        lines.append(QString());
    lines.append(QLatin1Char('[') + name + QLatin1Char(']'));
}

void SimpleTOMLWriter::value(const QString& key, const QString& text) {
    lines.append(key + QLatin1String(" = ") + quoted(text));
}

void SimpleTOMLWriter::value(const QString& key, bool flag) {
    lines.append(key + QLatin1String(" = ") + (flag ? QLatin1String("true") : QLatin1String("false")));
}

void SimpleTOMLWriter::value(const QString& key, qint64 number) {
    lines.append(key + QLatin1String(" = ") + QString::number(number));
}

void SimpleTOMLWriter::value(const QString& key, double number) {
    lines.append(key + QLatin1String(" = ") + formatDouble(number));
}

void SimpleTOMLWriter::stringArray(const QString& key, const QStringList& texts) {
    QStringList quotedTexts;
    quotedTexts.reserve(texts.size());
    for (const QString& text : texts)
        quotedTexts.append(quoted(text));
    lines.append(key + QLatin1String(" = [") + quotedTexts.join(QLatin1String(", ")) + QLatin1Char(']'));
}

QString SimpleTOMLWriter::output() const {
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString SimpleTOMLWriter::quoted(const QString& text) {
    QString result;
    result.reserve(text.size() + 2);
    result.append(QLatin1Char('"'));
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            result.append(QLatin1String("\\\\"));
            break;
        case '"':
            result.append(QLatin1String("\\\""));
            break;
        case '\n':
            result.append(QLatin1String("\\n"));
            break;
        case '\t':
            result.append(QLatin1String("\\t"));
            break;
        default:
            if (needsUnicodeEscape(c.unicode())) {
                static constexpr char hex[] = "0123456789ABCDEF";
                result.append(QLatin1String("\\u"));
                for (int shift = 12; shift >= 0; shift -= 4)
                    result.append(QLatin1Char(hex[(c.unicode() >> shift) & 0xF]));
            } else {
                result.append(c);
            }
        }
    }
    result.append(QLatin1Char('"'));
    return result;
}

QString SimpleTOMLWriter::formatDouble(double number) {
    if (number == std::round(number)) {
        // Whole (and infinite) numbers: the digits of "%.1f", without the process locale.
        char buffer[400];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 1);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    return swiftDescription(number);
}
