/*
 * Checks the TOML writer from three sides: exact output text, a round trip through
 * SimpleTOMLParser, and a reading by Python's tomllib. The last two share sample(), which feeds
 * one writer and builds the expected document alongside it, so each value is stated once as input
 * and once as a typed result. Order matters while the sample is filled, because a value lands
 * under the section header written last and root keys have to come before the first header.
 * fromTyped() turns Python's typed JSON back into the same value type, so both readers are
 * compared with the same expected document.
 */
#include "Services/Configuration/SimpleTOMLWriter.h"
#include "Services/Configuration/SimpleTOMLParser.h"
#include "TomlTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <charconv>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace toml_test;

namespace {

TEST(SimpleTOMLWriter, LaysOutRootKeysSectionsAndValues) {
    SimpleTOMLWriter writer;
    writer.root(u("schema_version"), 1);
    writer.section(u("general"));
    writer.value(u("name"), u("x"));
    writer.value(u("on"), true);
    writer.value(u("count"), qint64(-3));
    writer.value(u("scale"), 2.0);
    writer.section(u("capture.area"));
    writer.section(u("lists"));
    writer.stringArray(u("none"), {});
    writer.stringArray(u("some"), {u("a"), u("b")});
    EXPECT_EQ(writer.output(), u("schema_version = 1\n"
                                 "\n[general]\nname = \"x\"\non = true\ncount = -3\nscale = 2.0\n"
                                 "\n[capture.area]\n"
                                 "\n[lists]\nnone = []\nsome = [\"a\", \"b\"]\n"));

    // The blank line is a separator between blocks: it precedes a header only when text already
    // stands before it. A writer that was given nothing still yields a single newline.
    SimpleTOMLWriter sectionFirst;
    sectionFirst.section(u("a"));
    EXPECT_EQ(sectionFirst.output(), u("[a]\n")) << "the text never begins with a blank line";
    EXPECT_EQ(SimpleTOMLWriter().output(), u("\n"));
}

// Whole numbers keep a ".0", since a bare 2 would read back as a TOML integer. The table also pins
// where the exponent form begins for small numbers: 0.0001 is written out, 0.00001 becomes 1e-05.
// The sum 0.1 + 0.2 needs all 17 digits to stay distinct from 0.3.
TEST(SimpleTOMLWriter, FormatsDoubles) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, const char*> cases[] = {
        {2.0, "2.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
        {0.25, "0.25"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-1.5, "-1.5"},
        {1e16, "10000000000000000.0"},
        {2.5e-300, "2.5e-300"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [number, text] : cases)
        EXPECT_EQ(SimpleTOMLWriter::formatDouble(number), u(text)) << number;
}

TEST(SimpleTOMLWriter, EscapesEveryControlCharacter) {
    const std::pair<QString, const char*> cases[] = {
        {u("a\\b"), "\"a\\\\b\""},
        {u("say \"hi\""), "\"say \\\"hi\\\"\""},
        {u("1\n2\t3"), "\"1\\n2\\t3\""},
        {u("cr\r"), "\"cr\\u000D\""},
        {QString(QChar(0)), "\"\\u0000\""},
        {u("\x7f\u0085\u2028\u2029"), "\"\\u007F\\u0085\\u2028\\u2029\""},
        {u("\u00e9 # = [x]"), "\"\u00e9 # = [x]\""},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(SimpleTOMLWriter::quoted(text), u(written));
}

// A writer fed with every kind of value, and the document it must read back as.
struct Sample {
    SimpleTOMLWriter writer;
    SimpleTOMLDocument expected;

    // Writes a key that belongs to no section, so the expected path has one element. Call it
    // before the first section(), otherwise the key would belong to that table.
    void root(const char* key, const auto& value, V typed) {
        writer.root(u(key), value);
        (void)expected.set(std::move(typed), {u(key)});
    }
    // The section argument only builds the expected path; it writes no header. The caller must
    // already have opened the same section on the writer, or the text and the expected document
    // drift apart.
    void add(const QString& section, const QString& key, const auto& value, V typed) {
        writer.value(key, value);
        (void)expected.set(std::move(typed), {section, key});
    }
};

// Yields 67 characters: 32 from U+0000 to U+001F, 33 from U+007F to U+009F, and the two Unicode
// line and paragraph separators.
QString everyControlCharacter() {
    QString text;
    for (char16_t c = 0; c < 0x20; ++c)
        text.append(QChar(c));
    for (char16_t c = 0x7F; c <= 0x9F; ++c)
        text.append(QChar(c));
    text.append(QChar(0x2028));
    text.append(QChar(0x2029));
    return text;
}

Sample sample() {
    Sample s;
    s.root("schema_version", 1, I(1));
    s.root("title", u("root text"), S("root text"));

    const QString strings = u("strings");
    s.writer.section(strings);
    const QString controls = everyControlCharacter();
    s.add(strings, u("controls"), controls, V::string(controls));
    // Each control character also gets a string of its own between angle brackets, so that escapes
    // are tried next to ordinary text and inside an array.
    QStringList each;
    for (const QChar c : controls)
        each.append(QLatin1Char('<') + c + QLatin1Char('>'));
    s.writer.stringArray(u("each"), each);
    (void)s.expected.set(V::array([&] {
                             V::Array elements;
                             for (const QString& text : each)
                                 elements.append(V::string(text));
                             return elements;
                         }()),
                         {strings, u("each")});
    const QString specials[] = {
        u("\"quoted\" \\back\\slash\\ # not a comment = [x], y"),
        u("\\u0041 and \\n stay as typed"),
        u("\u00e9 \u65e5\u672c \U0001F600 \ufeff"),
        u("  padded  "),
        u(""),
        u("\\"),
    };
    for (int i = 0; i < int(std::size(specials)); ++i)
        s.add(strings, QStringLiteral("special%1").arg(i), specials[i], V::string(specials[i]));

    const QString numbers = u("numbers");
    s.writer.section(numbers);
    s.add(numbers, u("int_min"), std::numeric_limits<qint64>::min(), I(std::numeric_limits<qint64>::min()));
    s.add(numbers, u("int_max"), std::numeric_limits<qint64>::max(), I(std::numeric_limits<qint64>::max()));
    s.add(numbers, u("int_zero"), qint64(0), I(0));
    // The running index gives every double its own key (d0, d1, ...), because TOML forbids
    // defining a key twice in one table.
    int index = 0;
    auto addDouble = [&](double number) {
        s.add(numbers, QStringLiteral("d%1").arg(index++), number, D(number));
    };
    // Covers 201 powers of ten with three numbers each: the power itself, a negative number with a
    // long mantissa, and the next double towards zero. That neighbour differs only in the last
    // bit, so a writer that rounds too early would merge it with the power.
    for (int exponent = -300; exponent <= 300; exponent += 3) {
        addDouble(std::pow(10.0, exponent));
        addDouble(-1.2345678901234567 * std::pow(10.0, exponent));
        addDouble(std::nextafter(std::pow(10.0, exponent), 0.0));
    }
    // The extremes of the type, both zeros and both infinities. NaN is left out because it equals
    // nothing, itself included, and would make the document comparison fail.
    for (double number : {std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::max(), -0.0, 0.0, 0.1, 1.0 / 3.0, 2.5, 1e16, 1e21,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        addDouble(number);

    const QString flags = u("flags");
    s.writer.section(flags);
    s.add(flags, u("on"), true, B(true));
    s.add(flags, u("off"), false, B(false));

    const QString lists = u("lists");
    s.writer.section(lists);
    s.writer.stringArray(u("empty"), {});
    (void)s.expected.set(A({}), {lists, u("empty")});
    // A comma or bracket inside a quoted element must not be taken for array syntax.
    s.writer.stringArray(u("words"), {u("a"), u("b, c"), u("]"), u("[")});
    (void)s.expected.set(A({S("a"), S("b, c"), S("]"), S("[")}), {lists, u("words")});

    // A dotted section name means nested tables, so the expected path has three parts and add(),
    // which builds two, can't be used here.
    s.writer.section(u("capture.area"));
    s.writer.value(u("mode"), u("nested"));
    (void)s.expected.set(S("nested"), {u("capture"), u("area"), u("mode")});
    return s;
}

TEST(SimpleTOMLWriter, EverythingWrittenReadsBackTheSame) {
    const Sample s = sample();
    const auto parsed = SimpleTOMLParser::parse(s.writer.output());
    ASSERT_TRUE(parsed.has_value()) << parsed.error().description().toStdString();
    EXPECT_EQ(*parsed, s.expected);

    // NaN is checked apart from the sample, with isnan() in place of equality.
    SimpleTOMLWriter nan;
    nan.value(u("n"), std::nan(""));
    const auto parsedNaN = SimpleTOMLParser::parse(nan.output());
    ASSERT_TRUE(parsedNaN.has_value());
    EXPECT_TRUE(std::isnan(*parsedNaN->value(u("n"))->doubleValue()));
}

// Python's tomllib, a reader that shares no code with ours, turns the text into typed JSON.
const char* const tomllibToJson = R"PY(
import json, sys, tomllib
def typed(v):
    if isinstance(v, bool): return {"t": "bool", "v": v}
    if isinstance(v, int): return {"t": "int", "v": str(v)}
    if isinstance(v, float): return {"t": "float", "v": repr(v)}
    if isinstance(v, str): return {"t": "str", "v": v}
    if isinstance(v, list): return {"t": "array", "v": [typed(x) for x in v]}
    if isinstance(v, dict): return {"t": "table", "v": {k: typed(x) for k, x in v.items()}}
    raise TypeError(type(v))
sys.stdout.write(json.dumps(typed(tomllib.load(sys.stdin.buffer))))
)PY";

// Rebuilds a value from its {"t", "v"} pair, recursing into arrays and tables. The tag is needed
// because JSON does not separate 2 from 2.0. Any tag not matched above the end is read as a table,
// so a reply that isn't JSON ends as an empty table and fails at the comparison.
V fromTyped(const QJsonObject& object) {
    const QString type = object.value(u("t")).toString();
    const QJsonValue value = object.value(u("v"));
    if (type == u("bool"))
        return B(value.toBool());
    // Integers travel as decimal strings, so the limits of qint64 arrive with every digit.
    if (type == u("int"))
        return I(value.toString().toLongLong());
    // Floats travel as Python's repr(), which round-trips exactly and can also carry inf, for
    // which JSON has no number. from_chars() reads it without regard to the locale.
    if (type == u("float")) {
        const std::string text = value.toString().toStdString();
        double number = 0;
        std::from_chars(text.data(), text.data() + text.size(), number);
        return D(number);
    }
    if (type == u("str"))
        return V::string(value.toString());
    if (type == u("array")) {
        V::Array elements;
        for (const QJsonValue element : value.toArray())
            elements.append(fromTyped(element.toObject()));
        return V::array(elements);
    }
    V::Table table;
    const QJsonObject entries = value.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        table.insert(it.key(), fromTyped(it.value().toObject()));
    return V::table(table);
}

TEST(SimpleTOMLWriter, WritesValidTomlForAnIndependentReader) {
    const Sample s = sample();
    QProcess python;
    python.start(u("python3"), {u("-c"), QString::fromUtf8(tomllibToJson)});
    ASSERT_TRUE(python.waitForStarted(10000)) << "python3 (3.11 or later, for tomllib) is needed";
    python.write(s.writer.output().toUtf8());
    // tomllib.load() reads standard input to its end. Without closing the channel Python would
    // keep waiting and waitForFinished() would time out.
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    // Text that tomllib rejects raises an exception, which makes the exit code nonzero; the
    // traceback on standard error becomes the failure message.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    const QJsonDocument json = QJsonDocument::fromJson(python.readAllStandardOutput());
    const V read = fromTyped(json.object());
    ASSERT_NE(read.asTable(), nullptr);
    SimpleTOMLDocument document;
    document.root = *read.asTable();
    EXPECT_EQ(document, s.expected);
}

} // namespace
