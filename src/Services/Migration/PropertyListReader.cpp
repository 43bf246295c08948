/*
 * Turns the bytes of an XML property list into key and value pairs, moving once through a
 * forward-only parser. readDictionary checks the outer plist and dict tags, then readDict and
 * readValue call each other for nested containers, sharing one Reader. Each successful read leaves
 * the stream at its element's end tag, because the caller looks for the next sibling from there.
 * One refused value refuses the whole list, and readDictionary picks the reason at the end.
 */
#include "PropertyListReader.h"

#include <QDateTime>
#include <QLocale>
#include <QXmlStreamReader>

namespace PropertyListReader {
namespace {

// depth falls again as containers close, but tooDeep stays set, so the cause is still known once
// the recursion has unwound.
struct Reader {
    QXmlStreamReader xml;
    int depth = 0;
    bool tooDeep = false;
};

std::optional<QVariant> readValue(Reader& reader);

// XML 1.0's characters: the reader lets some others through (half a surrogate pair in a UTF-16
// file), which no property list may hold, since what holds them could not be written out as one
// again.
bool isXmlText(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        // A character above U+FFFF arrives as two units: U+1F600 is D83D DE00, and the extra step
        // keeps DE00 from being tested alone. A D83D without its partner falls through to false.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// The element's text, or the reader's error for one that holds what XML forbids.
std::optional<QString> elementText(QXmlStreamReader& xml) {
    QString text = xml.readElementText();
    if (isXmlText(text))
        return text;
    // Raised on the stream so that readDictionary reports this message instead of its general one.
    xml.raiseError(QStringLiteral("a character XML does not allow"));
    return std::nullopt;
}

// A key without a value fails. A repeated key stays twice in `ordered`, while the map keeps the
// later value. A parser error also ends the loop, so a returned map may be partial until
// xml.hasError() has been checked.
std::optional<QVariantMap> readDict(Reader& reader, Dictionary* ordered) {
    QXmlStreamReader& xml = reader.xml;
    QVariantMap map;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const auto key = elementText(xml);
        if (!key || !xml.readNextStartElement())
            return std::nullopt;
        auto value = readValue(reader);
        if (!value)
            return std::nullopt;
        if (ordered)
            ordered->emplace_back(*key, *value);
        map.insert(*key, *value);
    }
    return map;
}

// Arrays and dictionaries count one level each.
struct Nesting {
    Reader& reader;
    explicit Nesting(Reader& r) : reader(r) {
        // With the limit at 256, the root dictionary is level 1, level 256 is still read and level
        // 257 sets the flag.
        if (++reader.depth > maximumDepth)
            reader.tooDeep = true;
    }
    ~Nesting() { --reader.depth; }
};

std::optional<QVariant> readValue(Reader& reader) {
    QXmlStreamReader& xml = reader.xml;
    const QString tag = xml.name().toString();
    if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
        xml.skipCurrentElement();
        return QVariant(tag == QLatin1String("true"));
    }
    const bool scalar = tag == QLatin1String("string") || tag == QLatin1String("integer") ||
                        tag == QLatin1String("real") || tag == QLatin1String("date") ||
                        tag == QLatin1String("data");
    const auto text = scalar ? elementText(xml) : std::nullopt;
    if (scalar && !text)
        return std::nullopt;
    if (tag == QLatin1String("string"))
        return QVariant(*text);
    if (tag == QLatin1String("integer")) {
        bool ok = false;
        // A number outside the signed 64-bit range, such as 9223372036854775808, clears `ok` and
        // refuses the list.
        const qlonglong v = QLocale::c().toLongLong(text->trimmed(), &ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    if (tag == QLatin1String("real")) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text->trimmed(), &ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    if (tag == QLatin1String("date")) {
        // A date with an offset is converted: 2024-05-01T12:00:00+02:00 is kept as 10:00 UTC.
        const QDateTime date = QDateTime::fromString(text->trimmed(), Qt::ISODate);
        return date.isValid() ? std::optional<QVariant>(QVariant(date.toUTC())) : std::nullopt;
    }
    if (tag == QLatin1String("data")) {
        auto decoded = QByteArray::fromBase64Encoding(
            text->toLatin1().replace('\n', "").replace('\t', "").replace(' ', ""));
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }
    if (tag == QLatin1String("array")) {
        const Nesting level(reader);
        if (reader.tooDeep)
            return std::nullopt;
        QVariantList list;
        while (xml.readNextStartElement()) {
            auto value = readValue(reader);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }
    if (tag == QLatin1String("dict")) {
        const Nesting level(reader);
        if (reader.tooDeep)
            return std::nullopt;
        auto map = readDict(reader, nullptr);
        return map ? std::optional<QVariant>(QVariant(*map)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::expected<Dictionary, QString> readDictionary(const QByteArray& bytes) {
    Reader reader;
    reader.xml.addData(bytes);
    QXmlStreamReader& xml = reader.xml;
    const auto refused = [&xml] {
        return std::unexpected(xml.hasError() ? xml.errorString()
                                              : QStringLiteral("not an XML property list with a dictionary"));
    };
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return refused();
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return refused();
    Dictionary ordered;
    const Nesting root(reader);
    const bool read = readDict(reader, &ordered).has_value();
    // Tested first, since a refusal for depth leaves no parser error and would otherwise get the
    // general message.
    if (reader.tooDeep)
        return std::unexpected(
            QStringLiteral("nested deeper than %1 arrays or dictionaries").arg(maximumDepth));
    if (!read || xml.hasError())
        return refused();
    return ordered;
}

} // namespace PropertyListReader
