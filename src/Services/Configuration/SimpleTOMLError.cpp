/*
 * Turns an error's kind and fields into its message, cutting long input text short.
 */
#include "SimpleTOMLError.h"

namespace {

// A whole line of a hand-edited file can be a megabyte: the message keeps its start.
QString shortened(const QString& text) {
    constexpr qsizetype limit = 200;
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    // Keeps a surrogate pair whole: if unit 199 is a high surrogate, the cut moves from 200 to
    // 199.
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace

QString SimpleTOMLError::description() const {
    switch (kind) {
    case Kind::invalidLine:
        // The text is joined on after arg() has run, so a "%1" inside it is not taken for a
        // placeholder.
        return QStringLiteral("Invalid TOML at line %1: ").arg(line) + shortened(text);
    case Kind::invalidKey:
        return QStringLiteral("Invalid TOML key: ") + shortened(text);
    case Kind::invalidValue:
        return QStringLiteral("Invalid TOML value at line %1: ").arg(line) + shortened(text);
    case Kind::nestedTooDeep:
        return QStringLiteral("Invalid TOML at line %1: nested deeper than %2 levels: ")
                   .arg(line)
                   .arg(depth) +
               shortened(text);
    }
    return {};
}
