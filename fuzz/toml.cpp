// The configuration file reader: any text either parses or gives an error, and every string and
// number it read writes back (as the exporter writes it) and reads back unchanged.
#include "FuzzCheck.h"

#include "Services/Configuration/SimpleTOMLParser.h"
#include "Services/Configuration/SimpleTOMLWriter.h"
#include "Services/Configuration/ZelkConfigurationReader.h"

#include <cmath>

namespace {

// Writes the value as the only entry, k, of a fresh document, parses that and compares. A value
// that is no string, double, integer or array of strings returns early, unchecked.
void checkWritesBack(const SimpleTOMLValue& value) {
    SimpleTOMLWriter writer;
    // Numbers are told apart by kind(), so each is written through the accessor of its own kind
    // and the comparison below meets the same kind again.
    if (auto text = value.stringValue())
        writer.value(QStringLiteral("k"), *text);
    else if (value.kind() == SimpleTOMLValue::Kind::double_)
        writer.value(QStringLiteral("k"), *value.doubleValue());
    else if (value.kind() == SimpleTOMLValue::Kind::integer)
        writer.value(QStringLiteral("k"), *value.intValue());
    else if (auto texts = value.stringArrayValue())
        writer.stringArray(QStringLiteral("k"), *texts);
    else
        return;
    const auto reread = SimpleTOMLParser::parse(writer.output());
    FUZZ_CHECK(reread.has_value());
    const auto back = reread->value(QStringLiteral("k"));
    FUZZ_CHECK(back.has_value());
    // NaN differs from itself, so the equality below would reject a correct round trip.
    if (value.kind() == SimpleTOMLValue::Kind::double_ && std::isnan(*value.doubleValue()))
        FUZZ_CHECK(back->doubleValue() && std::isnan(*back->doubleValue()));
    else
        FUZZ_CHECK(*back == value);
}

// Walks the tables depth first. Each entry extends its own copy of the path, so siblings don't
// mix: under a, keys b and c are read as a, b and then a, c.
void visit(const SimpleTOMLValue::Table& table, QStringList path, ZelkConfigurationReader& reader) {
    for (auto it = table.begin(); it != table.end(); ++it) {
        QStringList at = path;
        at.append(it.key());
        if (const auto* inner = it.value().asTable()) {
            visit(*inner, at, reader);
            continue;
        }
        checkWritesBack(it.value());
        // Every typed read answers without failing, whatever the kind.
        reader.bool_(at);
        reader.string(at);
        reader.stringArray(at);
        reader.int_(at);
        reader.double_(at);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Invalid UTF-8 becomes replacement characters, so any input reaches the parser as text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto parsed = SimpleTOMLParser::parse(text);
    if (!parsed)
        return 0;
    ZelkConfigurationReader reader(*parsed);
    // The walk starts at the root with an empty path, over the same parsed document the reader was
    // built from.
    visit(parsed->root, {}, reader);
    return 0;
}
