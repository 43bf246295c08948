// The legacy-preferences reader, which runs at launch over a file another program wrote. What it
// read, written out again as a property list, reads back to the same values; nesting past the
// limit is refused rather than followed.
#include "FuzzCheck.h"

#include "Services/Migration/PropertyListReader.h"

#include <QDateTime>
#include <QXmlStreamWriter>

namespace {

// Branches on the exact type stored in the variant, not on what it could convert to, so an integer
// goes out as integer and never as string or real. Lists and maps call back in here, so recursion
// goes as deep as the value is nested.
void writeValue(QXmlStreamWriter& xml, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        break;
    case QMetaType::LongLong:
        xml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
        break;
    case QMetaType::Double:
        // Seventeen significant digits are enough to tell any two doubles apart: 0.1 goes out as
        // 0.10000000000000001 and parses to the same double.
        xml.writeTextElement(QStringLiteral("real"), QString::number(value.toDouble(), 'g', 17));
        break;
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::QDateTime:
        // Qt::ISODate would drop the milliseconds and write 12:00:00.250 as 12:00:00.
        xml.writeTextElement(QStringLiteral("date"), value.toDateTime().toString(Qt::ISODateWithMs));
        break;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    case QMetaType::QVariantList:
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant& item : value.toList())
            writeValue(xml, item);
        xml.writeEndElement();
        break;
    case QMetaType::QVariantMap: {
        xml.writeStartElement(QStringLiteral("dict"));
        const QVariantMap map = value.toMap();
        // A QVariantMap iterates in key order, so equal maps give equal bytes, which the final
        // comparison relies on.
        for (auto it = map.begin(); it != map.end(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    default:
        // A string literal is never null, so its negation is false and the check fails whenever
        // this branch is reached. A new value type in the reader needs its own case above.
        FUZZ_CHECK(!"a value of a type the reader never makes");
    }
}

QByteArray written(const PropertyListReader::Dictionary& dictionary) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeStartElement(QStringLiteral("dict"));
    for (const auto& [key, value] : dictionary) {
        xml.writeTextElement(QStringLiteral("key"), key);
        writeValue(xml, value);
    }
    // Also closes the dict and plist elements still open.
    xml.writeEndDocument();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto dictionary = PropertyListReader::readDictionary(bytes);
    if (!dictionary) {
        FUZZ_CHECK(!dictionary.error().isEmpty());
        return 0;
    }
    // Compared through their bytes: NaN is unequal to itself as a value.
    const QByteArray once = written(*dictionary);
    // The input may spell the same values differently, so the first writing is compared with the
    // second, not with the input.
    const auto reread = PropertyListReader::readDictionary(once);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->size() == dictionary->size());
    FUZZ_CHECK(written(*reread) == once);
    return 0;
}
