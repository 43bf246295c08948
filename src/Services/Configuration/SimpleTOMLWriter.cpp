/*
 * Appends TOML lines to one growing buffer. startLine writes the key and equals sign, then the
 * calling method adds the value and the line feed. A key belongs to the last header written before
 * it, so top-level keys have to come before the first section.
 */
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
    if (text.isEmpty())
        text.reserve(8192);
    else
        text.append(QLatin1Char('\n'));
    text.append(QLatin1Char('['));
    text.append(name);
    text.append(QLatin1String("]\n"));
}

void SimpleTOMLWriter::startLine(const QString& key) {
    if (text.isEmpty())
        text.reserve(8192);
    text.append(key);
    text.append(QLatin1String(" = "));
}

void SimpleTOMLWriter::value(const QString& key, const QString& value) {
    startLine(key);
    appendQuoted(text, value);
    text.append(QLatin1Char('\n'));
}

void SimpleTOMLWriter::value(const QString& key, bool flag) {
    startLine(key);
    text.append(flag ? QLatin1String("true\n") : QLatin1String("false\n"));
}

void SimpleTOMLWriter::value(const QString& key, qint64 number) {
    startLine(key);
    text.append(QString::number(number));
    text.append(QLatin1Char('\n'));
}

void SimpleTOMLWriter::value(const QString& key, double number) {
    startLine(key);
    text.append(formatDouble(number));
    text.append(QLatin1Char('\n'));
}

void SimpleTOMLWriter::stringArray(const QString& key, const QStringList& texts) {
    startLine(key);
    text.append(QLatin1Char('['));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The separator goes before every element but the first, so an empty list becomes "[]".
        if (i > 0)
            text.append(QLatin1String(", "));
        appendQuoted(text, texts[i]);
    }
    text.append(QLatin1String("]\n"));
}

QString SimpleTOMLWriter::output() const {
    // A writer that was never used still yields one line feed.
    return text.isEmpty() ? QStringLiteral("\n") : text;
}

QString SimpleTOMLWriter::quoted(const QString& text) {
    QString result;
    result.reserve(text.size() + 2);
    appendQuoted(result, text);
    return result;
}

void SimpleTOMLWriter::appendQuoted(QString& result, const QString& text) {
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
                // Surrogates pass through here unit by unit, so a character outside the basic
                // plane stays intact.
                result.append(c);
            }
        }
    }
    result.append(QLatin1Char('"'));
}

QString SimpleTOMLWriter::formatDouble(double number) {
    // The kept ".0" matters on reading back: "2" would parse as an integer, "2.0" parses as a
    // double. NaN equals nothing, itself included, so it takes the last return.
    if (number == std::round(number)) {
        // Whole (and infinite) numbers: the digits of "%.1f", without the process locale.
        char buffer[400];
        // The largest double has 309 digits before the point; with a sign, the point and one
        // decimal that makes 312 characters, so the buffer cannot run out. to_chars writes no
        // terminating null, hence the explicit length below.
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 1);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    return swiftDescription(number);
}
