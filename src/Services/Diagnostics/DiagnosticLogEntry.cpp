/*
 * Renders one log entry as a single line of text. toLogLine() joins the time, the toRaw() tags,
 * the source position, the message and the sorted context, and passes the texts that come with the
 * entry through escapeControlCharacters(). Nothing here touches a file or keeps state, so the
 * result depends on the entry and the local time zone alone. The newline at the end is the one raw
 * line break in the result.
 */
#include "DiagnosticLogEntry.h"

QString toRaw(DiagnosticLogLevel level) {
    switch (level) {
    case DiagnosticLogLevel::debug:
        return QStringLiteral("DBG");
    case DiagnosticLogLevel::info:
        return QStringLiteral("INF");
    case DiagnosticLogLevel::warning:
        return QStringLiteral("WRN");
    case DiagnosticLogLevel::error:
        return QStringLiteral("ERR");
    case DiagnosticLogLevel::crash:
        return QStringLiteral("CRS");
    }
    // Reached only by a value cast from outside the enumerators. With no default label, the
    // compiler can warn when a new level has no tag.
    return {};
}

QString toRaw(DiagnosticLogCategory category) {
    using C = DiagnosticLogCategory;
    switch (category) {
    case C::system:
        return QStringLiteral("SYSTEM");
    case C::capture:
        return QStringLiteral("CAPTURE");
    case C::recording:
        return QStringLiteral("RECORDING");
    case C::editor:
        return QStringLiteral("EDITOR");
    case C::action:
        return QStringLiteral("ACTION");
    case C::ui:
        return QStringLiteral("UI");
    case C::lifecycle:
        return QStringLiteral("LIFECYCLE");
    case C::update:
        return QStringLiteral("UPDATE");
    case C::annotate:
        return QStringLiteral("ANNOTATE");
    case C::ocr:
        return QStringLiteral("OCR");
    case C::clipboard:
        return QStringLiteral("CLIPBOARD");
    // The word export is a C++ keyword, hence the underscore, which the tag leaves out.
    case C::export_:
        return QStringLiteral("EXPORT");
    case C::preferences:
        return QStringLiteral("PREFERENCES");
    case C::cloud:
        return QStringLiteral("CLOUD");
    case C::history:
        return QStringLiteral("HISTORY");
    case C::fileAccess:
        return QStringLiteral("FILE_ACCESS");
    }
    return {};
}

QString DiagnosticLogEntry::shortFileName() const {
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? file : file.mid(slash + 1);
}

QString DiagnosticLogEntry::escapeControlCharacters(const QString& text) {
    // A first pass looks for a character to escape, so ordinary text is returned as it came,
    // without building a new string. Its test has to cover every character that the second pass
    // rewrites.
    bool needs = false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
            needs = true;
            break;
        }
    if (!needs)
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\u{%1}").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString DiagnosticLogEntry::toLogLine() const {
    QString line;
    line.reserve(96 + message.size());
    line += QLatin1Char('[');
    line += timestamp.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz"));
    line += QLatin1String("][");
    line += toRaw(level);
    line += QLatin1String("][");
    line += toRaw(category);
    line += QLatin1String("][");
    line += escapeControlCharacters(shortFileName());
    line += QLatin1Char(':');
    // The local string hides the member of the same name, so this-> is what reaches the line
    // number.
    line += QString::number(this->line);
    line += QLatin1Char(':');
    line += escapeControlCharacters(function);
    line += QLatin1String("] ");
    line += escapeControlCharacters(message);
    // An empty map is written like an absent one, with no braces.
    if (context && !context->isEmpty()) {
        line += QLatin1String(" {");
        bool first = true;
        for (auto it = context->cbegin(); it != context->cend(); ++it) {
            if (!first)
                line += QLatin1String(", ");
            first = false;
            line += escapeControlCharacters(it.key());
            line += QLatin1Char('=');
            line += escapeControlCharacters(it.value());
        }
        line += QLatin1Char('}');
    }
    line += QLatin1Char('\n');
    return line;
}
