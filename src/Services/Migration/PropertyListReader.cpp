#include "PropertyListReader.h"

#include <QDateTime>
#include <QLocale>
#include <QXmlStreamReader>

namespace PropertyListReader {
namespace {

std::optional<QVariant> readValue(QXmlStreamReader& xml);

std::optional<QVariantMap> readDict(QXmlStreamReader& xml, Dictionary* ordered) {
    QVariantMap map;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("key"))
            return std::nullopt;
        const QString key = xml.readElementText();
        if (!xml.readNextStartElement())
            return std::nullopt;
        auto value = readValue(xml);
        if (!value)
            return std::nullopt;
        if (ordered)
            ordered->emplace_back(key, *value);
        map.insert(key, *value);
    }
    return map;
}

std::optional<QVariant> readValue(QXmlStreamReader& xml) {
    const QString tag = xml.name().toString();
    if (tag == QLatin1String("string"))
        return QVariant(xml.readElementText());
    if (tag == QLatin1String("integer")) {
        bool ok = false;
        const qlonglong v = QLocale::c().toLongLong(xml.readElementText().trimmed(), &ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    if (tag == QLatin1String("real")) {
        bool ok = false;
        const double v = QLocale::c().toDouble(xml.readElementText().trimmed(), &ok);
        return ok ? std::optional<QVariant>(QVariant(v)) : std::nullopt;
    }
    if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
        xml.skipCurrentElement();
        return QVariant(tag == QLatin1String("true"));
    }
    if (tag == QLatin1String("date")) {
        const QDateTime date = QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODate);
        return date.isValid() ? std::optional<QVariant>(QVariant(date.toUTC())) : std::nullopt;
    }
    if (tag == QLatin1String("data")) {
        const QByteArray text = xml.readElementText().toLatin1();
        auto decoded = QByteArray::fromBase64Encoding(
            QByteArray(text).replace('\n', "").replace('\t', "").replace(' ', ""));
        return decoded ? std::optional<QVariant>(QVariant(*decoded)) : std::nullopt;
    }
    if (tag == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement()) {
            auto value = readValue(xml);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }
    if (tag == QLatin1String("dict")) {
        auto map = readDict(xml, nullptr);
        return map ? std::optional<QVariant>(QVariant(*map)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<Dictionary> readDictionary(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return std::nullopt;
    Dictionary ordered;
    if (!readDict(xml, &ordered) || xml.hasError())
        return std::nullopt;
    return ordered;
}

} // namespace PropertyListReader
